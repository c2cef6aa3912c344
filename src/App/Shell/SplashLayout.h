#pragma once
// The splash's layout, palette and text fitting, apart from the drawing calls. Lengths are in 96-dpi
// units and scaled to the window's DPI; font sizes are points.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Resources/Version.h"

namespace vn::app {

inline constexpr int kSplashWidth = 480;
inline constexpr int kSplashHeight = 300;
inline constexpr std::u16string_view kProgramVersion = u"" VN_VERSION_TEXT;

struct SplashRect {
    int left, top, right, bottom;
};

inline constexpr int kTitleX = 28;
inline constexpr int kTitleBaseline = 49;
inline constexpr double kTitlePoints = 27.0;
inline constexpr SplashRect kTaglineRect{28, 67, 242, 137};
inline constexpr int kTaglineBaseline = 79;
inline constexpr SplashRect kStatusRect{40, 250, 240, 274};
inline constexpr double kStatusPoints = 11.5;
inline constexpr SplashRect kVersionRect{336, 250, 446, 274};
inline constexpr double kVersionPoints = 11.0;

struct Rgb {
    std::uint8_t red, green, blue;
    friend bool operator==(Rgb, Rgb) = default;
};

struct SplashPalette {
    Rgb title, accent, tagline, status, version;
};

inline constexpr SplashPalette kLightSplashPalette{{20, 23, 28}, {44, 123, 229}, {138, 144, 153}, {113, 118, 127},
                                                   {167, 173, 182}};
inline constexpr SplashPalette kDarkSplashPalette{{242, 244, 247}, {76, 147, 245}, {110, 116, 126}, {134, 140, 150},
                                                  {91, 97, 107}};

// RT_RCDATA resources of the two splash pictures (PNG, 480 by 300).
inline constexpr int kLightSplashResource = 210;
inline constexpr int kDarkSplashResource = 211;

// The general setting `theme`.
enum class Theme : std::int32_t { Light = 0, Dark = 1, System = 2 };
bool SplashUsesDarkPicture(Theme theme, bool systemAppsUseLightTheme);

int ScaleForDpi(int length96, int dpi);
SplashRect ScaleForDpi(SplashRect rect96, int dpi);
// The negative character height of a font of that many points at dpi, rounded to the nearest integer.
int FontHeightForPoints(double points, int dpi);

// The title split at its first full stop; a title without one is all in `before`.
struct TitleParts {
    std::u16string_view before;
    std::u16string_view stop;  // the full stop, drawn in the accent colour; empty when there is none
    std::u16string_view after;
};
TitleParts SplitTitleAtFirstStop(std::u16string_view title);

// Tries 11 points, then half a point less while above 6, returning the first size that fits; 6 is
// returned without asking.
double FitTaglinePointSize(const std::function<bool(double points)>& fitsOnOneLine);

// The text itself when it fits, else the longest prefix followed by "…" that fits, else "…" alone.
std::u16string EllipsizeToHeight(std::u16string_view text, const std::function<bool(std::u16string_view)>& fits);

}  // namespace vn::app
