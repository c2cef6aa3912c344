#pragma once
// The pause of UtilityWait: until a steady-clock deadline, or within a few milliseconds of a stop
// request. The deadline is fixed when the pause starts and every wake-up compares the clock with it, so
// however a platform rounds a sleep (Windows rounds up to its timer tick, 15.6 ms by default) the pause
// overruns by at most one rounding, never by one per step.
//
// The waiter is a seam: the platform's by default, a test's through ScopedWaiterOverride.
// Thread: any.
#include <chrono>
#include <stop_token>

namespace vn::scripting {

class IWaiter {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~IWaiter() = default;
    virtual Clock::time_point Now() const = 0;
    // Returns at the deadline (perhaps somewhat later) or earlier (the platform's waiter after at most
    // 10 ms, so that the caller sees a stop request soon); the caller looks at the clock and the stop
    // token again.
    virtual void WaitUntil(Clock::time_point deadline, const std::stop_token& stop) = 0;
};

// The steady clock, and sleeps of at most 10 ms between looks at the stop token.
IWaiter& PlatformWaiter();
// A test's override, else the platform's.
IWaiter& CurrentWaiter();

class ScopedWaiterOverride {
public:
    explicit ScopedWaiterOverride(IWaiter& waiter);
    ~ScopedWaiterOverride();
    ScopedWaiterOverride(const ScopedWaiterOverride&) = delete;
    ScopedWaiterOverride& operator=(const ScopedWaiterOverride&) = delete;

private:
    IWaiter* previous_;
};

// Pauses for duration (nothing for zero or less), ending early on a stop request.
void WaitStoppably(std::chrono::milliseconds duration, const std::stop_token& stop);

}  // namespace vn::scripting
