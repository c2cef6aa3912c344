#pragma once
// The other case forms of a text-expansion pattern: when the user types the pattern capitalized or in
// capitals, the replacement follows. A character here is one UTF-16 unit, or a surrogate pair; it is
// cased when its linguistic upper and lower forms both map and differ.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "Settings/CaseMapper.h"

namespace vn::config {

struct TextExpansionCaseForms {
    std::u16string capitalized;  // first cased character upper-cased; empty when equal to the pattern
    std::u16string all_upper;    // empty when equal to the pattern or to `capitalized`

    bool operator==(const TextExpansionCaseForms&) const = default;
};

// Both forms in the user's default locale. An empty pattern, or one without cased characters, gives
// two empty forms.
TextExpansionCaseForms BuildTextExpansionCaseForms(std::u16string_view pattern);
TextExpansionCaseForms BuildTextExpansionCaseForms(std::u16string_view pattern, const ICaseMapper& mapper);

// The text with only its first cased character upper-cased; unchanged when no character is cased or a
// mapping fails.
std::u16string CapitalizeFirstCased(std::u16string_view text, LocaleName locale = std::nullopt);
std::u16string CapitalizeFirstCased(std::u16string_view text, LocaleName locale, const ICaseMapper& mapper);

// The whole text upper-cased; unchanged when empty, longer than 2,147,483,647 units, or when the mapping
// fails.
std::u16string ToUpperLinguistic(std::u16string_view text, LocaleName locale = std::nullopt);
std::u16string ToUpperLinguistic(std::u16string_view text, LocaleName locale, const ICaseMapper& mapper);

// The core of CapitalizeFirstCased: writes the result into `output` and its length into `length`.
// False when the result does not fit (nothing usable is written then).
bool FindFirstCasedCharacter(std::u16string_view text, std::span<char16_t> output, std::size_t& length,
                             LocaleName locale, const ICaseMapper& mapper);

}  // namespace vn::config
