// The everyday String builtins through their handlers: the edge cases of each, the result cap, and the
// run's split parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins/String/BuiltinCallSupport.h"
#include "Builtins/String/Culture.h"
#include "Builtins/String/OrdinalSearch.h"

namespace vn::scripting {
namespace {

using namespace testing;
using base::StringId;

using Row = BuiltinRow<StringId::ResultTooLong>;
// Naming the vector type here lets the tests pass a bare braced list, which a template parameter
// could not be deduced from.
void RunRows(const std::vector<Row>& rows) { RunBuiltinRows(rows); }

TEST(StringBuiltins, SearchingIsOrdinalAndCaseSensitive) {
    // Counting goes on after the end of each hit, so "aa" is found in "aaaa" at 0 and 2 and not at
    // 1. The empty search is found at the start by the first index and at the length by the last
    // index, but counting refuses it. Positions and lengths are in UTF-16 units, so one emoji has
    // length 2.
    RunRows({
        {"contains is case-sensitive", &Bi_StringContains, {T(u"Abc"), T(u"a")}, B(false)},
        {"the empty text holds the empty search", &Bi_StringContains, {T(u""), T(u"")}, B(true)},
        {"the empty text holds nothing else", &Bi_StringContains, {T(u""), T(u"a")}, B(false)},
        {"count is non-overlapping", &Bi_StringCount, {T(u"aaaa"), T(u"aa")}, I(2)},
        {"count of nothing found", &Bi_StringCount, {T(u"abc"), T(u"d")}, I(0)},
        {"count of the empty search fails", &Bi_StringCount, {T(u"abc"), T(u"")}, std::nullopt, StringId::SearchTextEmpty},
        {"starts with", &Bi_StringStartsWith, {T(u"abc"), T(u"ab")}, B(true)},
        {"starts with the empty prefix", &Bi_StringStartsWith, {T(u"abc"), T(u"")}, B(true)},
        {"a prefix longer than the text", &Bi_StringStartsWith, {T(u"ab"), T(u"abc")}, B(false)},
        {"ends with", &Bi_StringEndsWith, {T(u"abc"), T(u"bc")}, B(true)},
        {"ends with the empty suffix", &Bi_StringEndsWith, {T(u""), T(u"")}, B(true)},
        {"first index", &Bi_StringGetIndexOf, {T(u"abcabc"), T(u"c")}, I(2)},
        {"first index of the empty search", &Bi_StringGetIndexOf, {T(u"abc"), T(u"")}, I(0)},
        {"first index, not found", &Bi_StringGetIndexOf, {T(u"abc"), T(u"x")}, I(-1)},
        {"last index", &Bi_StringGetLastIndexOf, {T(u"abcabc"), T(u"c")}, I(5)},
        {"last index of a longer search", &Bi_StringGetLastIndexOf, {T(u"abcabc"), T(u"bca")}, I(1)},
        {"last index of the empty search", &Bi_StringGetLastIndexOf, {T(u"abc"), T(u"")}, I(3)},
        {"last index of a search longer than the text", &Bi_StringGetLastIndexOf, {T(u"abc"), T(u"abcd")}, I(-1)},
        {"length counts code units", &Bi_StringGetLength, {T(u"\U0001F600")}, I(2)},
    });
}

TEST(StringBuiltins, CuttingPaddingAndRepeatingStayWithinTheCap) {
    // This one character takes two UTF-16 units, which makes it possible to ask for a padding
    // width that would cut it in half.
    const std::u16string grin = u"\U0001F600";
    // Start 1 plus a length of INT64_MAX does not fit in 64 bits, so the length must be held
    // against what is left of the text, not added to the start. Padding "7" to 6 leaves five
    // units, filled as ab, ab, a. Repeating "ab" 4611686018427387904 times would need 2^63 units,
    // one more than a signed 64-bit number holds, so the cap check cannot rest on a plain signed
    // product. 8388609 times gives 16777218, two units over the cap.
    RunRows({
        {"substring", &Bi_StringGetSubstring, {T(u"abcdef"), I(2), I(3)}, T(u"cde")},
        {"substring past the end", &Bi_StringGetSubstring, {T(u"abc"), I(1), I(100)}, T(u"bc")},
        {"substring of the largest length", &Bi_StringGetSubstring, {T(u"abc"), I(1), I(INT64_MAX)}, T(u"bc")},
        {"substring at the end", &Bi_StringGetSubstring, {T(u"abc"), I(3), I(1)}, T(u"")},
        {"substring after the end", &Bi_StringGetSubstring, {T(u"abc"), I(5), I(1)}, T(u"")},
        {"substring of no length", &Bi_StringGetSubstring, {T(u"abc"), I(1), I(0)}, T(u"")},
        {"negative start", &Bi_StringGetSubstring, {T(u"abc"), I(-1), I(1)}, std::nullopt,
         StringId::SubstringNegativeStartOrLength},
        {"negative length", &Bi_StringGetSubstring, {T(u"abc"), I(0), I(-1)}, std::nullopt,
         StringId::SubstringNegativeStartOrLength},
        {"pad left", &Bi_StringPadLeft, {T(u"7"), I(3), T(u"0")}, T(u"007")},
        {"pad left, the last copy cut", &Bi_StringPadLeft, {T(u"7"), I(6), T(u"ab")}, T(u"ababa7")},
        {"pad right, the last copy cut", &Bi_StringPadRight, {T(u"7"), I(6), T(u"ab")}, T(u"7ababa")},
        {"a longer text is never cut", &Bi_StringPadLeft, {T(u"12345"), I(3), T(u"0")}, T(u"12345")},
        {"a negative length before an empty pad", &Bi_StringPadLeft, {T(u"x"), I(-1), T(u"")}, std::nullopt,
         StringId::PadTotalLengthNegative},
        {"an empty pad", &Bi_StringPadLeft, {T(u"x"), I(5), T(u"")}, std::nullopt, StringId::PadTextEmpty},
        {"a length above the cap", &Bi_StringPadLeft, {T(u"x"), I(16777217), T(u"0")}, std::nullopt},
        // Never half a surrogate pair: the run stops one unit short instead.
        {"a pad of a surrogate pair", &Bi_StringPadRight, {T(u"x"), I(4), T(grin)}, T(u"x" + grin)},
        {"repeat", &Bi_StringRepeat, {T(u"-"), I(40)}, T(std::u16string(40, u'-'))},
        {"repeat no times", &Bi_StringRepeat, {T(u"ab"), I(0)}, T(u"")},
        {"repeat the empty text", &Bi_StringRepeat, {T(u""), I(5000000000)}, T(u"")},
        {"repeat past the cap", &Bi_StringRepeat, {T(u"ab"), I(8388609)}, std::nullopt},
        {"repeat far past the cap fails at once", &Bi_StringRepeat, {T(u"ab"), I(4611686018427387904)}, std::nullopt},
        {"repeat a negative number of times", &Bi_StringRepeat, {T(u"ab"), I(-1)}, std::nullopt,
         StringId::RepeatTimesNegative},
    });
    // The cap is inclusive: 8388608 copies of two units make exactly 16777216, and one copy more
    // is refused in the table above.
    const CallOutcome full = CallBuiltin(&Bi_StringRepeat, {T(u"ab"), I(8388608)});
    ASSERT_TRUE(full.value);
    EXPECT_EQ(full.value->AsText().size(), 16777216u);
    // Padding has the same edge: a total of 16777216 is allowed, while the table refuses 16777217.
    const CallOutcome padded = CallBuiltin(&Bi_StringPadLeft, {T(u"x"), I(16777216), T(u"0")});
    ASSERT_TRUE(padded.value);
    EXPECT_EQ(padded.value->AsText().size(), 16777216u);
}

TEST(StringBuiltins, ReplacingAndFormattingNeverSearchInsertedText) {
    // Replacing goes on after the inserted text, so "aaa" grows to six a's and stops. Formatting
    // works in two passes, first {0} and then {1} over the result of the first. "{0}{1}" with {1}
    // as value0 therefore becomes "{1}{1}" and then "xx", while a {0} brought in by value0 comes
    // too late for its own pass. In "{{0}}" the inner {0} is found and the outer braces stay.
    RunRows({
        {"each occurrence once", &Bi_StringReplace, {T(u"aaa"), T(u"a"), T(u"aa")}, T(u"aaaaaa")},
        {"by nothing", &Bi_StringReplace, {T(u"abc"), T(u"b"), T(u"")}, T(u"ac")},
        {"an empty search", &Bi_StringReplace, {T(u"abc"), T(u""), T(u"x")}, std::nullopt, StringId::SearchTextEmpty},
        {"format", &Bi_StringFormat, {T(u"{0} and {1}"), I(1), B(true)}, T(u"1 and true")},
        {"a Real with six decimals", &Bi_StringFormat, {T(u"{0}"), R(1.5), T(u"")}, T(u"1.500000")},
        {"a {1} brought in by value0 is replaced", &Bi_StringFormat, {T(u"{0}{1}"), T(u"{1}"), T(u"x")}, T(u"xx")},
        {"a {0} brought in by value0 stays", &Bi_StringFormat, {T(u"{0}"), T(u"{0}"), T(u"x")}, T(u"{0}")},
        {"no escape for braces", &Bi_StringFormat, {T(u"{{0}}"), I(5), T(u"")}, T(u"{5}")},
    });
}

// Many matches replaced by a long text would multiply lengths until allocation fails: the length is
// counted first and a result past the cap that is longer than the text is refused.
TEST(StringBuiltins, AReplacementThatWouldPassTheCapIsRefusedBeforeItIsBuilt) {
    // Two million matches replaced by ten units each would make 20,000,000 units, above the cap of
    // 16,777,216.
    const std::u16string text(2000000, u'a');
    const CallOutcome refused = CallBuiltin(&Bi_StringReplace, {T(text), T(u"a"), T(std::u16string(10, u'b'))});
    EXPECT_FALSE(refused.value);
    EXPECT_EQ(refused.error, ErrorText(StringId::ResultTooLong));
    // A result past the cap that is no longer than the text is still given.
    const std::u16string big = std::u16string(16777219, u'a') + u"b";
    // The text has 16777220 units and loses one. The result is still over the cap but shorter than
    // the input, so it is given.
    const CallOutcome shrinking = CallBuiltin(&Bi_StringReplace, {T(big), T(u"b"), T(u"")});
    ASSERT_TRUE(shrinking.value);
    EXPECT_EQ(shrinking.value->AsText().size(), 16777219u);
    std::u16string placeholders;
    // One million placeholders of three units each grow to 20 units each, from 3,000,000 to
    // 20,000,000, which passes the cap. The formatting must refuse this as the replacing does.
    for (int i = 0; i < 1000000; ++i) placeholders += u"{0}";
    const CallOutcome tooLong = CallBuiltin(&Bi_StringFormat, {T(placeholders), T(std::u16string(20, u'x')), T(u"")});
    EXPECT_FALSE(tooLong.value);
}

TEST(StringBuiltins, SplitPartsBelongToTheRunAndSurviveAFailedSplit) {
    // The parts are stored in the context, so the calls that should see the same split must be
    // given the same object.
    ExecutionContext context;
    // Asking before any split is no error: the answer is empty text, as it is for an index outside
    // the parts.
    EXPECT_EQ(*CallBuiltin(&Bi_StringGetSplitPartAt, {I(0)}, context).value, T(u""));
    EXPECT_EQ(*CallBuiltin(&Bi_StringSplit, {T(u"a,b,,c"), T(u",")}, context).value, I(4));
    // Two delimiters in a row enclose an empty part, which is kept and counted. This is why
    // "a,b,,c" gives four parts and index 2 is empty.
    const std::u16string parts[] = {u"a", u"b", u"", u"c"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(*CallBuiltin(&Bi_StringGetSplitPartAt, {I(i)}, context).value, T(parts[i]));
    EXPECT_EQ(*CallBuiltin(&Bi_StringGetSplitPartAt, {I(-1)}, context).value, T(u""));
    EXPECT_EQ(*CallBuiltin(&Bi_StringGetSplitPartAt, {I(4)}, context).value, T(u""));
    // The empty delimiter must be refused before the stored parts are cleared, since the next line
    // still reads "c" from the earlier split.
    const CallOutcome failed = CallBuiltin(&Bi_StringSplit, {T(u"a"), T(u"")}, context);
    EXPECT_EQ(failed.error, ErrorText(StringId::SplitDelimiterEmpty));
    EXPECT_EQ(*CallBuiltin(&Bi_StringGetSplitPartAt, {I(3)}, context).value, T(u"c"));
    // A lone delimiter has an empty part on either side, so the count is 2. A text without a
    // delimiter is one part, even when it is empty, so the count below is 1 and not 0.
    EXPECT_EQ(*CallBuiltin(&Bi_StringSplit, {T(u","), T(u",")}, context).value, I(2));
    EXPECT_EQ(*CallBuiltin(&Bi_StringSplit, {T(u""), T(u",")}, context).value, I(1));
    EXPECT_EQ(*CallBuiltin(&Bi_StringGetSplitPartAt, {I(0)}, context).value, T(u""));
    ExecutionContext otherRun;
    EXPECT_EQ(*CallBuiltin(&Bi_StringGetSplitPartAt, {I(0)}, otherRun).value, T(u""));
}

TEST(StringBuiltins, TrimmingAndCaseFollowTheCulture) {
    // Upper and lower case depend on the culture, so it is fixed here to keep the answers
    // independent of the machine's settings.
    const ScopedCultureOverride english(PresetCulture::EnglishUnitedStates());
    // Trimming takes off Unicode white space beyond ASCII, here the no-break space, the
    // ideographic space, the line separator and the next-line character. The zero-width space
    // U+200B is not white space and stays, as does the space between a and b.
    RunRows({
        {"spaces, tabs and breaks", &Bi_StringTrim, {T(u" \t\r\n a b \n\t")}, T(u"a b")},
        {"only spaces", &Bi_StringTrim, {T(u"   ")}, T(u"")},
        {"no-break and ideographic spaces", &Bi_StringTrim, {T(u"\u00A0\u3000x\u2028\u0085")}, T(u"x")},
        {"a character that is no space", &Bi_StringTrim, {T(u"\u200Bx")}, T(u"\u200Bx")},
        {"upper in English", &Bi_StringToUpper, {T(u"i")}, T(u"I")},
        {"lower of nothing", &Bi_StringToLower, {T(u"")}, T(u"")},
    });
    const ScopedCultureOverride turkish(PresetCulture::Turkish());
    RunRows({{"upper in Turkish", &Bi_StringToUpper, {T(u"i")}, T(u"\u0130")},
             {"lower in Turkish", &Bi_StringToLower, {T(u"I")}, T(u"\u0131")}});
}

TEST(StringBuiltins, ArgumentsAreCheckedFirst) {
    const CallOutcome count = CallBuiltin(&Bi_StringContains, {T(u"a")});
    EXPECT_EQ(count.error, "argument count: expected 2, got 1");
    // The number in the message counts from one. The Real 1.0 is refused although it is a whole
    // number, so an Integer argument gets no conversion.
    const CallOutcome type = CallBuiltin(&Bi_StringGetSubstring, {T(u"a"), R(1.0), I(1)});
    EXPECT_EQ(type.error, "argument 2 has the wrong type");
}

// The search stays linear on the texts that make a naive search quadratic.
TEST(OrdinalSearch, FindsFirstLastAndCountsOnRepetitiveText) {
    // The text has 200001 units, with a b at 100000 and another at 200000. The needle is 999 a's
    // and a b, so it can only end at one of these: the first hit starts at 100000 - 999 = 99001
    // and the last at 200001 - 1000 = 199001. A naive search would compare long runs of a's again
    // at nearly every position.
    const std::u16string haystack = std::u16string(100000, u'a') + u"b" + std::u16string(99999, u'a') + u"b";
    const std::u16string needle = std::u16string(999, u'a') + u"b";
    EXPECT_EQ(OrdinalSearch(needle).FindFirst(haystack), 100000u - 999u);
    // The direction is chosen when the search is built: FindLast is used here on a backward one,
    // FindFirst and CountNonOverlapping on the default one. Keep that pairing when adding rows.
    EXPECT_EQ(OrdinalSearch(needle, OrdinalSearch::Direction::Backward).FindLast(haystack), 200001u - 1000u);
    EXPECT_EQ(OrdinalSearch(needle).CountNonOverlapping(haystack), 2u);
    // Unlike counting, the last index may overlap an earlier hit, so "aa" in "aaa" is last found
    // at 1. The empty pattern is found at 0 and at the length of the text, 5 for "abcab".
    const struct {
        std::u16string_view text, pattern;
        std::size_t first, last;
    } kRows[] = {{u"abab", u"ab", 0, 2}, {u"aaa", u"aa", 0, 1}, {u"abc", u"d", std::u16string_view::npos, std::u16string_view::npos},
                 {u"", u"a", std::u16string_view::npos, std::u16string_view::npos}, {u"abcab", u"", 0, 5}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.text) + " / " + base::Utf16ToUtf8(row.pattern));
        EXPECT_EQ(OrdinalSearch(row.pattern).FindFirst(row.text), row.first);
        EXPECT_EQ(OrdinalSearch(row.pattern, OrdinalSearch::Direction::Backward).FindLast(row.text), row.last);
    }
}

}  // namespace
}  // namespace vn::scripting
