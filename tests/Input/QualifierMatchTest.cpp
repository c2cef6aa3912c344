/*
 * Window qualifiers are matched against texts, with each match type and both case rules. Make
 * builds a qualifier with its prepared pattern, and MatchQualifierText compares that with a text
 * which the caller has already folded where case is ignored. Further tests compare the prepared
 * contains search with a plain one, and check that a regex which is too costly fails quietly and
 * asks for its notice once.
 */
#include <gtest/gtest.h>

#include "Input/CaseFoldInvariant.h"
#include "Input/QualifierMatch.h"
#include "Settings/QualifierPattern.h"

namespace vn::input {
namespace {

using config::MatchType;

// The compiled form points to the qualifier, so the two are kept side by side and live equally
// long.
struct Compiled {
    config::Qualifier qualifier;
    CompiledQualifier compiled;
};

Compiled Make(MatchType type, std::u16string_view value, bool caseSensitive) {
    Compiled out;
    out.qualifier.match_type = type;
    out.qualifier.value = std::string(value.begin(), value.end());  // ASCII rows only
    out.qualifier.case_sensitive = caseSensitive;
    out.compiled.qualifier = &out.qualifier;
    if (type == MatchType::Regex) {
        // A regex keeps its pattern as written. Folding would change its meaning, for example by
        // turning \S into \s, so case is left to the compiled regex.
        out.compiled.pattern = value;
        out.compiled.regex = config::CompileQualifierPattern(out.qualifier);
    } else {
        // The pattern is folded once here, so a case-insensitive match works only if the text is
        // folded the same way before the call.
        out.compiled.pattern = caseSensitive ? std::u16string(value) : FoldCaseInvariant(value);
    }
    return out;
}

TEST(MatchQualifierText, EveryMatchTypeAndCaseRule) {
    // Wildcards must cover the whole text: "a*b" fails on "aXbY" because of the final Y. "?"
    // stands for exactly one character, so "a?c" does not match "ac", while "*" may stand for
    // nothing at all.
    const struct {
        MatchType type;
        std::u16string_view pattern;
        bool caseSensitive;
        std::u16string_view text;
        bool expected;
    } kRows[] = {
        {MatchType::Exact, u"notepad.exe", false, u"NOTEPAD.EXE", true},
        {MatchType::Exact, u"NOTEPAD.EXE", false, u"notepad.exe", true},
        {MatchType::Exact, u"NOTEPAD.EXE", true, u"notepad.exe", false},
        {MatchType::Exact, u"abc", true, u"abcd", false},
        {MatchType::Contains, u"pad", false, u"NotePad", true},
        {MatchType::Contains, u"longer than", true, u"short", false},
        {MatchType::Contains, u"Pad", true, u"notepad", false},
        {MatchType::StartsWith, u"note", false, u"NOTEPAD", true},
        {MatchType::StartsWith, u"pad", false, u"notepad", false},
        {MatchType::EndsWith, u".exe", false, u"X.EXE", true},
        {MatchType::EndsWith, u"notepad.exe", false, u".exe", false},
        {MatchType::Wildcard, u"*notepad", false, u"*Untitled - Notepad", true},
        {MatchType::Wildcard, u"a?c", true, u"abc", true},
        {MatchType::Wildcard, u"a?c", true, u"ac", false},
        {MatchType::Wildcard, u"*", false, u"", true},
        {MatchType::Wildcard, u"a*b*c", true, u"aXbYbZc", true},
        {MatchType::Wildcard, u"a*b", true, u"aXbY", false},
        {MatchType::Wildcard, u"**", true, u"", true},
        {MatchType::Regex, u"note.*pad", false, u"My NOTEBOOK pad", true},
        {MatchType::Regex, u"^Note", true, u"notepad", false},
        {MatchType::Regex, u"[", false, u"[", false},  // does not compile: never matches
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::string(row.pattern.begin(), row.pattern.end()) + " / " + std::string(row.text.begin(), row.text.end()));
        const Compiled q = Make(row.type, row.pattern, row.caseSensitive);
        // Non-regex qualifiers are matched against the folded text when case-insensitive.
        const bool fold = !row.caseSensitive && row.type != MatchType::Regex;
        const std::u16string text = fold ? FoldCaseInvariant(row.text) : std::u16string(row.text);
        EXPECT_EQ(MatchQualifierText(q.compiled, text, nullptr), row.expected);
    }
}

// The prepared contains search answers as a plain search does, also where units share a low byte
// (U+0161 and 'a' both end in 0x61), repeat, or sit at either end.
TEST(MatchQualifierText, APreparedContainsSearchAgreesWithAPlainOne) {
    // Only six different characters, so short patterns turn up often and both outcomes get tested.
    const std::u16string_view kAlphabet = u"ab-\u0161\u0162 ";
    // A fixed seed gives the same pairs on each run, so the round number in a failure message is
    // enough to find the case again.
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped.
        return (seed >> 8) % bound;
    };
    const auto randomText = [&](std::size_t length) {
        std::u16string text;
        for (std::size_t i = 0; i < length; ++i) text += kAlphabet[next(static_cast<std::uint32_t>(kAlphabet.size()))];
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        // Patterns have 1 to 6 units and texts 0 to 23, which includes empty texts and patterns
        // longer than their text.
        const std::u16string pattern = randomText(1 + next(6));
        const std::u16string text = randomText(next(24));
        config::Qualifier qualifier;
        qualifier.match_type = MatchType::Contains;
        CompiledQualifier compiled;
        compiled.qualifier = &qualifier;
        compiled.pattern = pattern;
        PrepareQualifierSearch(compiled);
        // The skip table exists only for patterns of two or more units; a single unit is searched
        // without one.
        ASSERT_EQ(compiled.containsSkip.has_value(), pattern.size() >= 2);
        ASSERT_EQ(MatchQualifierText(compiled, text, nullptr), text.find(pattern) != std::u16string::npos)
            << "round " << round;
    }
}

TEST(MatchQualifierText, ATooComplexRegexDoesNotMatchAndRequestsItsNoticeOnce) {
    // The nested repeats can split a run of a's in a huge number of ways, and the "!" at the end
    // of the title makes each of them fail. The matcher gives up, and that counts as no match.
    Compiled q = Make(MatchType::Regex, u"(a+)+$", true);
    ASSERT_TRUE(q.compiled.regex);
    int calls = 0;
    // One slot, for the single qualifier at index 0; the callback runs when a notice is requested.
    RegexNotices notices(1, [&] { ++calls; });
    const std::u16string title = std::u16string(5000, u'a') + u"!";
    EXPECT_FALSE(MatchQualifierText(q.compiled, title, &notices));
    // The slot is already in state 1, so this second failure does not run the callback again.
    EXPECT_FALSE(MatchQualifierText(q.compiled, title, &notices));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(notices.State(0), 1);
    // Succeeds once and moves the slot from 1 to 2. In state 2 later failures stay silent as well,
    // so calls is still 1 at the end.
    EXPECT_TRUE(notices.TakeRequested(0));
    EXPECT_FALSE(notices.TakeRequested(0));
    EXPECT_EQ(notices.State(0), 2);
    EXPECT_FALSE(MatchQualifierText(q.compiled, title, &notices));
    EXPECT_EQ(calls, 1);
}

TEST(FoldCaseInvariant, KeepsTheLength) {
    // Comparing the whole strings covers the length too: 11 units in, 11 units out.
    EXPECT_EQ(FoldCaseInvariant(u"NotePad.EXE"), u"notepad.exe");
    EXPECT_EQ(FoldCaseInvariant(u""), u"");
}

}  // namespace
}  // namespace vn::input
