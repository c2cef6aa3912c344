#pragma once
// A one-way gate for tests: Wait blocks until Open. Waits on a condition variable, which works under
// Wine (unlike std::latch in the mingw build, see SpinLatch.h).
#include <condition_variable>
#include <mutex>

namespace vn::testing {

class Gate {
public:
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        signal_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        signal_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    bool open_ = false;
};

}  // namespace vn::testing
