#pragma once
// The arithmetic of the Capture builtins: the screen rectangle an x, y, width and height ask for, and
// where a picture of its own size is centred on a work area.
//
// Thread: any; pure.
#include <cstdint>
#include <optional>

#include "Input/ScreenGeometry.h"

namespace vn::scripting {

// Pictures larger than 8,192 x 8,192 are refused: 256 MB at 4 bytes a pixel.
inline constexpr std::uint64_t kMaxCapturePixels = 67'108'864;

// Whether width and height (their low 32 bits, signed) are both at least 1.
bool CaptureSizeGiven(std::int64_t width, std::int64_t height) noexcept;

// (x, y) to (x + width, y + height) from the arguments' low 32 bits, the sums taken in 64 bits:
// nothing when a size is below 1, an edge lies past the 32-bit range, or the picture would exceed
// kMaxCapturePixels.
std::optional<input::ScreenRect> CaptureRectangle(std::int64_t x, std::int64_t y, std::int64_t width,
                                                  std::int64_t height) noexcept;

// The top-left corner that centres a picture on the work area (divisions truncating toward zero),
// raised to the work area's top-left corner for a picture larger than it.
input::ScreenPoint CenteredPicturePosition(const input::ScreenRect& work, std::int64_t width,
                                           std::int64_t height) noexcept;

}  // namespace vn::scripting
