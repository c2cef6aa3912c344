/*
 * Decides whether a screen point lies in an active zone that blocks a given button or wheel
 * direction, and which cell of a grid a point falls in. The blocking tests share one scan that
 * looks either at window-anchored zones or at the others, so a full answer takes both the plain
 * and the InWindow call. Zones that are not fixed are first mapped into a target rectangle, the
 * point's monitor or the window. ReadWindowZoneFrame gathers the two rectangles the InWindow calls
 * take.
 */
#include "Input/ExclusionZones.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace vn::input {
namespace {

using Wide = __int128;

// A bound on intermediate offsets and sizes: far outside any screen, far inside int64.
constexpr std::int64_t kFar = std::int64_t{1} << 40;

// Clamps while the value is still 128 bits wide, so narrowing loses nothing and later sums with
// 32-bit coordinates stay inside int64.
std::int64_t ClampFar(Wide value) { return static_cast<std::int64_t>(std::clamp<Wide>(value, -kFar, kFar)); }
std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// trunc(a * b / c) without overflow; c is not 0.
std::int64_t MulDivTrunc(std::int64_t a, std::int64_t b, std::int64_t c) { return ClampFar(Wide{a} * b / c); }

// Scale keeps the proportion: delta 100 in a reference 1920 wide becomes 50 in a target 960 wide.
// A negative delta can stay negative here, and MapZoneRect then moves the edge to the target's
// own. The other modes use the plain distance, whatever its sign.
std::int64_t EdgeOffset(config::ZoneEdgeMode mode, std::int64_t delta, std::int64_t targetSize, std::int64_t referenceSize) {
    if (mode == config::ZoneEdgeMode::Scale) {
        return (delta == 0 || referenceSize == 0) ? 0 : MulDivTrunc(targetSize, delta, referenceSize);
    }
    return std::llabs(delta);
}

// FixedEdge example: reference 1920, delta 100 and size 1720 leave 100 on either side, so a target
// of 1000 gives 800. The result is negative when the target is smaller than both margins together;
// MapZoneRect raises it to 0.
std::int64_t ZoneSize(config::ZoneSizeMode mode, std::int64_t delta, std::int64_t size, std::int64_t targetSize,
                      std::int64_t referenceSize) {
    switch (mode) {
        case config::ZoneSizeMode::Scale:
            return referenceSize == 0 ? 0 : MulDivTrunc(targetSize, std::llabs(size), std::llabs(referenceSize));
        case config::ZoneSizeMode::Fixed: return size;
        case config::ZoneSizeMode::FixedEdge:
            // Keeps the distances to both edges of the reference.
            return targetSize - std::llabs(delta) - std::llabs(referenceSize - delta - size);
    }
    // Reached only by a mode value outside the cases above, which is treated like Fixed.
    return size;
}

bool HoldsButton(const config::ExclusionZone& zone, config::ButtonNumber button) {
    return std::find(zone.buttons.begin(), zone.buttons.end(), button) != zone.buttons.end();
}

// The zone's rectangle for a test: fixed zones as stored, screen zones on the point's monitor, window
// zones on the window.
ScreenRect ZoneRect(const config::ExclusionZone& zone, const ScreenRect& reference, const ScreenRect& target,
                    const IMonitorLookup& monitors) {
    const ScreenRect stored{zone.left, zone.top, zone.right, zone.bottom};
    if (zone.anchor == config::ZoneAnchor::Fixed) return stored;
    // The monitor at the zone's stored top-left corner gives the origin from which its offsets are
    // measured.
    const ScreenRect design = monitors.MonitorRectAt({zone.left, zone.top});
    return MapZoneRect(zone, design, reference, target);
}

// True at the first zone that matches, so the order of zones does not affect the answer; an empty
// span gives false.
template <typename Wanted>
bool AnyZoneContains(std::span<const config::ExclusionZone> zones, bool windowAnchored, ScreenPoint point,
                     const ScreenRect& reference, const ScreenRect& target, const IMonitorLookup& monitors, Wanted wanted) {
    for (const config::ExclusionZone& zone : zones) {
        // These cheap checks come first, so that skipped zones cost no monitor lookup.
        if (!zone.active || !wanted(zone)) continue;
        // With windowAnchored false, both fixed and screen zones pass; with true, only zones
        // relative to the window.
        if ((zone.anchor == config::ZoneAnchor::RelativeToWindow) != windowAnchored) continue;
        if (ZoneRect(zone, reference, target, monitors).Contains(point)) return true;
    }
    return false;
}

}  // namespace

