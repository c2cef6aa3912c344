/*
 * Turns key combination text into modifier bits plus a virtual-key code, and a code back into
 * text. Key names and prefix characters come from the KeyNames functions, so both directions
 * follow the same table. Messages and argument checks for the keyboard builtins sit beside it; no
 * state is shared.
 */
#include "Builtins/Keyboard/KeyCombo.h"

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/PrintfFormat.h"
#include "Base/Text/Utf.h"
#include "Builtins/Keyboard/KeyNames.h"

namespace vn::scripting {
namespace {

constexpr std::size_t kMessageMaxUnits = 1024;

}  // namespace

// For "^+{F5}" the prefixes give 0x1 | 0x2 = 0x3 and the braces give 116. A repeated prefix sets
// the same bit again and changes nothing.
bool ParseKeyCombo(std::u16string_view text, std::uint8_t& modifiers, int& virtualKey) {
    modifiers = 0;
    virtualKey = 0;
    std::size_t i = 0;
    while (i < text.size() && ModifierOfPrefix(text[i]) != 0) modifiers |= ModifierOfPrefix(text[i++]);
    // Refuses empty text and bare prefixes, and makes rest.front() below valid.
    if (i == text.size()) return false;
    const std::u16string_view rest = text.substr(i);
    if (rest.front() == u'{') {
        const std::size_t close = rest.find(u'}');
        // The first closing brace has to be the last unit, so "{F5}x" fails.
        if (close == std::u16string_view::npos || close != rest.size() - 1) return false;
        const auto code = LookUpKeyName(rest.substr(1, close - 1));
        if (!code) return false;
        virtualKey = *code;
        return true;
    }
    if (rest.size() != 1) return false;
    // The uppercase ASCII code is the virtual-key code: "a" becomes 65.
    const char16_t upper = AsciiUpper(rest.front());
    if (!IsAsciiDigit(upper) && !(upper >= u'A' && upper <= u'Z')) return false;
    virtualKey = upper;
    return true;
}

// 65 gives "A" and 116 gives "{F5}", both of which ParseKeyCombo reads back to the same code. On
// false the text is left untouched.
bool KeyComboNameOfVirtualKey(int virtualKey, std::u16string& text) {
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) {
        text.assign(1, static_cast<char16_t>(virtualKey));
        return true;
    }
    const std::u16string_view name = KeyNameOfVirtualKey(virtualKey);
    if (name.empty()) return false;
    text = u"{";
    text += name;
    text += u'}';
    return true;
}

std::u16string CutToUnits(std::u16string text, std::size_t maxUnits) {
    if (text.size() <= maxUnits) return text;
    std::size_t cut = maxUnits;
    // If the last kept unit is a high surrogate, its other half would be cut off, so it goes too:
    // a limit of 4 may leave 3 units.
    if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
    text.resize(cut);
    return text;
}

std::u16string UnrecognizedKeyComboMessage(std::u16string_view text) {
    // The message keeps at most 1024 units, so more of the text would be cut anyway.
    const base::PrintfArgument insert{text.substr(0, kMessageMaxUnits)};
    auto message = base::FormatPrintfText(base::LoadLocalizedString(base::StringId::UnrecognizedKeyCombo),
                                          std::span(&insert, 1));
    // A localized text that can't be formatted falls back to the English one, and that to its
    // unformatted form.
    if (!message) message = base::FormatPrintfText(base::EnglishText(base::StringId::UnrecognizedKeyCombo),
                                                   std::span(&insert, 1));
    return CutToUnits(message.value_or(std::u16string(base::EnglishText(base::StringId::UnrecognizedKeyCombo))),
                      kMessageMaxUnits);
}

bool ReadVirtualKeyArgument(BuiltinId id, std::span<const Value> args, BuiltinResult& result, int& virtualKey) {
    if (!CheckBuiltinArguments(id, args, result)) return false;
    const std::int64_t value = args[0].AsInteger();
    // Tested in 64 bits, before the cast: 4294967361 would otherwise narrow to 65.
    if (value < 0 || value > 255) return result.Fail(base::StringId::VirtualKeyOutOfRange);
    virtualKey = static_cast<int>(value);
    return true;
}

}  // namespace vn::scripting
