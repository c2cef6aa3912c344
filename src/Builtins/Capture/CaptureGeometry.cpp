/*
 * Turns a script's 64-bit numbers into a checked 32-bit screen rectangle and centres a picture on
 * a work area, doing the sums in 64 bits so that limits are tested before anything is narrowed.
 */
#include "Builtins/Capture/CaptureGeometry.h"

#include <algorithm>
#include <limits>

namespace vn::scripting {
namespace {

// Wraps instead of saturating: 4294967297 becomes 1, while 2147483648 becomes -2147483648 and so
// fails the size check.
std::int64_t Low32(std::int64_t value) noexcept { return static_cast<std::int32_t>(value); }

std::int32_t Saturate32(std::int64_t value) noexcept {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

bool CaptureSizeGiven(std::int64_t width, std::int64_t height) noexcept {
    return Low32(width) >= 1 && Low32(height) >= 1;
}

std::optional<input::ScreenRect> CaptureRectangle(std::int64_t x, std::int64_t y, std::int64_t width,
                                                  std::int64_t height) noexcept {
    if (!CaptureSizeGiven(width, height)) return std::nullopt;
    const std::int64_t left = Low32(x), top = Low32(y), w = Low32(width), h = Low32(height);
    // In 32 bits x + width could wrap to a small right edge and capture the wrong place.
    const std::int64_t right = left + w, bottom = top + h;
    if (right > std::numeric_limits<std::int32_t>::max() || bottom > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    // Both sizes are at least 1 here, so the unsigned casts change nothing and the product fits in
    // 64 bits. Exactly 8192 x 8192 still passes.
    if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > kMaxCapturePixels) return std::nullopt;
    return input::ScreenRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                             static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
}

input::ScreenPoint CenteredPicturePosition(const input::ScreenRect& work, std::int64_t width,
                                           std::int64_t height) noexcept {
    // On a work area from 0 to 1920, a width of 800 gives 560; a width of 2000 gives -40, which is
    // raised to 0.
    const std::int64_t x = std::max<std::int64_t>(work.left + (work.Width() - width) / 2, work.left);
    const std::int64_t y = std::max<std::int64_t>(work.top + (work.Height() - height) / 2, work.top);
    return {Saturate32(x), Saturate32(y)};
}

}  // namespace vn::scripting
