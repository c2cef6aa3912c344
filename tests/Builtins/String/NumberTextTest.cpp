/*
 * Checks the conversion between numbers and text, both at the level of the helper functions and
 * through the script builtins StringToNumber, StringIsNumber and StringFromNumber. Most tests walk
 * a table of inputs and expected results, with a trace naming the row that failed. Rows that
 * depend on the user's culture install it with a ScopedCultureOverride before calling, because the
 * code under test looks the culture up at the moment of the call. Values are mostly compared
 * through Show, which makes the type and the sign of zero count as well as the number. The last
 * tests replace tables with generated doubles, reading formatted text back and comparing roundings
 * with the C library.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Base/Text/Utf.h"
#include "Builtins/String/Culture.h"
#include "Builtins/String/NumberText.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

constexpr std::int64_t kMinInteger = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMaxInteger = std::numeric_limits<std::int64_t>::max();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The least positive double, about 4.9e-324; numeric_limits::min() is the smallest normal one,
// near 2.2e-308, and has its own row below.
constexpr double kSmallestSubnormal = std::numeric_limits<double>::denorm_min();

// A value's type and exact content: Reals in their shortest round-trip form ("-0" for negative zero),
// so a failure shows the digits that differ.
std::string Show(const std::optional<Value>& value) {
    if (!value) return "no number";
    switch (value->Type()) {
        case TypeCode::Bool: return value->AsBool() ? "Bool true" : "Bool false";
        case TypeCode::Integer: return "Integer " + std::to_string(value->AsInteger());
        case TypeCode::Real: {
            char buffer[64];
            // With no precision given, to_chars writes the shortest digits that read back to the
            // same double, at most 24 characters. It adds no terminator, so the string is built up
            // to written.ptr.
            const auto written = std::to_chars(buffer, buffer + sizeof buffer, value->AsReal());
            return "Real " + std::string(buffer, written.ptr);
        }
        case TypeCode::Text: return "Text '" + base::Utf16ToUtf8(value->AsText()) + "'";
        case TypeCode::Window:
        case TypeCode::Any: break;
    }
    return "other";
}

// Int and Real return an optional so that a table can mix them with kNone in one column.
std::optional<Value> Int(std::int64_t value) { return Value::Integer(value); }
std::optional<Value> Real(double value) { return Value::Real(value); }
// Expected where the text is not a number, which is different from the number zero.
const std::optional<Value> kNone;

// Each call gets a fresh context, so nothing kept in a context can pass from one builtin call to
// the next.
BuiltinResult Call(BuiltinHandler handler, std::vector<Value> args) {
    ExecutionContext context;
    return handler(args, context);
}

std::u16string Zeros(std::size_t count) { return std::u16string(count, u'0'); }

// Cultures beyond the presets, for the rules a preset does not reach.
const PresetCulture& GroupsOfThreeOnce() {  // grouping "3": one group of three, then anything
    static const PresetCulture culture({u"x-once", u".", u",", u"3", u"-", u""});
    return culture;
}
// A period cannot mean both things, so the decimal meaning wins and MakeUserNumberFormat is
// expected to drop the group separator. 1.234 then reads as Real 1.234 and not as 1234.
const PresetCulture& PeriodForBoth() {  // the same text for both separators
    static const PresetCulture culture({u"x-both", u".", u".", u"3;0", u"-", u""});
    return culture;
}
const PresetCulture& Sparse() {  // nothing but a decimal separator; plain ASCII digits named as native
    // The digits listed are the ASCII ones, which are read anyway, so MakeUserNumberFormat is
    // expected to report no native digits for them.
    static const PresetCulture culture({u"x-sparse", u"", u"", u"", u"", u"0123456789"});
    return culture;
}
const PresetCulture& MarkedMinus() {  // a two-unit negative sign, as right-to-left cultures write it
    // The list of native digits is one short of ten and must be ignored as a whole. The sign is
    // the right-to-left mark followed by a hyphen; a bare hyphen must still work, so both forms of
    // a negative number have rows below.
    static const PresetCulture culture({u"x-marked", u",", u"'", u"3;0", u"\u200F-", u"012345678"});
    return culture;
}
// Its rows show that the space-like separators stand in for each other: text with U+00A0 or an
// ordinary space reads as 1234 although the culture itself names U+202F.
const PresetCulture& NarrowSpaceGroups() {
    static const PresetCulture culture({u"x-narrow", u",", u"\u202F", u"3;0", u"-", u""});
    return culture;
}
const PresetCulture& BareLeadingZero() {  // ".5" and "(1.5)"
    static const PresetCulture culture({u"x-bare", u".", u",", u"3;0", u"-", u"", 0, 0});
    return culture;
}

// A culture whose number formatting the platform refuses; everything else as en-US.
class RefusingCulture final : public ICulture {
public:
    std::u16string LocaleText(LocaleItem item) const override { return Base().LocaleText(item); }
    std::optional<std::uint32_t> LocaleNumber(LocaleItem item) const override { return Base().LocaleNumber(item); }
    // An empty result pushes FormatNumberForCulture onto its fallback, which changes the decimal
    // separator and adds no groups.
    std::optional<std::u16string> FormatNumber(std::u16string_view, const NumberFormatRequest&) const override {
        return std::nullopt;
    }
    bool IsSpaceFrom0100(char16_t unit) const override { return Base().IsSpaceFrom0100(unit); }
    std::optional<int> Compare(std::u16string_view a, std::u16string_view b, bool ignoreCase) const override {
        return Base().Compare(a, b, ignoreCase);
    }
    config::LocaleName CaseLocale() const override { return Base().CaseLocale(); }

private:
    // German answers the other questions, so the decimal separator used in the fallback is a
    // comma: -1234.5 is expected as -1234,5, without the period that German grouping would add.
    static const PresetCulture& Base() { return PresetCulture::German(); }
};

// The result is the digit's value from 0 to 9, or -1 for a unit that is no digit in this format.
// Slash and colon are the neighbours of 0 and 9 in ASCII and so test both ends of the range.
TEST(CultureDigitValue, ReadsAsciiDigitsAlwaysAndNativeDigitsOfTheCulture) {
    CultureNumberFormat devanagari = MakeInvariantNumberFormat();
    devanagari.nativeDigits = u"\u0966\u0967\u0968\u0969\u096A\u096B\u096C\u096D\u096E\u096F";
    CultureNumberFormat nineDigits = MakeInvariantNumberFormat();
    nineDigits.nativeDigits = u"\u0966\u0967\u0968\u0969\u096A\u096B\u096C\u096D\u096E";
    const CultureNumberFormat invariant = MakeInvariantNumberFormat();
    const struct {
        char16_t unit;
        // The rows refer to the formats declared above, which therefore have to outlive the table.
        const CultureNumberFormat& format;
        int expected;
    } kCases[] = {
        {u'0', invariant, 0},   {u'9', invariant, 9},       {u'7', devanagari, 7},  {u'a', invariant, -1},
        {u'/', invariant, -1},  {u':', invariant, -1},      {u'\u0966', devanagari, 0},
        {u'\u096F', devanagari, 9}, {u'\u096F', invariant, -1},
        {u'\u0966', nineDigits, -1},  // a list that is not exactly ten long names no digits
        {u'\u0661', devanagari, -1},  // another script's one
        {u'\uFF15', invariant, -1},   // full-width five
    };
    for (const auto& row : kCases) {
        // The cast prints the code unit as a number, since char16_t cannot be streamed as a
        // character.
        SCOPED_TRACE(static_cast<int>(row.unit));
        EXPECT_EQ(CultureDigitValue(row.unit, row.format), row.expected);
    }
}

// Each digit is a size of its own, so 32 gives the sizes 3 and 2 just as 3;2 does. A zero at the
// end is not a size but means that the last size repeats; a zero elsewhere, as in 3;0;2, stays in
// the list and the repeat is off.
TEST(ReadGroupSizes, TakesEveryDigitAndATrailingZeroAsRepeat) {
    const struct {
        std::u16string_view grouping;
        std::vector<unsigned> sizes;
        bool repeat;
    } kCases[] = {
        {u"3;0", {3}, true},       {u"3;2;0", {3, 2}, true}, {u"3", {3}, false},     {u"3;2", {3, 2}, false},
        {u"4;0", {4}, true},       {u"32", {3, 2}, false},   {u"3;0;2", {3, 0, 2}, false},
        {u"", {3}, true},          // nothing read: the defaults stay
        {u"0", {3}, true},         // only the repeat mark: the defaults stay
        {u"x;y", {3}, true},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.grouping));
        // The format starts with one group of three that repeats. Rows that expect this same
        // result prove that text without a usable size leaves the format untouched.
        CultureNumberFormat format = MakeInvariantNumberFormat();
        ReadGroupSizes(row.grouping, format);
        EXPECT_EQ(format.groupSizes, row.sizes);
        EXPECT_EQ(format.repeatLastGroup, row.repeat);
    }
}

// This form turns the meaning of the zero around. The digits are joined into one number, a final
// zero in the text is dropped, and a missing one is added: 3;2;0 becomes 32, while 3;2 becomes
// 320. Text with no size gives 0.
TEST(GroupingToNumberFormat, ReadsTheDigitsAsOneNumberAndMarksARepeatByItsAbsence) {
    const struct {
        std::u16string_view grouping;
        std::uint32_t expected;
    } kCases[] = {
        {u"3;0", 3}, {u"3;2;0", 32}, {u"3", 30}, {u"3;2", 320}, {u"", 0}, {u"0", 0}, {u";", 0}, {u"4;0", 4},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.grouping));
        EXPECT_EQ(GroupingToNumberFormat(row.grouping), row.expected);
    }
}

// What is read from the culture is also tidied: a group separator equal to the decimal one is
// dropped, and a list of native digits counts only if it is complete and differs from ASCII.
TEST(MakeUserNumberFormat, ReadsTheCultureOfTheMomentAndKeepsDefaultsForWhatItLacks) {
    const struct {
        std::string_view name;
        const PresetCulture& culture;
        CultureNumberFormat expected;
    } kCases[] = {
        {"en-US", PresetCulture::EnglishUnitedStates(), {u".", u",", {3}, true, u"-", u""}},
        {"de-DE", PresetCulture::German(), {u",", u".", {3}, true, u"-", u""}},
        {"fr-FR", PresetCulture::French(), {u",", u"\u00A0", {3}, true, u"-", u""}},
        {"hi-IN", PresetCulture::Hindi(), {u".", u",", {3, 2}, true, u"-",
                                           u"\u0966\u0967\u0968\u0969\u096A\u096B\u096C\u096D\u096E\u096F"}},
        {"invariant", PresetCulture::Invariant(), {u".", u",", {3}, true, u"-", u""}},
        {"grouping 3", GroupsOfThreeOnce(), {u".", u",", {3}, false, u"-", u""}},
        {"same separators", PeriodForBoth(), {u".", u"", {3}, true, u"-", u""}},
        {"sparse", Sparse(), {u".", u"", {3}, true, u"-", u""}},
        {"nine native digits", MarkedMinus(), {u",", u"'", {3}, true, u"\u200F-", u""}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        // The override must be in place before the format is made, and it ends with this pass of
        // the loop, so rows do not affect each other.
        const ScopedCultureOverride culture(row.culture);
        const CultureNumberFormat format = MakeUserNumberFormat();
        EXPECT_EQ(format.decimalSeparator, row.expected.decimalSeparator);
        EXPECT_EQ(format.groupSeparator, row.expected.groupSeparator);
        EXPECT_EQ(format.groupSizes, row.expected.groupSizes);
        EXPECT_EQ(format.repeatLastGroup, row.expected.repeatLastGroup);
        EXPECT_EQ(format.negativeSign, row.expected.negativeSign);
        EXPECT_EQ(format.nativeDigits, row.expected.nativeDigits);
        // The raw locale text is checked apart from the format: it has to be the culture's own
        // string, before any default is put in its place.
        EXPECT_EQ(GetUserLocaleInfoText(LocaleItem::DecimalSeparator), row.culture.GetData().decimalSeparator);
    }
    // This built-in format is not the same as the invariant culture in the table above, which does
    // have a comma as its group separator. That is why 1,234 is refused with the invariant flag
    // and read as 1234 under PresetCulture::Invariant.
    const CultureNumberFormat invariant = MakeInvariantNumberFormat();
    EXPECT_EQ(invariant.decimalSeparator, u".");
    EXPECT_EQ(invariant.groupSeparator, u"");
    EXPECT_EQ(invariant.groupSizes, std::vector<unsigned>{3});
    EXPECT_TRUE(invariant.repeatLastGroup);
    EXPECT_EQ(invariant.negativeSign, u"-");
    EXPECT_EQ(invariant.nativeDigits, u"");
}

// One row per text: StringToNumber must give the number (Integer 0 for none) and StringIsNumber
// whether there is one. A null culture means invariantCulture true.
struct ReadCase {
    std::u16string text;
    const PresetCulture* culture;
    // Without a value, StringToNumber must give Integer 0 and StringIsNumber false. A row with
    // Int(0) expects the same number but true, so the second builtin is what tells a real zero
    // from unreadable text.
    std::optional<Value> expected;
};

// Both builtins run on the same text and flag, so a disagreement between them about what counts as
// a number fails the row.
void CheckReads(const std::vector<ReadCase>& cases) {
    for (const ReadCase& row : cases) {
        std::string trace = base::Utf16ToUtf8(row.text);
        trace += row.culture ? " in " + base::Utf16ToUtf8(row.culture->GetData().name) : " invariant";
        SCOPED_TRACE(trace);
        // Invariant rows run under en-US on purpose: 1,234 would be a number for that user, so
        // refusing it shows that the flag shuts the user's culture out.
        const ScopedCultureOverride culture(row.culture ? *row.culture : PresetCulture::EnglishUnitedStates());
        const bool invariant = row.culture == nullptr;
        const BuiltinResult number = Call(&Bi_StringToNumber, {Value::Text(row.text), Value::Bool(invariant)});
        const BuiltinResult isNumber = Call(&Bi_StringIsNumber, {Value::Text(row.text), Value::Bool(invariant)});
        // A failed ASSERT leaves this function and skips the remaining rows; an EXPECT lets them
        // go on.
        ASSERT_TRUE(number.ok) << number.error;
        ASSERT_TRUE(isNumber.ok) << isNumber.error;
        EXPECT_EQ(Show(number.value), Show(row.expected.value_or(Value::Integer(0))));
        EXPECT_EQ(Show(isNumber.value), Show(Value::Bool(row.expected.has_value())));
    }
}

// The way a number is written decides its type. Digits alone give an Integer, while a decimal
// point or an exponent gives a Real even for a whole value, so 1e5 is Real 100000. Digits beyond
// 64 bits also become a Real: 9223372036854775808 is one above the largest Integer. The sign of
// zero survives only in a Real, so -0 is Integer 0 but -0.0 is Real -0.
TEST(StringToNumber, ReadsInvariantTextLeniently) {
    // A nonzero number that would round to zero is refused and not read as 0: 2e-324 is less than
    // half of the smallest double. 0e999 is accepted, because its digits are zero whatever the
    // exponent. At the top, 1.7976931348623159e308 is refused since it would round past the
    // largest double.
    CheckReads({
        {u"  42  ", nullptr, Int(42)},
        {u"+7", nullptr, Int(7)},
        {u"\u22125", nullptr, Int(-5)},
        {u"-5", nullptr, Int(-5)},
        {u"007", nullptr, Int(7)},
        {u"-0", nullptr, Int(0)},
        {u"\t\u00A012\u3000\u2003\r\n", nullptr, Int(12)},
        {u"1.5e3", nullptr, Real(1500)},
        {u"1e5", nullptr, Real(100000)},
        {u"1E+5", nullptr, Real(100000)},
        {u"25e-1", nullptr, Real(2.5)},
        {u"5.", nullptr, Real(5)},
        {u".5", nullptr, Real(0.5)},
        {u"-.5", nullptr, Real(-0.5)},
        {u"5.e3", nullptr, Real(5000)},
        {u"-0.0", nullptr, Real(-0.0)},
        {u"0e999", nullptr, Real(0)},
        {u"0.1000000000000000055511151231257827021181583404541015625", nullptr, Real(0.1)},
        {u"9223372036854775807", nullptr, Int(kMaxInteger)},
        {u"9223372036854775808", nullptr, Real(9223372036854775808.0)},
        {u"-9223372036854775808", nullptr, Int(kMinInteger)},
        {u"-9223372036854775809", nullptr, Real(-9223372036854775808.0)},
        {u"1.7976931348623157e308", nullptr, Real(std::numeric_limits<double>::max())},
        {u"4.9e-324", nullptr, Real(kSmallestSubnormal)},
        {u"2.2250738585072014e-308", nullptr, Real(std::numeric_limits<double>::min())},
        // Out of the range of a double, above and below.
        {u"1e400", nullptr, kNone},
        {u"1.7976931348623159e308", nullptr, kNone},
        {u"1e-400", nullptr, kNone},
        {u"2e-324", nullptr, kNone},
        {u"-1e99999999999999999999", nullptr, kNone},
        // The invariant culture has no group separator.
        {u"1,234", nullptr, kNone},
        {u"1 234", nullptr, kNone},
        // Malformed.
        {u"e5", nullptr, kNone},    {u"1e", nullptr, kNone},     {u"1e+", nullptr, kNone},
        {u"1e5x", nullptr, kNone},  {u"1e5.5", nullptr, kNone},  {u"1.2.3", nullptr, kNone},
        {u"1-", nullptr, kNone},    {u"--1", nullptr, kNone},    {u"+-1", nullptr, kNone},
        {u"-", nullptr, kNone},     {u"+", nullptr, kNone},      {u"", nullptr, kNone},
        {u".", nullptr, kNone},     {u"-.", nullptr, kNone},     {u".e5", nullptr, kNone},
        {u"   ", nullptr, kNone},   {u"0x10", nullptr, kNone},   {u"1e\u0966", nullptr, kNone},
        {u"\u200B12", nullptr, kNone},  // a zero-width space is not white space
        {u"\u0967", nullptr, kNone},    // native digits only where the culture has them
        {u"1 2", nullptr, kNone},   {u"inf", nullptr, kNone},    {u"nan", nullptr, kNone},
    });
}

// Groups are counted from the decimal separator to the left, and the leftmost may be shorter but
// not empty or longer. In Hindi, 1,23,45,678 splits into 678, then 45 and 23, then 1, while
// 123,456 fails because only two digits may stand before the first comma. A wrong group refuses
// the whole text, so 1.5 in German is neither 1.5 nor 15.
TEST(StringToNumber, ReadsTheUsersSeparatorsAndChecksTheirGroups) {
    const PresetCulture* const enUS = &PresetCulture::EnglishUnitedStates();
    const PresetCulture* const deDE = &PresetCulture::German();
    const PresetCulture* const frFR = &PresetCulture::French();
    const PresetCulture* const hiIN = &PresetCulture::Hindi();
    // Passing this culture is not the same as a null pointer: the builtin is called with the flag
    // false and treats the invariant culture as the user's.
    const PresetCulture* const invariant = &PresetCulture::Invariant();
    // Under GroupsOfThreeOnce the last three digits form the one group and what stands before it
    // may have any length but no separator, so 1234,567 is read and 1,234,567 refused. ASCII and
    // native digits may be mixed in one number, except in the exponent, which takes ASCII alone.
    CheckReads({
        {u"1,234.5", enUS, Real(1234.5)},
        {u"12,345,678", enUS, Int(12345678)},
        {u"-1,234", enUS, Int(-1234)},
        {u"1,234e3", enUS, Real(1234000)},
        {u"123,456,789.25", enUS, Real(123456789.25)},
        {u"1234567", enUS, Int(1234567)},  // groups are checked only where separators are
        {u"1,23", enUS, kNone},
        {u"1234,567", enUS, kNone},
        {u"1,5", enUS, kNone},
        {u"1,", enUS, kNone},
        {u",123", enUS, kNone},
        {u"1,,234", enUS, kNone},
        {u"1,234.5,6", enUS, kNone},  // no group separator in the fraction
        {u"1.234,5", enUS, kNone},
        {u"1,234,56", enUS, kNone},

        {u"1.234,5", deDE, Real(1234.5)},
        {u"1,5", deDE, Real(1.5)},
        {u"-1.234.567", deDE, Int(-1234567)},
        {u"1,5e2", deDE, Real(150)},
        {u"1.5", deDE, kNone},
        {u"1.234.5", deDE, kNone},

        {u"1 234", frFR, Int(1234)},  // typed with an ordinary space
        {u"1\u00A0234,5", frFR, Real(1234.5)},
        {u"1\u202F234", frFR, Int(1234)},
        {u" 12 345 678,25 ", frFR, Real(12345678.25)},
        {u"1 23", frFR, kNone},
        {u"1  234", frFR, kNone},
        {u"1\u2009234", frFR, kNone},  // a thin space is not one of the three
        {u"1\u00A0234", &NarrowSpaceGroups(), Int(1234)},
        {u"1 234", &NarrowSpaceGroups(), Int(1234)},

        {u"12,34,567", hiIN, Int(1234567)},
        {u"1,23,45,678", hiIN, Int(12345678)},
        {u"12,345", hiIN, Int(12345)},
        {u"\u0967\u0968,\u0969\u096A,\u096B\u096C\u096D", hiIN, Int(1234567)},
        {u"-\u0967.\u096B", hiIN, Real(-1.5)},
        {u"1\u0968", hiIN, Int(12)},
        {u"1,234,567", hiIN, kNone},
        {u"123,456", hiIN, kNone},
        {u"1e\u0967", hiIN, kNone},  // exponent digits are ASCII

        {u"1,234", invariant, Int(1234)},  // the invariant locale's items have a group separator
        {u"1,234.5", invariant, Real(1234.5)},

        {u"1234,567", &GroupsOfThreeOnce(), Int(1234567)},
        {u"1,234,567", &GroupsOfThreeOnce(), kNone},
        {u"1.5", &PeriodForBoth(), Real(1.5)},
        {u"1.234", &PeriodForBoth(), Real(1.234)},
        {u"1,234", &Sparse(), kNone},
        {u"\u200F-5", &MarkedMinus(), Int(-5)},
        {u"-1'234,5", &MarkedMinus(), Real(-1234.5)},
        {u"\u200F--5", &MarkedMinus(), kNone},
    });
}

// The limit counts what is left after trimming, sign and point included. 300 spaces, 1024 zeros
// and 300 spaces make 1624 units and are read, but a minus with 1024 zeros makes 1025 and is not.
// Text within the limit can still be refused for its value: a 1 with 1023 zeros has 1024 units and
// is too large for a double.
TEST(StringToNumber, TakesAtMost1024UnitsAfterTrimming) {
    const std::u16string spaces(300, u' ');
    CheckReads({
        {Zeros(1024), nullptr, Int(0)},
        {spaces + Zeros(1024) + spaces, nullptr, Int(0)},
        {u"\u3000" + Zeros(1024) + u"\t", nullptr, Int(0)},
        {Zeros(1025), nullptr, kNone},
        {u"-" + Zeros(1023), nullptr, Int(0)},
        {u"-" + Zeros(1024), nullptr, kNone},
        {u"0.1" + Zeros(1021), nullptr, Real(0.1)},
        {u"0." + Zeros(1021) + u"5", nullptr, kNone},  // not zero, yet too small for a double
        {u"1" + Zeros(1023), nullptr, kNone},            // out of range
        {u"1" + Zeros(308), nullptr, Real(1e308)},
        {std::u16string(5000, u' '), nullptr, kNone},
    });
}

TEST(ParseLenientNumber, RefusesGroupsWhenTheCultureNamesNoSizes) {
    CultureNumberFormat format = MakeInvariantNumberFormat();
    format.groupSeparator = u",";
    // With no sizes there is nothing to check a group against, so a text with a separator is
    // refused while plain digits still read.
    format.groupSizes.clear();
    EXPECT_EQ(Show(ParseLenientNumber(u"1234", format)), "Integer 1234");
    EXPECT_EQ(Show(ParseLenientNumber(u"1,234", format)), "no number");
    // An empty string is a prefix of any text, so an empty separator must not count as found at
    // every position. The exponent needs no separator, and 15e-1 still gives 1.5.
    format.decimalSeparator.clear();
    EXPECT_EQ(Show(ParseLenientNumber(u"1.5", format)), "no number");
    EXPECT_EQ(Show(ParseLenientNumber(u"15e-1", format)), "Real 1.5");
}

TEST(FormatInvariantNumber, WritesFixedNotationRoundedHalfToEven) {
    // The smallest double is about 4.9e-324 and its shortest form has the single digit 5, so 323
    // zeros come between the point and that digit.
    const std::string tiny = "0." + std::string(323, '0') + "5";
    const struct {
        Value value;
        int decimals;
        std::string expected;
    } kCases[] = {
        {Value::Integer(5), 3, "5.000"},
        {Value::Integer(1234), -1, "1234"},
        {Value::Integer(1234), 0, "1234"},
        {Value::Integer(-7), 2, "-7.00"},
        {Value::Integer(0), 15, "0.000000000000000"},
        {Value::Integer(kMinInteger), 2, "-9223372036854775808.00"},
        {Value::Integer(kMaxInteger), -1, "9223372036854775807"},
        {Value::Real(1234.5), 2, "1234.50"},
        {Value::Real(2.5), 0, "2"},
        {Value::Real(3.5), 0, "4"},
        {Value::Real(-1.5), 0, "-2"},
        {Value::Real(0.125), 2, "0.12"},
        {Value::Real(0.375), 2, "0.38"},
        {Value::Real(1.005), 2, "1.00"},  // the double is a little below 1.005
        {Value::Real(0.1), 15, "0.100000000000000"},
        {Value::Real(0.1), -1, "0.1"},
        {Value::Real(5.0), -1, "5"},
        {Value::Real(-0.001), 2, "0.00"},
        {Value::Real(-0.4), 0, "0"},
        {Value::Real(-0.0), -1, "0"},
        {Value::Real(-0.0), 3, "0.000"},
        {Value::Real(-5e-324), 15, "0.000000000000000"},
        {Value::Real(1e21), -1, "1" + std::string(21, '0')},
        {Value::Real(1e23), -1, "99999999999999991611392"},  // the double's exact value: no exponent
        {Value::Real(kSmallestSubnormal), -1, tiny},
        {Value::Real(-kSmallestSubnormal), -1, "-" + tiny},
        {Value::Real(kInfinity), 2, ""},
        {Value::Real(-kInfinity), -1, ""},
        {Value::Real(std::numeric_limits<double>::quiet_NaN()), -1, ""},
        {Value::Bool(true), 2, ""},
        {Value::Text(u"5"), 2, ""},
        {Value::Real(1.0), 16, ""},
        {Value::Integer(1), -2, ""},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Show(row.value) + " with " + std::to_string(row.decimals));
        EXPECT_EQ(FormatInvariantNumber(row.value, row.decimals), row.expected);
    }
    EXPECT_EQ(tiny.size(), 326u);
    // The longest result for 15 decimals: a minus, the 309 digits before the point of the largest
    // double, the point and the decimals, 326 characters in all. A buffer inside the formatter has
    // to hold that much.
    EXPECT_EQ(FormatInvariantNumber(Value::Real(-std::numeric_limits<double>::max()), 15).size(), 1u + 309 + 1 + 15);
}

// The input is text already written in invariant form, so rounding is over by now and the number
// of decimals must stay as given: 1234.50 keeps its final zero.
TEST(FormatNumberForCulture, AsksThePlatformAndFallsBackToTheDecimalSeparator) {
    // Declared before the table, whose rows keep a reference to it.
    const RefusingCulture refusing;
    const struct {
        std::string_view invariant;
        const ICulture& culture;
        std::u16string_view expected;
    } kCases[] = {
        {"1234.50", PresetCulture::EnglishUnitedStates(), u"1,234.50"},
        {"-1234567.5", PresetCulture::German(), u"-1.234.567,5"},
        {"1234.50", PresetCulture::French(), u"1\u00A0234,50"},
        {"1234567.25", PresetCulture::Hindi(), u"12,34,567.25"},
        {"123", PresetCulture::Hindi(), u"123"},
        {"1234567.25", GroupsOfThreeOnce(), u"1234,567.25"},
        {"0.5", BareLeadingZero(), u".5"},
        {"-1.5", BareLeadingZero(), u"(1.5)"},
        {"-1234.5", refusing, u"-1234,5"},
        {"1234", refusing, u"1234"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.invariant);
        const ScopedCultureOverride culture(row.culture);
        EXPECT_EQ(FormatNumberForCulture(row.invariant), row.expected);
    }
}

TEST(StringFromNumber, WritesInvariantOrUserTextAndRefusesOtherArguments) {
    const std::u16string tiny = u"0." + Zeros(323) + u"5";
    const struct {
        Value number;
        // As wide as a script Integer, so that rows can pass decimals that do not fit in an int.
        std::int64_t decimals;
        bool invariant;
        const ICulture& culture;
        std::optional<std::u16string> expected;  // nothing: the call fails with `error`
        std::string_view error;
    } kCases[] = {
        {Value::Real(1234.5), 2, true, PresetCulture::German(), u"1234.50", ""},
        {Value::Real(1234.5), 2, false, PresetCulture::EnglishUnitedStates(), u"1,234.50", ""},
        {Value::Integer(1234), -1, false, PresetCulture::EnglishUnitedStates(), u"1,234", ""},
        {Value::Real(1234.5), 2, false, PresetCulture::German(), u"1.234,50", ""},
        {Value::Real(1234.5), 2, false, PresetCulture::French(), u"1\u00A0234,50", ""},
        {Value::Real(1234567.25), 2, false, PresetCulture::Hindi(), u"12,34,567.25", ""},
        {Value::Real(1234.5), 2, false, PresetCulture::Invariant(), u"1,234.50", ""},
        {Value::Integer(5), 3, true, PresetCulture::German(), u"5.000", ""},
        {Value::Real(2.5), 0, true, PresetCulture::German(), u"2", ""},
        {Value::Real(-0.001), 2, true, PresetCulture::German(), u"0.00", ""},
        {Value::Real(-0.001), 2, false, PresetCulture::German(), u"0,00", ""},
        {Value::Real(0.1), -1, true, PresetCulture::German(), u"0.1", ""},
        {Value::Real(1e21), -1, true, PresetCulture::German(), u"1" + Zeros(21), ""},
        {Value::Integer(kMinInteger), 2, true, PresetCulture::German(), u"-9223372036854775808.00", ""},
        {Value::Integer(kMinInteger), 2, false, PresetCulture::EnglishUnitedStates(),
         u"-9,223,372,036,854,775,808.00", ""},
        {Value::Real(kSmallestSubnormal), -1, true, PresetCulture::German(), tiny, ""},
        {Value::Real(kSmallestSubnormal), -1, false, PresetCulture::EnglishUnitedStates(), tiny, ""},
        {Value::Real(kInfinity), 2, false, PresetCulture::German(), u"", ""},
        {Value::Real(std::numeric_limits<double>::quiet_NaN()), -1, true, PresetCulture::German(), u"", ""},
        {Value::Text(u"5"), 2, true, PresetCulture::German(), std::nullopt, "number must be an Integer or a Real"},
        {Value::Bool(true), 16, true, PresetCulture::German(), std::nullopt, "number must be an Integer or a Real"},
        {Value::Window(WindowHandle{1}), 0, true, PresetCulture::German(), std::nullopt,
         "number must be an Integer or a Real"},
        {Value::Real(1.0), 16, true, PresetCulture::German(), std::nullopt,
         "decimals must be -1 (as many as needed) or 0 to 15"},
        {Value::Integer(1), -2, false, PresetCulture::German(), std::nullopt,
         "decimals must be -1 (as many as needed) or 0 to 15"},
        {Value::Integer(1), kMaxInteger, true, PresetCulture::German(), std::nullopt,
         "decimals must be -1 (as many as needed) or 0 to 15"},
        {Value::Integer(1), kMinInteger, true, PresetCulture::German(), std::nullopt,
         "decimals must be -1 (as many as needed) or 0 to 15"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Show(row.number) + " with " + std::to_string(row.decimals) + (row.invariant ? " invariant" : ""));
        // Most invariant rows run under German, where a culture that leaked in would show as a
        // comma in place of the point.
        const ScopedCultureOverride culture(row.culture);
        const BuiltinResult result = Call(&Bi_StringFromNumber, {row.number, Value::Integer(row.decimals),
                                                                 Value::Bool(row.invariant)});
        if (row.expected) {
            ASSERT_TRUE(result.ok) << result.error;
            EXPECT_EQ(Show(result.value), Show(Value::Text(*row.expected)));
        } else {
            EXPECT_FALSE(result.ok);
            // The message is compared in full, so changing its wording in the builtin means
            // changing these rows too.
            EXPECT_EQ(result.error, row.error);
        }
    }
}

// These messages come from the general check of the arguments. The second row passes a Text as the
// number and a Real as decimals and must report argument 2, so this check runs before
// StringFromNumber's own refusal of the Text. Types are not converted: an Integer 1 does not pass
// for a Bool.
TEST(NumberTextBuiltins, CheckArgumentCountAndTypesFirst) {
    const struct {
        std::string_view name;
        BuiltinHandler handler;
        std::vector<Value> args;
        std::string_view error;
    } kCases[] = {
        {"StringFromNumber", &Bi_StringFromNumber, {Value::Real(1), Value::Integer(2)},
         "argument count: expected 3, got 2"},
        {"StringFromNumber", &Bi_StringFromNumber, {Value::Text(u"x"), Value::Real(2), Value::Bool(true)},
         "argument 2 has the wrong type"},
        {"StringToNumber", &Bi_StringToNumber, {Value::Integer(5), Value::Bool(true)}, "argument 1 has the wrong type"},
        {"StringToNumber", &Bi_StringToNumber, {Value::Text(u"5")}, "argument count: expected 2, got 1"},
        {"StringIsNumber", &Bi_StringIsNumber, {Value::Text(u"5"), Value::Integer(1)}, "argument 2 has the wrong type"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        const BuiltinResult result = Call(row.handler, row.args);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, row.error);
    }
}

TEST(NumberTextBuiltins, ReadTheCultureAnewAtEveryCall) {
    // 1.234,5 is a number in German but malformed in en-US, so this one text shows which culture
    // was in force.
    const auto read = [] {
        return Show(Call(&Bi_StringToNumber, {Value::Text(u"1.234,5"), Value::Bool(false)}).value);
    };
    const auto write = [] {
        return Show(Call(&Bi_StringFromNumber, {Value::Real(1234.5), Value::Integer(1), Value::Bool(false)}).value);
    };
    // The culture is used under en-US first, so a format remembered from that first call would
    // give wrong results inside the German block.
    const ScopedCultureOverride english(PresetCulture::EnglishUnitedStates());
    EXPECT_EQ(read(), "Integer 0");
    EXPECT_EQ(write(), "Text '1,234.5'");
    {
        const ScopedCultureOverride german(PresetCulture::German());
        EXPECT_EQ(read(), "Real 1234.5");
        EXPECT_EQ(write(), "Text '1.234,5'");
    }
    // The inner override has ended, and en-US must be back in force.
    EXPECT_EQ(read(), "Integer 0");
}

// Doubles from all over the range: random bit patterns (mostly huge or tiny), ordinary magnitudes,
// and binary fractions whose decimal forms end in a 5 (ties at some number of decimals).
std::vector<double> SampleDoubles(std::size_t count) {
    // The constant seed makes the engine deliver the same bits on every run, so a failing value
    // can be met again.
    std::mt19937_64 random(20240611);
    std::vector<double> values;
    while (values.size() < count) {
        double value = 0.0;
        // The kind of sample depends on how many values are kept so far. A bit pattern that is an
        // infinity or NaN is not kept, so the count stays and the same kind is drawn again; the
        // three kinds end up equally common.
        switch (values.size() % 3) {
            case 0: value = std::bit_cast<double>(random()); break;
            case 1: value = std::uniform_real_distribution<double>(-1e7, 1e7)(random); break;
            // A whole number from -1000000 to 1000000 is divided by a power of two from 1 to 2^19.
            // The division is exact, so 3 over 8 is exactly 0.375 and a real tie at two decimals.
            case 2: value = static_cast<double>(static_cast<std::int64_t>(random() % 2000001) - 1000000) /
                            static_cast<double>(std::uint64_t{1} << (random() % 20));
                break;
        }
        if (std::isfinite(value)) values.push_back(value);
    }
    return values;
}

TEST(FormatInvariantNumber, FewestDigitsReadBackToTheSameNumber) {
    const CultureNumberFormat invariant = MakeInvariantNumberFormat();
    for (const double value : SampleDoubles(30000)) {
        const std::string text = FormatInvariantNumber(Value::Real(value), -1);
        SCOPED_TRACE(text);
        // The formatted text is plain ASCII, so copying each char into a char16_t gives the same
        // text in UTF-16.
        const std::optional<Value> read = ParseLenientNumber(std::u16string(text.begin(), text.end()), invariant);
        ASSERT_TRUE(read.has_value());
        // Whole numbers come back as Integers; equal as numbers is what counts.
        ASSERT_TRUE(ValuesEqual(*read, Value::Real(value))) << Show(read);
        if (read->IsReal()) {
            // The sign is compared only for a Real. Negative zero is written as 0 and comes back
            // as an Integer, so it does not reach this check.
            ASSERT_EQ(std::signbit(read->AsReal()), std::signbit(value) && value != 0.0);
        }
    }
}

// The C library's "%.*f" is exact in glibc; the Windows runtime's is not the reference, so the native
// build alone compares (the rounding rows above hold in both).
#ifndef _WIN32
TEST(FormatInvariantNumber, FixedDecimalsMatchTheCLibraryInTheCLocale) {
    for (const double value : SampleDoubles(6000)) {
        for (int decimals = 0; decimals <= 15; ++decimals) {
            std::string expected(512, '\0');
            // snprintf returns the length without the terminator, and resizing to it cuts off the
            // unused rest. The longest text has 326 characters, so 512 are enough and nothing is
            // truncated.
            expected.resize(static_cast<std::size_t>(std::snprintf(expected.data(), expected.size(), "%.*f", decimals, value)));
            // printf keeps the minus of a value that rounds to zero, as in -0.00, and
            // FormatInvariantNumber drops it. The sign is removed here when only zeros and the
            // point follow it.
            if (expected.starts_with('-') && expected.find_first_not_of("0.", 1) == std::string::npos) expected.erase(0, 1);
            const std::string actual = FormatInvariantNumber(Value::Real(value), decimals);
            // The first mismatch ends the test, since one wrong rule could otherwise report
            // thousands of the 96000 comparisons.
            if (actual != expected) {
                ADD_FAILURE() << Show(Value::Real(value)) << " with " << decimals << ": " << actual << " vs " << expected;
                return;
            }
        }
    }
}
#endif

}  // namespace
}  // namespace vn::scripting
