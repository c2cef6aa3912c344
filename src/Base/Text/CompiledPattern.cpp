/*
 * Wraps PCRE2's 16-bit API. Compile turns flags and limits into one heap block holding the
 * compiled code, a match context, the options and the pattern text; the const methods afterwards
 * only read that block, so copies can share it. Match, Replace and SubstituteAll create whatever
 * changes during a call locally and translate PCRE2's return codes into the header's outcomes.
 * Both substitution methods guess a buffer size, and when PCRE2 reports a larger length they
 * allocate that and call once more.
 */
#include "Base/Text/CompiledPattern.h"

#include <pcre2.h>

namespace vn::base {
namespace {

// Only the pointer type changes, as both are 16-bit units. A view need not end in a zero, so the
// size must be passed to PCRE2 next to this pointer.
PCRE2_SPTR16 Units(std::u16string_view text) { return reinterpret_cast<PCRE2_SPTR16>(text.data()); }

struct MatchDataDeleter {
    void operator()(pcre2_match_data_16* data) const noexcept { pcre2_match_data_free_16(data); }
};
using UniqueMatchData = std::unique_ptr<pcre2_match_data_16, MatchDataDeleter>;

// Decides whether SubstituteAll may run code that was compiled without PCRE2_MATCH_INVALID_UTF.
bool IsValidUtf16(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0xD800 || c > 0xDFFF) continue;
        // A high surrogate needs a low one right after it. D83D DE00 passes and the extra step
        // below skips its second half; DE00 alone, or D83D as the last unit, fails.
        if (c > 0xDBFF || i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
        ++i;
    }
    return true;
}

// Zero would mean that the offset vector was too small for all groups, which is still a match.
// Running out of memory counts as a limit, so callers can tell a search that was cut short from
// one that found nothing.
MatchOutcome OutcomeOf(int rc) {
    if (rc >= 0) return MatchOutcome::Matched;
    switch (rc) {
        case PCRE2_ERROR_NOMATCH:
        case PCRE2_ERROR_PARTIAL: return MatchOutcome::NoMatch;
        case PCRE2_ERROR_MATCHLIMIT:
        case PCRE2_ERROR_DEPTHLIMIT:
        case PCRE2_ERROR_HEAPLIMIT:
        case PCRE2_ERROR_JIT_STACKLIMIT:
        case PCRE2_ERROR_NOMEMORY: return MatchOutcome::LimitExceeded;
        default: return MatchOutcome::Failed;
    }
}

}  // namespace

// Owns both PCRE2 handles. Copying is deleted because two owners would free the same handles
// twice; the free functions accept null, so a partly filled block can be destroyed too.
struct CompiledPattern::Code {
    pcre2_code_16* code = nullptr;
    pcre2_match_context_16* context = nullptr;
    std::uint32_t matchOptions = 0;
    std::uint32_t compileOptions = 0;
    std::u16string pattern;  // kept to compile the substitution's copy (see SubstituteAll)
    Code() = default;
    Code(const Code&) = delete;
    Code& operator=(const Code&) = delete;
    ~Code() {
        pcre2_match_context_free_16(context);
        pcre2_code_free_16(code);
    }
};

std::optional<CompiledPattern> CompiledPattern::Compile(std::u16string_view pattern, PatternFlag flags,
                                                        PatternError* error, MatchLimits limits) {
    // Invalid UTF-16 in a subject (a lone surrogate in a window title) must not fail the match.
    std::uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
    if (HasFlag(flags, PatternFlag::IgnoreCase)) options |= PCRE2_CASELESS;
    if (HasFlag(flags, PatternFlag::Multiline)) options |= PCRE2_MULTILINE;
    if (HasFlag(flags, PatternFlag::DotAll)) options |= PCRE2_DOTALL;
    if (HasFlag(flags, PatternFlag::Extended)) options |= PCRE2_EXTENDED;
    // This must follow the other flags, since it masks out what they set: Literal with IgnoreCase
    // and DotAll ends up as a caseless literal. PCRE2 refuses to compile PCRE2_LITERAL together
    // with options such as PCRE2_DOTALL.
    if (HasFlag(flags, PatternFlag::Literal)) {
        // A literal pattern takes only the options that concern plain text.
        options = (options & (PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_CASELESS)) | PCRE2_LITERAL;
    }

    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_16* code = pcre2_compile_16(Units(pattern), pattern.size(), options, &errorCode, &errorOffset, nullptr);
    if (!code) {
        if (error) {
            error->code = errorCode;
            error->offset = errorOffset;
            error->message = PatternErrorMessage(errorCode);
        }
        return std::nullopt;
    }
    auto holder = std::make_shared<Code>();
    // From here on the block frees the code, also on the early return below.
    holder->code = code;
    holder->compileOptions = options;
    holder->pattern.assign(pattern);
    // JIT is an optimisation: a pattern it cannot take still runs in the interpreter.
    if (!HasFlag(flags, PatternFlag::NoJit)) (void)pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE);
    holder->context = pcre2_match_context_create_16(nullptr);
    if (!holder->context) return std::nullopt;
    pcre2_set_match_limit_16(holder->context, limits.matchLimit);
    // Passing 0 on would set a real limit of zero instead of keeping the library's default.
    if (limits.depthLimit != 0) pcre2_set_depth_limit_16(holder->context, limits.depthLimit);
    pcre2_set_heap_limit_16(holder->context, limits.heapLimitKiB);
    // Anchoring is applied per match, not compiled in, so each call that runs the pattern has to
    // pass matchOptions. PCRE2 uses the interpreter for such matches even when JIT code exists.
    if (HasFlag(flags, PatternFlag::Anchored)) holder->matchOptions |= PCRE2_ANCHORED;
    return CompiledPattern(std::move(holder));
}

