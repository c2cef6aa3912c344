/*
 * Checks how a wanted Windows language identifier is mapped to one of the available language
 * tables, and which locale identifiers are rejected as unusable.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Base/Text/LanguageMatch.h"

namespace vn::base {
namespace {

// The ten shipped languages in resource (ascending) order.
const std::vector<std::uint16_t> kShipped = {1025, 1031, 1033, 1036, 1041, 1042, 1046, 1049, 2052, 2058};

// The low ten bits of an identifier hold the primary language: 3079 is 0x0C07 and 1031 is 0x0407,
// so both have 7 and Austria gets the German table. Chinese needs more care, since 1028 and 2052
// share primary language 4 but differ in script; a traditional reader gets English before the
// simplified table.
TEST(MatchUiLanguage, PicksExactThenSamePrimaryThenEnglish) {
    const struct {
        const char* name;
        std::uint16_t wanted;
        std::uint16_t expected;
    } kCases[] = {
        {"shipped German", 1031, 1031},
        {"German (Austria)", 3079, 1031},
        {"German (Switzerland)", 2055, 1031},
        {"Spanish (Spain)", 3082, 2058},
        {"Portuguese (Portugal)", 2070, 1046},
        {"English (United Kingdom)", 2057, 1033},
        {"Chinese (Singapore) is simplified", 4100, 2052},
        {"Chinese (Taiwan) is traditional", 1028, 1033},
        {"Chinese (Hong Kong) is traditional", 3076, 1033},
        {"zh-Hant range", 0x7C04, 1033},
        {"Italian has no table", 1040, 1033},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MatchUiLanguage(row.wanted, kShipped), row.expected);
    }
}

TEST(MatchUiLanguage, EmptyListGivesEnglishAndTraditionalListServesTraditional) {
    // English is the answer even though the empty list does not offer it.
    EXPECT_EQ(MatchUiLanguage(1031, {}), 1033);
    const std::vector<std::uint16_t> traditional = {1028, 1033, 2052};
    EXPECT_EQ(MatchUiLanguage(3076, traditional), 1028);  // Hong Kong takes Taiwan's table
    EXPECT_EQ(MatchUiLanguage(4100, traditional), 2052);  // Singapore skips Taiwan's
}

TEST(IsUnusableLcid, RejectsCustomAndNeutralValues) {
    // These values all have zero in the ten primary language bits, whereas 0x7C04 below has 4
    // there and stays usable.
    for (std::uint32_t lcid : {0x0u, 0x0C00u, 0x1000u, 0x1400u, 0x10000u}) EXPECT_TRUE(IsUnusableLcid(lcid)) << lcid;
    for (std::uint32_t lcid : {1033u, 3079u, 0x7C04u}) EXPECT_FALSE(IsUnusableLcid(lcid)) << lcid;
}

}  // namespace
}  // namespace vn::base
