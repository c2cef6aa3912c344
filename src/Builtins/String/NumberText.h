#pragma once
// Numbers in text, both ways. The reader is lenient about what people type (white space around the
// number, a "+" or a minus sign, the user's separators and native digits, an exponent) but refuses
// digit groups that do not follow the user's group sizes. The writer makes an invariant form ("-",
// digits, "." and digits; never an exponent or grouping) that reads back unchanged, and hands it to
// the platform for the user's format.
//
// Decimal text is read and written with std::from_chars / std::to_chars only: strtod and printf follow
// the C runtime's locale, which start-up sets to the user's, and the invariant culture must not.
//
// Thread: any. Every routine reads the culture (CurrentCulture) at the call and keeps nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Builtins/String/Culture.h"
#include "Scripting/Value.h"

namespace vn::scripting {

// The number settings the reader uses.
struct CultureNumberFormat {
    std::u16string decimalSeparator = u".";
    std::u16string groupSeparator;             // empty: no group separator is accepted
    std::vector<unsigned> groupSizes = {3};    // from the decimal separator leftwards
    bool repeatLastGroup = true;               // the last size repeats for every further group
    std::u16string negativeSign = u"-";
    std::u16string nativeDigits;               // exactly ten units for 0 to 9, or empty
};

// Longest trimmed text the reader looks at; anything longer is no number before any other work.
inline constexpr std::size_t kMaxNumberTextLength = 1024;

// An item of the user's default locale as text; empty when the platform gives none.
std::u16string GetUserLocaleInfoText(LocaleItem item);

// "." decimal, no group separator, groups of 3, "-", no native digits.
CultureNumberFormat MakeInvariantNumberFormat();
// The invariant defaults overwritten by what the user's locale gives, read now.
CultureNumberFormat MakeUserNumberFormat();

// 0 to 9 for an ASCII digit or one of the culture's native digits, else -1.
int CultureDigitValue(char16_t unit, const CultureNumberFormat& format);

// Every digit of a grouping item ("3;0", "3;2;0", "3") is one group size; a last size of 0 means the
// one before it repeats. Without any size the format keeps its sizes and flag.
void ReadGroupSizes(std::u16string_view grouping, CultureNumberFormat& format);

// The same item as NUMBERFMTW's Grouping: "3;0" is 3, "3;2;0" 32, "3" 30, "3;2" 320, no digits 0.
std::uint32_t GroupingToNumberFormat(std::u16string_view grouping);

// An Integer (when the text is a whole number within 64 bits) or a finite Real; nothing for any text
// that is not a number in this culture, including one out of the range of a double.
std::optional<Value> ParseLenientNumber(std::u16string_view text, const CultureNumberFormat& format);

// The invariant form of an Integer or a Real. decimals -1 writes the fewest digits that read back as
// the same double (an Integer gets none); 0 to 15 writes exactly that many, rounded half to even from
// the double's exact value. A negative value that comes out as zero loses its sign. Empty text for a
// Real that is not finite, a value of another type or decimals outside -1 to 15.
std::string FormatInvariantNumber(const Value& value, int decimals);

// An invariant form in the user's number format (separators, grouping, negative pattern), read now;
// when the platform refuses, the form with its "." replaced by the user's decimal separator.
std::u16string FormatNumberForCulture(std::string_view invariantText);

// FormatInvariantNumber, then as it is (invariant) or through FormatNumberForCulture; empty text when
// the invariant form is empty.
std::u16string FormatNumberText(const Value& value, int decimals, bool invariant);

}  // namespace vn::scripting
