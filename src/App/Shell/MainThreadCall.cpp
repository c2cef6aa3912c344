#include "App/Shell/MainThreadCall.h"

namespace vn::app {

std::chrono::steady_clock::time_point DeadlineAfter(std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    if (timeout <= std::chrono::milliseconds::zero()) return now;
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
    if (timeout >= room) return Clock::time_point::max();
    return now + timeout;
}

bool MainThreadCall::Run() {
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Queued) return false;
        state_ = State::Running;
    }
    if (callable_) callable_();
    {
        std::lock_guard lock(mutex_);
        state_ = State::Done;
    }
    changed_.notify_all();
    return true;
}

bool MainThreadCall::WaitUntilDone(std::chrono::milliseconds timeout) {
    const auto deadline = DeadlineAfter(timeout);
    std::unique_lock lock(mutex_);
    if (deadline == std::chrono::steady_clock::time_point::max()) {
        // Some waits misbehave near the largest time point; an unlimited wait needs none.
        changed_.wait(lock, [this] { return state_ == State::Done; });
        return true;
    }
    while (state_ != State::Done) {
        if (changed_.wait_until(lock, deadline) != std::cv_status::timeout) continue;
        if (state_ == State::Done) break;
        if (state_ == State::Running) {
            changed_.wait(lock, [this] { return state_ == State::Done; });
            break;
        }
        state_ = State::Abandoned;
        return false;
    }
    return true;
}

MainThreadCall::State MainThreadCall::CurrentState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

}  // namespace vn::app
