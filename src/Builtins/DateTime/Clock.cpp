/*
 * Chooses the clock for the whole process through one atomic pointer, where null means the
 * platform's.
 */
#include "Builtins/DateTime/Clock.h"

#include <atomic>

namespace vn::scripting {
namespace {

std::atomic<const IClock*> g_override{nullptr};

}  // namespace

const IClock& CurrentClock() {
    const IClock* chosen = g_override.load(std::memory_order_acquire);
    return chosen ? *chosen : PlatformClock();
}

// Keeps the clock it replaces, so nested overrides must end in reverse order; the given clock must
// outlive this object.
ScopedClockOverride::ScopedClockOverride(const IClock& clock)
    : previous_(g_override.exchange(&clock, std::memory_order_acq_rel)) {}

ScopedClockOverride::~ScopedClockOverride() { g_override.store(previous_, std::memory_order_release); }

}  // namespace vn::scripting
