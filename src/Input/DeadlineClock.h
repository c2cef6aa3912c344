#pragma once
// The time source of the input event worker: where "now" comes from and how a wait until a deadline
// is made. The program uses the steady clock; tests drive a clock of their own so deadlines are
// checked without timing.
#include <condition_variable>
#include <mutex>

#include "Input/InputEvent.h"

namespace vn::input {

class IDeadlineClock {
public:
    virtual ~IDeadlineClock() = default;
    virtual InputTime Now() const = 0;
    // One wait on `signal` (the lock held) that ends at the latest when Now() reaches `deadline`; it may
    // also end early or spuriously: the caller checks its condition and the time again.
    virtual void WaitUntil(std::condition_variable& signal, std::unique_lock<std::mutex>& lock, InputTime deadline) const = 0;
};

class SteadyDeadlineClock final : public IDeadlineClock {
public:
    InputTime Now() const override { return InputClock::now(); }
    void WaitUntil(std::condition_variable& signal, std::unique_lock<std::mutex>& lock, InputTime deadline) const override {
        signal.wait_until(lock, deadline);
    }
};

// The process's steady clock.
const IDeadlineClock& SteadyClock();

}  // namespace vn::input
