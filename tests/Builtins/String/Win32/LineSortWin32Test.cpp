// The line builtins with the system's own culture: CompareStringEx and LCMapStringEx for the user's
// default locale (en-US in the test prefix), no preset in between.
#include <gtest/gtest.h>

#include <vector>

#include "Builtins/String/Culture.h"
#include "Builtins/String/LineSort.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ValuePrinting.h"

namespace vn::scripting {
namespace {

// Each call gets a new context, so no state passes from one row to the next.
BuiltinResult Call(BuiltinHandler handler, std::vector<Value> args) {
    ExecutionContext context;
    return handler(args, context);
}

TEST(LineSortWin32, TheSystemCultureIsInUse) {
    // Compares addresses, not behaviour: with a culture override in force, the expectations below
    // would be tested against the wrong object.
    EXPECT_EQ(&CurrentCulture(), &PlatformCulture());
}

TEST(LineSortWin32, CompareFollowsTheSystemsOrder) {
    // The results are exactly -1, 0 or 1, not just a sign, because the builtin hands the number on
    // as an Integer value.
    const struct {
        std::u16string_view a;
        std::u16string_view b;
        bool ignoreCase;
        int expected;
    } kCases[] = {
        {u"apple", u"Banana", false, -1},  // language order, not character codes
        {u"Banana", u"apple", false, 1},
        {u"a", u"A", false, -1},           // the small letter first
        {u"a", u"A", true, 0},
        {u"b", u"a", false, 1},
        {u"", u"", false, 0},
        {u"", u"a", false, -1},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.a) + " vs " + base::Utf16ToUtf8(row.b) + (row.ignoreCase ? " ignoring case" : ""));
        EXPECT_EQ(CompareLinesForSort(row.a, row.b, row.ignoreCase), row.expected);
        // The same row goes through the builtin as well, which must agree with the direct
        // comparison.
        const BuiltinResult result =
            Call(&Bi_StringCompare, {Value::Text(row.a), Value::Text(row.b), Value::Bool(row.ignoreCase)});
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.value, Value::Integer(row.expected));
    }
}

TEST(LineSortWin32, SortAndDeduplicateWithTheSystemCulture) {
    // For sorting, the first flag reverses the order and the second ignores case. Lines that tie
    // keep their input order, so "A\na" stays as it is when case is ignored. Reversed, the empty
    // line of "b\n\na" comes last, which leaves the result ending in a line break. Removing
    // duplicates keeps the first spelling met. Mixed line breaks come back as "\r\n" throughout,
    // while text with only "\n" keeps it.
    const struct {
        BuiltinHandler handler;
        std::vector<Value> args;
        std::u16string_view expected;
    } kCases[] = {
        {&Bi_StringSortLines, {Value::Text(u"Banana\r\napple\ncherry\n"), Value::Bool(false), Value::Bool(false)},
         u"apple\r\nBanana\r\ncherry\r\n"},
        {&Bi_StringSortLines, {Value::Text(u"A\na"), Value::Bool(false), Value::Bool(false)}, u"a\nA"},
        {&Bi_StringSortLines, {Value::Text(u"A\na"), Value::Bool(false), Value::Bool(true)}, u"A\na"},
        {&Bi_StringSortLines, {Value::Text(u"b\n\na"), Value::Bool(true), Value::Bool(false)}, u"b\na\n"},
        {&Bi_StringRemoveDuplicateLines, {Value::Text(u"A\na\nB"), Value::Bool(true)}, u"A\nB"},
        {&Bi_StringRemoveDuplicateLines, {Value::Text(u"A\na\nB"), Value::Bool(false)}, u"A\na\nB"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.args[0].AsText()));
        const BuiltinResult result = Call(row.handler, row.args);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.value, Value::Text(row.expected));
    }
}

}  // namespace
}  // namespace vn::scripting
