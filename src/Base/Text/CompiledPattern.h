#pragma once
// The one regular-expression wrapper of the program (PCRE2, 16-bit code units). Patterns and subjects
// come from users and from other programs' window titles, so every match runs under a match limit and
// a depth limit and reports hitting them as an outcome instead of running away. A compiled pattern is
// immutable and may be shared by threads; copies share the compiled code.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vn::base {

enum class PatternFlag : std::uint32_t {
    None = 0,
    IgnoreCase = 1u << 0,
    Multiline = 1u << 1,   // ^ and $ at line breaks
    DotAll = 1u << 2,      // . matches line breaks
    Extended = 1u << 3,    // white space and # comments in the pattern are ignored
    Anchored = 1u << 4,    // match only at the start offset
    Literal = 1u << 5,     // the pattern is plain text
    NoJit = 1u << 6,       // interpret only: a pattern compiled for one call gains nothing from JIT code
};
constexpr PatternFlag operator|(PatternFlag a, PatternFlag b) {
    return static_cast<PatternFlag>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool HasFlag(PatternFlag set, PatternFlag flag) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) != 0;
}

struct MatchLimits {
    std::uint32_t matchLimit = 1'000'000;  // backtracking steps of one match attempt
    std::uint32_t depthLimit = 10'000;     // nested backtracking frames; 0 keeps the library's default
    std::uint32_t heapLimitKiB = 20'000;   // memory the interpreter may use for its frames
};

struct PatternError {
    int code = 0;
    std::size_t offset = 0;  // UTF-16 offset in the pattern where compilation stopped
    std::u16string message;
};

enum class [[nodiscard]] MatchOutcome {
    Matched,
    NoMatch,
    LimitExceeded,  // the match, depth, heap or JIT stack limit stopped the search
    Failed,         // any other engine error (for example a start offset past the end)
};

// A captured group as offsets into the subject; unset groups have no value.
struct GroupSpan {
    std::size_t start = 0;
    std::size_t end = 0;
};
using MatchGroups = std::vector<std::optional<GroupSpan>>;  // [0] is the whole match

enum class [[nodiscard]] SubstituteOutcome {
    Replaced,         // text holds the result (the subject unchanged when nothing matched)
    LimitExceeded,    // a match, depth or heap limit, or memory, stopped the substitution
    BadReplacement,   // the replacement names a missing group, is unfinished or not UTF-16; other errors
    TooLong,          // the result would be longer than the caller's cap
};

struct SubstituteResult {
    SubstituteOutcome outcome = SubstituteOutcome::BadReplacement;
    std::u16string text;
};

class CompiledPattern {
public:
    static std::optional<CompiledPattern> Compile(std::u16string_view pattern, PatternFlag flags = PatternFlag::None,
                                                  PatternError* error = nullptr, MatchLimits limits = {});

    // Searches from startOffset. On Matched, groups (when given) receives every group.
    MatchOutcome Match(std::u16string_view subject, std::size_t startOffset = 0, MatchGroups* groups = nullptr) const;
    // Convenience: Matched -> true; NoMatch, LimitExceeded and Failed -> false.
    bool IsMatch(std::u16string_view subject) const;

    // Replaces the first match, or all matches, using PCRE2's extended replacement syntax ($1, ${name}).
    // Returns nullopt with the outcome when the substitution fails or hits a limit.
    std::optional<std::u16string> Replace(std::u16string_view subject, std::u16string_view replacement, bool all,
                                          MatchOutcome* outcome = nullptr) const;

    // Every match replaced, left to right, in PCRE2's plain replacement syntax ($n, ${n}, $name, $$; a
    // backslash is itself), a group that took no part inserting nothing. The needed length is asked of
    // the library first, so a result above maxUnits is refused before a buffer of its size is made.
    SubstituteResult SubstituteAll(std::u16string_view subject, std::u16string_view replacement,
                                   std::size_t maxUnits) const;

    std::uint32_t CaptureCount() const;
    // Named groups with their numbers, in name order.
    std::vector<std::pair<std::u16string, std::uint32_t>> NamedGroups() const;

private:
    struct Code;
    explicit CompiledPattern(std::shared_ptr<const Code> code) : code_(std::move(code)) {}
    std::shared_ptr<const Code> code_;
};

// The message text of a PCRE2 error code.
std::u16string PatternErrorMessage(int code);

}  // namespace vn::base
