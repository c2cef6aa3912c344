/*
 * Push fills the ring first and the overflow list after it, and Pop empties them in the same
 * order, so the ring's events are always older than the list's. The stop flag counts as work,
 * which lets a waiting worker wake with nothing queued and find Pop empty. Everything is guarded
 * by one mutex; the methods that take a Lock rely on the caller already holding it.
 */
#include "Input/InputEventQueue.h"

namespace vn::input {

static_assert((InputEventQueue::kRingSlots & (InputEventQueue::kRingSlots - 1)) == 0);

const IDeadlineClock& SteadyClock() {
    static const SteadyDeadlineClock clock;
    return clock;
}

InputEventQueue::InputEventQueue() : ring_(std::make_unique<std::array<InputEvent, kRingSlots>>()) {}

void InputEventQueue::Push(InputEvent&& event) {
    {
        std::lock_guard lock(mutex_);
        // A non-empty overflow list blocks the ring even when Pop has freed a slot; otherwise the
        // new event would overtake the older ones in the list.
        if (!overflow_.empty() || count_ == kRingSlots) {
            if (IsPointerMove(event)) return;  // dropped; destroyed as the parameter's owner goes
            overflow_.push_back(std::move(event));
        } else {
            (*ring_)[(oldest_ + count_) & (kRingSlots - 1)] = std::move(event);
            ++count_;
        }
        ++pushed_;
    }
    // Notified after the mutex is released, so the woken worker does not run straight into it.
    signal_.notify_one();
}

std::optional<InputEvent> InputEventQueue::Pop(const Lock&) {
    if (count_ != 0) {
        InputEvent& slot = (*ring_)[oldest_];
        std::optional<InputEvent> event(std::move(slot));
        slot.payload = CaptureEndedEvent{};  // a moved-from slot holds no record
        // The mask wraps the index: after slot 511 comes 512 & 511 = 0.
        oldest_ = (oldest_ + 1) & (kRingSlots - 1);
        --count_;
        ++popped_;
        return event;
    }
    if (!overflow_.empty()) {
        std::optional<InputEvent> event(std::move(overflow_.front()));
        overflow_.pop_front();
        ++popped_;
        return event;
    }
    return std::nullopt;
}

InputEventQueue::WaitOutcome InputEventQueue::WaitForWork(Lock& held, std::optional<InputTime> deadline,
                                                          const IDeadlineClock& clock) {
    if (!deadline) {
        signal_.wait(held, [this] { return HasWorkLocked(); });
        return WaitOutcome::Ready;
    }
    // The loop covers spurious wake-ups, and work is tested before the clock, so a queued event
    // wins over a deadline that has already passed.
    while (!HasWorkLocked()) {
        if (clock.Now() >= *deadline) return WaitOutcome::DeadlineReached;
        clock.WaitUntil(signal_, held, *deadline);
    }
    return WaitOutcome::Ready;
}

bool InputEventQueue::StopRequested(const Lock&) const { return stop_; }

void InputEventQueue::Reset() {
    std::deque<InputEvent> discarded;
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < count_; ++i) (*ring_)[(oldest_ + i) & (kRingSlots - 1)].payload = CaptureEndedEvent{};
        oldest_ = 0;
        count_ = 0;
        discarded.swap(overflow_);
        stop_ = false;
        // Discarded events count as taken, so with 10 pushed and 7 popped the count jumps to 10
        // and the next event popped is number 11.
        popped_ = pushed_;
    }
    // The overflow's records are freed here, outside the lock.
}

void InputEventQueue::RequestStop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    signal_.notify_all();
}

std::size_t InputEventQueue::RingCount() {
    std::lock_guard lock(mutex_);
    return count_;
}

std::size_t InputEventQueue::OverflowCount() {
    std::lock_guard lock(mutex_);
    return overflow_.size();
}

std::uint64_t InputEventQueue::PushedCount() {
    std::lock_guard lock(mutex_);
    return pushed_;
}

std::uint64_t InputEventQueue::PoppedCount(const Lock&) const { return popped_; }

InputEventQueue& GetInputEventQueue() {
    // Never destroyed: the hooks may still push while static destructors run at exit.
    static InputEventQueue* const queue = new InputEventQueue();
    return *queue;
}

}  // namespace vn::input
