// The Windows case mapper calls LCMapStringEx for real.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <string>

#include "Settings/CaseMapper.h"
#include "Settings/TextExpansionCaseForms.h"

namespace vn::config {
namespace {

// Asks for the length with an empty output first, then fills a buffer of that many units. A zero
// length becomes <failed>, which matches no expected text in the table.
std::u16string Map(CaseMapping mapping, LocaleName locale, std::u16string_view text) {
    const ICaseMapper& mapper = PlatformCaseMapper();
    const std::size_t needed = mapper.Map(mapping, locale, text, {});
    if (needed == 0) return u"<failed>";
    std::u16string result(needed, u'\0');
    result.resize(mapper.Map(mapping, locale, text, result));
    return result;
}

TEST(CaseMapperWin32, MapsWithLinguisticCasing) {
    // The word istanbul runs under both tr-TR and en-US: Turkish gives U+0130 and English a plain
    // I, so ignoring the locale fails a row.
    const struct {
        CaseMapping mapping;
        LocaleName locale;
        std::u16string_view text;
        std::u16string_view expected;
    } kCases[] = {
        {CaseMapping::Upper, std::nullopt, u"btw", u"BTW"},
        {CaseMapping::Lower, std::nullopt, u"BTW", u"btw"},
        {CaseMapping::Upper, u"en-US", u"\u00e9t\u00e9 \u0434\u0430", u"\u00c9T\u00c9 \u0414\u0410"},
        {CaseMapping::Upper, u"tr-TR", u"istanbul", u"\u0130STANBUL"},
        {CaseMapping::Lower, u"tr-TR", u"I", u"\u0131"},
        {CaseMapping::Upper, u"en-US", u"istanbul", u"ISTANBUL"},
        {CaseMapping::Upper, std::nullopt, u"1st \U0001F600", u"1ST \U0001F600"},
    };
    for (const auto& row : kCases) {
        // Each UTF-16 unit is narrowed to one char for the label, so U+0434 shows as 4; the
        // comparison uses the full text.
        SCOPED_TRACE(std::string(row.text.begin(), row.text.end()));
        EXPECT_EQ(Map(row.mapping, row.locale, row.text), row.expected);
    }
}

TEST(CaseMapperWin32, ReportsFailuresAsZero) {
    const ICaseMapper& mapper = PlatformCaseMapper();
    std::array<char16_t, 2> small{u'#', u'#'};
    // Three units cannot fit in two, and the result must be 0, not a partial count.
    EXPECT_EQ(mapper.Map(CaseMapping::Upper, std::nullopt, u"abc", small), 0u);
    EXPECT_EQ(mapper.Map(CaseMapping::Upper, std::nullopt, u"", {}), 0u);
    // A length query alone must already reject the locale name.
    EXPECT_EQ(mapper.Map(CaseMapping::Upper, u"not a locale", u"abc", {}), 0u);
}

TEST(CaseMapperWin32, CaseFormsUseTheUserDefaultLocale) {
    const TextExpansionCaseForms forms = BuildTextExpansionCaseForms(u"btw");
    EXPECT_EQ(forms.capitalized, u"Btw");
    EXPECT_EQ(forms.all_upper, u"BTW");
    // Only the first letter changes; the final U+00E9 stays lower case.
    EXPECT_EQ(CapitalizeFirstCased(u"\u00e9t\u00e9", u"fr-FR"), u"\u00c9t\u00e9");
}

}  // namespace
}  // namespace vn::config