// Row and column are 1-based. With 3 columns over a width of 1920 a cell is 640 wide, so an offset
// of 1919 gives 1919 / 640 + 1 = 3.
config::RegionCell RegionCellAt(ScreenPoint point, const ScreenRect& reference, const config::RegionLayout& layout) {
    // Raising all four values to at least 1 keeps the divisions below defined for an empty layout
    // or rectangle.
    const std::int64_t rows = std::max<std::int64_t>(layout.rows, 1);
    const std::int64_t cols = std::max<std::int64_t>(layout.cols, 1);
    const std::int64_t width = std::max<std::int64_t>(reference.Width(), 1);
    const std::int64_t height = std::max<std::int64_t>(reference.Height(), 1);
    std::int64_t cellWidth = width / cols;
    std::int64_t cellHeight = height / rows;
    // With more columns than pixels the division gives 0, which must not become a divisor.
    if (cellWidth < 2) cellWidth = 1;
    if (cellHeight < 2) cellHeight = 1;
    const std::int64_t col = (std::int64_t{point.x} - reference.left) / cellWidth + 1;
    const std::int64_t row = (std::int64_t{point.y} - reference.top) / cellHeight + 1;
    // The clamp puts the pixels left over by the division into the last cell: width 1000 with 3
    // columns gives cells of 333, and offset 999 would be column 4. Points outside the reference
    // go to the nearest edge cell.
    return {static_cast<std::uint8_t>(std::clamp<std::int64_t>(row, 1, rows)),
            static_cast<std::uint8_t>(std::clamp<std::int64_t>(col, 1, cols))};
}

ScreenRect MapZoneRect(const config::ExclusionZone& zone, const ScreenRect& design, const ScreenRect& reference,
                       const ScreenRect& target) {
    if (zone.anchor == config::ZoneAnchor::Fixed) return {zone.left, zone.top, zone.right, zone.bottom};
    // Widened before subtracting, since the difference of two 32-bit coordinates may not fit in 32
    // bits.
    const std::int64_t dx = std::int64_t{zone.left} - design.left;
    const std::int64_t dy = std::int64_t{zone.top} - design.top;
    const std::int64_t w = std::int64_t{zone.right} - zone.left;
    const std::int64_t h = std::int64_t{zone.bottom} - zone.top;

    const std::int64_t offsetX = EdgeOffset(zone.left_mode, dx, target.Width(), reference.Width());
    const std::int64_t offsetY = EdgeOffset(zone.top_mode, dy, target.Height(), reference.Height());
    std::int64_t width = ZoneSize(zone.width_mode, dx, w, target.Width(), reference.Width());
    std::int64_t height = ZoneSize(zone.height_mode, dy, h, target.Height(), reference.Height());

    // A zone never starts left of or above the target, even when a scaled offset is negative.
    const std::int64_t left = std::max<std::int64_t>(target.left + offsetX, target.left);
    const std::int64_t top = std::max<std::int64_t>(target.top + offsetY, target.top);
    // Cuts what sticks out on the far side: in a target from 0 to 800, left 700 with width 200
    // keeps 100. A left of 900 gives -100 here, which the next step turns into an empty width.
    if (left + width > target.right) width = target.right - left;
    if (top + height > target.bottom) height = target.bottom - top;
    width = std::max<std::int64_t>(width, 0);
    height = std::max<std::int64_t>(height, 0);
    return {Clamp32(left), Clamp32(top), Clamp32(left + width), Clamp32(top + height)};
}

// The point's monitor serves as both reference and target, so a screen zone follows the monitor
// the point is on.
bool ZoneBlocksButton(std::span<const config::ExclusionZone> zones, config::ButtonNumber button, ScreenPoint point,
                      const ScreenRect& pointMonitor, const IMonitorLookup& monitors) {
    return AnyZoneContains(zones, false, point, pointMonitor, pointMonitor, monitors,
                           [button](const config::ExclusionZone& zone) { return HoldsButton(zone, button); });
}

// Here the two differ: sizes are read against the window's monitor and the zone is placed inside
// the window.
bool ZoneBlocksButtonInWindow(std::span<const config::ExclusionZone> zones, config::ButtonNumber button,
                              ScreenPoint point, const ScreenRect& windowMonitor, const ScreenRect& windowRect,
                              const IMonitorLookup& monitors) {
    return AnyZoneContains(zones, true, point, windowMonitor, windowRect, monitors,
                           [button](const config::ExclusionZone& zone) { return HoldsButton(zone, button); });
}

bool ZoneBlocksWheel(std::span<const config::ExclusionZone> zones, bool horizontal, ScreenPoint point,
                     const ScreenRect& pointMonitor, const IMonitorLookup& monitors) {
    return AnyZoneContains(zones, false, point, pointMonitor, pointMonitor, monitors, [horizontal](const config::ExclusionZone& zone) {
        return horizontal ? zone.horizontal_wheel : zone.vertical_wheel;
    });
}

bool ZoneBlocksWheelInWindow(std::span<const config::ExclusionZone> zones, bool horizontal, ScreenPoint point,
                             const ScreenRect& windowMonitor, const ScreenRect& windowRect, const IMonitorLookup& monitors) {
    return AnyZoneContains(zones, true, point, windowMonitor, windowRect, monitors, [horizontal](const config::ExclusionZone& zone) {
        return horizontal ? zone.horizontal_wheel : zone.vertical_wheel;
    });
}

// Works on the root window, so a child window yields the frame of its top-level one. Without a
// visible rectangle there is no frame, and the monitor is not asked for.
std::optional<WindowZoneFrame> ReadWindowZoneFrame(const IWindowFactsProvider& provider, WindowHandle window) {
    const WindowHandle root = provider.RootWindow(window);
    const std::optional<ScreenRect> rect = provider.VisibleWindowRect(root);
    if (!rect) return std::nullopt;
    return WindowZoneFrame{provider.MonitorRectOfWindow(root), *rect};
}

}  // namespace vn::input
