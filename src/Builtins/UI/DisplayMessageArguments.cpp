/*
 * Turns script values into a display-message record, checking each field in turn and stopping at
 * the first bad one. Numbers out of range are mostly pulled to the nearest usable value, while bad
 * locations, colours and alignments fail. Colour and point texts are trimmed and narrowed to ASCII
 * first, so the parsers beneath work on plain bytes. Those parsers report bad text as nothing or
 * false and leave the choice of error message to ParseDisplayMessageOptions.
 */
#include "Builtins/UI/DisplayMessageArguments.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "Base/Strings/StringId.h"

namespace vn::scripting {
namespace {

bool IsWhitespace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// A whole 32-bit decimal: optional minus, at least one digit, nothing else.
std::optional<std::int32_t> ParseDecimal(std::string_view text) {
    if (text.empty() || text.front() == '+') return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // An error covers text without digits and numbers beyond 32 bits, such as "2147483648". The
    // end test refuses trailing characters: "12a" stops at the "a".
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Trimming comes first so that non-ASCII spaces at the ends, such as U+00A0, do not make the whole
// text fail.
std::optional<std::string> TrimmedAscii(std::u16string_view text) { return ToAsciiBytes(TrimWhitespace(text)); }

}  // namespace

// Text made only of white space gives an empty string, since both loops stop where begin meets
// end. The result is a copy and does not depend on the caller's buffer.
std::u16string TrimWhitespace(std::u16string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsWhitespace(text[begin])) ++begin;
    while (end > begin && IsWhitespace(text[end - 1])) --end;
    return std::u16string(text.substr(begin, end - begin));
}

std::optional<std::string> ToAsciiBytes(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (const char16_t c : text) {
        if (c >= 0x80) return std::nullopt;
        bytes.push_back(static_cast<char>(c));
    }
    return bytes;
}

std::optional<std::uint32_t> LookUpColorName(std::string_view lowerName) {
    // The keys view string literals, which live as long as the program. They are all lower case,
    // so a caller must lower the name first, as ParseColor does.
    static const std::unordered_map<std::string_view, std::uint32_t> kNames{
        {"white", 0xFFFFFFFF}, {"black", 0xFF000000},  {"red", 0xFFFF0000},     {"green", 0xFF008000},
        {"lime", 0xFF00FF00},  {"blue", 0xFF0000FF},   {"yellow", 0xFFFFFF00},  {"orange", 0xFFFFA500},
        {"purple", 0xFF800080}, {"gray", 0xFF808080},  {"grey", 0xFF808080},    {"silver", 0xFFC0C0C0},
        {"maroon", 0xFF800000}, {"navy", 0xFF000080},  {"teal", 0xFF008080},    {"olive", 0xFF808000},
        {"aqua", 0xFF00FFFF},  {"cyan", 0xFF00FFFF},   {"magenta", 0xFFFF00FF}, {"pink", 0xFFFFC0CB},
        {"brown", 0xFFA52A2A},
    };
    const auto found = kNames.find(lowerName);
    if (found == kNames.end()) return std::nullopt;
    return found->second;
}

std::optional<std::uint32_t> ParseHexColor(std::string_view text) {
    // The length test runs first, so front() is not reached on empty text.
    if ((text.size() != 7 && text.size() != 9) || text.front() != '#') return std::nullopt;
    const std::string_view digits = text.substr(1);
    // from_chars stops quietly at the first character that is not a digit and its result is not
    // looked at below, so every digit is checked here.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        }))
        return std::nullopt;
    std::uint32_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // Six digits carry no alpha and get 0xFF: "#ff0000" becomes 0xFFFF0000. Eight digits keep
    // their own, so "#80ff0000" becomes 0x80FF0000.
    return digits.size() == 6 ? (0xFF000000u | value) : value;
}

std::optional<std::uint32_t> ParseRgbColor(std::string_view text) {
    const std::size_t firstComma = text.find(',');
    if (firstComma == std::string_view::npos) return std::nullopt;
    const std::size_t secondComma = text.find(',', firstComma + 1);
    if (secondComma == std::string_view::npos) return std::nullopt;
    // The last part takes everything after the second comma. For "1,2,3,4" it is "3,4", which
    // ParseDecimal refuses, so a fourth number fails.
    const std::string_view parts[] = {text.substr(0, firstComma),
                                      text.substr(firstComma + 1, secondComma - firstComma - 1),
                                      text.substr(secondComma + 1)};
    std::uint32_t color = 0xFF000000;
    // Red, green and blue go to shifts 16, 8 and 0 over an opaque alpha: "255,165,0" gives
    // 0xFFFFA500.
    int shift = 16;
    for (const std::string_view part : parts) {
        const auto channel = ParseDecimal(part);
        if (!channel || *channel < 0 || *channel > 255) return std::nullopt;
        color |= static_cast<std::uint32_t>(*channel) << shift;
        shift -= 8;
    }
    return color;
}

std::optional<std::uint32_t> ParseColor(std::u16string_view text) {
    auto ascii = TrimmedAscii(text);
    if (!ascii || ascii->empty()) return std::nullopt;
    std::transform(ascii->begin(), ascii->end(), ascii->begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    // The shape of the text picks one parser and its answer is final: a bad "#" form is not tried
    // as a name.
    if (ascii->front() == '#') return ParseHexColor(*ascii);
    if (ascii->find(',') != std::string::npos) return ParseRgbColor(*ascii);
    return LookUpColorName(*ascii);
}

// x and y are written only after both numbers parse, so a failure leaves them as they were.
// "-100,250" gives -100 and 250, while "10, 20" fails on the inner space.
bool ParseLocationPoint(std::u16string_view text, std::int32_t& x, std::int32_t& y) {
    const auto ascii = TrimmedAscii(text);
    // A non-ASCII character cannot be part of either number.
    if (!ascii || ascii->empty()) return false;
    const std::size_t comma = ascii->find(',');
    if (comma == std::string::npos) return false;
    const auto parsedX = ParseDecimal(std::string_view(*ascii).substr(0, comma));
    const auto parsedY = ParseDecimal(std::string_view(*ascii).substr(comma + 1));
    if (!parsedX || !parsedY) return false;
    x = *parsedX;
    y = *parsedY;
    return true;
}

// The caller must have checked the argument count and types, since args[first] to args[first + 18]
// are read directly. On failure the record may be partly filled and should not be used.
bool ParseDisplayMessageOptions(std::span<const Value> args, std::size_t first, app::DisplayMessageOptions& options,
                                BuiltinResult& result) {
    const auto arg = [&](std::size_t index) -> const Value& { return args[first + index]; };
    options = {};
    options.title = arg(0).AsText();
    options.message = arg(1).AsText();
    // Saturating comes before the lower bound: 3,000,000,000 becomes 2,147,483,647, and -5 becomes
    // 0.
    options.durationMs = std::max(SaturateToInt32(arg(2).AsInteger()), 0);
    const double opacity = arg(3).AsReal();
    // A NaN would reach the window's alpha undefined: it is drawn fully opaque.
    options.opacity = std::isnan(opacity) ? 1.0 : std::clamp(opacity, 0.05, 1.0);
    const Value& location = arg(4);
    // As an unsigned number a negative value is huge, so one comparison accepts exactly 0 to 8.
    // Any other integer fails, because the branch below takes only text.
    if (location.IsInteger() && static_cast<std::uint64_t>(location.AsInteger()) <= 8) {
        options.location = static_cast<std::int32_t>(location.AsInteger());
    } else if (location.IsText() && ParseLocationPoint(location.AsText(), options.pointX, options.pointY)) {
        options.location = app::kMessageLocationAtPoint;
    } else {
        return result.Fail(base::StringId::DisplayMessageLocationInvalid);
    }
    options.titleFontFamily = arg(5).AsText();
    options.titleFontSize = std::max(SaturateToInt32(arg(6).AsInteger()), 1);
    options.titleBold = arg(7).AsBool();
    options.titleItalic = arg(8).AsBool();
    options.messageFontFamily = arg(9).AsText();
    options.messageFontSize = std::max(SaturateToInt32(arg(10).AsInteger()), 1);
    options.messageBold = arg(11).AsBool();
    options.messageItalic = arg(12).AsBool();
    const auto fore = ParseColor(arg(13).AsText());
    if (!fore) return result.Fail(base::StringId::DisplayMessageForeColorInvalid);
    options.textArgb = *fore;
    const auto back = ParseColor(arg(14).AsText());
    if (!back) return result.Fail(base::StringId::DisplayMessageBackColorInvalid);
    options.backgroundArgb = *back;
    options.innerMargin = std::max(SaturateToInt32(arg(15).AsInteger()), 0);
    options.usePrimaryScreen = arg(16).AsBool();
    // The same unsigned comparison limits both alignments to 0, 1 or 2, and refuses others instead
    // of clamping them.
    if (static_cast<std::uint64_t>(arg(17).AsInteger()) > 2) return result.Fail(base::StringId::DisplayMessageTitleAlignInvalid);
    options.titleAlignment = static_cast<std::int32_t>(arg(17).AsInteger());
    if (static_cast<std::uint64_t>(arg(18).AsInteger()) > 2)
        return result.Fail(base::StringId::DisplayMessageMessageAlignInvalid);
    options.messageAlignment = static_cast<std::int32_t>(arg(18).AsInteger());
    return true;
}

}  // namespace vn::scripting
