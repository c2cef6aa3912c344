/*
 * Matches a text against one compiled qualifier and keeps track of regexes that hit their limit.
 * PrepareQualifierSearch must run after the pattern is final, because MatchQualifierText trusts
 * the table it builds; with no table, a contains pattern goes through plain find. A regex that
 * exceeds its limit reaches RequestOnce, and TakeRequested later claims the notice. Each byte
 * moves only from 0 to 1 to 2, so a notice is requested and claimed at most once.
 */
#include "Input/QualifierMatch.h"

namespace vn::input {

RegexNotices::RegexNotices(std::size_t count, std::function<void()> callback)
    : count_(count), bytes_(std::make_unique<std::atomic<std::uint8_t>[]>(count)), callback_(std::move(callback)) {
    for (std::size_t i = 0; i < count_; ++i) bytes_[i].store(0, std::memory_order_relaxed);
}

void RegexNotices::RequestOnce(std::uint32_t number) {
    if (number >= count_) return;
    std::uint8_t expected = 0;
    // When several threads hit the limit together, one exchange succeeds, and that thread alone
    // runs the callback.
    if (bytes_[number].compare_exchange_strong(expected, 1) && callback_) callback_();
}

bool RegexNotices::TakeRequested(std::uint32_t number) {
    if (number >= count_) return false;
    std::uint8_t expected = 1;
    return bytes_[number].compare_exchange_strong(expected, 2);
}

std::uint8_t RegexNotices::State(std::uint32_t number) const {
    return number < count_ ? bytes_[number].load() : 0;
}

void PrepareQualifierSearch(CompiledQualifier& qualifier) {
    // Cleared first, so that a second call after a pattern change leaves no stale table.
    qualifier.containsSkip.reset();
    const bool contains = qualifier.qualifier && qualifier.qualifier->match_type == config::MatchType::Contains;
    const std::size_t length = qualifier.pattern.size();
    // Moves must fit in a byte, hence the limit of 255. With a single unit every move would be 1,
    // so a table would gain nothing.
    if (!contains || length < 2 || length > 255) return;
    std::array<std::uint8_t, 256> skip;
    // For "abcab" the moves are a 1, b 3, c 2 and 5 for other low bytes. The last unit is left out
    // of the loop, which keeps each move at least 1 and the search advancing.
    skip.fill(static_cast<std::uint8_t>(length));
    // Later positions give smaller moves, so a low byte shared by several units keeps the smallest.
    for (std::size_t i = 0; i + 1 < length; ++i)
        skip[qualifier.pattern[i] & 0xFF] = static_cast<std::uint8_t>(length - 1 - i);
    qualifier.containsSkip = skip;
}

namespace {

bool ContainsWithSkip(std::u16string_view text, std::u16string_view pattern, const std::array<std::uint8_t, 256>& skip) {
    const std::size_t length = pattern.size();
    const char16_t last = pattern[length - 1];
    // Searching "xxabcab" for "abcab", the window at 0 ends in c, moves on by 2 and matches there.
    for (std::size_t at = 0; at + length <= text.size(); at += skip[text[at + length - 1] & 0xFF]) {
        if (text[at + length - 1] == last && text.substr(at, length - 1) == pattern.substr(0, length - 1)) return true;
    }
    return false;
}

}  // namespace

bool MatchWildcard(std::u16string_view pattern, std::u16string_view text) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t starPattern = std::u16string_view::npos;  // just after the last '*' seen
    std::size_t starText = 0;                             // where that '*' stopped absorbing
    while (t < text.size()) {
        // Tested before the literal case, or a '*' in the text would use up the pattern's '*' as
        // an ordinary unit.
        if (p < pattern.size() && pattern[p] == u'*') {
            starPattern = ++p;
            starText = t;
        } else if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starPattern != std::u16string_view::npos) {
            // For "a*bc" against "abbc", the '*' first takes nothing, c then fails against the
            // second b, and the retry with one b absorbed matches.
            p = starPattern;
            t = ++starText;  // the '*' absorbs one more unit
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // Once the text is used up, only trailing '*' may remain, as they match nothing.
    return p == pattern.size();
}

bool MatchQualifierText(const CompiledQualifier& qualifier, std::u16string_view text, RegexNotices* notices) {
    const std::u16string_view pattern = qualifier.pattern;
    // Without a qualifier the pattern is compared exactly.
    const config::MatchType type = qualifier.qualifier ? qualifier.qualifier->match_type : config::MatchType::Exact;
    switch (type) {
        case config::MatchType::Exact: return text == pattern;
        case config::MatchType::Contains:
            // Must come before the table search, which reads the pattern's last unit.
            if (pattern.empty()) return true;
            if (pattern.size() > text.size()) return false;
            if (qualifier.containsSkip) return ContainsWithSkip(text, pattern, *qualifier.containsSkip);
            return text.find(pattern) != std::u16string_view::npos;
        case config::MatchType::StartsWith: return pattern.size() <= text.size() && text.substr(0, pattern.size()) == pattern;
        case config::MatchType::EndsWith:
            return pattern.size() <= text.size() && text.substr(text.size() - pattern.size()) == pattern;
        case config::MatchType::Wildcard: return MatchWildcard(pattern, text);
        case config::MatchType::Regex: {
            // A regex that did not compile matches no text.
            if (!qualifier.regex) return false;
            const base::MatchOutcome outcome = qualifier.regex->Match(text);
            if (outcome == base::MatchOutcome::LimitExceeded && notices) notices->RequestOnce(qualifier.regexNumber);
            return outcome == base::MatchOutcome::Matched;
        }
    }
    return false;
}

}  // namespace vn::input
