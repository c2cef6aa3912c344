// The native build's System platform: no power action is possible and no fact is known.
#include "Builtins/System/SystemFacts.h"
#include "Builtins/System/SystemPower.h"

namespace vn::scripting {
namespace {

// Refuses every action with false; the two queries answer none, which keeps "unknown" apart from a
// definite no.
class RefusingSystemPower final : public ISystemPower {
public:
    bool EnableShutdownPrivilege() override { return false; }
    std::optional<PowerCapabilities> QueryCapabilities() override { return std::nullopt; }
    bool Suspend(bool) override { return false; }
    bool ExitSession(std::uint32_t, std::uint32_t) override { return false; }
    bool LockWorkStation() override { return false; }
    // None is not "inactive": SystemStartScreenSaver gives up only on a definite false, so here it
    // goes on to send its command.
    std::optional<bool> ScreenSaverActive() override { return std::nullopt; }
    bool SendSystemCommand(std::uintptr_t, std::intptr_t) override { return false; }
};

}  // namespace

ISystemPower& PlatformSystemPower() {
    static RefusingSystemPower power;
    return power;
}

// SystemGetIdleMs turns this none into 0.
std::optional<std::uint32_t> IdleMilliseconds() { return std::nullopt; }
// With no reading, IsOnBattery answers false and BatteryPercent -1.
std::optional<PowerStatusReading> ReadPowerStatus() { return std::nullopt; }
std::u16string ComputerDnsHostName() { return {}; }
std::u16string SignInUserName() { return {}; }
std::uint32_t RealOsBuildNumber() { return 0; }

}  // namespace vn::scripting
