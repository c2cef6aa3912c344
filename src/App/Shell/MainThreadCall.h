#pragma once
// A callable handed to the main thread and optionally awaited by its poster.
//
// States: Queued -> Running -> Done (Failed when the callable threw), or Queued -> Abandoned when the
// waiter's deadline passed or the main window went away before the main thread started it. An
// abandoned call never runs; a call that has started is always awaited to its end, however long it
// takes (its caller may depend on its effects).
//
// Thread: shared. The poster waits; the main thread runs. State is read and written under mutex_.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vn::app {

class MainThreadCall {
public:
    enum class State : std::uint32_t { Queued = 0, Running = 1, Done = 2, Abandoned = 3, Failed = 4 };
    enum class [[nodiscard]] Outcome { Ran, Threw, Abandoned };

    explicit MainThreadCall(std::function<void()> callable) : callable_(std::move(callable)) {}
    MainThreadCall(const MainThreadCall&) = delete;
    MainThreadCall& operator=(const MainThreadCall&) = delete;

    // Main thread: runs the callable unless the call was abandoned. True when it started. Whatever the
    // callable throws stops here (it runs inside a window procedure): the call then ends as Failed.
    bool Run() noexcept;

    // Any thread: abandons a queued call and wakes its waiter at once. False when the call has already
    // started or ended.
    bool Abandon() noexcept;

    // Poster: waits until the call ends, or the deadline (now + timeout, 0 = now) passes while it is
    // still queued (the call is then abandoned and will never run). A call running at the deadline is
    // awaited without limit.
    Outcome WaitUntilDone(std::chrono::milliseconds timeout);

    State CurrentState() const;

private:
    bool HasEnded() const { return state_ == State::Done || state_ == State::Failed || state_ == State::Abandoned; }

    std::function<void()> callable_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::Queued;
};

// now + timeout on the steady clock, saturating at the largest time point.
std::chrono::steady_clock::time_point DeadlineAfter(std::chrono::milliseconds timeout);

}  // namespace vn::app
