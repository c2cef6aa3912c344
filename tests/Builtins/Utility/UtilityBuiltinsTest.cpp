// The Utility builtins: the pause (against a waiter that overruns every wait, and stopped for real), the
// tick count, printing with and without the run's sink, and the named locks on real run threads over a
// small real lock table.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Builtins/Utility/StoppableWait.h"
#include "Builtins/Utility/RunThread.h"
#include "Scripting/Locks/ScriptLockTable.h"
#include "Builtins/Utility/UtilityPlatform.h"

namespace vn::scripting {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using base::StringId;

// A waiter on a clock of its own that overruns every wait by 12 ms, as a platform that rounds each
// sleep up to its timer tick does. Nothing really sleeps.
class OverrunningWaiter final : public IWaiter {
public:
    Clock::time_point Now() const override { return now_; }
    // The stop token is ignored, so a test that expects a stopped run not to wait has to look at
    // the count of waits.
    void WaitUntil(Clock::time_point deadline, const std::stop_token&) override {
        ++waits;
        // The maximum keeps the clock from running backwards when the deadline has already passed;
        // such a wait still costs 12 ms. From 0, a deadline at 1000 ms leaves the clock at 1012
        // ms.
        now_ = std::max(now_, deadline) + 12ms;
    }
    std::chrono::milliseconds Elapsed() const { return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_); }

    int waits = 0;

private:
    // Both points start at the clock's epoch, so Elapsed() is the sum of all waits since
    // construction.
    Clock::time_point start_{};
    Clock::time_point now_{};
};

// Zero and negative times do not wait at all, and anything above a minute is cut to 60,000 ms,
// which is why 120000 ends at 60,012 ms like 60000 does.
TEST(UtilityWait, EndsAtItsDeadlineHoweverEachWaitOverruns) {
    const struct {
        std::int64_t ms;
        std::chrono::milliseconds elapsed;
    } kRows[] = {{1000, 1012ms}, {-1, 0ms}, {0, 0ms}, {1, 13ms}, {120000, 60012ms}, {60000, 60012ms}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.ms);
        OverrunningWaiter waiter;
        // Declared after the waiter so that it is destroyed first, while the waiter it refers to
        // still exists.
        const ScopedWaiterOverride use(waiter);
        const CallOutcome outcome = CallBuiltin(&Bi_UtilityWait, {I(row.ms)});
        ASSERT_TRUE(outcome.value) << outcome.error;
        EXPECT_EQ(*outcome.value, B(true));
        EXPECT_EQ(waiter.Elapsed(), row.elapsed);
        // One wait for the whole time means one overrun. Two relative waits of 500 ms would end at
        // 1,024 ms instead of 1,012 ms.
        EXPECT_LE(waiter.waits, 1);
    }
}

// A stop is no error for the script: the pause still answers true, it only skips the wait.
TEST(UtilityWait, AStoppedRunDoesNotWait) {
    OverrunningWaiter waiter;
    const ScopedWaiterOverride use(waiter);
    std::stop_source stop;
    stop.request_stop();
    ExecutionContext context;
    context.stopToken = stop.get_token();
    const CallOutcome outcome = CallBuiltin(&Bi_UtilityWait, {I(60000)}, context);
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(*outcome.value, B(true));
    EXPECT_EQ(waiter.waits, 0);
}

