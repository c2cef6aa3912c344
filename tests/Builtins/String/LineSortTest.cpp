// Line splitting and joining, the language-ordered sort, de-duplication and comparison, through the
// routines and through the three builtins, over the culture presets.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Builtins/String/Culture.h"
#include "Builtins/String/LineSort.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ValuePrinting.h"

namespace vn::scripting {
namespace {

// Text with its breaks and anything outside ASCII made visible, for traces.
std::string Shown(std::u16string_view text) {
    std::string shown = "'";
    for (const char16_t unit : text) {
        if (unit == u'\r') shown += "\\r";
        else if (unit == u'\n') shown += "\\n";
        else if (unit >= 0x20 && unit < 0x7F) shown += static_cast<char>(unit);
        else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
            shown += escaped;
        }
    }
    return shown + "'";
}

const ICulture& EnUs() { return PresetCulture::EnglishUnitedStates(); }
const ICulture& Turkish() { return PresetCulture::Turkish(); }

// A culture whose comparison always fails, as CompareStringEx can.
class FailingCulture final : public ICulture {
public:
    std::u16string LocaleText(LocaleItem item) const override { return EnUs().LocaleText(item); }
    std::optional<std::uint32_t> LocaleNumber(LocaleItem item) const override { return EnUs().LocaleNumber(item); }
    std::optional<std::u16string> FormatNumber(std::u16string_view text, const NumberFormatRequest& request) const override {
        return EnUs().FormatNumber(text, request);
    }
    bool IsSpaceFrom0100(char16_t unit) const override { return EnUs().IsSpaceFrom0100(unit); }
    std::optional<int> Compare(std::u16string_view, std::u16string_view, bool) const override { return std::nullopt; }
    config::LocaleName CaseLocale() const override { return EnUs().CaseLocale(); }
};

// The en-US order, counting its comparisons; before its first one it runs `onFirstCompare` (a test
// changes the process's culture there, as a region change in the middle of a call would).
class CountingCulture final : public ICulture {
public:
    mutable int compares = 0;
    std::function<void()> onFirstCompare;

    std::u16string LocaleText(LocaleItem item) const override { return EnUs().LocaleText(item); }
    std::optional<std::uint32_t> LocaleNumber(LocaleItem item) const override { return EnUs().LocaleNumber(item); }
    std::optional<std::u16string> FormatNumber(std::u16string_view text, const NumberFormatRequest& request) const override {
        return EnUs().FormatNumber(text, request);
    }
    bool IsSpaceFrom0100(char16_t unit) const override { return EnUs().IsSpaceFrom0100(unit); }
    std::optional<int> Compare(std::u16string_view a, std::u16string_view b, bool ignoreCase) const override {
        if (compares++ == 0 && onFirstCompare) onFirstCompare();
        return EnUs().Compare(a, b, ignoreCase);
    }
    config::LocaleName CaseLocale() const override { return EnUs().CaseLocale(); }
};

BuiltinResult Call(BuiltinHandler handler, std::vector<Value> args) {
    ExecutionContext context;
    return handler(args, context);
}

TEST(LineSplit, CutsAtEachKindOfBreak) {
    const struct {
        std::u16string_view text;
        std::vector<std::u16string_view> lines;
        std::u16string_view firstBreak;
        bool endsWithBreak;
    } kCases[] = {
        {u"", {}, u"", false},
        {u"abc", {u"abc"}, u"", false},
        {u"a\n", {u"a"}, u"\n", true},
        {u"\n", {u""}, u"\n", true},
        {u"\r\n", {u""}, u"\r\n", true},
        {u"a\n\nb", {u"a", u"", u"b"}, u"\n", false},
        {u"a\r\nb\nc\rd", {u"a", u"b", u"c", u"d"}, u"\r\n", false},
        {u"a\rb\r\n", {u"a", u"b"}, u"\r", true},
        {u"\r\r\n", {u"", u""}, u"\r", true},           // a lone CR, then CR LF
        {u"\n\r", {u"", u""}, u"\n", true},             // LF then CR is two breaks, not one
        {u"a\r", {u"a"}, u"\r", true},                  // a CR at the very end stands alone
        {u"\r\n\n\r\r\n", {u"", u"", u"", u""}, u"\r\n", true},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Shown(row.text));
        const LineSplit split = SplitLinesKeepingBreaks(row.text);
        EXPECT_EQ(split.lines, row.lines);
        EXPECT_EQ(split.firstBreak, row.firstBreak);
        EXPECT_EQ(split.endsWithBreak, row.endsWithBreak);
    }
}

