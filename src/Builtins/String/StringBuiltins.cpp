// The everyday String builtins: search, count, cut, pad, repeat, replace, split, trim, case, format.
// Positions, lengths and counts are UTF-16 code units from 0; searching and comparing are ordinal and
// case-sensitive; only the case mapping follows the user's language.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Builtins/String/Culture.h"
#include "Builtins/String/OrdinalSearch.h"
#include "Builtins/String/StringLimits.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

using base::StringId;

constexpr std::size_t npos = std::u16string_view::npos;

// Neither the index nor the type is tested here, so callers come after CheckBuiltinArguments has
// passed. The view owns nothing and must not outlive the argument's text.
std::u16string_view TextArg(std::span<const Value> args, std::size_t index) { return args[index].AsText(); }

BuiltinResult Answer(Value value) {
    BuiltinResult result;
    result.value = std::move(value);
    return result;
}

BuiltinResult Failure(StringId id) {
    BuiltinResult result;
    result.Fail(id);
    return result;
}

// Every occurrence of search (not empty) replaced, left to right, never searching inserted text. The
// result's length is counted before anything is built: a text that would pass the cap and be longer
// than the text it came from is refused (nothing), since many matches replaced by a long text multiply
// lengths until allocation fails and takes the process down.
std::optional<std::u16string> ReplaceAll(std::u16string_view text, std::u16string_view search,
                                         std::u16string_view replacement) {
    const OrdinalSearch finder(search);
    // The count must find the same matches as the loop below, or the length tested and reserved
    // would not be the length built.
    const std::uint64_t count = finder.CountNonOverlapping(text);
    // Matches don't overlap, so the units taken out never exceed the text and the subtraction
    // can't wrap. "a-b-c" with "-" replaced by "--" gives 5 - 2 + 4 = 7.
    const std::uint64_t length = text.size() - count * search.size() + count * replacement.size();
    // Both tests are needed: a text already over the cap may still be replaced in, as long as it
    // doesn't grow. Exactly 16,777,216 units pass.
    if (length > kMaxResultUnits && length > text.size()) return std::nullopt;
    std::u16string result;
    result.reserve(static_cast<std::size_t>(length));
    std::size_t from = 0;
    for (std::size_t at = finder.FindFirst(text); at != npos; at = finder.FindFirst(text, from)) {
        result.append(text.substr(from, at - from));
        result.append(replacement);
        // The search goes on behind the whole match, so "aa" is found once in "aaa" and the last
        // "a" is kept.
        from = at + search.size();
    }
    // When a match ends the text, from equals its size; substr allows that and gives an empty
    // rest.
    result.append(text.substr(from));
    return result;
}

// A run of exactly `units` code units from copies of pad (not empty), the last copy cut to fit, but
// never after the high half of a surrogate pair: the run is then one unit shorter.
std::u16string PadRun(std::u16string_view pad, std::size_t units) {
    std::u16string run;
    run.reserve(units);
    // The first copy, already cut when pad is longer than the run. An empty pad would leave the
    // size at 0 and the doubling below would never end.
    run.append(pad.substr(0, units));
    while (run.size() * 2 <= units) run.append(run);  // doubling keeps the copies few
    // The run starts with a whole pad, so its own beginning continues the pattern: "ab" for 7
    // units grows to 2, then 4, then takes 3 more for "abababa". After the doubling, fewer units
    // are missing than are there.
    run.append(run, 0, units - run.size());
    // A pad of one surrogate pair for 3 units becomes pair plus high half, and is cut back to 2
    // units; for 1 unit the run ends up empty.
    if (!run.empty() && run.back() >= 0xD800 && run.back() <= 0xDBFF) run.pop_back();
    return run;
}

// Shared by both case builtins: id picks the signature to check against, mapping the direction.
// The culture is asked for on each call, so nothing is remembered here between calls.
BuiltinResult MapCase(BuiltinId id, std::span<const Value> args, config::CaseMapping mapping) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(id, args, result)) return result;
    result.value = Value::Text(MapTextCase(TextArg(args, 0), mapping, CurrentCulture()));
    return result;
}

// The pad builtins after their argument check: pad copies in front of the text or after it.
BuiltinResult PadText(std::span<const Value> args, bool inFront) {
    const std::u16string_view text = TextArg(args, 0);
    const std::int64_t totalLength = args[1].AsInteger();
    const std::u16string_view pad = TextArg(args, 2);
    // Must come before the casts to unsigned below, which would turn a negative length into a huge
    // one and report the wrong failure.
    if (totalLength < 0) return Failure(StringId::PadTotalLengthNegative);
    if (pad.empty()) return Failure(StringId::PadTextEmpty);
    // Tested before the text's own length, so a total length over the cap fails even when the text
    // is long enough to need no padding.
    if (static_cast<std::uint64_t>(totalLength) > kMaxResultUnits) return Failure(StringId::ResultTooLong);
    // A text is never cut to the total length. Past this line at least one unit is missing, so the
    // subtraction below can't wrap.
    if (text.size() >= static_cast<std::uint64_t>(totalLength)) return Answer(Value::Text(text));
    // The run may be one unit shorter than asked for, to keep a surrogate pair whole; the result
    // is then one unit short of the total length.
    const std::u16string run = PadRun(pad, static_cast<std::size_t>(totalLength) - text.size());
    std::u16string padded;
    padded.reserve(run.size() + text.size());
    if (inFront) padded.append(run).append(text);
    else padded.append(text).append(run);
    return Answer(Value::Text(std::move(padded)));
}

}  // namespace

