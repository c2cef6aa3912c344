#pragma once
// The arithmetic of a capture preview window: the frame around the picture and the wheel zoom that
// keeps the picture point under the pointer in place.
//
// Thread: any; pure.
#include <cstdint>
#include <optional>

#include "Input/ScreenGeometry.h"

namespace vn::scripting {

// The picture is drawn this far in from each edge of its window.
inline constexpr std::int32_t kPreviewFrame = 4;
inline constexpr double kPreviewZoomPerNotch = 1.1;
inline constexpr double kPreviewZoomMin = 0.1;
inline constexpr double kPreviewZoomMax = 10.0;

// Where a window of the given window size goes (64-bit sums: a picture at the edge of the 32-bit range
// cannot wrap its window around).
struct PreviewWindowPlace {
    std::int64_t left = 0, top = 0, width = 0, height = 0;

    bool operator==(const PreviewWindowPlace&) const = default;
};

// The window that frames a picture of this size with its top-left corner at (x, y).
PreviewWindowPlace PreviewWindowFor(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) noexcept;

struct PreviewZoom {
    double zoom = 1.0;
    std::int64_t shownWidth = 0, shownHeight = 0;
    PreviewWindowPlace window;
};

// One WM_MOUSEWHEEL: the zoom times 1.1 per notch (120 units), held to 0.1 .. 10.0; nothing when it
// stays where it was (at a limit). The picture point under the pointer stays under it.
std::optional<PreviewZoom> ZoomPreview(double zoom, std::int32_t wheelDelta, std::int64_t bitmapWidth,
                                       std::int64_t bitmapHeight, std::int64_t shownWidth, std::int64_t shownHeight,
                                       const input::ScreenRect& window, input::ScreenPoint pointer) noexcept;

}  // namespace vn::scripting
