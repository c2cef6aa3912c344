// The system's answers behind the culture seam, under Wine: the stand-in's space list is the system's,
// and in each locale the ctest entry starts this program in (LC_ALL, named again in VN_TEST_LOCALE) the
// locale items, casing and order are those of the preset of that name.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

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

}  // namespace
}  // namespace vn::scripting
