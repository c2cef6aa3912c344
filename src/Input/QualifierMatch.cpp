#include "Input/QualifierMatch.h"

namespace vn::input {

RegexNotices::RegexNotices(std::size_t count, std::function<void()> callback)
    : count_(count), bytes_(std::make_unique<std::atomic<std::uint8_t>[]>(count)), callback_(std::move(callback)) {
    for (std::size_t i = 0; i < count_; ++i) bytes_[i].store(0, std::memory_order_relaxed);
}

void RegexNotices::RequestOnce(std::uint32_t number) {
    if (number >= count_) return;
    std::uint8_t expected = 0;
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

bool MatchWildcard(std::u16string_view pattern, std::u16string_view text) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t starPattern = std::u16string_view::npos;  // just after the last '*' seen
    std::size_t starText = 0;                             // where that '*' stopped absorbing
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starPattern = ++p;
            starText = t;
        } else if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starPattern != std::u16string_view::npos) {
            p = starPattern;
            t = ++starText;  // the '*' absorbs one more unit
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

bool MatchQualifierText(const CompiledQualifier& qualifier, std::u16string_view text, RegexNotices* notices) {
    const std::u16string_view pattern = qualifier.pattern;
    const config::MatchType type = qualifier.qualifier ? qualifier.qualifier->match_type : config::MatchType::Exact;
    switch (type) {
        case config::MatchType::Exact: return text == pattern;
        case config::MatchType::Contains:
            return pattern.empty() || (pattern.size() <= text.size() && text.find(pattern) != std::u16string_view::npos);
        case config::MatchType::StartsWith: return pattern.size() <= text.size() && text.substr(0, pattern.size()) == pattern;
        case config::MatchType::EndsWith:
            return pattern.size() <= text.size() && text.substr(text.size() - pattern.size()) == pattern;
        case config::MatchType::Wildcard: return MatchWildcard(pattern, text);
        case config::MatchType::Regex: {
            if (!qualifier.regex) return false;
            const base::MatchOutcome outcome = qualifier.regex->Match(text);
            if (outcome == base::MatchOutcome::LimitExceeded && notices) notices->RequestOnce(qualifier.regexNumber);
            return outcome == base::MatchOutcome::Matched;
        }
    }
    return false;
}

}  // namespace vn::input
