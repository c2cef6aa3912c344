#pragma once
// The geometry that the trigger lookups and the hooks share: the region cell of a point in a group's
// region layout, and exclusion zones, rectangles in which a draw button does not start a stroke or a
// wheel turn is left to the application. Pure functions; the zone tests make no window query (the
// caller passes the rectangles) and ask `monitors` only for the monitor a zone was drawn on.
#include <cstdint>
#include <optional>
#include <span>

#include "Input/ScreenGeometry.h"
#include "Input/WindowFactsProvider.h"
#include "Settings/ApplicationGroup.h"
#include "Settings/Trigger.h"

namespace vn::input {

// The (row, col) cell, 1-based, of `point` in `reference` split into the layout's rows and columns;
// points outside land in the nearest edge cell. Any 32-bit input is fine.
config::RegionCell RegionCellAt(ScreenPoint point, const ScreenRect& reference, const config::RegionLayout& layout);

// Where `zone` lies on the target rectangle `target`, given the rectangle it was drawn on (`design`,
// the monitor of its top-left corner) and the reference rectangle `reference` its offsets and sizes
// scale from. Offsets may be anywhere in the 32-bit range: products are taken in 128 bits and the
// result is clamped to the 32-bit range.
ScreenRect MapZoneRect(const config::ExclusionZone& zone, const ScreenRect& design, const ScreenRect& reference,
                       const ScreenRect& target);

// Zones anchored fixed or to the screen, holding `button`, against the monitor of the press point.
bool ZoneBlocksButton(std::span<const config::ExclusionZone> zones, config::ButtonNumber button, ScreenPoint point,
                      const ScreenRect& pointMonitor, const IMonitorLookup& monitors);
// Zones anchored to the window, holding `button`, against the window's monitor and visible rectangle.
bool ZoneBlocksButtonInWindow(std::span<const config::ExclusionZone> zones, config::ButtonNumber button,
                              ScreenPoint point, const ScreenRect& windowMonitor, const ScreenRect& windowRect,
                              const IMonitorLookup& monitors);
// The same for a wheel turn on one axis.
bool ZoneBlocksWheel(std::span<const config::ExclusionZone> zones, bool horizontal, ScreenPoint point,
                     const ScreenRect& pointMonitor, const IMonitorLookup& monitors);
bool ZoneBlocksWheelInWindow(std::span<const config::ExclusionZone> zones, bool horizontal, ScreenPoint point,
                             const ScreenRect& windowMonitor, const ScreenRect& windowRect, const IMonitorLookup& monitors);

// What the window-anchored zone tests measure against: the visible rectangle of the window's root
// window and that root's monitor. Nothing when the rectangle cannot be read.
struct WindowZoneFrame {
    ScreenRect monitor;
    ScreenRect window;
};
std::optional<WindowZoneFrame> ReadWindowZoneFrame(const IWindowFactsProvider& provider, WindowHandle window);

}  // namespace vn::input
