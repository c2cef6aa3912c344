#include "App/Shell/MainThreadCall.h"

#include <gtest/gtest.h>

#include "Support/SpinLatch.h"

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using State = MainThreadCall::State;

TEST(MainThreadCall, RunsOnceAndReportsDone) {
    int runs = 0;
    MainThreadCall call([&] { ++runs; });
    EXPECT_EQ(call.CurrentState(), State::Queued);
    EXPECT_TRUE(call.Run());
    EXPECT_FALSE(call.Run());  // a call runs once
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(call.CurrentState(), State::Done);
    EXPECT_TRUE(call.WaitUntilDone(0ms));
}

TEST(MainThreadCall, AQueuedCallIsAbandonedAtTheDeadlineAndNeverRuns) {
    const std::chrono::milliseconds kTimeouts[] = {0ms, 1ms, 20ms};
    for (const auto timeout : kTimeouts) {
        SCOPED_TRACE(timeout.count());
        bool ran = false;
        MainThreadCall call([&] { ran = true; });
        EXPECT_FALSE(call.WaitUntilDone(timeout));  // nobody runs it: the main thread is busy
        EXPECT_EQ(call.CurrentState(), State::Abandoned);
        EXPECT_FALSE(call.Run());
        EXPECT_FALSE(ran);
    }
}

TEST(MainThreadCall, ACallRunningAtTheDeadlineIsAwaitedToItsEnd) {
    vn::testing::SpinLatch started(1);
    vn::testing::SpinLatch release(1);
    std::atomic<bool> finished{false};
    MainThreadCall call([&] {
        started.CountDown();
        release.Wait();
        finished = true;
    });
    std::jthread mainThread([&] { call.Run(); });
    started.Wait();
    auto waiter = std::async(std::launch::async, [&] { return call.WaitUntilDone(0ms); });
    release.CountDown();
    EXPECT_TRUE(waiter.get());
    EXPECT_TRUE(finished);
    EXPECT_EQ(call.CurrentState(), State::Done);
}

TEST(MainThreadCall, WaitersOnManyThreadsGetTheirCallsRun) {
    constexpr int kCalls = 16;
    std::vector<std::shared_ptr<MainThreadCall>> calls;
    std::atomic<int> sum{0};
    for (int i = 0; i < kCalls; ++i) calls.push_back(std::make_shared<MainThreadCall>([&sum, i] { sum += i; }));
    std::vector<std::future<bool>> waiters;
    for (const auto& call : calls)
        waiters.push_back(std::async(std::launch::async, [call] { return call->WaitUntilDone(std::chrono::hours(1)); }));
    for (const auto& call : calls) call->Run();
    for (auto& waiter : waiters) EXPECT_TRUE(waiter.get());
    EXPECT_EQ(sum, kCalls * (kCalls - 1) / 2);
}

TEST(MainThreadCall, DeadlinesSaturate) {
    using Clock = std::chrono::steady_clock;
    const auto before = Clock::now();
    const auto immediate = DeadlineAfter(0ms);
    const auto after = Clock::now();
    EXPECT_GE(immediate, before);
    EXPECT_LE(immediate, after);
    EXPECT_EQ(DeadlineAfter(std::chrono::milliseconds::max()), Clock::time_point::max());
    EXPECT_GT(DeadlineAfter(5000ms), before + 4000ms);
}

}  // namespace
}  // namespace vn::app