TEST(LineSplit, ViewsPointIntoTheText) {
    const std::u16string text = u"first\r\nsecond\nthird";
    const LineSplit split = SplitLinesKeepingBreaks(text);
    ASSERT_EQ(split.lines.size(), 3u);
    EXPECT_EQ(split.lines[0].data(), text.data());
    EXPECT_EQ(split.lines[1].data(), text.data() + 7);
    EXPECT_EQ(split.lines[2].data(), text.data() + 14);
    EXPECT_EQ(split.firstBreak.data(), text.data() + 5);
}

TEST(LineSplit, JoinWritesTheFirstKindOfBreakEverywhere) {
    const struct {
        std::vector<std::u16string_view> lines;
        std::u16string_view firstBreak;
        bool endsWithBreak;
        std::u16string_view expected;
    } kCases[] = {
        {{u"a", u"b", u"c"}, u"\n", false, u"a\nb\nc"},
        {{u"a", u"b"}, u"\r", true, u"a\rb\r"},
        {{u""}, u"\n", true, u"\n"},
        {{u"a", u""}, u"\r\n", false, u"a\r\n"},
        {{u"a", u"b"}, u"", false, u"a\r\nb"},  // no break of its own: CR LF
        {{u"a"}, u"", true, u"a\r\n"},
        {{}, u"\n", true, u""},                 // no line, so no closing break either
        {{}, u"", false, u""},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Shown(row.expected));
        LineSplit split;
        split.firstBreak = row.firstBreak;
        split.endsWithBreak = row.endsWithBreak;
        EXPECT_EQ(JoinLines(row.lines, split), row.expected);
    }
}

TEST(LineSplit, SplitThenJoinKeepsTheTextWithOneKindOfBreak) {
    const struct {
        std::u16string_view text;
        std::u16string_view expected;
    } kCases[] = {
        {u"", u""},
        {u"abc", u"abc"},
        {u"a\r\nb\nc\rd", u"a\r\nb\r\nc\r\nd"},
        {u"a\nb\r\n", u"a\nb\n"},
        {u"\r\r\n\n", u"\r\r\r"},
        {u"x\n", u"x\n"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Shown(row.text));
        const LineSplit split = SplitLinesKeepingBreaks(row.text);
        EXPECT_EQ(JoinLines(split.lines, split), row.expected);
    }
}

TEST(CompareLinesForSort, FollowsTheLanguageOrder) {
    const struct {
        std::u16string_view a;
        std::u16string_view b;
        bool ignoreCase;
        int expected;
    } kCases[] = {
        {u"apple", u"Banana", false, -1},  // although 'B' has the smaller code
        {u"Banana", u"apple", false, 1},
        {u"a", u"A", true, 0},
        {u"a", u"A", false, -1},           // small letters first on a tie
        {u"A", u"a", false, 1},
        {u"b", u"a", false, 1},
        {u"", u"", false, 0},
        {u"", u"a", false, -1},
        {u"abc", u"abc", false, 0},
        {u"ab", u"abc", true, -1},
        {u"\U00010428", u"\U00010400", false, -1},  // a small letter written as a surrogate pair too
        {u"\U00010428", u"\U00010400", true, 0},
    };
    const ScopedCultureOverride culture(EnUs());
    for (const auto& row : kCases) {
        SCOPED_TRACE(Shown(row.a) + " vs " + Shown(row.b) + (row.ignoreCase ? " ignoring case" : ""));
        EXPECT_EQ(CompareLinesForSort(row.a, row.b, row.ignoreCase, EnUs()), row.expected);
        EXPECT_EQ(CompareLinesForSort(row.a, row.b, row.ignoreCase), row.expected);
        const BuiltinResult result =
            Call(&Bi_StringCompare, {Value::Text(row.a), Value::Text(row.b), Value::Bool(row.ignoreCase)});
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.value, Value::Integer(row.expected));
    }
}

TEST(CompareLinesForSort, IsOrdinalWhenTheCultureCannotCompare) {
    const struct {
        std::u16string_view a;
        std::u16string_view b;
        int expected;
    } kCases[] = {
        {u"apple", u"Banana", 1},   // 'a' is 0x61, 'B' 0x42
        {u"a", u"A", 1},
        {u"ab", u"abc", -1},        // the shorter first
        {u"", u"", 0},
        {u"\uFFFF", u"a", 1},       // units compare as unsigned numbers
        {u"\U0001F600", u"\uFFFD", -1},  // a surrogate (0xD83D) is below 0xFFFD
    };
    const FailingCulture failing;
    const ScopedCultureOverride culture(failing);
    for (const auto& row : kCases) {
        SCOPED_TRACE(Shown(row.a) + " vs " + Shown(row.b));
        EXPECT_EQ(CompareLinesForSort(row.a, row.b, false, failing), row.expected);
        EXPECT_EQ(CompareLinesForSort(row.a, row.b, true, failing), row.expected);
        const BuiltinResult result =
            Call(&Bi_StringCompare, {Value::Text(row.a), Value::Text(row.b), Value::Bool(true)});
        EXPECT_EQ(result.value, Value::Integer(row.expected));
    }
}

