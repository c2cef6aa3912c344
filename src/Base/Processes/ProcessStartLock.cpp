/*
 * Implements a shared/exclusive lock from counters under one mutex and a condition variable.
 * Waiters recheck their condition after each wake or 20 ms slice, and a free lock is granted even
 * when a stop is already requested.
 */
#include "Base/Processes/ProcessStartLock.h"

#include <chrono>

namespace vn::base {
namespace {

// How often a wait looks at its stop token.
constexpr std::chrono::milliseconds kStopCheckSlice{20};

}  // namespace

bool ProcessStartLock::LockShared(const std::stop_token& stop, Deadline deadline) {
    std::unique_lock lock(mutex_);
    // Waiting exclusive callers block new shared holders too, so a recursive shared hold can
    // deadlock once one is queued.
    while (exclusive_ || exclusiveWaiting_ > 0) {
        if (stop.stop_requested() || std::chrono::steady_clock::now() >= deadline) return false;
        changed_.wait_for(lock, kStopCheckSlice);
    }
    ++shared_;
    return true;
}

void ProcessStartLock::UnlockShared() {
    {
        std::lock_guard lock(mutex_);
        --shared_;
    }
    changed_.notify_all();
}

bool ProcessStartLock::LockExclusive(const std::stop_token& stop, Deadline deadline) {
    std::unique_lock lock(mutex_);
    // Counted before the wait, so from here only existing shared holders need to drain; both exits
    // must take it back.
    ++exclusiveWaiting_;
    while (exclusive_ || shared_ > 0) {
        if (stop.stop_requested() || std::chrono::steady_clock::now() >= deadline) {
            --exclusiveWaiting_;
            lock.unlock();
            changed_.notify_all();  // shared waiters held back by this one may go on
            return false;
        }
        changed_.wait_for(lock, kStopCheckSlice);
    }
    --exclusiveWaiting_;
    exclusive_ = true;
    return true;
}

void ProcessStartLock::UnlockExclusive() {
    {
        std::lock_guard lock(mutex_);
        exclusive_ = false;
    }
    changed_.notify_all();
}

ProcessStartLock& ProcessStarts() noexcept {
    static ProcessStartLock lock;
    return lock;
}

}  // namespace vn::base