BuiltinResult Bi_StringContains(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringContains, args, result)) return result;
    // The finder is built from the second argument and run over the first. An empty search text is
    // not refused here, unlike in count and replace.
    result.value = Value::Bool(OrdinalSearch(TextArg(args, 1)).FindFirst(TextArg(args, 0)) != npos);
    return result;
}

BuiltinResult Bi_StringCount(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringCount, args, result)) return result;
    // An empty text has no countable occurrences, so it is a failure of its own rather than a
    // count of 0.
    if (TextArg(args, 1).empty()) return Failure(StringId::SearchTextEmpty);
    const std::size_t count = OrdinalSearch(TextArg(args, 1)).CountNonOverlapping(TextArg(args, 0));
    result.value = Value::Integer(static_cast<std::int64_t>(count));
    return result;
}

BuiltinResult Bi_StringStartsWith(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringStartsWith, args, result)) return result;
    // An empty second argument gives true, and one longer than the text gives false; neither is a
    // failure.
    result.value = Value::Bool(TextArg(args, 0).starts_with(TextArg(args, 1)));
    return result;
}

BuiltinResult Bi_StringEndsWith(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringEndsWith, args, result)) return result;
    result.value = Value::Bool(TextArg(args, 0).ends_with(TextArg(args, 1)));
    return result;
}

BuiltinResult Bi_StringGetIndexOf(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringGetIndexOf, args, result)) return result;
    const std::size_t at = OrdinalSearch(TextArg(args, 1)).FindFirst(TextArg(args, 0));
    // npos is the largest size_t, so "not found" is mapped to -1 explicitly instead of through the
    // cast.
    result.value = Value::Integer(at == npos ? -1 : static_cast<std::int64_t>(at));
    return result;
}

BuiltinResult Bi_StringGetLastIndexOf(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringGetLastIndexOf, args, result)) return result;
    // The direction is fixed when the finder is built, so FindLast gets one made for Backward. The
    // position still counts from the start of the text.
    const std::size_t at =
        OrdinalSearch(TextArg(args, 1), OrdinalSearch::Direction::Backward).FindLast(TextArg(args, 0));
    result.value = Value::Integer(at == npos ? -1 : static_cast<std::int64_t>(at));
    return result;
}

BuiltinResult Bi_StringGetLength(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringGetLength, args, result)) return result;
    // A character stored as a surrogate pair counts as 2.
    result.value = Value::Integer(static_cast<std::int64_t>(TextArg(args, 0).size()));
    return result;
}

BuiltinResult Bi_StringGetSubstring(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringGetSubstring, args, result)) return result;
    const std::u16string_view text = TextArg(args, 0);
    const std::int64_t start = args[1].AsInteger();
    const std::int64_t length = args[2].AsInteger();
    // Both signs are settled here, since the code below compares and casts the values as unsigned.
    if (start < 0 || length < 0) return Failure(StringId::SubstringNegativeStartOrLength);
    // A start at or behind the end is an answer, empty text, not a failure. It also keeps the
    // subtraction below from wrapping.
    if (static_cast<std::uint64_t>(start) >= text.size()) {
        result.value = Value::Text(std::u16string());
        return result;
    }
    const std::size_t from = static_cast<std::size_t>(start);
    // Limits the length to what is left instead of adding start and length, a sum that could
    // overflow. "hello" from 3 for 10 takes min(10, 2) = 2 units, "lo".
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(length), text.size() - from));
    result.value = Value::Text(text.substr(from, take));
    return result;
}

BuiltinResult Bi_StringPadLeft(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    // The check stays in each pad builtin because it needs that builtin's own id; PadText relies
    // on it having passed.
    if (!CheckBuiltinArguments(BuiltinId::StringPadLeft, args, result)) return result;
    return PadText(args, true);
}

BuiltinResult Bi_StringPadRight(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringPadRight, args, result)) return result;
    return PadText(args, false);
}

