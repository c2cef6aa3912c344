#pragma once
// What a UTF-16 unit is, for the typed-text tracker and the autocorrect list: letter, combining mark,
// digit, apostrophe or anything else, and whether a unit starts a user-perceived character. ASCII is
// answered here; above U+007F the platform is asked (GetStringTypeW with CT_CTYPE1 and CT_CTYPE3 on
// Windows; the native build has a small stand-in with Latin-1, Greek, Cyrillic, Arabic-Indic digits and
// the combining diacritical marks, enough for the portable tests).
//
// Thread: any. Implementations hold no mutable state and allocate nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vn::input {

struct CharacterTypeBits {
    bool alpha = false;       // C1_ALPHA
    bool digit = false;       // C1_DIGIT
    bool nonspacing = false;  // C3_NONSPACING
    bool diacritic = false;   // C3_DIACRITIC
};

class ICharacterTypes {
public:
    virtual ~ICharacterTypes() = default;
    // Nothing when the platform cannot classify the unit.
    virtual std::optional<CharacterTypeBits> Query(char16_t unit) const = 0;
};

const ICharacterTypes& PlatformCharacterTypes();

// The name of the user's default locale (GetUserDefaultLocaleName); empty when unknown.
std::u16string UserDefaultLocaleName();

enum class WordCharacterClass : std::uint8_t { Letter = 0, Mark = 1, Digit = 2, Apostrophe = 3, Other = 4 };

// Letters (A-Z, a-z, C1_ALPHA above U+007F), marks (non-spacing or diacritic units that are neither),
// digits (0-9, C1_DIGIT; a unit that is both counts as a digit), apostrophes (U+0027, U+2019); every
// surrogate unit and every unit the platform cannot classify is Other.
WordCharacterClass ClassifyWordCharacter(char16_t unit, const ICharacterTypes& types);

// False for a low surrogate, U+200C, U+200D, U+FE00-U+FE0F and a non-spacing or diacritic unit above
// U+007F (they extend the character before them); true otherwise, also when the platform cannot tell.
bool StartsCharacter(char16_t unit, const ICharacterTypes& types);

// A high surrogate followed by a low surrogate counts once.
std::size_t CountCodePoints(std::u16string_view text);

}  // namespace vn::input
