/*
 * Works out window rectangles, DPI conversions and point mappings, and cuts executable paths, from
 * its arguments alone: it calls no window function and keeps no state. Coordinates are widened to
 * 64 bits before they are combined. Two rules then cover results that do not fit 32 bits: edges
 * and corners are saturated by Saturate32, while distances and sizes scaled through a double
 * become 0 in RoundToInt32OrZero. MapWindowPointWithDpi goes through ScaleCoordinate in both
 * directions and returns its 64-bit result unsaturated.
 */
#include "Builtins/Window/WindowGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Builtins/File/PathParts.h"

namespace vn::scripting {
namespace {

// Held as 64-bit values so that std::clamp in Saturate32 gets three arguments of one type and
// compares before anything is narrowed.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

std::int64_t Abs64(std::int64_t value) { return value < 0 ? -value : value; }

// lround into the int32 range; outside it (or not finite), 0.
std::int32_t RoundToInt32OrZero(double value) {
    // Must come before the range test: NaN compares false with both limits and would reach the
    // cast, which is undefined for it.
    if (!std::isfinite(value)) return 0;
    const double rounded = std::round(value);  // halves away from zero
    // The range is tested after rounding, so 2147483647.4 still passes, while 2147483647.5 rounds
    // to 2147483648 and gives 0.
    if (rounded < static_cast<double>(kInt32Min) || rounded > static_cast<double>(kInt32Max)) return 0;
    return static_cast<std::int32_t>(rounded);
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

std::int32_t Saturate32(std::int64_t value) {
    // Clamping before the cast turns 3000000000 into 2147483647, where a bare cast would wrap to a
    // negative number.
    return static_cast<std::int32_t>(std::clamp(value, kInt32Min, kInt32Max));
}

std::optional<ScreenRect> SnapRectangle(std::uint64_t position, const ScreenRect& area, std::int32_t width,
                                        std::int32_t height) {
    // Past this test the default case of the switch can be reached only by position 11.
    if (position > kSnapCenter) return std::nullopt;
    const std::int64_t l = area.left, t = area.top, r = area.right, b = area.bottom;
    // Neighbouring snaps share the same dividing line, so they meet without gap or overlap. With l
    // = 0 and r = 1000, mx is 500, x1 is 333 and x2 is 666, which makes the thirds 333, 333 and
    // 334 wide.
    const std::int64_t w = r - l, h = b - t;
    // Signed divisions truncate toward zero, as the snap table defines them.
    const std::int64_t mx = l + w / 2, my = t + h / 2, x1 = l + w / 3, x2 = l + (2 * w) / 3;
    // In the order left, top, right, bottom. Positions 0 to 3 are halves, 4 to 7 quarters, and 8
    // to 10 full-height thirds from left to right.
    std::int64_t edges[4] = {};
    switch (position) {
        case 0: edges[0] = l, edges[1] = t, edges[2] = mx, edges[3] = b; break;
        case 1: edges[0] = mx, edges[1] = t, edges[2] = r, edges[3] = b; break;
        case 2: edges[0] = l, edges[1] = t, edges[2] = r, edges[3] = my; break;
        case 3: edges[0] = l, edges[1] = my, edges[2] = r, edges[3] = b; break;
        case 4: edges[0] = l, edges[1] = t, edges[2] = mx, edges[3] = my; break;
        case 5: edges[0] = mx, edges[1] = t, edges[2] = r, edges[3] = my; break;
        case 6: edges[0] = l, edges[1] = my, edges[2] = mx, edges[3] = b; break;
        case 7: edges[0] = mx, edges[1] = my, edges[2] = r, edges[3] = b; break;
        case 8: edges[0] = l, edges[1] = t, edges[2] = x1, edges[3] = b; break;
        case 9: edges[0] = x1, edges[1] = t, edges[2] = x2, edges[3] = b; break;
        case 10: edges[0] = x2, edges[1] = t, edges[2] = r, edges[3] = b; break;
        default:  // Center
            // A size larger than the area gives a negative offset and overhangs both sides: w =
            // 1000 and width = 1200 start at l - 100.
            edges[0] = l + (w - width) / 2;
            edges[1] = t + (h - height) / 2;
            edges[2] = edges[0] + width;
            edges[3] = edges[1] + height;
            break;
    }
    return ScreenRect{Saturate32(edges[0]), Saturate32(edges[1]), Saturate32(edges[2]), Saturate32(edges[3])};
}

FrameRequest ClipToArea(const ScreenRect& bounds, const ScreenRect& area) {
    std::int64_t left = bounds.left, top = bounds.top, right = bounds.right, bottom = bounds.bottom;
    const std::int64_t aLeft = area.left, aTop = area.top, aRight = area.right, aBottom = area.bottom;
    // IntersectRect fails for an empty intersection, and for an empty rectangle on either side.
    const bool meets = std::max(left, aLeft) < std::min(right, aRight) && std::max(top, aTop) < std::min(bottom, aBottom);
    // Both axes slide even if only one misses. With an area of 0..1000, bounds of 900..1300 that
    // meet it are only cut, to x 900 and width 100; bounds of 1200..1500 slide to 700..1000 and
    // keep their width of 300.
    if (!meets) {
        if (right > aRight) {
            const std::int64_t shift = right - aRight;
            left -= shift, right -= shift;
        }
        // Tested after the right edge, so bounds wider than the area end up at its left edge and
        // the cut below trims their right side.
        if (left < aLeft) {
            const std::int64_t shift = aLeft - left;
            left += shift, right += shift;
        }
        if (bottom > aBottom) {
            const std::int64_t shift = bottom - aBottom;
            top -= shift, bottom -= shift;
        }
        if (top < aTop) {
            const std::int64_t shift = aTop - top;
            top += shift, bottom += shift;
        }
    }
    FrameRequest clipped;
    clipped.x = std::max(left, aLeft);
    clipped.y = std::max(top, aTop);
    clipped.width = std::min(right, aRight) - clipped.x;
    clipped.height = std::min(bottom, aBottom) - clipped.y;
    if (clipped.width < 1) clipped.width = 0;
    if (clipped.height < 1) clipped.height = 0;
    return clipped;
}

ScreenPoint EnsureVisiblePosition(const ScreenRect& bounds, const ScreenRect& area) {
    std::int64_t x = bounds.left;
    // The far edge is handled first and the near edge last, so the near edge wins. In an area of
    // 0..1000, bounds of 800..1200 move to 600; a width of 1500 first gives -500 and then 0.
    if (bounds.right > area.right) x = std::int64_t{area.right} - bounds.Width();
    if (x < area.left) x = area.left;
    std::int64_t y = bounds.top;
    if (bounds.bottom > area.bottom) y = std::int64_t{area.bottom} - bounds.Height();
    if (y < area.top) y = area.top;
    return {Saturate32(x), Saturate32(y)};
}

// Only the size of bounds matters, not where it lies. A width of 301 in an area of 0..1000 gives
// 699 / 2 = 349.
ScreenPoint CenterPosition(const ScreenRect& bounds, const ScreenRect& area) {
    const std::int64_t x = area.left + (area.Width() - bounds.Width()) / 2;
    const std::int64_t y = area.top + (area.Height() - bounds.Height()) / 2;
    return {Saturate32(x), Saturate32(y)};
}

std::int64_t ClampIntoSpan(std::int64_t value, std::int64_t low, std::int64_t high, std::int64_t size) {
    // The upper limit is raised to low because std::clamp requires ordered limits. With low 0,
    // high 1000 and size 300, a value of 900 becomes 700; a size of 1200 always gives low.
    return std::clamp(value, low, std::max(low, high - size));
}

std::int64_t PlacementError(const FrameRequest& wanted, bool position, bool size, const ScreenRect& visible) {
    // Stays 0 when neither part was asked. The parts are not summed: 8 pixels off in x and 3 in
    // width is an error of 8.
    std::int64_t error = 0;
    if (position) {
        error = std::max(error, Abs64(wanted.x - visible.left));
        error = std::max(error, Abs64(wanted.y - visible.top));
    }
    if (size) {
        error = std::max(error, Abs64(wanted.width - visible.Width()));
        error = std::max(error, Abs64(wanted.height - visible.Height()));
    }
    return error;
}

std::optional<DpiSpacePlacement> PlaceInWindowDpiSpace(const ScreenRect& target, const ScreenRect& visible,
                                                       const ScreenRect& physical, const ScreenRect& logical,
                                                       std::uint32_t windowDpi, std::uint32_t monitorDpi) {
    if (windowDpi == 0 || monitorDpi == 0) return std::nullopt;
    // A window at 96 DPI on a 144 DPI monitor has a scale of 2/3, so 30 physical pixels are 20 of
    // its own.
    const double scale = static_cast<double>(windowDpi) / static_cast<double>(monitorDpi);
    // The window's own rectangle must be the physical one scaled: otherwise the system is not scaling
    // this window the way its awareness says, and the general path is the safer one.
    if (std::fabs(static_cast<double>(logical.Width()) - static_cast<double>(physical.Width()) * scale) > 2.0 ||
        std::fabs(static_cast<double>(logical.Height()) - static_cast<double>(physical.Height()) * scale) > 2.0)
        return std::nullopt;
    // The new physical window rectangle keeps the invisible margins around the target frame.
    const std::int64_t nLeft = std::int64_t{target.left} + (std::int64_t{physical.left} - visible.left);
    // Each edge keeps its own offset from the visible frame: a physical top of 93 under a visible
    // top of 100 puts a target top of 500 at 493.
    const std::int64_t nTop = std::int64_t{target.top} + (std::int64_t{physical.top} - visible.top);
    const std::int64_t nRight = std::int64_t{target.right} + (std::int64_t{physical.right} - visible.right);
    const std::int64_t nBottom = std::int64_t{target.bottom} + (std::int64_t{physical.bottom} - visible.bottom);
    DpiSpacePlacement placement;
    // The distance moved is scaled and added to the logical corner, so the two spaces need not
    // share an origin. A move of 400 pixels at a scale of 2/3 adds 267.
    const std::int32_t dx = RoundToInt32OrZero(static_cast<double>(nLeft - physical.left) * scale);
    const std::int32_t dy = RoundToInt32OrZero(static_cast<double>(nTop - physical.top) * scale);
    placement.x = Saturate32(std::int64_t{logical.left} + dx);
    placement.y = Saturate32(std::int64_t{logical.top} + dy);
    placement.cx = RoundToInt32OrZero(static_cast<double>(nRight - nLeft) * scale);
    placement.cy = RoundToInt32OrZero(static_cast<double>(nBottom - nTop) * scale);
    return placement;
}

std::int64_t ScaleCoordinate(std::int64_t value, std::uint32_t fromDpi, std::uint32_t toDpi) {
    if (fromDpi == 0 || toDpi == 0 || fromDpi == toDpi) return value;
    // MulDiv: the product in double width, then a division rounding halves away from zero.
    const __int128 product = static_cast<__int128>(value) * toDpi;
    // Rounding works on the magnitude so that both signs behave alike: 3 from 96 to 144 DPI is
    // (432 + 48) / 96 = 5, and -3 gives -5.
    const __int128 magnitude = product < 0 ? -product : product;
    const __int128 quotient = (magnitude + fromDpi / 2) / fromDpi;
    const __int128 signedQuotient = product < 0 ? -quotient : quotient;
    constexpr __int128 kMax = std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(std::clamp<__int128>(signedQuotient, -kMax - 1, kMax));
}

WidePoint MapWindowPointWithDpi(const app::ClientOrigin& origin, PointDirection direction, std::int32_t x,
                                std::int32_t y) {
    // Origins are in screen units, so this way scales first and then adds the origin; the way back
    // subtracts it before scaling. With origin x 200, direction 1, window DPI 96 and monitor DPI
    // 144, client x 10 becomes 215, and 215 maps back to 10. The direction factor applies to x
    // alone.
    if (direction == PointDirection::ClientToScreen) {
        const std::int64_t sx = ScaleCoordinate(x, origin.windowDpi, origin.monitorDpi);
        const std::int64_t sy = ScaleCoordinate(y, origin.windowDpi, origin.monitorDpi);
        return {std::int64_t{origin.origin.x} + origin.direction * sx, std::int64_t{origin.origin.y} + sy};
    }
    const std::int64_t dx = (std::int64_t{x} - origin.origin.x) * origin.direction;
    const std::int64_t dy = std::int64_t{y} - origin.origin.y;
    return {ScaleCoordinate(dx, origin.monitorDpi, origin.windowDpi),
            ScaleCoordinate(dy, origin.monitorDpi, origin.windowDpi)};
}

std::u16string_view ExecutableNameOf(std::u16string_view path) {
    // Limited to the path's length because substr throws for a start beyond the end. A path that
    // ends in a separator past the root gives an empty name.
    const std::size_t root = std::min(PathRootLength(path), path.size());
    for (std::size_t i = path.size(); i > root; --i) {
        if (IsSeparator(path[i - 1])) return path.substr(i);
    }
    return path.substr(root);
}

// The root gets no special treatment here, unlike in ExecutableNameOf: C:\run.exe gives C: without
// its separator. The view returned points into the caller's text, which must outlive it.
std::u16string_view ExecutableFolderOf(std::u16string_view path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1])) return path.substr(0, i - 1);
    }
    return {};
}

}  // namespace vn::scripting