TEST(CompareLinesForSort, IsOrdinalForATextBeyondTheSystemsLengthLimit) {
    // The view claims one unit more than an int can count. Only its first unit is ever read: the
    // ordinal comparison stops at the first difference, and the culture must not be asked at all.
    const std::u16string zebra = u"Zebra";
    const std::u16string_view huge(zebra.data(), static_cast<std::size_t>(INT_MAX) + 1);
    CountingCulture counting;
    EXPECT_EQ(CompareLinesForSort(huge, u"apple", false, counting), -1);  // 'Z' is 0x5A, 'a' 0x61
    EXPECT_EQ(CompareLinesForSort(u"apple", huge, true, counting), 1);
    EXPECT_EQ(counting.compares, 0);
    EXPECT_EQ(CompareLinesForSort(zebra, u"apple", false, counting), 1);
    EXPECT_EQ(counting.compares, 1);
}

// Each row through SortLines and through StringSortLines, in the en-US preset.
TEST(StringSortLines, OrdersLinesAndKeepsTheTextsBreaks) {
    const struct {
        std::u16string_view text;
        bool descending;
        bool ignoreCase;
        std::u16string_view expected;
    } kCases[] = {
        {u"b\r\na\nc", false, false, u"a\r\nb\r\nc"},  // the first kind of break everywhere
        {u"b\na\n", false, false, u"a\nb\n"},
        {u"b\na", false, false, u"a\nb"},
        {u"", false, false, u""},
        {u"abc", false, false, u"abc"},
        {u"abc\r\n", true, true, u"abc\r\n"},
        {u"\n", false, false, u"\n"},
        {u"b\n\na", false, false, u"\na\nb"},          // the empty line first
        {u"b\n\na", true, false, u"b\na\n"},           // and last when descending
        {u"Banana\napple\ncherry", false, false, u"apple\nBanana\ncherry"},
        {u"Banana\napple\ncherry", true, false, u"cherry\nBanana\napple"},
        {u"A\na", false, true, u"A\na"},               // equal without case: text order kept
        {u"a\nA", false, true, u"a\nA"},
        {u"A\na", true, true, u"A\na"},                // descending is not the reverse for equal lines
        {u"A\na\nb", true, true, u"b\nA\na"},
        {u"A\na", false, false, u"a\nA"},              // with case: the small letter first
        {u"a\nA", true, false, u"A\na"},
        {u"b\rc\r\na", false, false, u"a\rb\rc"},
        {u"b\na\r\n", false, false, u"a\nb\n"},
        {u"b\r\n\r\n", false, false, u"\r\nb\r\n"},
        {u"\U00010400\n\U00010428", false, false, u"\U00010428\n\U00010400"},
        {u"\U00010400\n\U00010428", false, true, u"\U00010400\n\U00010428"},
    };
    const ScopedCultureOverride culture(EnUs());
    for (const auto& row : kCases) {
        SCOPED_TRACE(Shown(row.text) + (row.descending ? " descending" : "") + (row.ignoreCase ? " ignoring case" : ""));
        EXPECT_EQ(SortLines(row.text, row.descending, row.ignoreCase, EnUs()), row.expected);
        const BuiltinResult result = Call(
            &Bi_StringSortLines, {Value::Text(row.text), Value::Bool(row.descending), Value::Bool(row.ignoreCase)});
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.value, Value::Text(row.expected));
    }
}

TEST(StringSortLines, MovesViewsOfTheTextAndKeepsEveryLine) {
    const struct {
        std::u16string_view text;
        bool descending;
        std::vector<std::u16string_view> expected;
    } kCases[] = {
        {u"b\n\na", true, {u"b", u"a", u""}},  // joined, the empty last line reads as a closing break
        {u"b\n\na", false, {u"", u"a", u"b"}},
        {u"c\r\nb\na\n", false, {u"a", u"b", u"c"}},
        {u"a\na\n\n", true, {u"a", u"a", u""}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Shown(row.text) + (row.descending ? " descending" : ""));
        const std::u16string text(row.text);
        LineSplit split = SplitLinesKeepingBreaks(text);
        SortLineViews(split.lines, row.descending, false, EnUs());
        EXPECT_EQ(split.lines, row.expected);
        for (const std::u16string_view line : split.lines) {
            EXPECT_GE(line.data(), text.data());
            EXPECT_LE(line.data() + line.size(), text.data() + text.size());
        }
    }
}

