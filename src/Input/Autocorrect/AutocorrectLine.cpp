/*
 * Checks a line of the autocorrect list and names the first reason to refuse it.
 * CheckAutocorrectLine splits the line at its first tab, gives the left part to CheckTypo and
 * walks the right part itself. Both parts go through the same strict decoder, NextCodePoint, and
 * lengths are counted in UTF-16 units, not bytes.
 */
#include "Input/Autocorrect/AutocorrectLine.h"

#include "Base/Text/Utf.h"

namespace vn::input {
namespace {

// Covers tab and the characters that break a line, including U+0085, U+2028 and U+2029.
bool IsControl(char32_t c) {
    return c < 0x20 || c == 0x7F || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Decodes one code point at `i`, advancing it; nothing for a malformed sequence.
std::optional<char32_t> NextCodePoint(std::string_view bytes, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // Leads 0xC0 and 0xC1 are left out because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // Keeps the loop below from reading past the end when the text stops in the middle of a
    // sequence.
    if (bytes.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: E0 80 80 decodes to 0, which is below 0x800.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    // The index moves only on success.
    i += length;
    return value;
}

AutocorrectLineCode CheckTypo(std::string_view bytes, const ICharacterTypes& types) {
    if (bytes.empty()) return AutocorrectLineCode::TypoInvalid;
    const auto typo = DecodeStrictUtf8(bytes);
    // The size is in UTF-16 units, so one character outside the basic plane counts as two and
    // passes.
    if (!typo || typo->size() < 2) return AutocorrectLineCode::TypoInvalid;
    bool digit = false;
    for (std::size_t i = 0; i < typo->size(); ++i) {
        switch (ClassifyWordCharacter((*typo)[i], types)) {
            case WordCharacterClass::Letter:
            case WordCharacterClass::Mark: break;
            case WordCharacterClass::Digit: digit = true; break;
            case WordCharacterClass::Other: return AutocorrectLineCode::TypoInvalid;
            case WordCharacterClass::Apostrophe: {
                if (i == 0 || i + 1 >= typo->size()) return AutocorrectLineCode::TypoInvalid;
                const WordCharacterClass before = ClassifyWordCharacter((*typo)[i - 1], types);
                const WordCharacterClass after = ClassifyWordCharacter((*typo)[i + 1], types);
                // The apostrophe in "don't" passes; one at either end, or next to a digit or
                // another apostrophe, does not. A combining mark may stand before it but not after
                // it.
                if ((before != WordCharacterClass::Letter && before != WordCharacterClass::Mark) ||
                    after != WordCharacterClass::Letter)
                    return AutocorrectLineCode::TypoInvalid;
                break;
            }
        }
    }
    // Reported after the loop, so an invalid character anywhere in the typo takes precedence over
    // a digit.
    if (digit) return AutocorrectLineCode::TypoHasDigit;
    if (typo->size() > kMaxTypoUnits) return AutocorrectLineCode::TypoTooLong;
    return AutocorrectLineCode::Valid;
}

}  // namespace

std::optional<std::u16string> DecodeStrictUtf8(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = NextCodePoint(bytes, i);
        if (!c) return std::nullopt;
        base::AppendCodePoint(out, *c);
    }
    return out;
}

AutocorrectLineCode CheckAutocorrectLine(std::string_view line, const ICharacterTypes& types) {
    if (line.empty() || line.front() == '#' || line.find_first_not_of(" \t") == std::string_view::npos)
        return AutocorrectLineCode::Ignored;
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return AutocorrectLineCode::NoTab;
    const std::string_view typo = line.substr(0, tab);
    // A second tab lands in the correction, where it is refused as a control character.
    const std::string_view correction = line.substr(tab + 1);
    if (const AutocorrectLineCode code = CheckTypo(typo, types); code != AutocorrectLineCode::Valid) return code;
    if (correction.empty()) return AutocorrectLineCode::CorrectionEmpty;
    std::size_t units = 0;
    for (std::size_t i = 0; i < correction.size();) {
        const auto c = NextCodePoint(correction, i);
        if (!c || IsControl(*c)) return AutocorrectLineCode::CorrectionInvalid;
        // Code points from 0x10000 up need a surrogate pair in UTF-16.
        units += *c >= 0x10000 ? 2 : 1;
    }
    if (units > kMaxCorrectionUnits) return AutocorrectLineCode::CorrectionTooLong;
    if (correction == typo) return AutocorrectLineCode::CorrectionSameAsTypo;
    return AutocorrectLineCode::Valid;
}

AutocorrectLineCode CheckAutocorrectLine(std::string_view line) {
    return CheckAutocorrectLine(line, PlatformCharacterTypes());
}

}  // namespace vn::input
