#include "Scripting/Actions/RunThreadReserve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "Support/Eventually.h"

namespace vn::scripting {
namespace {

using namespace std::chrono_literals;

thread_local int t_runsOnThisThread = 0;

// Each run gets a fresh thread, not the caller's nor an earlier run's (its thread-locals are new), with
// the returned thread's stop token; each run's thread leaves a successor waiting.
TEST(RunThreadReserveTest, EachRunHasAFreshThreadWithTheReturnedThreadsStopToken) {
    RunThreadReserve reserve;
    for (int i = 0; i < 4; ++i) {
        std::promise<std::thread::id> ran;
        std::atomic<int> runsOnThread{0};
        std::atomic<bool> stopSeen{false};
        std::jthread thread = reserve.Start([&](std::stop_token stop) {
            runsOnThread = ++t_runsOnThisThread;
            ran.set_value(std::this_thread::get_id());
            while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
            stopSeen = true;
        });
        const std::thread::id id = ran.get_future().get();
        EXPECT_EQ(id, thread.get_id());
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_EQ(runsOnThread.load(), 1) << "a thread served two runs";
        thread.request_stop();
        thread.join();
        EXPECT_TRUE(stopSeen);
        EXPECT_TRUE(reserve.HasWaitingThread());
    }
}

// A thread made ahead takes the next run; destroying the reserve ends a thread still waiting.
TEST(RunThreadReserveTest, TheWaitingThreadTakesTheNextRunAndAReserveEndsItsWaitingThread) {
    std::atomic<int> runs{0};
    {
        RunThreadReserve reserve;
        reserve.Prepare();
        ASSERT_TRUE(reserve.HasWaitingThread());
        reserve.Start([&](std::stop_token) { ++runs; }).join();
        reserve.Start([&](std::stop_token) { ++runs; }).join();
        EXPECT_EQ(runs.load(), 2);
    }  // the waiting successor ends here without running anything
    EXPECT_EQ(runs.load(), 2);
}

}  // namespace
}  // namespace vn::scripting
