/*
 * Pure arithmetic for placing, scaling, colouring and fading the hint box. PlaceHint picks a fixed
 * offset, a grid cell through PlaceOnGrid, or the spot beside the cursor that shows most of the
 * box. Pixel results that are computed here are narrowed through Clamp32, which saturates and does
 * not wrap.
 */
#include "Presentation/Hint/HintPlacement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vn::app {
namespace {

std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Area of the box that lies inside the work area. A negative width or height means no overlap on
// that axis; testing both stops two negatives from multiplying into a positive area.
std::int64_t OverlapArea(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                         const input::ScreenRect& work) {
    const std::int64_t w = std::min<std::int64_t>(x + width, work.right) - std::max<std::int64_t>(x, work.left);
    const std::int64_t h = std::min<std::int64_t>(y + height, work.bottom) - std::max<std::int64_t>(y, work.top);
    return (w > 0 && h > 0) ? w * h : 0;
}

}  // namespace

input::ScreenPoint PlaceOnGrid(int column, int row, std::int32_t width, std::int32_t height,
                               const input::ScreenRect& work) {
    std::int64_t x = 0;
    std::int64_t y = 0;
    switch (column) {
        case 0: x = std::int64_t{work.left} + kGridMarginPx; break;
        // A box wider than the work area gets a negative offset and sticks out on both sides.
        case 1: x = work.left + (std::int64_t{work.right} - width - work.left) / 2; break;
        default: x = std::int64_t{work.right} - width - kGridMarginPx; break;
    }
    switch (row) {
        case 0: y = std::int64_t{work.top} + kGridMarginPx; break;
        case 1: y = work.top + (std::int64_t{work.bottom} - work.top - height) / 2; break;
        default: y = std::int64_t{work.bottom} - height - kGridMarginPx; break;
    }
    return {Clamp32(x), Clamp32(y)};
}

input::ScreenPoint PlaceHint(input::ScreenPoint anchor, std::int32_t width, std::int32_t height,
                             const config::HintWindowSettings& settings, const input::ScreenRect& work) {
    const auto position = static_cast<std::int32_t>(settings.position);
    // The custom offset is returned as it is; neither the anchor nor the work area affects it.
    if (position == static_cast<std::int32_t>(config::HintPosition::Custom))
        return {settings.custom_offset_x, settings.custom_offset_y};
    // Positions 1 to 9 run row by row: 6 gives column 5 % 3 = 2 and row 5 / 3 = 1, the middle of
    // the right edge.
    if (position >= 1 && position <= 9) return PlaceOnGrid((position - 1) % 3, (position - 1) / 3, width, height, work);

    const std::int64_t p = settings.follow_cursor_padding_px;
    // In order of preference: below right of the cursor, below left, above right, above left.
    const std::array<std::array<std::int64_t, 2>, 4> candidates{{
        {anchor.x + p, anchor.y + p},
        {anchor.x - width - p, anchor.y + p},
        {anchor.x + p, anchor.y - height - p},
        {anchor.x - width - p, anchor.y - height - p},
    }};
    std::size_t best = 0;
    std::int64_t bestArea = -1;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::int64_t area = OverlapArea(candidates[i][0], candidates[i][1], width, height, work);
        // Strictly greater, so a tie keeps the earlier candidate. With a 1920 by 1080 work area, a
        // 200 by 100 box, padding 20 and the cursor at 1900, 500, the first candidate starts at x
        // 1920 and shows nothing; the second, at 1680, shows all 20000 pixels and wins.
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    return {Clamp32(candidates[best][0]), Clamp32(candidates[best][1])};
}

std::uint32_t HintBorderColor(std::uint32_t backgroundArgb) {
    const std::int32_t r = (backgroundArgb >> 16) & 0xFF;
    const std::int32_t g = (backgroundArgb >> 8) & 0xFF;
    const std::int32_t b = backgroundArgb & 0xFF;
    // The weights add up to 1000, so 128000 stands for a brightness of 128. Background 0x202020
    // gives 32000, which is dark, and each channel goes from 32 to 32 + 223 * 15 / 100 = 65.
    const std::int32_t target = (299 * r + 587 * g + 114 * b < 128000) ? 255 : 0;
    const auto step = [target](std::int32_t channel) {
        return static_cast<std::uint32_t>(channel + (target - channel) * 15 / 100);
    };
    return (step(r) << 16) | (step(g) << 8) | step(b);
}

std::int32_t FontHeightForPoints(std::uint32_t points, std::uint32_t dpi) {
    const std::int64_t scaled = std::int64_t{std::min(points, kMaxFontPoints)} * dpi;
    // Adding half of 72 rounds to nearest: 10 points at 96 DPI is 960, then 996 / 72 = 13,
    // returned as -13.
    return Clamp32(-((scaled + 36) / 72));
}

std::int32_t ScaleForDpi(std::int32_t value, std::uint32_t dpi) {
    const std::int64_t product = std::int64_t{value} * dpi;
    // Negative products are rounded by magnitude, because integer division truncates towards zero:
    // 10 at 120 DPI gives 13 and -10 gives -13.
    const std::int64_t rounded = product >= 0 ? (product + 48) / 96 : -((-product + 48) / 96);
    return Clamp32(rounded);
}

std::uint8_t AlphaFromOpacity(double opacity) {
    // NaN is tested first, since it fails both comparisons and would reach the cast.
    if (std::isnan(opacity) || opacity >= 1.0) return 255;
    if (opacity <= 0.0) return 0;
    return static_cast<std::uint8_t>(opacity * 255.0);
}

bool FadeAlpha(std::uint8_t fullAlpha, std::uint64_t elapsedMs, std::uint32_t fadeMs, std::uint8_t& alpha) {
    // On false, alpha is left untouched. The zero test also keeps the division below from dividing
    // by zero.
    if (fadeMs == 0 || elapsedMs >= fadeMs) return false;
    // A quarter of the way through, 100 of 400 ms, a full alpha of 200 becomes 150.
    const double left = 1.0 - static_cast<double>(elapsedMs) / fadeMs;
    alpha = static_cast<std::uint8_t>(std::lround(left * fullAlpha));
    return true;
}

}  // namespace vn::app
