/*
 * Checks a call that one thread queues and waits on while another thread runs it. The call starts
 * as Queued and ends exactly once: a run leaves it Done or Failed, while a deadline that passes
 * first, or an explicit Abandon, leaves it Abandoned. The waiter gets the matching outcome. Where
 * threads must meet at a known point, the tests use latches instead of sleeps, so the order of
 * start, wait and end doesn't depend on machine speed.
 */
#include "App/Shell/MainThreadCall.h"

#include <gtest/gtest.h>

#include "Support/SpinLatch.h"

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using State = MainThreadCall::State;
using Outcome = MainThreadCall::Outcome;

TEST(MainThreadCall, RunsOnceAndReportsDone) {
    int runs = 0;
    MainThreadCall call([&] { ++runs; });
    EXPECT_EQ(call.CurrentState(), State::Queued);
    EXPECT_TRUE(call.Run());
    EXPECT_FALSE(call.Run());  // a call runs once
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(call.CurrentState(), State::Done);
    EXPECT_EQ(call.WaitUntilDone(0ms), Outcome::Ran);
}

TEST(MainThreadCall, AQueuedCallIsAbandonedAtTheDeadlineAndNeverRuns) {
    const std::chrono::milliseconds kTimeouts[] = {0ms, 1ms, 20ms};
    for (const auto timeout : kTimeouts) {
        SCOPED_TRACE(timeout.count());
        bool ran = false;
        MainThreadCall call([&] { ran = true; });
        EXPECT_EQ(call.WaitUntilDone(timeout), Outcome::Abandoned);  // nobody runs it: the main thread is busy
        EXPECT_EQ(call.CurrentState(), State::Abandoned);
        // A late Run must refuse and leave the body alone, because the body captures a local of
        // the caller, which may have stopped waiting and returned.
        EXPECT_FALSE(call.Run());
        EXPECT_FALSE(ran);
    }
}

TEST(MainThreadCall, ACallRunningAtTheDeadlineIsAwaitedToItsEnd) {
    // The two latches hold the body between its start and its end, so that Abandon is tried while
    // the call is certainly running.
    vn::testing::SpinLatch started(1);
    vn::testing::SpinLatch release(1);
    std::atomic<bool> finished{false};
    MainThreadCall call([&] {
        started.CountDown();
        release.Wait();
        finished = true;
    });
    // Declared after the latches and the call, so the thread is joined before the objects it uses
    // are destroyed.
    std::jthread mainThread([&] { call.Run(); });
    started.Wait();
    EXPECT_FALSE(call.Abandon());  // too late: it has started
    // The zero timeout is already over when the wait begins, yet the outcome must be Ran: once the
    // body has started, the deadline no longer counts.
    auto waiter = std::async(std::launch::async, [&] { return call.WaitUntilDone(0ms); });
    release.CountDown();
    EXPECT_EQ(waiter.get(), Outcome::Ran);
    EXPECT_TRUE(finished);
    EXPECT_EQ(call.CurrentState(), State::Done);
}

constexpr auto kLongWait = 120s;  // only a wake-up ends a wait this long within half of it

// However a call ends, a waiter with a long deadline is released at once and learns how; an ended
// call neither runs again nor can be abandoned.
TEST(MainThreadCall, EveryEndReleasesTheWaiter) {
    enum class Ending { Run, Abandon };
    const struct {
        const char* name;
        std::function<void()> body;
        Ending ending;
        Outcome outcome;
        State state;
        bool ran;
    } kRows[] = {
        {"returns", [] {}, Ending::Run, Outcome::Ran, State::Done, true},
        {"throws an exception", [] { throw std::runtime_error("failed"); }, Ending::Run, Outcome::Threw,
         State::Failed, true},
        {"throws something else", [] { throw 7; }, Ending::Run, Outcome::Threw, State::Failed, true},
        {"abandoned while queued", [] {}, Ending::Abandon, Outcome::Abandoned, State::Abandoned, false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        std::atomic<bool> ran{false};
        // Shared ownership lets the waiting thread hold its own copy of the call.
        auto call = std::make_shared<MainThreadCall>([&ran, &row] {
            // Set before the row's body, so the rows that throw count as having run too.
            ran = true;
            row.body();
        });
        vn::testing::SpinLatch waiting(1);
        // The latch drops just before the wait, so the ending below may come before or after the
        // waiter blocks. Both orders must give the same result.
        auto waiter = std::async(std::launch::async, [call, &waiting] {
            waiting.CountDown();
            return call->WaitUntilDone(kLongWait);
        });
        waiting.Wait();
        switch (row.ending) {
            case Ending::Run:
                // Run returns true even for the throwing rows: the exception stays inside the call
                // and shows up as Threw and Failed.
                EXPECT_TRUE(call->Run());
                break;
            case Ending::Abandon:
                EXPECT_TRUE(call->Abandon());
                break;
        }
        // Half of 120 s is 60 s, so a waiter that slept through the wake-up is still waiting here
        // and fails the check.
        ASSERT_EQ(waiter.wait_for(kLongWait / 2), std::future_status::ready);
        EXPECT_EQ(waiter.get(), row.outcome);
        EXPECT_EQ(call->CurrentState(), row.state);
        EXPECT_FALSE(call->Run());
        EXPECT_FALSE(call->Abandon());
        EXPECT_EQ(ran, row.ran);
        EXPECT_EQ(call->WaitUntilDone(0ms), row.outcome);  // asked again, the answer stands
    }
}

TEST(MainThreadCall, WaitersOnManyThreadsGetTheirCallsRun) {
    constexpr int kCalls = 16;
    std::vector<std::shared_ptr<MainThreadCall>> calls;
    std::atomic<int> sum{0};
    for (int i = 0; i < kCalls; ++i) calls.push_back(std::make_shared<MainThreadCall>([&sum, i] { sum += i; }));
    std::vector<std::future<Outcome>> waiters;
    for (const auto& call : calls)
        waiters.push_back(std::async(std::launch::async, [call] { return call->WaitUntilDone(std::chrono::hours(1)); }));
    for (const auto& call : calls) call->Run();
    for (auto& waiter : waiters) EXPECT_EQ(waiter.get(), Outcome::Ran);
    // Each body adds its own index, so 16 calls give 16 * 15 / 2 = 120 when each has run once.
    EXPECT_EQ(sum, kCalls * (kCalls - 1) / 2);
}

TEST(MainThreadCall, DeadlinesSaturate) {
    using Clock = std::chrono::steady_clock;
    // The two clock readings bracket the call, so the zero deadline can be checked without knowing
    // the exact instant it used.
    const auto before = Clock::now();
    const auto immediate = DeadlineAfter(0ms);
    const auto after = Clock::now();
    EXPECT_GE(immediate, before);
    EXPECT_LE(immediate, after);
    // Adding the largest duration to the current time would overflow, so the deadline stops at the
    // clock's maximum.
    EXPECT_EQ(DeadlineAfter(std::chrono::milliseconds::max()), Clock::time_point::max());
    EXPECT_GT(DeadlineAfter(5000ms), before + 4000ms);
}

}  // namespace
}  // namespace vn::app
