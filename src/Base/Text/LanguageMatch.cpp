/*
 * Maps a wanted LANGID to a shipped one by splitting it into primary language and sublanguage,
 * with an extra script test for Chinese.
 */
#include "Base/Text/LanguageMatch.h"

#include <algorithm>

namespace vn::base {
namespace {
constexpr std::uint16_t kLangChinese = 0x04;
}

bool IsTraditionalChinese(std::uint16_t langId) {
    if (langId >= 0x7C00) return true;  // sublanguage 31: the zh-Hant neutral range
    // 0x0404, 0x0C04 and 0x1404 give 1, 3 and 5; 0x0804 gives 2 and is simplified.
    const std::uint16_t sub = SubLanguage(langId);
    return sub == 1 || sub == 3 || sub == 5;
}

std::uint16_t MatchUiLanguage(std::uint16_t wanted, std::span<const std::uint16_t> shipped) {
    if (shipped.empty()) return kEnglishUnitedStates;
    if (std::find(shipped.begin(), shipped.end(), wanted) != shipped.end()) return wanted;
    const std::uint16_t primary = PrimaryLanguage(wanted);
    for (const std::uint16_t candidate : shipped) {
        if (PrimaryLanguage(candidate) != primary) continue;
        // Wanted 0x0C04 with only 0x0804 shipped therefore ends at 1033.
        if (primary == kLangChinese && IsTraditionalChinese(candidate) != IsTraditionalChinese(wanted)) continue;
        return candidate;
    }
    return kEnglishUnitedStates;
}

bool IsUnusableLcid(std::uint32_t lcid) {
    return lcid == 0 || lcid == 0x0C00 || lcid == 0x1000 || lcid == 0x1400 || (lcid & 0xFFFF) == 0;
}

}  // namespace vn::base
