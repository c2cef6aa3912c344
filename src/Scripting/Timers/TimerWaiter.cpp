/*
 * Reads the steady clock and sleeps on the caller's condition variable until a due time, using
 * sums that stop at the largest 64-bit value, so a huge delay does not wrap into the past.
 */
#include "Scripting/Timers/TimerWaiter.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace vn::scripting {

namespace {
constexpr std::int64_t kLongestSingleWaitNs = 24LL * 3600 * 1'000'000'000;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
}  // namespace

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) noexcept {
    if (b > 0 && a > kMax - b) return kMax;
    return a + b;
}

std::int64_t SaturatingDifference(std::int64_t a, std::int64_t b) noexcept {
    // Subtracting a negative b raises the result: with a = kMax - 5 and b = -10, kMax + b is kMax
    // - 10, which is below a, so kMax is returned.
    if (b < 0 && a > kMax + b) return kMax;
    return a - b;
}

std::int64_t MillisecondsToNs(std::int64_t ms) noexcept {
    if (ms <= 0) return 0;
    if (ms > kMax / 1'000'000) return kMax;
    return ms * 1'000'000;
}

std::int64_t SteadyTimerWaiter::NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadyTimerWaiter::Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                             std::optional<std::int64_t> dueNs) {
    if (!dueNs) {
        changed.wait(lock);
        return;
    }
    const std::int64_t now = NowNs();
    if (*dueNs <= now) return;
    // For a due time three days off this returns after one day, before the timer is due.
    const std::int64_t left =
        std::min(SaturatingDifference(*dueNs, now), kLongestSingleWaitNs);
    changed.wait_for(lock, std::chrono::nanoseconds(left));
}

}  // namespace vn::scripting
