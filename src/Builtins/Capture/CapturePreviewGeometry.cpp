/*
 * Works out a preview window's place from its picture's, and for a wheel turn finds the new zoom,
 * then the picture's size, then the corner that holds the pointed-at spot still.
 */
#include "Builtins/Capture/CapturePreviewGeometry.h"

#include <algorithm>
#include <cmath>

namespace vn::scripting {

PreviewWindowPlace PreviewWindowFor(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) noexcept {
    return {x - kPreviewFrame, y - kPreviewFrame, width + 2 * kPreviewFrame, height + 2 * kPreviewFrame};
}

std::optional<PreviewZoom> ZoomPreview(double zoom, std::int32_t wheelDelta, std::int64_t bitmapWidth,
                                       std::int64_t bitmapHeight, std::int64_t shownWidth, std::int64_t shownHeight,
                                       const input::ScreenRect& window, input::ScreenPoint pointer) noexcept {
    // The division is fractional, so a delta of 60 counts as half a notch; -120 takes 1.0 to about
    // 0.909.
    const double next =
        std::clamp(zoom * std::pow(kPreviewZoomPerNotch, wheelDelta / 120.0), kPreviewZoomMin, kPreviewZoomMax);
    if (next == zoom) return std::nullopt;
    // The pointer's place within the picture, as fractions of the size shown so far.
    const double fx = static_cast<double>(std::int64_t{pointer.x} - window.left - kPreviewFrame) /
                      static_cast<double>(std::max<std::int64_t>(shownWidth, 1));
    // With the window's left at 96 the picture starts at 100, so a pointer at 300 over a shown
    // width of 400 gives fx = 0.5.
    const double fy = static_cast<double>(std::int64_t{pointer.y} - window.top - kPreviewFrame) /
                      static_cast<double>(std::max<std::int64_t>(shownHeight, 1));
    PreviewZoom result;
    result.zoom = next;
    // Scaled from the bitmap's own size, not the shown one, so rounding does not build up over
    // many notches.
    result.shownWidth = std::max<std::int64_t>(1, std::llround(static_cast<double>(bitmapWidth) * next));
    result.shownHeight = std::max<std::int64_t>(1, std::llround(static_cast<double>(bitmapHeight) * next));
    // Continuing that example, a new width of 440 puts the picture's left at 300 - 220 = 80 and
    // the window's at 76.
    const std::int64_t left = pointer.x - std::llround(static_cast<double>(result.shownWidth) * fx);
    const std::int64_t top = pointer.y - std::llround(static_cast<double>(result.shownHeight) * fy);
    result.window = PreviewWindowFor(left, top, result.shownWidth, result.shownHeight);
    return result;
}

}  // namespace vn::scripting
