// Named script locks with real threads: counted re-entry, case-insensitive names, strict arrival order,
// time-outs and stops that give up a place in the queue, pinning, and the two bulk releases.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Scripting/Locks/ScriptLockTable.h"

namespace vn::scripting {
namespace {

using namespace std::chrono_literals;

// Distinct run ids. The table takes the owner as an argument, so a single thread can act for
// several runs.
constexpr std::uint64_t kA = 101;
constexpr std::uint64_t kB = 102;
constexpr std::uint64_t kC = 103;
constexpr std::uint64_t kD = 104;

LockResult Take(ScriptLockTable& table, std::u16string_view name, std::uint64_t run,
                std::optional<std::chrono::milliseconds> timeout = std::nullopt, std::stop_token stop = {},
                bool pin = false) {
    return table.Acquire(name, timeout, run, std::move(stop), pin);
}

// Bounded: a test never hangs on a broken table.
void WaitUntil(const std::function<bool()>& condition) {
    // Running out of time is not reported here: the function just returns, and the expectations
    // after the call have to show the failure.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
}

TEST(ScriptLockTable, CountedReentryAndStates) {
    ScriptLockTable table;
    EXPECT_EQ(Take(table, u"Build", kA), LockResult::Acquired);
    EXPECT_EQ(Take(table, u"Build", kA), LockResult::Acquired);
    // Two acquisitions need two releases: this one takes the count from 2 to 1, so kA still holds
    // the lock.
    EXPECT_TRUE(table.Release(u"Build", kA));
    EXPECT_EQ(table.GetState(u"Build", kA), LockState::HeldByMe);
    EXPECT_EQ(table.GetState(u"BUILD", kB), LockState::HeldByOther);
    // The second release brings the count to 0, though the name is in another case. One more has
    // nothing to give back and returns false.
    EXPECT_TRUE(table.Release(u"build", kA));
    EXPECT_EQ(table.GetState(u"Build", kA), LockState::Free);
    EXPECT_FALSE(table.Release(u"Build", kA));
    // Never acquired: false, and no entry appears.
    EXPECT_FALSE(table.Release(u"Never", kA));
    EXPECT_EQ(table.GetState(u"Never", kA), LockState::Free);
}

TEST(ScriptLockTable, KeyIsTheInvariantLowerCase) {
    EXPECT_EQ(ScriptLockTable::KeyOf(u"BuIlD"), u"build");
    EXPECT_EQ(ScriptLockTable::KeyOf(u""), u"");
    // Lowering reaches beyond ASCII: capital delta U+0394 becomes U+03B4.
    EXPECT_EQ(ScriptLockTable::KeyOf(u"\u0394ELTA"), u"\u03B4elta");
}

TEST(ScriptLockTable, OtherCaseOfTheNameWaitsForTheHolder) {
    ScriptLockTable table;
    ASSERT_EQ(Take(table, u"Build", kA), LockResult::Acquired);
    // Both calls come from one thread, but kB is another run, so this is a wait and not a
    // re-entry. The 30 ms limit ends it.
    EXPECT_EQ(Take(table, u"BUILD", kB, 30ms), LockResult::TimedOut);
}

TEST(ScriptLockTable, WaitersAreServedInArrivalOrder) {
    ScriptLockTable table;
    ASSERT_EQ(Take(table, u"L", kA), LockResult::Acquired);
    std::mutex orderMutex;
    std::vector<std::uint64_t> order;
    std::atomic<int> queued{0};
    std::vector<std::jthread> waiters;
    for (const std::uint64_t run : {kB, kC, kD}) {
        // Read before the thread starts, so that the wait below sees this thread's own increment.
        const int before = queued.load();
        waiters.emplace_back([&, run] {
            // Counted before Take, because the thread can't report once it is blocked. The count
            // only shows that it is about to queue; the 30 ms sleep below covers the rest.
            queued.fetch_add(1);
            EXPECT_EQ(Take(table, u"L", run), LockResult::Acquired);
            {
                // Recorded while the script lock is still held, so the next waiter can't add its
                // run first and the vector shows the order in which the lock was granted.
                std::lock_guard lock(orderMutex);
                order.push_back(run);
            }
            std::this_thread::sleep_for(5ms);
            EXPECT_TRUE(table.Release(u"L", run));
        });
        WaitUntil([&] { return queued.load() > before; });
        std::this_thread::sleep_for(30ms);  // the thread has reached its wait
    }
    EXPECT_TRUE(table.Release(u"L", kA));
    // Destroying a jthread joins it, so all three runs are recorded before the vector is read
    // without its mutex.
    waiters.clear();
    EXPECT_EQ(order, (std::vector<std::uint64_t>{kB, kC, kD}));
}

TEST(ScriptLockTable, TimedOutWaiterLeavesTheQueueAndTheNextGetsTheLock) {
    ScriptLockTable table;
    ASSERT_EQ(Take(table, u"L", kA), LockResult::Acquired);
    std::jthread early([&] { EXPECT_EQ(Take(table, u"L", kB, 50ms), LockResult::TimedOut); });
    // Gives the early waiter time to queue first, so that its time-out removes an entry ahead of
    // the late one.
    std::this_thread::sleep_for(10ms);
    std::atomic<bool> got{false};
    std::jthread late([&] {
        EXPECT_EQ(Take(table, u"L", kC), LockResult::Acquired);
        got = true;
    });
    early.join();
    std::this_thread::sleep_for(20ms);
    // The early waiter's departure must not hand the lock on: kA still holds it.
    EXPECT_FALSE(got.load());
    EXPECT_TRUE(table.Release(u"L", kA));
    late.join();
    EXPECT_TRUE(got.load());
    // The thread that took the lock has ended, yet kC still holds it: ownership follows the run
    // id, not the thread.
    EXPECT_EQ(table.GetState(u"L", kC), LockState::HeldByMe);
}

TEST(ScriptLockTable, StoppedWaiterGetsTimedOutAtOnce) {
    ScriptLockTable table;
    ASSERT_EQ(Take(table, u"L", kA), LockResult::Acquired);
    std::stop_source stop;
    std::atomic<bool> returned{false};
    std::jthread waiter([&] {
        // Without a timeout only the stop can end this wait, and it is reported as TimedOut too.
        EXPECT_EQ(Take(table, u"L", kB, std::nullopt, stop.get_token()), LockResult::TimedOut);
        returned = true;
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(returned.load());
    stop.request_stop();
    waiter.join();
    EXPECT_EQ(table.GetState(u"L", kB), LockState::HeldByOther);
}

TEST(ScriptLockTable, PinningSendsWaitersAwayAndReleaseFreesCompletely) {
    ScriptLockTable table;
    ASSERT_EQ(Take(table, u"L", kA), LockResult::Acquired);
    ASSERT_EQ(Take(table, u"L", kA), LockResult::Acquired);
    std::vector<std::jthread> waiters;
    for (const std::uint64_t run : {kB, kC})
        waiters.emplace_back([&, run] { EXPECT_EQ(Take(table, u"L", run), LockResult::Pinned); });
    std::this_thread::sleep_for(30ms);
    // The holder takes the lock once more, now with the pin. This has to wake both waiters, which
    // have no timeout and would otherwise block the joins below.
    EXPECT_EQ(Take(table, u"L", kA, std::nullopt, {}, true), LockResult::Acquired);
    waiters.clear();  // both came back with Pinned
    // A pinned lock turns away even the run that pinned it; re-entry no longer applies.
    EXPECT_EQ(Take(table, u"L", kA), LockResult::Pinned);
    EXPECT_EQ(table.GetState(u"L", kA), LockState::Pinned);
    EXPECT_TRUE(table.Release(u"L", kA));  // taken twice, freed by one release of the pin
    // A timeout of 0 leaves no time to wait, so this succeeds only if the lock is already free.
    EXPECT_EQ(Take(table, u"L", kD, 0ms), LockResult::Acquired);
}

TEST(ScriptLockTable, RunEndKeepsPinnedLocksUntilAReload) {
    ScriptLockTable table;
    ASSERT_EQ(Take(table, u"Plain", kA), LockResult::Acquired);
    ASSERT_EQ(Take(table, u"Pinned", kA, std::nullopt, {}, true), LockResult::Acquired);
    // Ends everything kA holds except the pin, which only ReleasePinnedLocks clears below.
    table.ReleaseRunLocks(kA);
    EXPECT_EQ(table.GetState(u"Plain", kB), LockState::Free);
    EXPECT_EQ(table.GetState(u"Pinned", kB), LockState::Pinned);
    table.ReleasePinnedLocks();
    EXPECT_EQ(table.GetState(u"Pinned", kB), LockState::Free);
}

TEST(ScriptLockTable, TimeoutLimits) {
    ScriptLockTable table;
    ASSERT_EQ(Take(table, u"L", kA), LockResult::Acquired);
    EXPECT_EQ(Take(table, u"L", kB, -5ms), LockResult::TimedOut);  // negative: 0
    std::stop_source stop;
    std::jthread waiter([&] {
        // Above the longest timeout: none, so only the stop ends the wait.
        EXPECT_EQ(Take(table, u"L", kB, ScriptLockTable::kLongestTimeout + 1ms, stop.get_token()), LockResult::TimedOut);
    });
    std::this_thread::sleep_for(30ms);
    // Needed before the scope ends: the jthread's destructor signals its own stop source, not this
    // one, and then joins. Being declared last, the waiter is joined before the stop source and
    // the table are destroyed.
    stop.request_stop();
}

TEST(ScriptLockTable, RunIdsAreNeverZeroAndDifferPerThread) {
    const std::uint64_t mine = CurrentRunId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(CurrentRunId(), mine);
    std::uint64_t other = 0;
    // Joined before the value is read, so a plain integer is enough.
    std::thread([&] { other = CurrentRunId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

}  // namespace
}  // namespace vn::scripting
