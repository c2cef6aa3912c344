#pragma once
// One application-group qualifier, compiled, and how its pattern is matched against one text.
//
// `regex` qualifiers go through the program's bounded engine (PCRE2 with match and depth limits), not an
// unbounded one: these lookups run inside the input hooks, where a nested repeat against a window title
// could otherwise hang or overflow the stack. A search that hits a limit counts as no match and asks,
// once per regex and index, for the "too complex" notice. The pattern syntax is PCRE2's (see
// Settings/QualifierPattern.h for where it differs from ECMAScript); a case-insensitive regex matches
// the raw text with the caseless flag rather than a folded copy.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Base/Text/CompiledPattern.h"
#include "Settings/ApplicationGroup.h"

namespace vn::input {

struct CompiledQualifier {
    const config::Qualifier* qualifier = nullptr;
    // Every match type but regex: the value in UTF-16, folded with FoldCaseInvariant unless the
    // qualifier is case-sensitive. For regex: the value as written.
    std::u16string pattern;
    std::optional<base::CompiledPattern> regex;  // regex only; empty when the value does not compile
    std::uint32_t regexNumber = 0;               // the regex's slot in RegexNotices; only with `regex`
    // Contains only, once PrepareQualifierSearch has run: how far the search may move on when the unit
    // under the pattern's last position has this low byte (Horspool's rule; units sharing a low byte
    // share the smallest move). Without it a contains pattern is searched unit by unit.
    std::optional<std::array<std::uint8_t, 256>> containsSkip;
};

// Builds the contains search's table; call once the pattern is final. These searches run for every
// qualifier of every group on each lookup inside the input hooks.
void PrepareQualifierSearch(CompiledQualifier& qualifier);

// One byte per compiled regex: 0 nothing reported, 1 too complex and the notice requested, 2 the notice
// written. The callback asks for the notice (in the program it posts to the main window, whose handler
// writes it with ReportTooComplexRegexes).
//
// Thread: any; the bytes change only by compare-exchange.
class RegexNotices {
public:
    RegexNotices(std::size_t count, std::function<void()> callback);
    std::size_t Count() const { return count_; }
    // 0 to 1; calls the callback when this call made the change.
    void RequestOnce(std::uint32_t number);
    // 1 to 2; true when this call made the change (the caller then writes the notice).
    bool TakeRequested(std::uint32_t number);
    std::uint8_t State(std::uint32_t number) const;

private:
    std::size_t count_;
    std::unique_ptr<std::atomic<std::uint8_t>[]> bytes_;
    std::function<void()> callback_;
};

// The whole text against the whole pattern: `?` takes any one unit, `*` any run of units (none
// included). Greedy, returning to the last `*` on a mismatch; no escapes.
bool MatchWildcard(std::u16string_view pattern, std::u16string_view text);

// The qualifier's pattern against `text` (already folded when the qualifier needs it). A regex search
// that hits a limit requests its notice from `notices` (when given) and does not match.
bool MatchQualifierText(const CompiledQualifier& qualifier, std::u16string_view text, RegexNotices* notices);

}  // namespace vn::input
