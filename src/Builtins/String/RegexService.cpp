/*
 * Puts the builtins' patterns on top of base::CompiledPattern, with one set of limits handed over
 * at compile time. The two compile functions differ in case handling and in whether a failure gets
 * a message. The match and replace functions turn the engine's outcomes into the service's own
 * enums and write the caller's groups or text only on success.
 */
#include "Builtins/String/RegexService.h"

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/PrintfFormat.h"
#include "Base/Text/Utf.h"

namespace vn::scripting {
namespace {

// In order: match steps, depth (0 leaves the library's default) and backtracking memory in KiB,
// 32,768 KiB being 32 MiB.
constexpr base::MatchLimits kScriptLimits{5'000'000, 0, 32'768};
// The compile message is formatted into 512 wide characters.
constexpr std::size_t kCompileMessageMaxUnits = 511;

PatternMatch ToPatternMatch(base::MatchOutcome outcome) {
    switch (outcome) {
        case base::MatchOutcome::Matched: return PatternMatch::Matches;
        case base::MatchOutcome::NoMatch: return PatternMatch::NoMatch;
        case base::MatchOutcome::LimitExceeded:
        case base::MatchOutcome::Failed: return PatternMatch::Undecided;
    }
    // Reached only for a value outside the enumerators, which counts as undecided and not as a
    // non-match.
    return PatternMatch::Undecided;
}

}  // namespace

std::optional<CompiledPattern> CompilePattern(std::u16string_view pattern, BuiltinResult& out) {
    base::PatternError error;
    auto compiled = CompiledPattern::Compile(pattern, base::PatternFlag::NoJit, &error, kScriptLimits);
    if (compiled) return compiled;
    const base::StringId id = base::StringId::RegexPatternInvalid;
    // The offset is at most the pattern's length, which a script text keeps far below 2^31.
    const base::PrintfArgument position = static_cast<std::int64_t>(static_cast<std::int32_t>(error.offset + 1));
    // The localized text comes first. If it cannot be formatted, the English text is tried, and if
    // that fails too it is used unformatted, so the failure carries a message in each case.
    auto text = base::FormatPrintfText(base::LoadLocalizedString(id, 1024), {position}, kCompileMessageMaxUnits);
    if (!text) text = base::FormatPrintfText(base::EnglishText(id), {position}, kCompileMessageMaxUnits);
    out.FailWithText(base::Utf16ToUtf8(text.value_or(std::u16string(base::EnglishText(id)))));
    return std::nullopt;
}

std::optional<CompiledPattern> CompileCaselessPattern(std::u16string_view pattern) {
    return CompiledPattern::Compile(pattern, base::PatternFlag::NoJit | base::PatternFlag::IgnoreCase, nullptr,
                                    kScriptLimits);
}

PatternMatch PatternMatches(const CompiledPattern& pattern, std::u16string_view subject) {
    return ToPatternMatch(pattern.Match(subject));
}

PatternMatch RegexMatchGroups(const CompiledPattern& pattern, std::u16string_view subject, RegexGroupList* groups) {
    base::MatchGroups spans;
    const PatternMatch outcome = ToPatternMatch(pattern.Match(subject, 0, groups ? &spans : nullptr));
    if (outcome != PatternMatch::Matches || !groups) return outcome;
    // PCRE2 can report a start beyond the end, for example when \K moves the start inside a
    // lookahead. Such a group becomes unset, so that later slices of the subject stay in range.
    for (auto& span : spans) {
        if (span && (span->end < span->start || span->end > subject.size())) span.reset();
    }
    // Spans are offsets, so they are replaced together with the subject they index.
    groups->subject.assign(subject);
    groups->spans = std::move(spans);
    return outcome;
}

ReplaceOutcome ReplaceWithGroupReferences(const CompiledPattern& pattern, std::u16string_view subject,
                                          std::u16string_view replacement, std::u16string& out,
                                          std::size_t maxUnits) {
    base::SubstituteResult result = pattern.SubstituteAll(subject, replacement, maxUnits);
    switch (result.outcome) {
        case base::SubstituteOutcome::Replaced: out = std::move(result.text); return ReplaceOutcome::Replaced;
        case base::SubstituteOutcome::LimitExceeded: return ReplaceOutcome::LimitExceeded;
        case base::SubstituteOutcome::BadReplacement: return ReplaceOutcome::BadReplacement;
        case base::SubstituteOutcome::TooLong: return ReplaceOutcome::TooLong;
    }
    return ReplaceOutcome::LimitExceeded;
}

}  // namespace vn::scripting