MatchOutcome CompiledPattern::Match(std::u16string_view subject, std::size_t startOffset, MatchGroups* groups) const {
    // An offset equal to the size is allowed, because an empty match can still succeed at the end
    // of the subject.
    if (startOffset > subject.size()) return MatchOutcome::Failed;
    // Fresh match data for each call keeps concurrent matches on one shared pattern from
    // overwriting each other's offsets.
    UniqueMatchData data(pcre2_match_data_create_from_pattern_16(code_->code, nullptr));
    if (!data) return MatchOutcome::LimitExceeded;
    const int rc = pcre2_match_16(code_->code, Units(subject), subject.size(), startOffset, code_->matchOptions,
                                  data.get(), code_->context);
    const MatchOutcome outcome = OutcomeOf(rc);
    if (outcome == MatchOutcome::Matched && groups) {
        const std::uint32_t pairs = pcre2_get_ovector_count_16(data.get());
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(data.get());
        const std::uint32_t count = CaptureCount() + 1;
        // Sized by the pattern, not by the groups that took part, so callers can index any group
        // number. For (a)|(b) on "b" there are three entries: [0] is 0..1, [1] has no value and
        // [2] is 0..1. Without a match the caller's vector is left as it was.
        groups->assign(count, std::nullopt);
        for (std::uint32_t i = 0; i < count && i < pairs; ++i) {
            if (ovector[2 * i] == PCRE2_UNSET) continue;
            (*groups)[i] = GroupSpan{ovector[2 * i], ovector[2 * i + 1]};
        }
    }
    return outcome;
}

bool CompiledPattern::IsMatch(std::u16string_view subject) const {
    return Match(subject) == MatchOutcome::Matched;
}

std::optional<std::u16string> CompiledPattern::Replace(std::u16string_view subject, std::u16string_view replacement,
                                                       bool all, MatchOutcome* outcome) const {
    // PCRE2_SUBSTITUTE_UNSET_EMPTY is not set here, unlike in SubstituteAll: a plain $1 whose
    // group took no part makes PCRE2 return an error, which comes out as Failed.
    std::uint32_t options = PCRE2_SUBSTITUTE_EXTENDED | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | code_->matchOptions;
    if (all) options |= PCRE2_SUBSTITUTE_GLOBAL;
    std::u16string out(subject.size() + replacement.size() + 64, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        // In and out parameter: the buffer's capacity going in, the result's length without its
        // terminating zero coming out on success. With 10 subject and 5 replacement units the
        // buffer has 79 units, enough for a result of 78.
        PCRE2_SIZE length = out.size();
        const int rc = pcre2_substitute_16(code_->code, Units(subject), subject.size(), 0, options, nullptr,
                                           code_->context, Units(replacement), replacement.size(),
                                           reinterpret_cast<PCRE2_UCHAR16*>(out.data()), &length);
        if (rc == PCRE2_ERROR_NOMEMORY && attempt == 0) {
            out.assign(length, u'\0');  // the needed length, reported thanks to OVERFLOW_LENGTH
            continue;
        }
        if (rc < 0) {
            if (outcome) *outcome = OutcomeOf(rc);  // never Matched for a negative code
            return std::nullopt;
        }
        if (outcome) *outcome = rc > 0 ? MatchOutcome::Matched : MatchOutcome::NoMatch;
        // Cuts off the terminating zero and the unused rest of the buffer.
        out.resize(length);
        return out;
    }
    if (outcome) *outcome = MatchOutcome::Failed;
    return std::nullopt;
}

