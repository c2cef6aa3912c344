#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "Settings/TextExpansionCaseForms.h"

namespace vn::config {
namespace {

// The rows hold only letters that every build's platform mapper cases the same way (ASCII, Latin-1,
// Greek, Cyrillic and the Deseret letters outside the BMP), so they run natively and under Wine alike.
TEST(CaseForms, BuiltFromThePattern) {
    const struct {
        std::u16string_view pattern;
        std::u16string_view capitalized;
        std::u16string_view allUpper;
    } kCases[] = {
        {u"btw", u"Btw", u"BTW"},
        {u"Btw", u"", u"BTW"},
        {u"BTW", u"", u""},
        {u"1st", u"1St", u"1ST"},
        {u"12:30 - 4", u"", u""},
        {u"x", u"X", u""},
        {u"", u"", u""},
        {u"\U0001F600ok", u"\U0001F600Ok", u"\U0001F600OK"},
        {u"\U00010428x", u"\U00010400x", u"\U00010400X"},
        {u"\u00e9t\u00e9", u"\u00c9t\u00e9", u"\u00c9T\u00c9"},
        {u"\u0434\u0430", u"\u0414\u0430", u"\u0414\u0410"},
        {u"\xD800x", u"\xD800X", u""},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(testing::Narrow(row.pattern));
        const TextExpansionCaseForms forms = BuildTextExpansionCaseForms(row.pattern);
        EXPECT_EQ(forms.capitalized, row.capitalized);
        EXPECT_EQ(forms.all_upper, row.allUpper);
    }
}

TEST(CaseForms, CapitalizeAndUpperInALocale) {
    EXPECT_EQ(CapitalizeFirstCased(u"istanbul", u"tr-TR"), u"\u0130stanbul");
    EXPECT_EQ(ToUpperLinguistic(u"istanbul", u"tr-TR"), u"\u0130STANBUL");
    EXPECT_EQ(CapitalizeFirstCased(u"istanbul", u"en-US"), u"Istanbul");
    EXPECT_EQ(ToUpperLinguistic(u""), u"");
    EXPECT_EQ(CapitalizeFirstCased(u""), u"");
    EXPECT_EQ(CapitalizeFirstCased(u"--"), u"--");
}

// A mapper with the awkward cases the platform may produce: an upper form longer than its character,
// a character whose forms do not fit in 8 units, and a character that fails to map.
class ScriptedMapper final : public ICaseMapper {
public:
    std::size_t Map(CaseMapping mapping, LocaleName, std::u16string_view source,
                    std::span<char16_t> destination) const override {
        std::u16string mapped;
        for (const char16_t c : source) {
            if (c == u'!') return 0;  // fails
            if (c == u'\u00df') {
                mapped += mapping == CaseMapping::Upper ? u"SS" : u"\u00df";
            } else if (c == u'~') {
                mapped += mapping == CaseMapping::Upper ? u"TOOLONGFORM" : u"~";
            } else if (c >= u'a' && c <= u'z') {
                mapped += mapping == CaseMapping::Upper ? static_cast<char16_t>(c - 32) : c;
            } else if (c >= u'A' && c <= u'Z') {
                mapped += mapping == CaseMapping::Upper ? c : static_cast<char16_t>(c + 32);
            } else {
                mapped += c;
            }
        }
        if (destination.empty()) return mapped.size();
        if (destination.size() < mapped.size()) return 0;
        std::copy(mapped.begin(), mapped.end(), destination.begin());
        return mapped.size();
    }
};

TEST(CaseForms, FindFirstCasedCharacterHandlesLongerFormsAndFailures) {
    const ScriptedMapper mapper;
    const struct {
        std::u16string_view text;
        std::size_t capacity;
        bool fits;
        std::u16string_view expected;
    } kCases[] = {
        {u"\u00dfx", 3, true, u"SSx"},
        {u"\u00dfx", 2, false, u""},
        {u"~ab", 3, true, u"~Ab"},       // a form of more than 8 units counts as a failed mapping
        {u"!ab", 3, true, u"!Ab"},       // so does a failed one
        {u"12", 2, true, u"12"},
        {u"12", 1, false, u""},
        {u"", 0, true, u""},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(testing::Narrow(row.text));
        std::vector<char16_t> output(row.capacity + 1, u'#');  // one guard unit that must stay untouched
        std::size_t length = 99;
        EXPECT_EQ(FindFirstCasedCharacter(row.text, std::span<char16_t>(output.data(), row.capacity), length, std::nullopt,
                                          mapper),
                  row.fits);
        EXPECT_EQ(output.back(), u'#');
        if (row.fits) { EXPECT_EQ(std::u16string_view(output.data(), length), row.expected); }
    }
    EXPECT_EQ(CapitalizeFirstCased(u"\u00dfa", std::nullopt, mapper), u"SSa");
    EXPECT_EQ(ToUpperLinguistic(u"\u00dfa", std::nullopt, mapper), u"SSA");
    // A whole-text mapping that fails leaves the text as it was.
    EXPECT_EQ(ToUpperLinguistic(u"ab!", std::nullopt, mapper), u"ab!");
}

TEST(CaseForms, FailedMappingsKeepTheText) {
    const NullCaseMapper mapper;
    EXPECT_EQ(CapitalizeFirstCased(u"btw", std::nullopt, mapper), u"btw");
    EXPECT_EQ(ToUpperLinguistic(u"btw", std::nullopt, mapper), u"btw");
    EXPECT_EQ(BuildTextExpansionCaseForms(u"btw", mapper), TextExpansionCaseForms{});
}

}  // namespace
}  // namespace vn::config
