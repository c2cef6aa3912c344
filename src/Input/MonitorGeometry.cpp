#include "Input/MonitorGeometry.h"

#include <algorithm>
#include <climits>

#include "Base/Text/OrdinalCase.h"

namespace vn::app {

void SortMonitorsByPosition(std::vector<MonitorGeometry>& monitors) {
    std::stable_sort(monitors.begin(), monitors.end(), [](const MonitorGeometry& a, const MonitorGeometry& b) {
        if (a.full.left != b.full.left) return a.full.left < b.full.left;
        return a.full.top < b.full.top;
    });
}

std::uint64_t PackPoint(std::int32_t x, std::int32_t y) {
    return std::uint64_t{static_cast<std::uint32_t>(x)} | (std::uint64_t{static_cast<std::uint32_t>(y)} << 32);
}

input::ScreenPoint UnpackPoint(std::uint64_t packed) {
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(packed)),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(packed >> 32))};
}

std::int32_t MulDivRounded(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) return -1;
    const std::int64_t product = std::int64_t{a} * b;  // |a * b| < 2^62: no overflow
    const std::int64_t divisor = c;
    std::int64_t quotient = product / divisor;
    const std::int64_t remainder = product % divisor;
    // Round halves away from zero: compare twice the remainder with the divisor, by magnitude.
    const std::uint64_t twiceRemainder = 2 * static_cast<std::uint64_t>(remainder < 0 ? -remainder : remainder);
    const std::uint64_t magnitude = static_cast<std::uint64_t>(divisor < 0 ? -divisor : divisor);
    if (twiceRemainder >= magnitude) quotient += ((product < 0) != (divisor < 0)) ? -1 : 1;
    if (quotient > INT_MAX || quotient < INT_MIN) return -1;
    return static_cast<std::int32_t>(quotient);
}

std::uint64_t ScaleByDpi(std::uint64_t packed, std::uint32_t fromDpi, std::uint32_t toDpi) {
    if (fromDpi == 0 || toDpi == 0 || fromDpi == toDpi) return packed;
    // DPI values beyond the signed range are not real; MulDiv would take them as negative.
    const auto from = static_cast<std::int32_t>(std::min<std::uint32_t>(fromDpi, INT_MAX));
    const auto to = static_cast<std::int32_t>(std::min<std::uint32_t>(toDpi, INT_MAX));
    const input::ScreenPoint point = UnpackPoint(packed);
    return PackPoint(MulDivRounded(point.x, to, from), MulDivRounded(point.y, to, from));
}

std::optional<std::size_t> MatchDisplayName(std::span<const std::u16string> monitorDeviceNames,
                                            std::span<const DisplayPathNames> paths, std::u16string_view wanted,
                                            bool byDevicePath) {
    for (std::size_t i = 0; i < monitorDeviceNames.size(); ++i) {
        const std::u16string& name = monitorDeviceNames[i];
        if (name.empty()) continue;
        for (const DisplayPathNames& path : paths) {
            if (!base::EqualsOrdinalIgnoreCase(path.gdiDeviceName, name)) continue;
            const std::u16string& field = byDevicePath ? path.devicePath : path.friendlyName;
            if (!field.empty() && base::EqualsOrdinalIgnoreCase(field, wanted)) return i;
        }
    }
    return std::nullopt;
}

}  // namespace vn::app
