/*
 * Sorts single UTF-16 units into word classes, tells whether a unit begins a new visible
 * character, and counts code points. ASCII is settled by range tests before Query is reached, so
 * the virtual call is made only for units from U+0080 up. Neither classifier joins surrogate
 * pairs; CountCodePoints alone looks at two units together.
 */
#include "Input/TypedText/CharacterTypes.h"

namespace vn::input {

WordCharacterClass ClassifyWordCharacter(char16_t unit, const ICharacterTypes& types) {
    if (unit < 0x80) {
        if ((unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z')) return WordCharacterClass::Letter;
        if (unit >= u'0' && unit <= u'9') return WordCharacterClass::Digit;
        if (unit == u'\'') return WordCharacterClass::Apostrophe;
        return WordCharacterClass::Other;
    }
    if (unit == u'\u2019') return WordCharacterClass::Apostrophe;
    if (unit >= 0xD800 && unit <= 0xDFFF) return WordCharacterClass::Other;
    const auto bits = types.Query(unit);
    if (!bits) return WordCharacterClass::Other;
    if (bits->digit) return WordCharacterClass::Digit;
    if (bits->alpha) return WordCharacterClass::Letter;
    if (bits->nonspacing || bits->diacritic) return WordCharacterClass::Mark;
    return WordCharacterClass::Other;
}

bool StartsCharacter(char16_t unit, const ICharacterTypes& types) {
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
    if (unit == 0x200C || unit == 0x200D) return false;
    if (unit >= 0xFE00 && unit <= 0xFE0F) return false;
    if (unit < 0x80) return true;
    const auto bits = types.Query(unit);
    return !bits || !(bits->nonspacing || bits->diacritic);
}

std::size_t CountCodePoints(std::u16string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        ++count;
        // The units "A", 0xD83D, 0xDE00 give 2; a lone surrogate counts as one, and the size check
        // stops the look-ahead at the end.
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            ++i;
    }
    return count;
}

}  // namespace vn::input
