// The wildcard matcher of application-group qualifiers against a plain reference matcher. The first
// byte splits the input: that many following bytes are the pattern, the rest the text. Bytes map to a
// small alphabet ('*', '?', 'a', 'b', 'c' and one unit outside ASCII) so stars, marks and near misses
// are common.
//   - MatchWildcard agrees with a table-driven matcher written from the definition: '?' takes one
//     unit, '*' any run (none included), every other unit itself, the whole text against the whole
//     pattern.
//   - A contains qualifier with its prepared skip table agrees with a plain substring search (the
//     unit outside ASCII, U+0161, shares its low byte with 'a').
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Input/QualifierMatch.h"

namespace {

std::u16string Units(const std::uint8_t* data, std::size_t size) {
    static constexpr char16_t kAlphabet[] = {u'*', u'?', u'a', u'b', u'c', u'\u0161'};
    std::u16string out;
    for (std::size_t i = 0; i < size; ++i) out += kAlphabet[data[i] % 6];
    return out;
}

bool Reference(const std::u16string& pattern, const std::u16string& text) {
    // matches[i][j]: the first i pattern units match the first j text units.
    std::vector<std::vector<char>> matches(pattern.size() + 1, std::vector<char>(text.size() + 1, 0));
    matches[0][0] = 1;
    for (std::size_t i = 1; i <= pattern.size(); ++i) {
        const char16_t p = pattern[i - 1];
        for (std::size_t j = 0; j <= text.size(); ++j) {
            if (p == u'*') {
                matches[i][j] = matches[i - 1][j] || (j > 0 && matches[i][j - 1]);
            } else if (j > 0 && (p == u'?' || p == text[j - 1])) {
                matches[i][j] = matches[i - 1][j - 1];
            }
        }
    }
    return matches[pattern.size()][text.size()] != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 4096) return 0;
    const std::size_t patternLength = std::min<std::size_t>(data[0], size - 1);
    const std::u16string pattern = Units(data + 1, patternLength);
    const std::u16string text = Units(data + 1 + patternLength, size - 1 - patternLength);
    if (vn::input::MatchWildcard(pattern, text) != Reference(pattern, text)) {
        std::fprintf(stderr, "wildcard_match: disagreement on pattern of %zu and text of %zu units\n", pattern.size(),
                     text.size());
        std::abort();
    }
    vn::config::Qualifier qualifier;
    qualifier.match_type = vn::config::MatchType::Contains;
    vn::input::CompiledQualifier contains;
    contains.qualifier = &qualifier;
    contains.pattern = pattern;
    vn::input::PrepareQualifierSearch(contains);
    if (vn::input::MatchQualifierText(contains, text, nullptr) != (text.find(pattern) != std::u16string::npos)) {
        std::fprintf(stderr, "wildcard_match: contains disagreement on pattern of %zu and text of %zu units\n",
                     pattern.size(), text.size());
        std::abort();
    }
    return 0;
}