SubstituteResult CompiledPattern::SubstituteAll(std::u16string_view subject, std::u16string_view replacement,
                                                std::size_t maxUnits) const {
    const std::uint32_t options = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_UNSET_EMPTY |
                                  PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | code_->matchOptions;
    SubstituteResult result;
    // With PCRE2_MATCH_INVALID_UTF the library checks the rest of the subject again at every match of a
    // global substitution, which makes a long subject with many matches quadratic (seconds for 64 Ki
    // matches). A subject that is valid UTF-16 is matched alike without that option, so it goes through a
    // copy compiled without it, checked once; only a subject holding a lone surrogate takes the slow road.
    pcre2_code_16* code = code_->code;
    struct CodeDeleter {
        void operator()(pcre2_code_16* c) const noexcept { pcre2_code_free_16(c); }
    };
    std::unique_ptr<pcre2_code_16, CodeDeleter> validOnly;
    // The scan costs one pass over the subject. A literal pattern carries the option as well, so
    // it takes this road too.
    if ((code_->compileOptions & PCRE2_MATCH_INVALID_UTF) && IsValidUtf16(subject)) {
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        // The copy belongs to this call alone, leaving the shared block unchanged for other
        // threads. It gets no JIT code and therefore runs in the interpreter.
        validOnly.reset(pcre2_compile_16(Units(code_->pattern), code_->pattern.size(),
                                         code_->compileOptions & ~PCRE2_MATCH_INVALID_UTF, &errorCode, &errorOffset,
                                         nullptr));
        // If the copy cannot be made, the shared code still gives the same result, only more
        // slowly.
        if (validOnly) code = validOnly.get();
    }
    // Most substitutions fit the subject, the replacement and a little more: one call.
    std::u16string out(subject.size() + replacement.size() + 64, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        PCRE2_SIZE length = out.size();
        const int rc = pcre2_substitute_16(code, Units(subject), subject.size(), 0, options, nullptr,
                                           code_->context, Units(replacement), replacement.size(),
                                           reinterpret_cast<PCRE2_UCHAR16*>(out.data()), &length);
        if (rc == PCRE2_ERROR_NOMEMORY && attempt == 0) {
            // The length needed, its terminating zero included, thanks to OVERFLOW_LENGTH: the cap is
            // checked before a buffer of that size exists.
            if (length > static_cast<PCRE2_SIZE>(maxUnits) + 1) {
                // With maxUnits 100, a result of 101 units needs 102 with its zero and is refused
                // here; one of exactly 100 needs 101 and goes on to the second call.
                result.outcome = SubstituteOutcome::TooLong;
                return result;
            }
            out.assign(length, u'\0');
            continue;
        }
        if (rc < 0) {
            switch (rc) {
                case PCRE2_ERROR_NOMEMORY:  // a second shortfall: the library's own memory ran out
                case PCRE2_ERROR_MATCHLIMIT:
                case PCRE2_ERROR_DEPTHLIMIT:
                case PCRE2_ERROR_HEAPLIMIT: result.outcome = SubstituteOutcome::LimitExceeded; break;
                default: result.outcome = SubstituteOutcome::BadReplacement; break;
            }
            return result;
        }
        // The first buffer may be larger than the cap, so a result can fit it and still be too
        // long. With maxUnits 10 and a 79-unit buffer, a 20-unit result is caught only here.
        if (length > maxUnits) {
            result.outcome = SubstituteOutcome::TooLong;
            return result;
        }
        out.resize(length);
        result.outcome = SubstituteOutcome::Replaced;
        result.text = std::move(out);
        return result;
    }
    result.outcome = SubstituteOutcome::LimitExceeded;
    return result;
}

std::uint32_t CompiledPattern::CaptureCount() const {
    std::uint32_t count = 0;
    pcre2_pattern_info_16(code_->code, PCRE2_INFO_CAPTURECOUNT, &count);
    return count;
}

// PCRE2 keeps the names in a table of equally long entries: the group number in the first unit,
// then the name, ended by a zero. (?<year>..)(?<mo>..) has entries of 6 units and yields mo with
// 2, then year with 1.
std::vector<std::pair<std::u16string, std::uint32_t>> CompiledPattern::NamedGroups() const {
    std::uint32_t count = 0, entrySize = 0;
    PCRE2_SPTR16 table = nullptr;
    pcre2_pattern_info_16(code_->code, PCRE2_INFO_NAMECOUNT, &count);
    pcre2_pattern_info_16(code_->code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info_16(code_->code, PCRE2_INFO_NAMETABLE, &table);
    std::vector<std::pair<std::u16string, std::uint32_t>> names;
    for (std::uint32_t i = 0; i < count && table; ++i) {
        const PCRE2_SPTR16 entry = table + static_cast<std::size_t>(i) * entrySize;
        std::u16string name;
        for (std::uint32_t k = 1; k < entrySize && entry[k] != 0; ++k) name.push_back(static_cast<char16_t>(entry[k]));
        names.emplace_back(std::move(name), entry[0]);
    }
    return names;
}

std::u16string PatternErrorMessage(int code) {
    PCRE2_UCHAR16 buffer[256];
    // Returns the length without the terminating zero, or a negative value for a code PCRE2 does
    // not know.
    const int n = pcre2_get_error_message_16(code, buffer, 256);
    if (n < 0) return u"unknown regular expression error";
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(n));
}

}  // namespace vn::base
