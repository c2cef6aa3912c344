#pragma once
// The clock and the wait of the timer worker, apart so that tests can drive time by hand. Times are
// nanoseconds of a steady clock.
//
// Thread: the worker waits; any thread reads the clock.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace vn::scripting {

class ITimerWaiter {
public:
    virtual ~ITimerWaiter() = default;
    virtual std::int64_t NowNs() = 0;
    // Waits on `changed` (the lock released meanwhile) until it is notified, spuriously woken, or, with a
    // due time, the clock reaches it. The caller looks at its list afresh after every return.
    virtual void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                      std::optional<std::int64_t> dueNs) = 0;
};

// The steady clock. Waits are relative: mingw's std::condition_variable measures an absolute deadline
// on the system clock, which a clock change would move. A far due time is waited for in pieces of a day.
class SteadyTimerWaiter final : public ITimerWaiter {
public:
    std::int64_t NowNs() override;
    void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
              std::optional<std::int64_t> dueNs) override;
};

// a + b held at the largest value instead of overflowing (b >= 0).
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) noexcept;
// a - b for a > b, held at the largest value.
std::int64_t SaturatingDifference(std::int64_t a, std::int64_t b) noexcept;
// Milliseconds (>= 0) as nanoseconds, held at the largest value.
std::int64_t MillisecondsToNs(std::int64_t ms) noexcept;

}  // namespace vn::scripting
