#pragma once
// Facts about the machine and its user that the System builtins report, and the portable rules that
// turn the platform's raw answers into them.
//
// Thread: any.
#include <cstdint>
#include <optional>
#include <string>

namespace vn::scripting {

// Milliseconds from the last input to now in unsigned 32-bit arithmetic, so that a tick count that
// wrapped past 2^32 since the input still gives the right distance.
constexpr std::int64_t IdleMillisecondsBetween(std::uint32_t lastInputTick, std::uint32_t nowTick) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(nowTick - lastInputTick));
}

struct PowerStatusReading {
    std::uint8_t acLineStatus = 255;  // 0 offline, 1 online, 255 unknown
    std::uint8_t batteryFlag = 255;   // 128 no system battery, 255 unknown
    std::uint8_t lifePercent = 255;   // 0-100, 255 unknown
};

bool IsOnBattery(const std::optional<PowerStatusReading>& status) noexcept;
std::int64_t BatteryPercent(const std::optional<PowerStatusReading>& status) noexcept;

// The platform: nothing / 0 / empty when Windows cannot say.
std::optional<std::uint32_t> IdleMilliseconds();
std::optional<PowerStatusReading> ReadPowerStatus();
std::u16string ComputerDnsHostName();
std::u16string SignInUserName();
std::uint32_t RealOsBuildNumber();

}  // namespace vn::scripting
