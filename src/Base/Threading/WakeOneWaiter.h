#pragma once
// Wakes one thread waiting on `signal` for state guarded by `mutex`. Taking the mutex first means a
// waiter that has checked its condition but not yet begun to wait cannot miss the wake-up.
#include <condition_variable>
#include <mutex>

namespace vn::base {

inline void WakeOneWaiter(std::mutex& mutex, std::condition_variable& signal) {
    std::lock_guard lock(mutex);
    signal.notify_one();
}

}  // namespace vn::base
