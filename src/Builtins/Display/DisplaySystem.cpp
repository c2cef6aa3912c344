/*
 * Keeps one process-wide pointer that CurrentDisplaySystem reads at each call: null means the
 * platform's system, and a ScopedDisplaySystemOverride swaps in another for its lifetime.
 */
#include "Builtins/Display/DisplaySystem.h"

#include <atomic>

namespace vn::scripting {
namespace {

std::atomic<IDisplaySystem*>& OverrideSlot() {
    static std::atomic<IDisplaySystem*> system{nullptr};
    return system;
}

}  // namespace

IDisplaySystem& CurrentDisplaySystem() {
    IDisplaySystem* system = OverrideSlot().load(std::memory_order_acquire);
    return system ? *system : PlatformDisplaySystem();
}

ScopedDisplaySystemOverride::ScopedDisplaySystemOverride(IDisplaySystem& system)
    : previous_(OverrideSlot().exchange(&system, std::memory_order_acq_rel)) {}

// Nested overrides must end in reverse order, since each restores what it replaced.
ScopedDisplaySystemOverride::~ScopedDisplaySystemOverride() { OverrideSlot().store(previous_, std::memory_order_release); }

}  // namespace vn::scripting
