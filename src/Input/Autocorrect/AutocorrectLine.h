#pragma once
// One line of autocorrect.txt: "typo<TAB>correction", checked before it joins the list. The line comes
// without its LF and without the CR before it. The bytes are validated here as strict UTF-8 (no
// overlong forms, surrogates or values above U+10FFFF), because a lenient converter's U+FFFD would let
// a broken typo or correction pass as ordinary text.
//
// Thread: any; pure.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Input/TypedText/CharacterTypes.h"

namespace vn::input {

enum class AutocorrectLineCode : std::uint8_t {
    Valid = 0,
    Ignored = 1,             // blank (spaces and tabs only) or a comment ('#' in the first column)
    NoTab = 2,
    TypoInvalid = 3,         // empty, not UTF-8, one UTF-16 unit, a character of class Other, or a stray apostrophe
    TypoHasDigit = 4,
    TypoTooLong = 5,         // more than 64 UTF-16 units
    CorrectionEmpty = 6,
    CorrectionTooLong = 7,   // more than 256 UTF-16 units
    CorrectionInvalid = 8,   // not UTF-8, or a control character (TAB included)
    CorrectionSameAsTypo = 9
};

inline constexpr std::size_t kMaxTypoUnits = 64;
inline constexpr std::size_t kMaxCorrectionUnits = 256;

AutocorrectLineCode CheckAutocorrectLine(std::string_view line, const ICharacterTypes& types);
AutocorrectLineCode CheckAutocorrectLine(std::string_view line);

// Strict UTF-8 to UTF-16; nothing for malformed input.
std::optional<std::u16string> DecodeStrictUtf8(std::string_view bytes);

}  // namespace vn::input
