/*
 * Runs requests through a queue whose worker thread calls a fake runner, which notes when each run
 * starts and finishes. A request is told apart by a number carried in its wheel delta. Tests hold
 * the first run open, fill the queue behind it and then release it, so what waits, what is dropped
 * and in which order the rest runs can be foreseen. Since the work happens on another thread,
 * results are polled until they appear, except after the queue's destruction.
 */
#include "Input/DeferredRunQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "Support/Eventually.h"

namespace vn::input {
namespace {

using namespace std::chrono_literals;
using testing::Eventually;

// Records each run's wheel delta; a run holds until released (or its stop token fires).
class FakeRuns {
public:
    // The returned function keeps a pointer to this object, so the object must outlive the queue.
    // In these tests it is a fixture member and the queue is a local.
    DeferredRunQueue::RunAndWait Runner() {
        return [this](const RunRequest& request, std::stop_token stop) {
            {
                // The lock is let go before the wait below; otherwise Started() would block for as
                // long as a run is held.
                std::lock_guard lock(mutex_);
                started_.push_back(request.context.wheel_delta);
            }
            while (held_.load() && !stop.stop_requested()) std::this_thread::sleep_for(1ms);
            // Reached after a release and after a stop alike, so a stopped run is also listed as
            // finished.
            std::lock_guard lock(mutex_);
            finished_.push_back(request.context.wheel_delta);
        };
    }
    std::vector<int> Started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    std::vector<int> Finished() {
        std::lock_guard lock(mutex_);
        return finished_;
    }
    std::atomic<bool> held_{false};

private:
    std::mutex mutex_;
    std::vector<int> started_;
    std::vector<int> finished_;
};

RunRequest Request(int marker) {
    RunRequest request;
    request.context.wheel_delta = marker;
    return request;
}

class DeferredRunQueueTest : public ::testing::Test {
protected:
    DeferredRunQueue::GenerationSource Generation() {
        return [this] { return generation.load(); };
    }
    FakeRuns runs;
    std::atomic<std::uint32_t> generation{5};
};

TEST_F(DeferredRunQueueTest, ABurstOfTenRunsOneKeepsEightAndDropsTheRest) {
    DeferredRunQueue queue(runs.Runner(), Generation());
    runs.held_ = true;
    ASSERT_TRUE(queue.Enqueue(Request(1)));
    // Waits until request 1 is running and no longer takes a place in the queue. Of the nine sent
    // next, 2 to 9 fill the eight places and 10 is refused, which leaves nine finished runs.
    ASSERT_TRUE(Eventually([&] { return runs.Started().size() == 1; }));
    int accepted = 0;
    for (int i = 2; i <= 10; ++i) accepted += queue.Enqueue(Request(i)) ? 1 : 0;
    EXPECT_EQ(accepted, 8);
    EXPECT_EQ(queue.PendingCount(), 8u);
    runs.held_ = false;
    ASSERT_TRUE(Eventually([&] { return runs.Finished().size() == 9; }));
    EXPECT_EQ(runs.Finished(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9})) << "in order, one after another";
}

TEST_F(DeferredRunQueueTest, RequestsFromBeforeAStopAllAreDropped) {
    DeferredRunQueue queue(runs.Runner(), Generation());
    runs.held_ = true;
    ASSERT_TRUE(queue.Enqueue(Request(1)));
    ASSERT_TRUE(Eventually([&] { return runs.Started().size() == 1; }));
    ASSERT_TRUE(queue.Enqueue(Request(2)));
    ASSERT_TRUE(queue.Enqueue(Request(3)));
    // Moves the generation from 5 to 6 while 1 is running. Requests 2 and 3 were queued under 5
    // and are dropped when their turn comes; 4 was queued under 6 and runs.
    generation.fetch_add(1);  // "stop all actions"
    ASSERT_TRUE(queue.Enqueue(Request(4)));
    runs.held_ = false;
    ASSERT_TRUE(Eventually([&] { return runs.Finished().size() == 2; }));
    ASSERT_TRUE(Eventually([&] { return queue.PendingCount() == 0; }));
    EXPECT_EQ(runs.Finished(), (std::vector<int>{1, 4}));
}

TEST_F(DeferredRunQueueTest, TheWorkerEndsWhenIdleAndComesBack) {
    // The short idle time of 30 ms lets the worker end within the test. The second request must
    // then start a new one.
    DeferredRunQueue queue(runs.Runner(), Generation(), 30ms);
    EXPECT_FALSE(queue.WorkerRunning()) << "no thread before the first request";
    ASSERT_TRUE(queue.Enqueue(Request(1)));
    ASSERT_TRUE(Eventually([&] { return runs.Finished().size() == 1; }));
    ASSERT_TRUE(Eventually([&] { return !queue.WorkerRunning(); }));
    ASSERT_TRUE(queue.Enqueue(Request(2)));
    ASSERT_TRUE(Eventually([&] { return runs.Finished().size() == 2; }));
}

TEST_F(DeferredRunQueueTest, DestructionDiscardsWaitingRequestsAndStopsTheRun) {
    {
        DeferredRunQueue queue(runs.Runner(), Generation());
        runs.held_ = true;
        ASSERT_TRUE(queue.Enqueue(Request(1)));
        ASSERT_TRUE(Eventually([&] { return runs.Started().size() == 1; }));
        ASSERT_TRUE(queue.Enqueue(Request(2)));
    }
    // No polling here: once the destructor has returned, the worker must be done. The run was
    // never released, so the stop token is what ended it, and request 2 never started.
    EXPECT_EQ(runs.Started(), std::vector<int>{1});
    EXPECT_EQ(runs.Finished(), std::vector<int>{1}) << "the stop token ended the run";
}

TEST_F(DeferredRunQueueTest, AWorkerThatCannotStartDropsTheRequestAndLeavesTheQueueUsable) {
    DeferredRunQueue queue(runs.Runner(), Generation());
    queue.FailThreadStartsForTesting(true);
    EXPECT_FALSE(queue.Enqueue(Request(1)));
    EXPECT_FALSE(queue.WorkerRunning());
    // The refused request must not stay behind. If it did, it would run before request 2 and the
    // finished list would hold both.
    EXPECT_EQ(queue.PendingCount(), 0u);
    queue.FailThreadStartsForTesting(false);
    ASSERT_TRUE(queue.Enqueue(Request(2)));
    ASSERT_TRUE(Eventually([&] { return runs.Finished() == std::vector<int>{2}; }));
}

}  // namespace
}  // namespace vn::input
