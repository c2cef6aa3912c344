#pragma once
// The pause of UtilityWait: until a steady-clock deadline, or at once when the run is stopped. The
// deadline is fixed when the pause starts and every wake-up compares the clock with it, so however a
// platform rounds a sleep (Windows rounds up to its timer tick, 15.6 ms by default) the pause overruns
// by at most one rounding, never by one per slice.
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
    // Returns at the deadline (perhaps somewhat later), at once when a stop is requested, or earlier for
    // no reason; the caller looks at the clock again.
    virtual void WaitUntil(Clock::time_point deadline, const std::stop_token& stop) = 0;
};

// The steady clock, and a wait on a condition that only a stop request signals.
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
