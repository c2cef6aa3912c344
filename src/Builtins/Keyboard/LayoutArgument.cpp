/*
 * Converts between the layout a script names and the 16-bit language id used to find it. An
 * argument may be an integer, a locale name or a number written as text; a name is tried before a
 * number. The id 0 stands for "no language" in both directions. The overloads without a platform
 * use the current one.
 */
#include "Builtins/Keyboard/LayoutArgument.h"

#include "Builtins/Keyboard/KeyNames.h"
#include "Builtins/SynthesisedInput/InputPlatform.h"

namespace vn::scripting {
namespace {

// The longest locale name the system accepts (LOCALE_NAME_MAX_LENGTH less its terminator).
constexpr std::size_t kMaxLocaleNameUnits = 84;
// Locale ids the system hands out for names it does not really know.
constexpr std::uint32_t kLocaleCustomDefault = 0x0C00;
constexpr std::uint32_t kLocaleCustomUnspecified = 0x1000;

// Reads decimal or "0x" hex digits; "0x0409" gives 1033. Any other character, an empty text or a
// value above 65535 gives 0. A bare "0x" is read as decimal and fails at the "x".
std::uint16_t ReadNumber(std::u16string_view text) {
    unsigned base = 10;
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint32_t value = 0;
    for (const char16_t unit : text) {
        unsigned digit = 0;
        if (IsAsciiDigit(unit))
            digit = unit - u'0';
        else if (base == 16 && unit >= u'a' && unit <= u'f')
            digit = unit - u'a' + 10;
        else if (base == 16 && unit >= u'A' && unit <= u'F')
            digit = unit - u'A' + 10;
        else
            return 0;
        value = value * base + digit;
        // Checked after each digit, so the next multiplication cannot overflow 32 bits.
        if (value > 65535) return 0;
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace

bool IsLayoutWhiteSpace(char16_t unit) noexcept {
    // Unicode's White_Space property.
    return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85 || unit == 0xA0 || unit == 0x1680 ||
           (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 || unit == 0x202F ||
           unit == 0x205F || unit == 0x3000;
}

// accepted speaks only of the type: it is true for any integer or text, even when the returned id
// is 0.
std::uint16_t ReadLayoutArgument(const Value& value, bool& accepted, IInputPlatform& platform) {
    accepted = false;
    if (value.Type() == TypeCode::Integer) {
        accepted = true;
        const std::int64_t id = value.AsInteger();
        // Out-of-range numbers become 0 rather than being cut to 16 bits, which would turn 66569
        // into 1033.
        return id >= 1 && id <= 65535 ? static_cast<std::uint16_t>(id) : 0;
    }
    if (value.Type() != TypeCode::Text) return 0;
    accepted = true;
    std::u16string_view text = value.AsText();
    while (!text.empty() && IsLayoutWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsLayoutWhiteSpace(text.back())) text.remove_suffix(1);
    if (text.empty() || text.size() > kMaxLocaleNameUnits) return 0;
    // Tried first, so text that the system knows as a locale name is never read as a number. The
    // low 16 bits of the locale id are the language id.
    const std::uint32_t lcid = platform.LocaleNameToLcid(text);
    if (lcid != 0 && lcid != kLocaleCustomDefault && lcid != kLocaleCustomUnspecified)
        return static_cast<std::uint16_t>(lcid & 0xFFFF);
    return ReadNumber(text);
}

std::uint16_t ReadLayoutArgument(const Value& value, bool& accepted) {
    return ReadLayoutArgument(value, accepted, CurrentInputPlatform());
}

std::u16string LanguageIdToCultureName(std::uint16_t languageId, IInputPlatform& platform) {
    // Answered here without asking the system, since 0 means that no language is known.
    if (languageId == 0) return {};
    return platform.LcidToLocaleName(languageId);
}

std::u16string LanguageIdToCultureName(std::uint16_t languageId) {
    return LanguageIdToCultureName(languageId, CurrentInputPlatform());
}

}  // namespace vn::scripting
