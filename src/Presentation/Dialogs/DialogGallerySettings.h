#pragma once
// The dialog gallery's settings and output texts: which start it is, the lists it reads, the names of
// its pictures and the lines of its table. Also the three process-wide values through which the gallery
// steers the dialog engine while it runs.
//
// Thread: main (the gallery runs before anything else of the program).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vn::app::dialogs {

enum class GalleryMode { None, Capture, Show };

// "capture" or "show" in any case; anything else is no gallery.
GalleryMode ParseGalleryMode(std::u16string_view value);
// A theme name equal to "dark" in any case is dark; any other is light.
bool GalleryThemeIsDark(std::u16string_view theme);
// "--" then the name without its "VN_" prefix, lower case, hyphens for underscores, then "=".
std::u16string GalleryOptionText(std::u16string_view settingName);
// The value of the first argument starting with the setting's option text (compared ignoring case).
std::optional<std::u16string> FindGalleryOption(const std::vector<std::u16string>& arguments,
                                                std::u16string_view settingName);
// Split at commas, each piece without leading and trailing spaces, empty pieces dropped.
std::vector<std::u16string> SplitGalleryList(std::u16string_view value);
// The point size of the setting when its leading decimal number (after spaces and a sign) is 6 to 72.
std::optional<int> ParseGalleryFontSize(std::u16string_view value);
// dialog-state-theme-culture.png
std::u16string GalleryFileName(std::u16string_view dialog, std::u16string_view state, std::u16string_view theme,
                               std::u16string_view culture);
// Whether the entry runs under the filter (empty: all; else its dialog name contains one of the items).
bool GalleryFilterAccepts(const std::vector<std::u16string>& filter, std::u16string_view dialog);

inline constexpr std::string_view kGalleryTableHeader = "dialog\tstate\ttheme\tculture\tfile\n";
std::string GalleryTableLine(std::u16string_view dialog, std::u16string_view state, std::u16string_view theme,
                             std::u16string_view culture, std::u16string_view file);

// The values the dialog engine reads while the gallery runs: a theme in place of the configured and
// system one, a font size in place of the configured one, and capture mode (dialogs open off the
// visible desktop and neither take the foreground nor move to a monitor).
std::optional<bool>& GalleryThemeOverride();
std::optional<int>& GalleryFontSizeOverride();
bool& GalleryCaptureMode();

}  // namespace vn::app::dialogs