TEST(StringSortLines, UsesTheCultureOfTheCallsStartForTheWholeSort) {
    CountingCulture first;
    CountingCulture second;
    const ScopedCultureOverride atStart(first);
    std::optional<ScopedCultureOverride> regionChange;  // destroyed before atStart
    first.onFirstCompare = [&] { regionChange.emplace(second); };

    const BuiltinResult result =
        Call(&Bi_StringSortLines, {Value::Text(u"d\nb\nc\na\ne"), Value::Bool(false), Value::Bool(false)});
    EXPECT_EQ(result.value, Value::Text(u"a\nb\nc\nd\ne"));
    EXPECT_GT(first.compares, 1);
    EXPECT_EQ(second.compares, 0);
    EXPECT_EQ(&CurrentCulture(), &second);  // the change did happen, and the next call sees it
}

TEST(StringSortLines, ATextOfOneLineIsNotCompared) {
    const struct {
        std::u16string_view text;
    } kCases[] = {{u""}, {u"abc"}, {u"abc\r\n"}, {u"\r"}};
    CountingCulture counting;
    for (const auto& row : kCases) {
        SCOPED_TRACE(Shown(row.text));
        EXPECT_EQ(SortLines(row.text, false, false, counting), row.text);
    }
    EXPECT_EQ(counting.compares, 0);
}

// Each row through RemoveDuplicateLines and through StringRemoveDuplicateLines.
TEST(StringRemoveDuplicateLines, KeepsTheFirstOfEachRepeat) {
    const struct {
        const ICulture& culture;
        std::u16string_view text;
        bool ignoreCase;
        std::u16string_view expected;
    } kCases[] = {
        {EnUs(), u"a\nb\na\n", false, u"a\nb\n"},
        {EnUs(), u"a\r\na\nb", false, u"a\r\nb"},
        {EnUs(), u"A\na", false, u"A\na"},
        {EnUs(), u"A\na", true, u"A"},                   // the first keeps its own case
        {EnUs(), u"a\nA", true, u"a"},
        {EnUs(), u"a\n\nb\n\n", false, u"a\n\nb\n"},     // the second empty line is a repeat
        {EnUs(), u"", false, u""},
        {EnUs(), u"\n\n", false, u"\n"},
        {EnUs(), u"b\na\nb\na", false, u"b\na"},         // order of first appearance
        {EnUs(), u"x\rX\r\n", true, u"x\r"},              // the end flag and first break are the text's
        {EnUs(), u"\u00C9t\u00E9\n\u00E9T\u00C9", true, u"\u00C9t\u00E9"},
        {EnUs(), u"I\ni", true, u"I"},
        {EnUs(), u"I\n\u0131", true, u"I\n\u0131"},      // dotless i is its own letter in English
        {Turkish(), u"I\n\u0131", true, u"I"},           // in Turkish it is the small I
        {Turkish(), u"I\ni", true, u"I\ni"},             // and i is the small dotted \u0130
        {Turkish(), u"i\n\u0130", true, u"i"},
        {Turkish(), u"I\n\u0131", false, u"I\n\u0131"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Shown(row.text) + (row.ignoreCase ? " ignoring case in " : " in ") +
                     base::Utf16ToUtf8(row.culture.CaseLocale().value_or(u"")));
        EXPECT_EQ(RemoveDuplicateLines(row.text, row.ignoreCase, row.culture), row.expected);
        const ScopedCultureOverride culture(row.culture);
        const BuiltinResult result =
            Call(&Bi_StringRemoveDuplicateLines, {Value::Text(row.text), Value::Bool(row.ignoreCase)});
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.value, Value::Text(row.expected));
    }
}

TEST(LineBuiltins, CheckTheirArgumentsFirst) {
    const struct {
        const char* name;
        BuiltinHandler handler;
        std::vector<Value> args;
        std::string_view error;
    } kCases[] = {
        {"StringSortLines", &Bi_StringSortLines, {Value::Text(u"b\na"), Value::Bool(false)},
         "argument count: expected 3, got 2"},
        {"StringSortLines", &Bi_StringSortLines, {Value::Text(u"b\na"), Value::Integer(1), Value::Bool(false)},
         "argument 2 has the wrong type"},
        {"StringRemoveDuplicateLines", &Bi_StringRemoveDuplicateLines,
         {Value::Text(u"a"), Value::Bool(false), Value::Bool(false)}, "argument count: expected 2, got 3"},
        {"StringRemoveDuplicateLines", &Bi_StringRemoveDuplicateLines, {Value::Integer(7), Value::Bool(false)},
         "argument 1 has the wrong type"},
        {"StringCompare", &Bi_StringCompare, {}, "argument count: expected 3, got 0"},
        {"StringCompare", &Bi_StringCompare, {Value::Text(u"a"), Value::Text(u"b"), Value::Text(u"true")},
         "argument 3 has the wrong type"},
    };
    const ScopedCultureOverride culture(EnUs());
    for (const auto& row : kCases) {
        SCOPED_TRACE(std::string(row.name) + ": " + std::string(row.error));
        const BuiltinResult result = Call(row.handler, row.args);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, row.error);
    }
}

}  // namespace
}  // namespace vn::scripting
