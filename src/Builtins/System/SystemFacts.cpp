/*
 * Turns a power reading that may be absent into plain answers: an unknown line state counts as not
 * on battery, an unknown charge as -1.
 */
#include "Builtins/System/SystemFacts.h"

namespace vn::scripting {

bool IsOnBattery(const std::optional<PowerStatusReading>& status) noexcept {
    return status && status->acLineStatus == 0;
}

std::int64_t BatteryPercent(const std::optional<PowerStatusReading>& status) noexcept {
    // The system's unknown percentage, 255, fails the check against 100.
    if (!status || status->batteryFlag == 128 || status->batteryFlag == 255 || status->lifePercent > 100) return -1;
    return status->lifePercent;
}

}  // namespace vn::scripting