BuiltinResult Bi_StringRepeat(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringRepeat, args, result)) return result;
    const std::u16string_view text = TextArg(args, 0);
    const std::int64_t times = args[1].AsInteger();
    if (times < 0) return Failure(StringId::RepeatTimesNegative);
    // Dividing the cap avoids a product that could overflow, and the test for empty text avoids
    // dividing by zero. "abc" may be repeated 16,777,216 / 3 = 5,592,405 times; once more is
    // refused.
    if (!text.empty() && static_cast<std::uint64_t>(times) > kMaxResultUnits / text.size())
        return Failure(StringId::ResultTooLong);
    std::u16string repeated;
    // Empty text or zero times gives empty text. Empty text must not get in here: the doubling
    // would never end with both sizes at 0.
    if (!text.empty() && times > 0) {
        // Doubling what is there already: a few long copies instead of one per repetition.
        const std::size_t total = text.size() * static_cast<std::size_t>(times);
        repeated.reserve(total);
        repeated.append(text);
        while (repeated.size() * 2 <= total) repeated.append(repeated);
        // What is missing is a whole number of copies, taken from the front: "ab" five times grows
        // to 2, 4, 8 units, then takes 2 more to reach 10.
        repeated.append(repeated, 0, total - repeated.size());
    }
    result.value = Value::Text(std::move(repeated));
    return result;
}

BuiltinResult Bi_StringReplace(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringReplace, args, result)) return result;
    // ReplaceAll requires a search text that isn't empty, so it is refused here.
    if (TextArg(args, 1).empty()) return Failure(StringId::SearchTextEmpty);
    std::optional<std::u16string> replaced = ReplaceAll(TextArg(args, 0), TextArg(args, 1), TextArg(args, 2));
    if (!replaced) return Failure(StringId::ResultTooLong);
    result.value = Value::Text(std::move(*replaced));
    return result;
}

BuiltinResult Bi_StringSplit(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringSplit, args, result)) return result;
    const std::u16string_view text = TextArg(args, 0);
    const std::u16string_view delimiter = TextArg(args, 1);
    if (delimiter.empty()) return Failure(StringId::SplitDelimiterEmpty);
    const OrdinalSearch finder(delimiter);
    std::vector<std::u16string> parts;
    std::size_t from = 0;
    // Each delimiter ends one part, even an empty one: "a,,b" split at "," gives "a", "" and "b".
    for (std::size_t at = finder.FindFirst(text); at != npos; at = finder.FindFirst(text, from)) {
        parts.emplace_back(text.substr(from, at - from));
        from = at + delimiter.size();
    }
    // Added even when nothing is left, so "a," gives "a" and "", and there is at least one part: a
    // text without the delimiter comes back whole, an empty one as a single empty part.
    parts.emplace_back(text.substr(from));
    // Replaces the parts of an earlier split, for Bi_StringGetSplitPartAt to read. The failures
    // above return before this, so they leave the earlier parts in place.
    context.splitParts = std::move(parts);
    // Counted in the context, because parts has been moved from.
    result.value = Value::Integer(static_cast<std::int64_t>(context.splitParts.size()));
    return result;
}

BuiltinResult Bi_StringGetSplitPartAt(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringGetSplitPartAt, args, result)) return result;
    const std::int64_t index = args[0].AsInteger();
    // The sign is tested before the cast, which would make -1 a huge index. An index outside the
    // list, or an empty list, gives empty text.
    const bool inside = index >= 0 && static_cast<std::uint64_t>(index) < context.splitParts.size();
    // The part is copied out, not moved, so a script can ask for the same one again.
    result.value = Value::Text(inside ? context.splitParts[static_cast<std::size_t>(index)] : std::u16string());
    return result;
}

BuiltinResult Bi_StringFormat(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringFormat, args, result)) return result;
    // "{0}" first, then "{1}" in what that gave: a "{1}" brought in by value0 is replaced too.
    std::optional<std::u16string> first = ReplaceAll(TextArg(args, 0), u"{0}", ValueToText(args[1]));
    // The cap holds for this middle step too: it fails here even if the second replacement would
    // have made the text shorter again.
    if (!first) return Failure(StringId::ResultTooLong);
    // With the format "{0}{1}", "{1}" as the first value and "x" as the second, the first step
    // gives "{1}{1}" and this one "xx".
    std::optional<std::u16string> second = ReplaceAll(*first, u"{1}", ValueToText(args[2]));
    if (!second) return Failure(StringId::ResultTooLong);
    result.value = Value::Text(std::move(*second));
    return result;
}

BuiltinResult Bi_StringTrim(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringTrim, args, result)) return result;
    result.value = Value::Text(TrimScriptWhiteSpace(TextArg(args, 0), CurrentCulture()));
    return result;
}

BuiltinResult Bi_StringToLower(std::span<const Value> args, ExecutionContext&) {
    return MapCase(BuiltinId::StringToLower, args, config::CaseMapping::Lower);
}

BuiltinResult Bi_StringToUpper(std::span<const Value> args, ExecutionContext&) {
    return MapCase(BuiltinId::StringToUpper, args, config::CaseMapping::Upper);
}

}  // namespace vn::scripting