// On the platform's waiter: a stop ends a minute's wait at once (the bound is generous; a wait that
// ignored the stop would take the whole minute).
TEST(UtilityWait, AStopEndsTheWaitAtOnce) {
    RunThread run;
    const auto start = std::chrono::steady_clock::now();
    std::future<CallOutcome> waiting = run.Call(&Bi_UtilityWait, {I(60000)});
    // Gives the call time to reach its wait, so that the stop interrupts a wait under way rather
    // than being seen before it begins.
    std::this_thread::sleep_for(50ms);
    run.Stop();
    // Checked before get(), which has no time limit of its own and would block for as long as the
    // call does.
    ASSERT_EQ(waiting.wait_for(20s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    const CallOutcome outcome = waiting.get();
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(*outcome.value, B(true));
}

TEST(UtilityGetTickCount, CountsTheSystemsMilliseconds) {
    // The count moves on while the test runs, so the builtin's answer is bracketed by two direct
    // readings instead of compared with one value.
    const std::uint64_t before = SystemTickCount();
    const CallOutcome outcome = CallBuiltin(&Bi_UtilityGetTickCount, {});
    const std::uint64_t after = SystemTickCount();
    ASSERT_TRUE(outcome.value && outcome.value->IsInteger());
    EXPECT_GE(static_cast<std::uint64_t>(outcome.value->AsInteger()), before);
    EXPECT_LE(static_cast<std::uint64_t>(outcome.value->AsInteger()), after);
    EXPECT_EQ(CallBuiltin(&Bi_UtilityGetTickCount, {I(1)}).error, "argument count: expected 0, got 1");
}

// Records each line with its stream number, so a test can tell where a text went as well as what
// it was. The mutex covers only Print; the test reads the lines directly once its calls have
// returned.
class CapturingPrinter final : public base::IDiagnosticPrinter {
public:
    void Print(int stream, std::u16string_view line) override {
        std::lock_guard lock(mutex_);
        lines.emplace_back(stream, std::u16string(line));
    }
    std::vector<std::pair<int, std::u16string>> lines;

private:
    std::mutex mutex_;
};

TEST(UtilityPrint, GoesToTheRunsSinkOrElseToTheUserStream) {
    CapturingPrinter printer;
    const base::ScopedDiagnosticPrinter capture(printer);
    {
        // This context has no print sink, so the text has to reach the diagnostic printer.
        ExecutionContext context;
        const CallOutcome outcome = CallBuiltin(&Bi_UtilityPrint, {T(u"plain")}, context);
        ASSERT_TRUE(outcome.value);
        EXPECT_EQ(*outcome.value, B(true));
    }
    {
        std::vector<std::u16string> sunk;
        ExecutionContext context;
        context.printSink = [&sunk](std::u16string_view text) { sunk.emplace_back(text); };
        const CallOutcome outcome = CallBuiltin(&Bi_UtilityPrint, {T(u"to the tab\n")}, context);
        ASSERT_TRUE(outcome.value);
        EXPECT_EQ(*outcome.value, B(true));
        EXPECT_EQ(sunk, std::vector<std::u16string>{u"to the tab\n"});  // unchanged: no line end added
    }
    // Only the first text is expected here, which proves that a text given to the sink is not
    // printed a second time on the user stream.
    const std::vector<std::pair<int, std::u16string>> expected{{base::kUserStream, u"plain"}};
    EXPECT_EQ(printer.lines, expected);
    EXPECT_EQ(CallBuiltin(&Bi_UtilityPrint, {I(5)}).error, "argument 1 has the wrong type");
}

TEST(UtilityLocks, RefuseBadNamesAndNegativeTimeOuts) {
    ScriptLockTable table;
    const ScopedProcessScriptLockTable use(table);
    const std::u16string longest(255, u'n');
    const std::u16string tooLong(256, u'n');
    // A row with std::nullopt expects an error: the one in the template argument, unless the row
    // names its own in the last column. The limit is 255 units, so both sides of it are tried.
    RunBuiltinRows<StringId::LockNameInvalid>({
        {"empty name", &Bi_UtilityLockAcquire, {T(u""), I(0)}, std::nullopt},
        {"256 units", &Bi_UtilityLockAcquire, {T(tooLong), I(0)}, std::nullopt},
        {"pinned, 256 units", &Bi_UtilityLockAcquirePinned, {T(tooLong), I(0)}, std::nullopt},
        {"release, empty", &Bi_UtilityLockRelease, {T(u"")}, std::nullopt},
        {"state, 256 units", &Bi_UtilityLockGetState, {T(tooLong)}, std::nullopt},
        {"negative time-out", &Bi_UtilityLockAcquire, {T(u"A"), I(-1)}, std::nullopt, StringId::LockTimeoutNegative},
        {"the name is checked first", &Bi_UtilityLockAcquire, {T(u""), I(-1)}, std::nullopt},
        {"255 units", &Bi_UtilityLockGetState, {T(longest)}, I(0)},
        {"never taken", &Bi_UtilityLockRelease, {T(u"nobody")}, B(false)},
    });
    // Releasing a name that was never taken must not leave an entry behind in the table.
    EXPECT_FALSE(table.HasEntry(u"nobody"));
    EXPECT_EQ(CallBuiltin(&Bi_UtilityLockAcquire, {T(u"A"), R(1)}).error, "argument 2 has the wrong type");
}

// The table receives no time limit for 0 and for anything above 24 days.
TEST(UtilityLocks, PassTheTimeOutAsTheTableTakesIt) {
    // Stands in for the lock table and grants every request at once, so the only thing under test
    // is what the builtin passes on.
    class Recording final : public IScriptLockTable {
    public:
        LockResult Acquire(std::u16string_view, std::optional<std::chrono::milliseconds> timeout, std::uint64_t,
                           std::stop_token, bool pin) override {
            seen = timeout;
            pinned = pin;
            return LockResult::Acquired;
        }
        bool Release(std::u16string_view, std::uint64_t) override { return false; }
        LockState GetState(std::u16string_view, std::uint64_t) override { return LockState::Free; }
        void ReleaseRunLocks(std::uint64_t) override {}
        void ReleasePinnedLocks() override {}
        std::optional<std::chrono::milliseconds> seen;
        bool pinned = false;
    } recording;
    const ScopedProcessScriptLockTable use(recording);
    // 24 days are 24 * 86,400,000 = 2,073,600,000 ms. That value is still passed as a limit; one
    // millisecond more becomes no limit, and so does the largest integer.
    const struct {
        std::int64_t ms;
        std::optional<std::chrono::milliseconds> timeout;
    } kRows[] = {{0, std::nullopt}, {1, 1ms}, {2'073'600'000, 2'073'600'000ms}, {2'073'600'001, std::nullopt},
                 {INT64_MAX, std::nullopt}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.ms);
        // No row expects 99 ms, so a match, std::nullopt included, can only come from this row's
        // call and not from the row before.
        recording.seen = 99ms;
        ASSERT_TRUE(CallBuiltin(&Bi_UtilityLockAcquire, {T(u"A"), I(row.ms)}).value);
        EXPECT_EQ(recording.seen, row.timeout);
        EXPECT_FALSE(recording.pinned);
    }
    ASSERT_TRUE(CallBuiltin(&Bi_UtilityLockAcquirePinned, {T(u"A"), I(0)}).value);
    EXPECT_TRUE(recording.pinned);
}

// No table is installed here. An acquire without a time limit then answers 1, the same as a
// time-out, instead of blocking, and the state reads as free.
TEST(UtilityLocks, WithoutATableNoLockIsEverTaken) {
    RunBuiltinRows<StringId::LockNameInvalid>({
        {"acquire", &Bi_UtilityLockAcquire, {T(u"Job"), I(0)}, I(1)},
        {"acquire pinned", &Bi_UtilityLockAcquirePinned, {T(u"Job"), I(0)}, I(1)},
        {"state", &Bi_UtilityLockGetState, {T(u"Job")}, I(0)},
        {"release", &Bi_UtilityLockRelease, {T(u"Job")}, B(false)},
    });
}

// Blocks until the run's thread has finished the call. The future is taken by value, so a named
// one has to be moved in and cannot be asked again. The function returns a value, which rules out
// ASSERT; a failed call instead yields a text that matches none of the numbers or booleans the
// tests expect.
Value Answer(std::future<CallOutcome> call) {
    const CallOutcome outcome = call.get();
    EXPECT_TRUE(outcome.value) << outcome.error;
    return outcome.value.value_or(T(u"failed"));
}

// Polls until the calls handed to other threads are really queued, because the order of the
// waiters depends on it. It gives up after 20 seconds. A failed ASSERT leaves only this helper,
// not the test that called it.
void WaitForWaiters(ScriptLockTable& table, std::u16string_view name, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (table.WaiterCount(name) < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(table.WaiterCount(name), count);
}

// The answers of an acquire are 0 for taken, 1 for timed out and 2 for pinned. The states are 0
// for free, 1 for held by the asking run, 2 for held by another run and 3 for pinned.
TEST(UtilityLocks, AnotherRunWaitsItsTimeOutWhileTheLockIsHeld) {
    ScriptLockTable table;
    const ScopedProcessScriptLockTable use(table);
    // The run threads are declared after the table and its override, so they are joined before
    // either goes away. A call still waiting at the end of a test would otherwise use a destroyed
    // table.
    RunThread first;
    RunThread second;
    EXPECT_EQ(Answer(first.Call(&Bi_UtilityLockAcquire, {T(u"Job"), I(0)})), I(0));
    const auto start = std::chrono::steady_clock::now();
    // The different spelling still meets the same lock, since names ignore case. Had it been
    // another lock, the answer would be 0 at once.
    EXPECT_EQ(Answer(second.Call(&Bi_UtilityLockAcquire, {T(u"job"), I(100)})), I(1));
    // The bound lies a little under the 100 ms asked for, which leaves room for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 95ms);
    EXPECT_EQ(Answer(second.Call(&Bi_UtilityLockGetState, {T(u"JOB")})), I(2));
    EXPECT_EQ(Answer(first.Call(&Bi_UtilityLockGetState, {T(u"JOB")})), I(1));
    EXPECT_EQ(Answer(second.Call(&Bi_UtilityLockRelease, {T(u"Job")})), B(false));
}

// Each acquire by the holding run adds a hold and each release takes one away: 2 after the second
// acquire, 1 after the first release, free after the next. A release beyond that answers false.
TEST(UtilityLocks, TakenTwiceTheLockIsHeldUntilReleasedTwice) {
    ScriptLockTable table;
    const ScopedProcessScriptLockTable use(table);
    RunThread run;
    EXPECT_EQ(Answer(run.Call(&Bi_UtilityLockAcquire, {T(u"Build"), I(0)})), I(0));
    // The short time-out does not matter, as the run that holds the lock never waits for it.
    EXPECT_EQ(Answer(run.Call(&Bi_UtilityLockAcquire, {T(u"BUILD"), I(5)})), I(0));
    EXPECT_EQ(Answer(run.Call(&Bi_UtilityLockRelease, {T(u"build")})), B(true));
    EXPECT_EQ(Answer(run.Call(&Bi_UtilityLockGetState, {T(u"Build")})), I(1));
    EXPECT_EQ(Answer(run.Call(&Bi_UtilityLockRelease, {T(u"Build")})), B(true));
    EXPECT_EQ(Answer(run.Call(&Bi_UtilityLockGetState, {T(u"Build")})), I(0));
    EXPECT_EQ(Answer(run.Call(&Bi_UtilityLockRelease, {T(u"Build")})), B(false));
}

TEST(UtilityLocks, APinnedLockAnswersPinnedToEveryRunUntilItsPinnerReleasesIt) {
    ScriptLockTable table;
    const ScopedProcessScriptLockTable use(table);
    RunThread pinner;
    RunThread other;
    EXPECT_EQ(Answer(pinner.Call(&Bi_UtilityLockAcquire, {T(u"Job"), I(0)})), I(0));
    EXPECT_EQ(Answer(pinner.Call(&Bi_UtilityLockAcquire, {T(u"Job"), I(0)})), I(0));
    // Pinning a lock the run already holds succeeds at once and turns the existing holds into a
    // pinned lock.
    EXPECT_EQ(Answer(pinner.Call(&Bi_UtilityLockAcquirePinned, {T(u"Job"), I(0)})), I(0));
    EXPECT_EQ(Answer(pinner.Call(&Bi_UtilityLockGetState, {T(u"Job")})), I(3));
    EXPECT_EQ(Answer(other.Call(&Bi_UtilityLockGetState, {T(u"Job")})), I(3));
    EXPECT_EQ(Answer(other.Call(&Bi_UtilityLockAcquire, {T(u"Job"), I(0)})), I(2));  // at once, though unlimited
    // Pinned applies to the pinner as well: it cannot add a hold until it has released the lock.
    EXPECT_EQ(Answer(pinner.Call(&Bi_UtilityLockAcquire, {T(u"Job"), I(0)})), I(2));
    // A release by another run is refused and leaves the pin in place, which the pinner's
    // successful release below confirms.
    EXPECT_EQ(Answer(other.Call(&Bi_UtilityLockRelease, {T(u"Job")})), B(false));
    EXPECT_EQ(Answer(pinner.Call(&Bi_UtilityLockRelease, {T(u"Job")})), B(true));  // all three holds go
    EXPECT_EQ(Answer(other.Call(&Bi_UtilityLockGetState, {T(u"Job")})), I(0));
    EXPECT_EQ(Answer(other.Call(&Bi_UtilityLockAcquire, {T(u"Job"), I(0)})), I(0));
}

TEST(UtilityLocks, ARunThatEndsHandsItsLockToTheFirstWaiter) {
    ScriptLockTable table;
    const ScopedProcessScriptLockTable use(table);
    RunThread holder;
    RunThread firstWaiter;
    RunThread secondWaiter;
    // The holder takes the lock before anyone queues, and both waiters ask without a time limit,
    // so only a release can let them through.
    EXPECT_EQ(Answer(holder.Call(&Bi_UtilityLockAcquire, {T(u"Job"), I(0)})), I(0));
    std::future<CallOutcome> first = firstWaiter.Call(&Bi_UtilityLockAcquire, {T(u"Job"), I(0)});
    // The second waiter queues behind the first.
    WaitForWaiters(table, u"Job", 1);
    std::future<CallOutcome> second = secondWaiter.Call(&Bi_UtilityLockAcquire, {T(u"Job"), I(0)});
    WaitForWaiters(table, u"Job", 2);
    // This has to run on the holder's own thread: CurrentRunId() names the run that calls it, and
    // from the test's thread it would not name the run that holds the lock.
    holder.Do([&table] { table.ReleaseRunLocks(CurrentRunId()); });  // the run ends
    EXPECT_EQ(Answer(std::move(first)), I(0));
    // The second waiter must still be waiting, because the lock went to the first one alone. Here
    // a time-out of the wait is the expected result.
    EXPECT_EQ(second.wait_for(100ms), std::future_status::timeout);
    EXPECT_EQ(Answer(firstWaiter.Call(&Bi_UtilityLockRelease, {T(u"Job")})), B(true));
    EXPECT_EQ(Answer(std::move(second)), I(0));
}

TEST(UtilityLocks, AStoppedRunGivesUpItsWaitAsTimedOut) {
    ScriptLockTable table;
    const ScopedProcessScriptLockTable use(table);
    RunThread holder;
    RunThread waiter;
    EXPECT_EQ(Answer(holder.Call(&Bi_UtilityLockAcquire, {T(u"Job"), I(0)})), I(0));
    // Without a time limit and with the holder never releasing, nothing but the stop can end this
    // wait.
    std::future<CallOutcome> waiting = waiter.Call(&Bi_UtilityLockAcquire, {T(u"Job"), I(0)});
    // Makes sure the call is queued before the stop, so the test covers giving up a wait rather
    // than refusing to start one.
    WaitForWaiters(table, u"Job", 1);
    waiter.Stop();
    ASSERT_EQ(waiting.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(Answer(std::move(waiting)), I(1));
    // The stopped waiter leaves the holder's lock untouched.
    EXPECT_EQ(Answer(holder.Call(&Bi_UtilityLockGetState, {T(u"Job")})), I(1));
}

}  // namespace
}  // namespace vn::scripting
