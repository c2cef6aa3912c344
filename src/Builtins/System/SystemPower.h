#pragma once
// The power actions of the System builtins, behind one interface so that tests replace them whole: a
// real shut-down, sign-out or sleep must never run inside a test (under Wine, ExitWindowsEx ends every
// other process of the prefix). The platform's implementation calls Windows; the native build's
// refuses everything. The decisions around the calls (which flags, which states are needed, what is
// tried first) are portable and live in SuspendSystem and ExitWindowsWithPrivilege.
//
// Thread: any run thread; implementations guard their one-time set-up.
#include <cstdint>
#include <optional>

namespace vn::scripting {

struct PowerCapabilities {
    bool sleepStates = false;  // S1, S2 or S3 offered
    bool hibernateState = false;  // S4 offered
    bool hibernationFile = false;
};

class ISystemPower {
public:
    virtual ~ISystemPower() = default;
    // Enables SeShutdownPrivilege in the process token; false when it is not assigned.
    virtual bool EnableShutdownPrivilege() = 0;
    // Nothing when the power functions are missing or the query fails.
    virtual std::optional<PowerCapabilities> QueryCapabilities() = 0;
    // SetSuspendState(hibernate, not forced, wake events kept); returns after the machine is back.
    virtual bool Suspend(bool hibernate) = 0;
    virtual bool ExitSession(std::uint32_t flags, std::uint32_t reason) = 0;
    virtual bool LockWorkStation() = 0;
    // Whether screen savers are on; nothing when the question fails.
    virtual std::optional<bool> ScreenSaverActive() = 0;
    // One WM_SYSCOMMAND through a hidden window of the power window class.
    virtual bool SendSystemCommand(std::uintptr_t command, std::intptr_t parameter) = 0;
};

// ExitWindowsEx's flags and reason.
inline constexpr std::uint32_t kExitLogOff = 0x0;
inline constexpr std::uint32_t kExitReboot = 0x2;
inline constexpr std::uint32_t kExitShutDownPowerOff = 0x1 | 0x8;
inline constexpr std::uint32_t kExitForce = 0x4;
inline constexpr std::uint32_t kExitForceIfHung = 0x10;
inline constexpr std::uint32_t kShutdownReasonPlanned = 0x80000000;
inline constexpr std::uintptr_t kSysCommandMonitorPower = 0xF170;
inline constexpr std::uintptr_t kSysCommandScreenSave = 0xF140;

// The platform's power actions (a function-local object; the native one refuses all).
ISystemPower& PlatformSystemPower();
// The registered power actions: the platform's unless a test put its own in place.
ISystemPower& SystemPower() noexcept;

class ScopedSystemPower {
public:
    explicit ScopedSystemPower(ISystemPower& power);
    ~ScopedSystemPower();
    ScopedSystemPower(const ScopedSystemPower&) = delete;
    ScopedSystemPower& operator=(const ScopedSystemPower&) = delete;

private:
    ISystemPower* previous_;
};

// Sleep (S1-S3) or hibernate (S4 with a hibernation file), with the privilege; false without calling
// Windows to suspend when the state is not offered or the privilege cannot be had.
bool SuspendSystem(bool hibernate);
// Sign-out (flags 0) takes no privilege; restart and shut-down enable it first (without testing it).
bool ExitWindowsWithPrivilege(std::uint32_t exitFlags, bool force);
bool SendSystemCommand(std::uintptr_t command, std::intptr_t parameter);

}  // namespace vn::scripting
