#pragma once
// The arithmetic of the Window builtins, as plain functions of rectangles and numbers: snap
// rectangles, clipping and sliding into an area, the DPI-space placement of DPI-unaware windows,
// the mapping of points between a client area and the screen, and cutting an executable path.
//
// Script integers and window edges may lie anywhere in the 32-bit range and beyond, so everything is
// computed in 64 bits; what a 32-bit system call takes is saturated into the int32 range (Saturate32),
// and what a script gets back (a mapped point) is exact.
//
// Thread: any; pure functions.
#include <cstdint>
#include <optional>
#include <string_view>

#include "Input/MonitorGeometry.h"
#include "Input/ScreenGeometry.h"

namespace vn::scripting {

using input::ScreenPoint;
using input::ScreenRect;

std::int32_t Saturate32(std::int64_t value);

// Snap positions, as the SnapPosition script constants number them.
inline constexpr std::uint64_t kSnapCenter = 11;

// The rectangle of a snap position in area; the size is used only by Center. Nothing for a position
// above 11 (a negative script value is a huge unsigned one). Edges are computed in 64 bits and
// saturated.
std::optional<ScreenRect> SnapRectangle(std::uint64_t position, const ScreenRect& area, std::int32_t width,
                                        std::int32_t height);

// A visible-frame request: top-left corner and size, in 64 bits until they are handed on.
struct FrameRequest {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// WindowClipToScreen: bounds slid into area when they do not meet it (keeping their size), then cut
// to it; width and height below 1 become 0.
FrameRequest ClipToArea(const ScreenRect& bounds, const ScreenRect& area);
// WindowEnsureVisible: the top-left corner that brings bounds inside area without changing their size;
// bounds larger than the area end at its left or top edge.
ScreenPoint EnsureVisiblePosition(const ScreenRect& bounds, const ScreenRect& area);
// WindowCenterToScreen: the corner that centres bounds in area, halves truncated toward zero.
ScreenPoint CenterPosition(const ScreenRect& bounds, const ScreenRect& area);
// PlaceWindowOnMonitor: value clamped to [low, max(low, high - size)].
std::int64_t ClampIntoSpan(std::int64_t value, std::int64_t low, std::int64_t high, std::int64_t size);

// The error of a placement: the largest distance between what was asked and the visible bounds read
// back, over the parts that were asked (position, size).
std::int64_t PlacementError(const FrameRequest& wanted, bool position, bool size, const ScreenRect& visible);

// The SetWindowPos arguments, in the window's own DPI space, that put a DPI-unaware or system-aware
// window's visible frame at target. visible and physical are the window's visible bounds and window
// rectangle as a per-monitor-aware thread reads them, logical its window rectangle read in its own
// context, windowDpi its DPI and monitorDpi its monitor's. Nothing when a DPI is 0 or the logical
// and physical sizes disagree by more than 2 pixels after scaling (the caller then takes the general
// path). A value outside the int32 range becomes 0.
struct DpiSpacePlacement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t cx = 0;
    std::int32_t cy = 0;
};
std::optional<DpiSpacePlacement> PlaceInWindowDpiSpace(const ScreenRect& target, const ScreenRect& visible,
                                                       const ScreenRect& physical, const ScreenRect& logical,
                                                       std::uint32_t windowDpi, std::uint32_t monitorDpi);

// MulDiv's rounding (halves away from zero) in 64 bits, unchanged when either DPI is 0 or both equal.
std::int64_t ScaleCoordinate(std::int64_t value, std::uint32_t fromDpi, std::uint32_t toDpi);

enum class PointDirection { ClientToScreen, ScreenToClient };
struct WidePoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const WidePoint&) const = default;
};
// The point (x, y) mapped with a window's client origin record; exact in 64 bits.
WidePoint MapWindowPointWithDpi(const app::ClientOrigin& origin, PointDirection direction, std::int32_t x,
                            std::int32_t y);

// WindowGetExecutableName: what follows the last \ or / beyond the path's root (all that follows the
// root without one). WindowGetExecutableFolder: what comes before the last \ or /, empty without one.
std::u16string_view ExecutableNameOf(std::u16string_view path);
std::u16string_view ExecutableFolderOf(std::u16string_view path);

}  // namespace vn::scripting
