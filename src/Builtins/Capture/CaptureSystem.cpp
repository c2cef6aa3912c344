/*
 * Chooses the capture system for each request: the override if one is set, otherwise the
 * platform's.
 */
#include "Builtins/Capture/CaptureSystem.h"

#include <atomic>

namespace vn::scripting {
namespace {

std::atomic<ICaptureSystem*>& OverrideSlot() {
    static std::atomic<ICaptureSystem*> system{nullptr};
    return system;
}

}  // namespace

ICaptureSystem& CurrentCaptureSystem() {
    ICaptureSystem* system = OverrideSlot().load(std::memory_order_acquire);
    return system ? *system : PlatformCaptureSystem();
}

ScopedCaptureSystemOverride::ScopedCaptureSystemOverride(ICaptureSystem& system)
    : previous_(OverrideSlot().exchange(&system, std::memory_order_acq_rel)) {}

// Puts back what the constructor replaced, so nested overrides must end in the reverse order of
// their creation.
ScopedCaptureSystemOverride::~ScopedCaptureSystemOverride() { OverrideSlot().store(previous_, std::memory_order_release); }

}  // namespace vn::scripting
