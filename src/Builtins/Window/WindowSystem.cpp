/*
 * Hands out the process-wide window system: the platform's, unless an override has put its own in
 * an atomic slot. Each override restores the pointer it replaced, so nested ones must end in
 * reverse order.
 */
#include "Builtins/Window/WindowSystem.h"

#include <atomic>

namespace vn::scripting {
namespace {

std::atomic<IWindowSystem*>& OverrideSlot() {
    static std::atomic<IWindowSystem*> system{nullptr};
    return system;
}

}  // namespace

IWindowSystem& CurrentWindowSystem() {
    IWindowSystem* system = OverrideSlot().load(std::memory_order_acquire);
    return system ? *system : PlatformWindowSystem();
}

ScopedWindowSystemOverride::ScopedWindowSystemOverride(IWindowSystem& system)
    : previous_(OverrideSlot().exchange(&system, std::memory_order_acq_rel)) {}

ScopedWindowSystemOverride::~ScopedWindowSystemOverride() { OverrideSlot().store(previous_, std::memory_order_release); }

}  // namespace vn::scripting
