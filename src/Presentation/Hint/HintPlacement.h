#pragma once
// The arithmetic of the hint box and the display-message panel: where they go, how large their fonts
// and margins are at a DPI, the border colour and the alpha while fading. No system call; the windows
// that use it are in the Win32 folders beside.
#include <cstdint>

#include "Input/ScreenGeometry.h"
#include "Settings/PresentationSettings.h"

namespace vn::app {

// Outer margin, in unscaled pixels, between the work area's edge and a box placed on its grid.
inline constexpr std::int32_t kGridMarginPx = 16;
// Fonts beyond this size would only make boxes larger than any screen; sizes are capped here.
inline constexpr std::uint32_t kMaxFontPoints = 1000;
// The inner margin a script may ask for, capped for the same reason.
inline constexpr std::int32_t kMaxInnerMarginPx = 1000;

// The box's top-left corner on a three-by-three grid of the work area: column and row 0, 1 or 2.
input::ScreenPoint PlaceOnGrid(int column, int row, std::int32_t width, std::int32_t height,
                               const input::ScreenRect& work);

// Where the hint box of that size goes for the anchor (the cursor) under the settings' position.
input::ScreenPoint PlaceHint(input::ScreenPoint anchor, std::int32_t width, std::int32_t height,
                             const config::HintWindowSettings& settings, const input::ScreenRect& work);

// The 0xRRGGBB border colour of a box with that 0xAARRGGBB background: 15% of the way towards white on a
// dark background, towards black on a light one.
std::uint32_t HintBorderColor(std::uint32_t backgroundArgb);

// A LOGFONT height (negative: character height) for a point size at a DPI, rounding half away from
// zero; the size is capped at kMaxFontPoints and computed in 64 bits.
std::int32_t FontHeightForPoints(std::uint32_t points, std::uint32_t dpi);

// value * dpi / 96 rounded as MulDiv rounds (half away from zero).
std::int32_t ScaleForDpi(std::int32_t value, std::uint32_t dpi);

// The layered alpha of an opacity fraction: truncated, NaN and values above 1 give 255, below 0 give 0.
std::uint8_t AlphaFromOpacity(double opacity);

// The alpha after `elapsedMs` of a fade of `fadeMs` from `fullAlpha`; nothing once the fade is over.
bool FadeAlpha(std::uint8_t fullAlpha, std::uint64_t elapsedMs, std::uint32_t fadeMs, std::uint8_t& alpha);

}  // namespace vn::app
