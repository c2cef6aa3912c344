/*
 * Sends power requests through one process-wide pointer, which holds a scoped override or null for
 * the platform's object. SuspendSystem and ExitWindowsWithPrivilege fetch the object once and use
 * it for all their steps, so an override changed midway cannot split one action. Overrides nest by
 * remembering the previous pointer, so they must be destroyed in reverse order of creation.
 */
#include "Builtins/System/SystemPower.h"

#include <atomic>

namespace vn::scripting {
namespace {

std::atomic<ISystemPower*> g_override{nullptr};

}  // namespace

ISystemPower& SystemPower() noexcept {
    ISystemPower* power = g_override.load(std::memory_order_acquire);
    return power != nullptr ? *power : PlatformSystemPower();
}

ScopedSystemPower::ScopedSystemPower(ISystemPower& power)
    : previous_(g_override.exchange(&power, std::memory_order_acq_rel)) {}

ScopedSystemPower::~ScopedSystemPower() { g_override.store(previous_, std::memory_order_release); }

bool SuspendSystem(bool hibernate) {
    ISystemPower& power = SystemPower();
    const std::optional<PowerCapabilities> capabilities = power.QueryCapabilities();
    if (!capabilities) return false;
    const bool offered = hibernate ? capabilities->hibernateState && capabilities->hibernationFile
                                   : capabilities->sleepStates;
    if (!offered) return false;
    if (!power.EnableShutdownPrivilege()) return false;
    return power.Suspend(hibernate);
}

bool ExitWindowsWithPrivilege(std::uint32_t exitFlags, bool force) {
    ISystemPower& power = SystemPower();
    if (exitFlags != kExitLogOff) (void)power.EnableShutdownPrivilege();
    // A restart (0x2) goes out as 0x6 with force and as 0x12 without it.
    return power.ExitSession(exitFlags | (force ? kExitForce : kExitForceIfHung), kShutdownReasonPlanned);
}

bool SendSystemCommand(std::uintptr_t command, std::intptr_t parameter) {
    return SystemPower().SendSystemCommand(command, parameter);
}

}  // namespace vn::scripting
