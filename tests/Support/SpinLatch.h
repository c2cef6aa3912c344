#pragma once
// A latch for tests whose threads must meet. Not std::latch: in the mingw build its wait (std::atomic
// wait without a futex) sometimes never wakes under Wine, so the waiters spin instead.
#include <atomic>
#include <thread>

namespace vn::testing {

class SpinLatch {
public:
    explicit SpinLatch(int count) : remaining_(count) {}
    void CountDown() { remaining_.fetch_sub(1); }
    void Wait() const {
        while (remaining_.load() > 0) std::this_thread::yield();
    }
    void ArriveAndWait() {
        CountDown();
        Wait();
    }

private:
    std::atomic<int> remaining_;
};

}  // namespace vn::testing
