/*
 * Turns setting names and raw setting texts into gallery values, and builds the names and table
 * lines of its output. Unusable input gives None, nullopt or an empty list instead of an error.
 * FindGalleryOption looks for exactly the spelling that GalleryOptionText builds. The three values
 * at the end are the only state: function-local statics handed out by reference and without a
 * lock, so a write through one is what the next reader sees.
 */
#include "Presentation/Dialogs/DialogGallerySettings.h"

#include <algorithm>

#include "Base/Text/Utf.h"

namespace vn::app::dialogs {
namespace {

char16_t LowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char16_t a, char16_t b) { return LowerAscii(a) == LowerAscii(b); });
}

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    // With equal lengths the prefix test covers the whole text.
    return a.size() == b.size() && StartsWithIgnoringCase(a, b);
}

}  // namespace

GalleryMode ParseGalleryMode(std::u16string_view value) {
    if (EqualsIgnoringCase(value, u"capture")) return GalleryMode::Capture;
    if (EqualsIgnoringCase(value, u"show")) return GalleryMode::Show;
    return GalleryMode::None;
}

bool GalleryThemeIsDark(std::u16string_view theme) { return EqualsIgnoringCase(theme, u"dark"); }

std::u16string GalleryOptionText(std::u16string_view settingName) {
    std::u16string option = u"--";
    // The first three characters are dropped whatever they are, and std::min keeps substr from
    // throwing on a shorter name. "VN_FONT_SIZE" becomes "--font-size=".
    for (const char16_t c : settingName.substr(std::min<std::size_t>(3, settingName.size())))
        option.push_back(c == u'_' ? u'-' : LowerAscii(c));
    option.push_back(u'=');
    return option;
}

std::optional<std::u16string> FindGalleryOption(const std::vector<std::u16string>& arguments,
                                                std::u16string_view settingName) {
    const std::u16string option = GalleryOptionText(settingName);
    // The option text ends in '=', so a longer option name with the same beginning does not match.
    // An argument with nothing after the '=' gives an empty string, not nullopt.
    for (const std::u16string& argument : arguments)
        if (StartsWithIgnoringCase(argument, option)) return argument.substr(option.size());
    return std::nullopt;
}

std::vector<std::u16string> SplitGalleryList(std::u16string_view value) {
    std::vector<std::u16string> pieces;
    std::size_t start = 0;
    while (start <= value.size()) {
        // The last piece has no comma; without std::min, npos + 1 would wrap to 0 and the loop
        // would start over. For "a, b" start goes 0, 2, 5, and 5 is past the size of 4, which ends
        // the loop.
        const std::size_t comma = std::min(value.find(u',', start), value.size());
        std::u16string_view piece = value.substr(start, comma - start);
        while (!piece.empty() && piece.front() == u' ') piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == u' ') piece.remove_suffix(1);
        if (!piece.empty()) pieces.emplace_back(piece);
        start = comma + 1;
    }
    return pieces;
}

std::optional<int> ParseGalleryFontSize(std::u16string_view value) {
    std::size_t i = 0;
    while (i < value.size() && value[i] == u' ') ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == u'+' || value[i] == u'-')) negative = value[i++] == u'-';
    long long number = 0;
    // Stopping at 1000 prevents overflow: the largest value reached is 999 * 10 + 9 = 9999, which
    // the range test refuses anyway. Text after the digits is ignored, so "12pt" gives 12; no
    // digits leave 0, which is refused as well.
    for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9' && number < 1000; ++i) number = number * 10 + (value[i] - u'0');
    if (negative) number = -number;
    if (number < 6 || number > 72) return std::nullopt;
    return static_cast<int>(number);
}

std::u16string GalleryFileName(std::u16string_view dialog, std::u16string_view state, std::u16string_view theme,
                               std::u16string_view culture) {
    std::u16string name(dialog);
    for (const std::u16string_view part : {state, theme, culture}) {
        name += u'-';
        name += part;
    }
    return name + u".png";
}

// Compared with exact case, unlike the option names. An empty item would match every dialog, but
// SplitGalleryList yields none.
bool GalleryFilterAccepts(const std::vector<std::u16string>& filter, std::u16string_view dialog) {
    return filter.empty() || std::any_of(filter.begin(), filter.end(), [&](const std::u16string& part) {
               return dialog.find(part) != std::u16string_view::npos;
           });
}

std::string GalleryTableLine(std::u16string_view dialog, std::u16string_view state, std::u16string_view theme,
                             std::u16string_view culture, std::u16string_view file) {
    std::string line;
    // The order of the columns has to match kGalleryTableHeader.
    for (const std::u16string_view part : {dialog, state, theme, culture}) {
        line += base::Utf16ToUtf8(part);
        line += '\t';
    }
    return line + base::Utf16ToUtf8(file) + '\n';
}

// An empty optional means no override, which is not the same as false: false asks for the light
// theme.
std::optional<bool>& GalleryThemeOverride() {
    static std::optional<bool> dark;
    return dark;
}

std::optional<int>& GalleryFontSizeOverride() {
    static std::optional<int> points;
    return points;
}

bool& GalleryCaptureMode() {
    static bool capture = false;
    return capture;
}

}  // namespace vn::app::dialogs
