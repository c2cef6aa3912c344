#pragma once
// The process-wide queue between the hook procedures (producers, main thread) and the input event
// worker (the one consumer). A ring of 512 slots, allocated once, takes events without allocating;
// while it is full, or while the overflow list still holds events, new events go to the end of the
// overflow list, so events always come out in push order. Under that overload pointer moves, the only
// events produced at a high rate, are dropped instead.
//
// Thread: Push on any thread (the main thread in the program); Pop and the waits on the worker. The
// mutex is held only to move events in or out.
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "Input/DeadlineClock.h"
#include "Input/InputEvent.h"

namespace vn::input {

class InputEventQueue {
public:
    static constexpr std::size_t kRingSlots = 512;  // a power of two: the index wraps with a mask

    InputEventQueue();
    InputEventQueue(const InputEventQueue&) = delete;
    InputEventQueue& operator=(const InputEventQueue&) = delete;

    // Never blocks longer than the mutex is held; a dropped pointer move is simply gone.
    void Push(InputEvent&& event);

    using Lock = std::unique_lock<std::mutex>;
    Lock Acquire() { return Lock(mutex_); }
    // The oldest event, or nothing; the caller holds the lock from Acquire.
    std::optional<InputEvent> Pop(const Lock& held);

    enum class WaitOutcome { Ready, DeadlineReached };
    // With the lock held: waits while nothing is queued and no stop is requested, until the deadline
    // when there is one. Ready means an event or the stop flag is there.
    WaitOutcome WaitForWork(Lock& held, std::optional<InputTime> deadline, const IDeadlineClock& clock);
    bool StopRequested(const Lock& held) const;

    // Destroys every queued event (freeing the records of kinds 7 and 8), empties both parts and
    // clears the stop flag.
    void Reset();
    // Sets the stop flag and wakes every waiter. The worker delivers what is still queued, then ends.
    void RequestStop();

    // Counts, for tests and diagnostics.
    std::size_t RingCount();
    std::size_t OverflowCount();

    // Events kept by Push since the queue was made (a dropped pointer move does not count), and of
    // those the ones taken out by Pop or discarded by Reset: a caller that needs every event it pushed
    // to have reached the chain waits until the worker reports this many delivered.
    std::uint64_t PushedCount();
    std::uint64_t PoppedCount(const Lock& held) const;

private:
    bool HasWorkLocked() const { return count_ != 0 || !overflow_.empty() || stop_; }

    std::mutex mutex_;
    std::condition_variable signal_;
    std::unique_ptr<std::array<InputEvent, kRingSlots>> ring_;
    std::size_t oldest_ = 0;
    std::size_t count_ = 0;
    std::deque<InputEvent> overflow_;
    bool stop_ = false;
    std::uint64_t pushed_ = 0;
    std::uint64_t popped_ = 0;
};

// The one queue of the process, created on first use; the hook procedures reach it without any other
// object. It lives until the process exits.
InputEventQueue& GetInputEventQueue();

}  // namespace vn::input
