/*
 * Orders monitors, packs a signed point into one 64-bit value, converts such a value between DPIs
 * and finds a monitor by a display name. The functions work on their arguments alone and keep no
 * state. ScaleByDpi unpacks, scales each half and packs again, so PackPoint and UnpackPoint must
 * agree on the layout.
 */
#include "Input/MonitorGeometry.h"

#include <algorithm>
#include <climits>

#include "Base/Numbers/MulDivRounded.h"
#include "Base/Text/OrdinalCase.h"

namespace vn::app {

void SortMonitorsByPosition(std::vector<MonitorGeometry>& monitors) {
    std::stable_sort(monitors.begin(), monitors.end(), [](const MonitorGeometry& a, const MonitorGeometry& b) {
        if (a.full.left != b.full.left) return a.full.left < b.full.left;
        return a.full.top < b.full.top;
    });
}

std::uint64_t PackPoint(std::int32_t x, std::int32_t y) {
    // The cast to unsigned 32 bits prevents sign extension: (-1, 2) packs as 0x00000002FFFFFFFF,
    // while a directly widened -1 would overwrite the y half.
    return std::uint64_t{static_cast<std::uint32_t>(x)} | (std::uint64_t{static_cast<std::uint32_t>(y)} << 32);
}

input::ScreenPoint UnpackPoint(std::uint64_t packed) {
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(packed)),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(packed >> 32))};
}

std::uint64_t ScaleByDpi(std::uint64_t packed, std::uint32_t fromDpi, std::uint32_t toDpi) {
    if (fromDpi == 0 || toDpi == 0 || fromDpi == toDpi) return packed;
    // DPI values beyond the signed range are not real; MulDiv would take them as negative.
    const auto from = static_cast<std::int32_t>(std::min<std::uint32_t>(fromDpi, INT_MAX));
    const auto to = static_cast<std::int32_t>(std::min<std::uint32_t>(toDpi, INT_MAX));
    const input::ScreenPoint point = UnpackPoint(packed);
    // From 96 to 144 DPI, 100 becomes 100 * 144 / 96 = 150.
    return PackPoint(base::MulDivRounded(point.x, to, from), base::MulDivRounded(point.y, to, from));
}

std::optional<std::size_t> MatchDisplayName(std::span<const std::u16string> monitorDeviceNames,
                                            std::span<const DisplayPathNames> paths, std::u16string_view wanted,
                                            bool byDevicePath) {
    // Monitor order decides, not path order: when two monitors share a friendly name, the lower
    // index is returned.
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
