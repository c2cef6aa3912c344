/*
 * Maps a file name's extension to an image format and prints the line for a failed image
 * operation. The extension is cut out by hand from the text alone, without touching the disk, and
 * compared without regard to ASCII case. Failure lines are tried in the localized text first, then
 * in English.
 */
#include "Builtins/Capture/ImageFiles.h"

#include <optional>
#include <string>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/PrintfFormat.h"

namespace vn::scripting {
namespace {

constexpr std::size_t kLongestImageFailureLine = 2047;

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Only the first argument is folded, so the second must already be lower case.
bool EqualsIgnoringAsciiCase(std::u16string_view text, std::u16string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (AsciiLower(text[i]) != lower[i]) return false;
    }
    return true;
}

// Returns the extension with its dot, or nothing. Directories are dropped first, so a dot in a
// folder name does not count: "a.png/shot" has no extension.
std::u16string_view ExtensionOf(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    // A drive-relative path ("C:shot.png") names the file after the drive.
    if (slash == std::u16string_view::npos && name.size() >= 2 && name[1] == u':') name.remove_prefix(2);
    // Cuts off a stream name: "shot.png:note.bmp" gives ".png".
    if (const std::size_t colon = name.find(u':'); colon != std::u16string_view::npos) name = name.substr(0, colon);
    if (name == u"." || name == u"..") return {};
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? std::u16string_view() : name.substr(dot);
}

}  // namespace

bool ImageFormatFromFileName(std::u16string_view fileName, ImageFileFormat& format, BuiltinResult& result) {
    const std::u16string_view extension = ExtensionOf(fileName);
    if (EqualsIgnoringAsciiCase(extension, u".png")) {
        format = ImageFileFormat::Png;
    } else if (EqualsIgnoringAsciiCase(extension, u".bmp")) {
        format = ImageFileFormat::Bmp;
    } else if (EqualsIgnoringAsciiCase(extension, u".jpg") || EqualsIgnoringAsciiCase(extension, u".jpeg")) {
        format = ImageFileFormat::Jpeg;
    } else {
        // The caller's format is left as it was on this path.
        return result.Fail(base::StringId::ImageFileNameExtensionInvalid);
    }
    return true;
}

void LogImageFailure(base::StringId id, std::u16string_view builtinName, std::u16string_view path) {
    // A translation that does not fit the two texts falls back to the English one. The line is formed
    // whole and then cut, so a long path shortens the line rather than losing it.
    const std::u16string localized = base::LoadLocalizedString(id);
    // Counts both texts plus both arguments, so the same figure is enough for either attempt
    // below.
    const std::size_t room = localized.size() + base::EnglishText(id).size() + builtinName.size() + path.size();
    std::optional<std::u16string> line = base::FormatPrintfText(localized, {builtinName, path}, room);
    if (!line) line = base::FormatPrintfText(base::EnglishText(id), {builtinName, path}, room);
    // When even the English text cannot be formatted, nothing is printed.
    if (!line) return;
    if (line->size() > kLongestImageFailureLine) line->resize(kLongestImageFailureLine);
    base::PrintSystemLine(*line);
}

}  // namespace vn::scripting
