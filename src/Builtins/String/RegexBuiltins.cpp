// The three regular-expression String builtins: match (keeping the groups for the run), read a group
// back, and replace every match. Each call compiles its own pattern; see RegexService.h for the limits.
#include "Builtins/String/RegexService.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"

namespace vn::scripting {

using base::StringId;

// A pattern that does not compile fails the call before the stored groups are touched. After that
// they are cleared first, so a later group read cannot see a match older than the last one tried.
BuiltinResult Bi_StringRegexMatch(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringRegexMatch, args, result)) return result;
    const auto pattern = CompilePattern(args[1].AsText(), result);
    if (!pattern) return result;  // the groups of an earlier match stay
    context.regexGroups.Clear();
    switch (RegexMatchGroups(*pattern, args[0].AsText(), &context.regexGroups)) {
        case PatternMatch::Matches: result.value = Value::Bool(true); break;
        case PatternMatch::NoMatch:
            context.regexGroups.Clear();
            result.value = Value::Bool(false);
            break;
        // Running into a limit is a failure rather than false, so a script cannot take an
        // undecided match for text that does not match.
        case PatternMatch::Undecided:
            context.regexGroups.Clear();
            result.Fail(StringId::RegexTooManySteps);
            break;
    }
    return result;
}

BuiltinResult Bi_StringRegexGetGroupAt(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringRegexGetGroupAt, args, result)) return result;
    const std::int64_t index = args[0].AsInteger();
    // The sign is tested before the cast, since -1 as an unsigned number would be huge. An index
    // outside the list gives empty text, not a failure.
    const bool inside = index >= 0 && static_cast<std::uint64_t>(index) < context.regexGroups.Count();
    result.value = Value::Text(inside ? context.regexGroups.At(static_cast<std::size_t>(index)) : std::u16string_view());
    return result;
}

// Leaves the context alone, so the groups of the last match can still be read after a replace.
BuiltinResult Bi_StringRegexReplace(std::span<const Value> args, ExecutionContext& /*context*/) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringRegexReplace, args, result)) return result;
    const auto pattern = CompilePattern(args[1].AsText(), result);
    if (!pattern) return result;
    std::u16string replaced;
    // replaced is filled only for Replaced; each other outcome fails the call, so no partly
    // replaced text is returned. The length is capped by the default maxUnits, kMaxResultUnits.
    switch (ReplaceWithGroupReferences(*pattern, args[0].AsText(), args[2].AsText(), replaced)) {
        case ReplaceOutcome::Replaced: result.value = Value::Text(std::move(replaced)); break;
        case ReplaceOutcome::LimitExceeded: result.Fail(StringId::RegexTooManySteps); break;
        case ReplaceOutcome::BadReplacement: result.Fail(StringId::RegexReplacementInvalid); break;
        case ReplaceOutcome::TooLong: result.Fail(StringId::ResultTooLong); break;
    }
    return result;
}

}  // namespace vn::scripting
