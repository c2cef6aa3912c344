// The system's answers behind the culture seam, under Wine: the stand-in's space list is the system's,
// and in each locale the ctest entry starts this program in (LC_ALL, named again in VN_TEST_LOCALE) the
// locale items, casing and order are those of the preset of that name.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Builtins/String/BuiltinCallSupport.h"
#include "Builtins/String/Culture.h"

namespace vn::scripting {
namespace {

using namespace testing;

TEST(CultureWin32, TheStandInsSpaceListIsTheSystems) {
    const ICulture& system = PlatformCulture();
    const ICulture& standIn = PresetCulture::EnglishUnitedStates();
    for (char32_t unit = 0x100; unit <= 0xFFFF; ++unit) {
        const char16_t u = static_cast<char16_t>(unit);
        ASSERT_EQ(system.IsSpaceFrom0100(u), standIn.IsSpaceFrom0100(u)) << std::hex << static_cast<unsigned>(unit);
    }
}

const PresetCulture* PresetNamed(std::string_view name) {
    for (const PresetCulture* preset : {&PresetCulture::EnglishUnitedStates(), &PresetCulture::German(),
                                        &PresetCulture::French(), &PresetCulture::Hindi(), &PresetCulture::Turkish()})
        if (base::Utf16ToUtf8(preset->GetData().name) == name) return preset;
    return nullptr;
}

TEST(CultureInLocale, TheSystemAgreesWithThePresetOfItsLocale) {
    const char* locale = std::getenv("VN_TEST_LOCALE");
    if (!locale) GTEST_SKIP() << "runs in the per-locale entries only";
    const PresetCulture* preset = PresetNamed(locale);
    ASSERT_NE(preset, nullptr) << locale;
    const ICulture& system = CurrentCulture();
    for (const LocaleItem item : {LocaleItem::DecimalSeparator, LocaleItem::GroupSeparator, LocaleItem::Grouping,
                                  LocaleItem::NegativeSign, LocaleItem::NativeDigits}) {
        SCOPED_TRACE(static_cast<unsigned>(item));
        EXPECT_EQ(base::Utf16ToUtf8(system.LocaleText(item)), base::Utf16ToUtf8(preset->LocaleText(item)));
    }
    EXPECT_EQ(system.LocaleNumber(LocaleItem::LeadingZero), preset->LocaleNumber(LocaleItem::LeadingZero));
    EXPECT_EQ(system.LocaleNumber(LocaleItem::NegativeNumberOrder), preset->LocaleNumber(LocaleItem::NegativeNumberOrder));
    // Casing through the builtins, with the system's culture (no override).
    EXPECT_EQ(*CallBuiltin(&Bi_StringToUpper, {T(u"i")}).value, T(MapTextCase(u"i", config::CaseMapping::Upper, *preset)));
    EXPECT_EQ(*CallBuiltin(&Bi_StringToLower, {T(u"I")}).value, T(MapTextCase(u"I", config::CaseMapping::Lower, *preset)));
    // The language's order: words before case, small letters first on a tie.
    const struct {
        std::u16string_view a, b;
        bool ignoreCase;
    } kOrder[] = {{u"apple", u"Banana", false}, {u"a", u"A", false}, {u"a", u"A", true}, {u"b", u"a", false}, {u"", u"", false}};
    for (const auto& row : kOrder) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.a) + " / " + base::Utf16ToUtf8(row.b));
        EXPECT_EQ(system.Compare(row.a, row.b, row.ignoreCase), preset->Compare(row.a, row.b, row.ignoreCase));
    }
}

// The culture-dependent builtins answer in each locale as its preset does: the system's culture and the
// stand-in give the same texts, numbers and orders.
TEST(CultureInLocale, TheBuiltinsAnswerAsThePresetOfTheLocale) {
    const char* locale = std::getenv("VN_TEST_LOCALE");
    if (!locale) GTEST_SKIP() << "runs in the per-locale entries only";
    const PresetCulture* preset = PresetNamed(locale);
    ASSERT_NE(preset, nullptr) << locale;
    const struct {
        const char* name;
        BuiltinHandler handler;
        std::vector<Value> args;
    } kCalls[] = {
        {"number with decimals", &Bi_StringFromNumber, {R(1234.5), I(2), B(false)}},
        {"negative number, fewest digits", &Bi_StringFromNumber, {R(-1234567.25), I(-1), B(false)}},
        {"large integer", &Bi_StringFromNumber, {I(9876543210), I(0), B(false)}},
        {"read with a comma decimal", &Bi_StringToNumber, {T(u"1.234,5"), B(false)}},
        {"read with a point decimal", &Bi_StringToNumber, {T(u"1,234.5"), B(false)}},
        {"Indian grouping", &Bi_StringIsNumber, {T(u"12,34,567"), B(false)}},
        {"upper i", &Bi_StringToUpper, {T(u"i")}},
        {"lower I", &Bi_StringToLower, {T(u"I")}},
        {"order", &Bi_StringCompare, {T(u"apple"), T(u"Banana"), B(false)}},
        {"sort", &Bi_StringSortLines, {T(u"b\na\nB\nA"), B(false), B(false)}},
        {"trim", &Bi_StringTrim, {T(u"\u3000x\u00A0")}},
    };
    for (const auto& call : kCalls) {
        SCOPED_TRACE(call.name);
        const CallOutcome system = CallBuiltin(call.handler, call.args);
        CallOutcome standIn;
        {
            const ScopedCultureOverride override(*preset);
            standIn = CallBuiltin(call.handler, call.args);
        }
        EXPECT_EQ(Describe(system), Describe(standIn));
    }
}

}  // namespace
}  // namespace vn::scripting
