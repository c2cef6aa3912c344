// The regular-expression service and the three regex String builtins, with the limits that keep a
// runaway pattern from hanging a run.
#include <gtest/gtest.h>

#include <string>

#include "Builtins/String/BuiltinCallSupport.h"
#include "Builtins/String/RegexService.h"

namespace vn::scripting {
namespace {

using base::StringId;
using testing::B;
using testing::I;
using testing::T;

// A passing row holds a label, the handler, its arguments and the expected value; a failing row
// holds std::nullopt and the expected error. In "empty matches", x* matches nothing before a, b
// and c and once more at the end, so four dashes come out. A literal such as u"a\xD800" u"b" is
// split on purpose: a hex escape runs on as long as hex digits follow, and the b would otherwise
// be read as one.
const std::vector<testing::BuiltinRow<StringId::RegexTooManySteps>> kRegexRows = {
    {"match anywhere", &Bi_StringRegexMatch, {T(u"abc"), T(u"b")}, B(true)},
    {"case-sensitive", &Bi_StringRegexMatch, {T(u"ABC"), T(u"b")}, B(false)},
    {"inline caseless", &Bi_StringRegexMatch, {T(u"ABC"), T(u"(?i)b")}, B(true)},
    {"lone surrogate subject", &Bi_StringRegexMatch, {T(u"a\xD800" u"b"), T(u"a.b")}, B(false)},
    {"lone surrogate around", &Bi_StringRegexMatch, {T(u"a\xD800" u"b"), T(u"b")}, B(true)},
    {"group references", &Bi_StringRegexReplace, {T(u"a-b"), T(u"(\\w)"), T(u"[$1]")}, T(u"[a]-[b]")},
    {"dollar dollar", &Bi_StringRegexReplace, {T(u"a"), T(u"a"), T(u"$$")}, T(u"$")},
    {"backslash one is literal", &Bi_StringRegexReplace, {T(u"a"), T(u"(a)"), T(u"\\1")}, T(u"\\1")},
    {"empty matches", &Bi_StringRegexReplace, {T(u"abc"), T(u"x*"), T(u"-")}, T(u"-a-b-c-")},
    {"no match", &Bi_StringRegexReplace, {T(u"abc"), T(u"z"), T(u"y")}, T(u"abc")},
    {"unset group inserts nothing", &Bi_StringRegexReplace, {T(u"b"), T(u"(x)?b"), T(u"<$1>")}, T(u"<>")},
    {"surrogate replaced around", &Bi_StringRegexReplace, {T(u"\xD800" u"a"), T(u"a"), T(u"b")}, T(u"\xD800" u"b")},
    {"missing group", &Bi_StringRegexReplace, {T(u"ab"), T(u"(a)"), T(u"$2")}, std::nullopt,
     StringId::RegexReplacementInvalid},
    {"unfinished brace", &Bi_StringRegexReplace, {T(u"ab"), T(u"(a)"), T(u"${1")}, std::nullopt,
     StringId::RegexReplacementInvalid},
};

TEST(RegexBuiltins, AnswerTheTable) { testing::RunBuiltinRows(kRegexRows); }

TEST(RegexBuiltins, CompileErrorNamesTheOneBasedPosition) {
    // The position is the place where compiling stopped, plus one. A pattern that breaks off stops
    // at its end, so "(" gives 1 + 1 = 2 and "a[" gives 2 + 1 = 3. In "ab)" the stray parenthesis
    // is itself the third character.
    for (const auto& [pattern, position] : {std::pair{u"(", 2}, std::pair{u"ab)", 3}, std::pair{u"a[", 3}}) {
        SCOPED_TRACE(base::Utf16ToUtf8(pattern));
        const auto outcome = testing::CallBuiltin(&Bi_StringRegexMatch, {T(u"x"), T(pattern)});
        ASSERT_FALSE(outcome.value);
        EXPECT_EQ(outcome.error,
                  "pattern is not a valid regular expression (stopped at character " + std::to_string(position) + ")");
    }
}

TEST(RegexBuiltins, GroupsLiveInTheRunUntilTheNextMatch) {
    // The groups are kept in the context, so the calls below must share this one object for a
    // later call to see what an earlier match left.
    ExecutionContext context;
    // The lambda dereferences the returned value without a check, so it relies on the builtin
    // answering an index that is out of range with empty text instead of an error.
    const auto group = [&](std::int64_t index) {
        return base::Utf16ToUtf8(ValueToText(*testing::CallBuiltin(&Bi_StringRegexGetGroupAt, {I(index)}, context).value));
    };
    EXPECT_EQ(group(0), "");  // before any match
    ASSERT_EQ(*testing::CallBuiltin(&Bi_StringRegexMatch, {T(u"abc"), T(u"b")}, context).value, B(true));
    EXPECT_EQ(group(0), "b");
    EXPECT_EQ(group(1), "");
    // (x)? is skipped and (b) matches, so group 1 exists but is unset, while group 3 does not
    // exist at all. Both read as empty text.
    ASSERT_EQ(*testing::CallBuiltin(&Bi_StringRegexMatch, {T(u"ab"), T(u"(x)?(b)")}, context).value, B(true));
    EXPECT_EQ(group(1), "");  // took no part
    EXPECT_EQ(group(2), "b");
    EXPECT_EQ(group(3), "");
    EXPECT_EQ(group(-1), "");
    // A pattern that does not compile leaves the groups; a miss empties them.
    EXPECT_FALSE(testing::CallBuiltin(&Bi_StringRegexMatch, {T(u"ab"), T(u"(")}, context).value);
    // This "b" is still the one from the (x)?(b) match, so a compile error has to be found before
    // the stored groups are touched.
    EXPECT_EQ(group(2), "b");
    ASSERT_EQ(*testing::CallBuiltin(&Bi_StringRegexMatch, {T(u"ab"), T(u"z")}, context).value, B(false));
    EXPECT_EQ(group(0), "");
    // An empty group 0 alone would also fit a match of no length; the count of zero shows that the
    // list itself was emptied.
    EXPECT_EQ(context.regexGroups.Count(), 0u);
}

TEST(RegexBuiltins, ManyGroupsKeepOneCopyOfTheSubject) {
    ExecutionContext context;
    std::u16string pattern;
    // The first greedy (.*) takes the whole subject and the other 199 match nothing at its end.
    for (int i = 0; i < 200; ++i) pattern += u"(.*)";
    const std::u16string subject(100'000, u'a');
    ASSERT_EQ(*testing::CallBuiltin(&Bi_StringRegexMatch, {T(subject), T(pattern)}, context).value, B(true));
    // 200 groups and the whole match as group 0 make 201.
    EXPECT_EQ(context.regexGroups.Count(), 201u);
    EXPECT_EQ(context.regexGroups.subject.size(), subject.size());
    EXPECT_EQ(context.regexGroups.At(1).size(), subject.size());
}

TEST(RegexBuiltins, CatastrophicPatternStopsAtTheStepLimit) {
    // The b keeps $ from matching after the run of a's, and the nested plus signs can divide 40
    // a's in exponentially many ways. Backtracking through them has to end in the step-limit
    // error, not in a "no match" answer.
    const std::u16string subject = std::u16string(40, u'a') + u"b";
    const auto match = testing::CallBuiltin(&Bi_StringRegexMatch, {T(subject), T(u"(a+)+$")});
    ASSERT_FALSE(match.value);
    EXPECT_EQ(match.error, testing::ErrorText(StringId::RegexTooManySteps));
    // Replacing searches under the same limit and must give the error instead of a partly replaced
    // text.
    const auto replace = testing::CallBuiltin(&Bi_StringRegexReplace, {T(subject), T(u"(a+)+$"), T(u"x")});
    ASSERT_FALSE(replace.value);
    EXPECT_EQ(replace.error, testing::ErrorText(StringId::RegexTooManySteps));
}

TEST(RegexBuiltins, ResultCapIsExact) {
    // 'a' replaced by 16 units over 1,048,576 units: exactly 16,777,216 units.
    const std::u16string subject(1'048'576, u'a');
    const auto exact = testing::CallBuiltin(&Bi_StringRegexReplace, {T(subject), T(u"a"), T(u"bbbbbbbbbbbbbbbb")});
    ASSERT_TRUE(exact.value) << exact.error;
    EXPECT_EQ(exact.value->AsText().size(), 16'777'216u);
    // One unmatched unit more: 16,777,217.
    const auto oneOver = testing::CallBuiltin(&Bi_StringRegexReplace,
                                              {T(subject + u"c"), T(u"a"), T(u"bbbbbbbbbbbbbbbb")});
    ASSERT_FALSE(oneOver.value);
    EXPECT_EQ(oneOver.error, testing::ErrorText(StringId::ResultTooLong));
}

TEST(RegexService, OutcomesOfTheSharedRoutines) {
    // CompilePattern reports through both its return value and this result, so success needs a
    // pattern and an ok that is still true.
    BuiltinResult result;
    const auto pattern = CompilePattern(u"b(c)?", result);
    ASSERT_TRUE(pattern && result.ok);
    EXPECT_EQ(PatternMatches(*pattern, u"abc"), PatternMatch::Matches);
    EXPECT_EQ(PatternMatches(*pattern, u"xyz"), PatternMatch::NoMatch);
    // No result object is passed here, so a pattern that fails to compile shows only as an empty
    // return, as with "(" below. The $ ties the match to the end of the text, but nothing ties its
    // start, so a leading path is accepted.
    const auto caseless = CompileCaselessPattern(u"NOTEPAD\\.EXE$");
    ASSERT_TRUE(caseless);
    EXPECT_EQ(PatternMatches(*caseless, u"C:\\Windows\\notepad.exe"), PatternMatch::Matches);
    EXPECT_FALSE(CompileCaselessPattern(u"("));
    // The list is filled beforehand to show that a miss leaves the caller's groups as they were.
    // The emptying after a miss through Bi_StringRegexMatch is therefore not done by this routine.
    RegexGroupList groups;
    groups.subject = u"kept";
    EXPECT_EQ(RegexMatchGroups(*pattern, u"xyz", &groups), PatternMatch::NoMatch);
    EXPECT_EQ(groups.subject, u"kept");
    std::u16string out = u"untouched";
    // The full result a[c]a[] has 1 + 3 + 1 + 2 = 7 units, so a limit of 5 refuses it and a limit
    // of 9 lets it through. On refusal the output text must keep its old content.
    EXPECT_EQ(ReplaceWithGroupReferences(*pattern, u"abcab", u"[$1]", out, 5), ReplaceOutcome::TooLong);
    EXPECT_EQ(out, u"untouched");
    EXPECT_EQ(ReplaceWithGroupReferences(*pattern, u"abcab", u"[$1]", out, 9), ReplaceOutcome::Replaced);
    EXPECT_EQ(out, u"a[c]a[]");
}

}  // namespace
}  // namespace vn::scripting
