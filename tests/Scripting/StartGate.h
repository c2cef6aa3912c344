#pragma once
// Lets a few threads begin a step at the same moment. Not std::latch: in the mingw build its wait
// (std::atomic wait without a futex) sometimes never wakes under Wine, so the threads spin instead.
#include <atomic>
#include <thread>

namespace vn::scripting {

class StartGate {
public:
    explicit StartGate(int count) : count_(count) {}
    void ArriveAndWait() {
        arrived_.fetch_add(1);
        while (arrived_.load() < count_) std::this_thread::yield();
    }

private:
    const int count_;
    std::atomic<int> arrived_{0};
};

}  // namespace vn::scripting
