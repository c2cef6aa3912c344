/*
 * Carries a callable to the main thread and settles whether it runs or is given up. Run, Abandon
 * and an expired wait each claim the call by moving it out of Queued under the mutex, so only one
 * of them can win. The final state is set under the same lock, and changed_ then wakes the waiter.
 */
#include "App/Shell/MainThreadCall.h"

namespace vn::app {

std::chrono::steady_clock::time_point DeadlineAfter(std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    if (timeout <= std::chrono::milliseconds::zero()) return now;
    // Compares with the room left instead of adding first, since now + timeout would overflow for
    // a value such as milliseconds::max().
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
    if (timeout >= room) return Clock::time_point::max();
    return now + timeout;
}

bool MainThreadCall::Run() noexcept {
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Queued) return false;
        state_ = State::Running;
    }
    State end = State::Done;
    // Runs with the mutex released, so the callable may itself ask for CurrentState without
    // deadlocking.
    try {
        if (callable_) callable_();
    } catch (...) {
        end = State::Failed;
    }
    {
        std::lock_guard lock(mutex_);
        state_ = end;
    }
    changed_.notify_all();
    return true;
}

bool MainThreadCall::Abandon() noexcept {
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Queued) return false;
        state_ = State::Abandoned;
    }
    changed_.notify_all();
    return true;
}

MainThreadCall::Outcome MainThreadCall::WaitUntilDone(std::chrono::milliseconds timeout) {
    // Fixed before locking, so time spent getting the mutex counts against the timeout.
    const auto deadline = DeadlineAfter(timeout);
    const auto ended = [this] { return HasEnded(); };
    std::unique_lock lock(mutex_);
    if (deadline == std::chrono::steady_clock::time_point::max()) {
        // Some waits misbehave near the largest time point; an unlimited wait needs none.
        changed_.wait(lock, ended);
    } else if (!changed_.wait_until(lock, deadline, ended)) {
        // The lock is held again here, so Run cannot start the call between this test and the
        // change.
        if (state_ == State::Queued)
            state_ = State::Abandoned;
        else
            changed_.wait(lock, ended);
    }
    if (state_ == State::Done) return Outcome::Ran;
    if (state_ == State::Failed) return Outcome::Threw;
    return Outcome::Abandoned;
}

MainThreadCall::State MainThreadCall::CurrentState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

}  // namespace vn::app
