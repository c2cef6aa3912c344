/*
 * Exercises the regular expression wrapper from compiling to matching and replacing. A pattern is
 * compiled once with its flags and optional limits, and the resulting object then answers matches,
 * group positions and replacements. Failures come back as values: an empty result with error
 * details for a bad pattern, and a distinct outcome for a match that ran out of its limits or
 * could not run.
 */
#include <gtest/gtest.h>

#include "Base/Text/CompiledPattern.h"

namespace vn::base {
namespace {

TEST(CompiledPattern, MatchesWithFlags) {
    const struct {
        std::u16string_view pattern;
        PatternFlag flags;
        std::u16string_view subject;
        bool matches;
    } kCases[] = {
        {u"^note", PatternFlag::None, u"notepad.exe", true},
        {u"NOTE", PatternFlag::None, u"notepad.exe", false},
        {u"NOTE", PatternFlag::IgnoreCase, u"notepad.exe", true},
        {u"ÉTÉ", PatternFlag::IgnoreCase, u"un été chaud", true},
        {u"a.b", PatternFlag::None, u"a\nb", false},
        {u"a.b", PatternFlag::DotAll, u"a\nb", true},
        {u"^b", PatternFlag::Multiline, u"a\nb", true},
        {u"a+b", PatternFlag::Literal, u"xa+by", true},
        {u"a b", PatternFlag::Extended, u"ab", true},
        {u"\\d+", PatternFlag::Anchored, u"x12", false},
    };
    for (const auto& row : kCases) {
        // Narrowing each UTF-16 unit to a char may garble É, but this is only a trace label; the
        // match uses the original view.
        SCOPED_TRACE(std::string(row.pattern.begin(), row.pattern.end()));
        auto pattern = CompiledPattern::Compile(row.pattern, row.flags);
        ASSERT_TRUE(pattern);
        EXPECT_EQ(pattern->IsMatch(row.subject), row.matches);
    }
}

TEST(CompiledPattern, ReportsCompileErrorsWithOffset) {
    PatternError error;
    EXPECT_FALSE(CompiledPattern::Compile(u"ab(c", PatternFlag::None, &error));
    EXPECT_NE(error.code, 0);
    // The pattern has four units and its group is still open at the end, so the error sits at
    // offset 4.
    EXPECT_EQ(error.offset, 4u);
    EXPECT_FALSE(error.message.empty());
}

TEST(CompiledPattern, GroupsAndReplacement) {
    auto pattern = CompiledPattern::Compile(u"(?<key>\\w+)=(\\d+)?");
    ASSERT_TRUE(pattern);
    MatchGroups groups;
    ASSERT_EQ(pattern->Match(u"  size=", 0, &groups), MatchOutcome::Matched);
    // Slot 0 is the whole match, so two groups make three slots, while CaptureCount leaves the
    // whole match out.
    ASSERT_EQ(groups.size(), 3u);
    // Two spaces precede "size", so the key covers units 2 to 6, with the end exclusive.
    EXPECT_EQ(groups[1]->start, 2u);
    EXPECT_EQ(groups[1]->end, 6u);
    // No digits follow the "=", so the optional group took no part. It keeps its slot but has no
    // range.
    EXPECT_FALSE(groups[2].has_value());
    EXPECT_EQ(pattern->CaptureCount(), 2u);
    ASSERT_EQ(pattern->NamedGroups().size(), 1u);
    EXPECT_EQ(pattern->NamedGroups()[0].first, u"key");

    auto digits = CompiledPattern::Compile(u"(\\d)");
    ASSERT_TRUE(digits);
    // The last argument chooses between replacing every match and only the first one.
    EXPECT_EQ(digits->Replace(u"a1b2", u"<$1>", true), u"a<1>b<2>");
    EXPECT_EQ(digits->Replace(u"a1b2", u"<$1>", false), u"a<1>b2");
    // A result longer than the first guess of the buffer.
    EXPECT_EQ(digits->Replace(u"1", std::u16string(500, u'x'), true), std::u16string(500, u'x'));
    MatchOutcome outcome{};
    EXPECT_EQ(digits->Replace(u"none", u"x", true, &outcome), u"none");
    EXPECT_EQ(outcome, MatchOutcome::NoMatch);
}

TEST(CompiledPattern, CatastrophicBacktrackingStopsAtTheLimit) {
    auto pattern = CompiledPattern::Compile(u"^(a+)+$", PatternFlag::None, nullptr, MatchLimits{10'000, 1'000, 1'000});
    ASSERT_TRUE(pattern);
    // The 40 letters can be split among the nested repeats in 2^39 ways, and the final "!" makes
    // each split fail, so a backtracking search needs the limits to end soon.
    const std::u16string subject = std::u16string(40, u'a') + u"!";
    EXPECT_EQ(pattern->Match(subject), MatchOutcome::LimitExceeded);
}

TEST(CompiledPattern, InvalidUtf16SubjectStillMatches) {
    auto pattern = CompiledPattern::Compile(u"title");
    ASSERT_TRUE(pattern);
    const std::u16string subject = std::u16string(1, char16_t(0xD800)) + u" title";
    EXPECT_TRUE(pattern->IsMatch(subject));
    // Offset 4 lies beyond the three units of the subject, which counts as Failed and not as
    // NoMatch.
    EXPECT_EQ(pattern->Match(u"abc", 4), MatchOutcome::Failed);
}

}  // namespace
}  // namespace vn::base
