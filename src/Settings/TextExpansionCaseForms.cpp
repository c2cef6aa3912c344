/*
 * Derives the capitalized and all-capitals spellings of a pattern through a case mapper, working
 * on UTF-16 text. BuildTextExpansionCaseForms asks CapitalizeFirstCased and ToUpperLinguistic for
 * one form each and clears those that add nothing. A mapping that fails gives back the unchanged
 * text, which the builder then drops as equal to the pattern. The overloads without a mapper
 * argument forward to PlatformCaseMapper().
 */
#include "Settings/TextExpansionCaseForms.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace vn::config {
namespace {

// The longest form one character may map to; a longer one counts as a failed mapping.
constexpr std::size_t kCharacterFormUnits = 8;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// An unpaired surrogate counts as one unit, so ill-formed text still moves the scan forward and
// the pair test stays inside the text. `at` must be below text.size().
std::size_t CharacterLength(std::u16string_view text, std::size_t at) {
    return (IsHighSurrogate(text[at]) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) ? 2 : 1;
}

}  // namespace

bool FindFirstCasedCharacter(std::u16string_view text, std::span<char16_t> output, std::size_t& length,
                             LocaleName locale, const ICaseMapper& mapper) {
    std::array<char16_t, kCharacterFormUnits> upper{};
    std::array<char16_t, kCharacterFormUnits> lower{};
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t characterLength = CharacterLength(text, at);
        const std::u16string_view character = text.substr(at, characterLength);
        // Clamping keeps the views below inside their arrays, whatever count the mapper returns.
        const std::size_t upperLength = std::min(mapper.Map(CaseMapping::Upper, locale, character, upper), upper.size());
        const std::size_t lowerLength = std::min(mapper.Map(CaseMapping::Lower, locale, character, lower), lower.size());
        const std::u16string_view upperForm(upper.data(), upperLength);
        const std::u16string_view lowerForm(lower.data(), lowerLength);
        // The two forms are compared with each other, not with the character, so a capital also
        // ends the search: "Abc" stays "Abc" and does not become "ABc".
        if (upperLength != 0 && lowerLength != 0 && upperForm != lowerForm) {
            // The upper form may differ in length from the character: 5 units with a one-unit
            // character that maps to two need 6.
            const std::size_t needed = text.size() - characterLength + upperLength;
            // Tested before the first copy, so a failure leaves `output` and `length` untouched.
            if (output.size() < needed) return false;
            auto out = std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), output.begin());
            out = std::copy(upperForm.begin(), upperForm.end(), out);
            std::copy(text.begin() + static_cast<std::ptrdiff_t>(at + characterLength), text.end(), out);
            length = needed;
            return true;
        }
        at += characterLength;
    }
    // No cased character was found: the text is copied as it is. Empty text also ends here, with
    // length 0 and true.
    if (output.size() < text.size()) return false;
    std::copy(text.begin(), text.end(), output.begin());
    length = text.size();
    return true;
}

std::u16string CapitalizeFirstCased(std::u16string_view text, LocaleName locale, const ICaseMapper& mapper) {
    // One upper form is at most kCharacterFormUnits long, so this reserve always suffices.
    std::vector<char16_t> buffer(text.size() + kCharacterFormUnits);
    std::size_t length = 0;
    if (!FindFirstCasedCharacter(text, buffer, length, locale, mapper)) return std::u16string(text);
    return std::u16string(buffer.data(), length);
}

std::u16string CapitalizeFirstCased(std::u16string_view text, LocaleName locale) {
    return CapitalizeFirstCased(text, locale, PlatformCaseMapper());
}

std::u16string ToUpperLinguistic(std::u16string_view text, LocaleName locale, const ICaseMapper& mapper) {
    if (text.empty() || text.size() > static_cast<std::size_t>(INT32_MAX)) return std::u16string(text);
    // The call with an empty output only asks for the length; the second call fills a string of
    // that size.
    const std::size_t needed = mapper.Map(CaseMapping::Upper, locale, text, {});
    if (needed == 0) return std::u16string(text);
    std::u16string result(needed, u'\0');
    const std::size_t written = mapper.Map(CaseMapping::Upper, locale, text, result);
    if (written == 0) return std::u16string(text);
    // Shrinks when fewer units were written than announced; the minimum keeps a larger count from
    // padding the result with zero units.
    result.resize(std::min(written, needed));
    return result;
}

std::u16string ToUpperLinguistic(std::u16string_view text, LocaleName locale) {
    return ToUpperLinguistic(text, locale, PlatformCaseMapper());
}

TextExpansionCaseForms BuildTextExpansionCaseForms(std::u16string_view pattern, const ICaseMapper& mapper) {
    TextExpansionCaseForms forms;
    if (pattern.empty()) return forms;
    forms.capitalized = CapitalizeFirstCased(pattern, std::nullopt, mapper);
    // Must precede the all_upper test, which relies on an empty `capitalized` meaning there is no
    // such form.
    if (forms.capitalized == pattern) forms.capitalized.clear();
    forms.all_upper = ToUpperLinguistic(pattern, std::nullopt, mapper);
    // "ab" keeps "Ab" and "AB"; "a" keeps only the capitalized "A", because its all-capitals form
    // is the same; "Ab" keeps only "AB".
    if (forms.all_upper == pattern || (!forms.capitalized.empty() && forms.all_upper == forms.capitalized))
        forms.all_upper.clear();
    return forms;
}

TextExpansionCaseForms BuildTextExpansionCaseForms(std::u16string_view pattern) {
    return BuildTextExpansionCaseForms(pattern, PlatformCaseMapper());
}

}  // namespace vn::config
