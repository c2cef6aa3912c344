/*
 * Checks Value and its free functions IsTruthy, ValueToText and ValuesEqual against tables of
 * literal cases. The tests share no state: a table test builds its rows, walks them in a loop and
 * opens a SCOPED_TRACE naming the row, so a failure shows which value was at work. Those traces go
 * through Describe and the PrintTo overload, which itself relies on ValueToText and on the numeric
 * type codes. Two further tests follow Values through copies and moves, with most weight on Text,
 * the one type whose moved-from state differs from its source.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Base/Text/Utf.h"
#include "Scripting/Value.h"
#include "ValuePrinting.h"

namespace vn::scripting {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// Lets rows give a handle as a plain number, which needs an explicit cast to become a
// WindowHandle.
Value Win(std::uintptr_t handle) { return Value::Window(static_cast<WindowHandle>(handle)); }

// PrintToString finds the PrintTo overload for Value, so the result reads like "Integer -3" and
// can be joined into a trace message.
std::string Describe(const Value& value) { return ::testing::PrintToString(value); }

TEST(Value, AlternativesKeepTheirTypeCodes) {
    const struct {
        Value value;
        TypeCode type;
    } kCases[] = {
        {Value::Bool(false), TypeCode::Bool},     {Value::Integer(-3), TypeCode::Integer},
        {Value::Real(2.5), TypeCode::Real},       {Value::Text(u"x"), TypeCode::Text},
        {Win(0x1A2B), TypeCode::Window},          {Value(), TypeCode::Integer},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Describe(row.value));
        EXPECT_EQ(row.value.Type(), row.type);
    }
    // The numbers matter as well as the names: PrintTo uses the type code as an index into its
    // array of names, where "Window" sits at 4 and "Any" at 5. Reordering the enumeration would
    // mislabel failure messages.
    EXPECT_EQ(static_cast<int>(TypeCode::Window), 4);
    EXPECT_EQ(static_cast<int>(TypeCode::Any), 5);
    EXPECT_EQ(Value().AsInteger(), 0);
}

// The long text forces the string onto the heap, where a shallow copy would share storage. The
// copy is made first and then serves as the reference for what each move must deliver.
TEST(Value, CopiesDeeplyAndLeavesAMovedTextEmpty) {
    Value original = Value::Text(u"a text long enough to live outside the small-string buffer");
    Value copy = original;
    EXPECT_EQ(copy, original);

    Value moved = std::move(original);
    EXPECT_EQ(moved, copy);
    EXPECT_TRUE(original.IsText());  // NOLINT(bugprone-use-after-move): the moved-from state is defined
    EXPECT_TRUE(original.AsText().empty());

    // Here the target changes type on each assignment: Integer to Text, then Text to Bool. The old
    // content must be given up and the new type taken over.
    Value assigned = Value::Integer(1);
    assigned = std::move(moved);
    EXPECT_EQ(assigned, copy);
    EXPECT_TRUE(moved.IsText());  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(moved.AsText().empty());

    assigned = Value::Bool(true);
    EXPECT_TRUE(assigned.IsBool());
}

// Copy and move, construction and assignment, from every type onto every type: the target ends up
// identical to the source, a copied source is unchanged, and a moved-from Text is an empty Text.
TEST(Value, CopiesAndMovesBetweenEveryPairOfTypes) {
    // The set holds both Bool values, so an assignment within one type still has a change to show,
    // and texts on either side of the small-string limit. The window handle uses its upper 32
    // bits, which a narrowing copy would lose.
    const Value kValues[] = {Value::Bool(true),  Value::Integer(-42), Value::Real(-0.5),
                             Value::Text(u"short"),
                             Value::Text(u"a text long enough to live outside the small-string buffer"),
                             Win(0xFFFF'0000'1234'5678), Value::Bool(false)};
    for (const Value& from : kValues) {
        {
            SCOPED_TRACE("construction from " + Describe(from));
            Value source = from;
            const Value copy(source);
            EXPECT_EQ(copy, from);
            EXPECT_EQ(source, from);
            // Must come after the check that copying left the source unchanged, because this step
            // empties a Text source.
            const Value moved(std::move(source));
            EXPECT_EQ(moved, from);
            if (from.IsText()) {
                EXPECT_EQ(source, Value::Text(u""));  // NOLINT(bugprone-use-after-move)
            }
        }
        // Seven values onto seven give 49 pairs, same-type pairs included. Each target starts out
        // holding another row's value, so leftovers of the old content would show in the
        // comparison.
        for (const Value& to : kValues) {
            SCOPED_TRACE(Describe(from) + " onto " + Describe(to));
            Value source = from;
            Value target = to;
            target = source;
            EXPECT_EQ(target, from);
            EXPECT_EQ(source, from);

            Value movedTarget = to;
            // Reuses the source that the copy assignment above was shown to leave intact.
            movedTarget = std::move(source);
            EXPECT_EQ(movedTarget, from);
            if (from.IsText()) {
                EXPECT_EQ(source, Value::Text(u""));  // NOLINT(bugprone-use-after-move)
            } else {
                EXPECT_EQ(source, from);  // NOLINT(bugprone-use-after-move): scalars are copied
            }
        }
        SCOPED_TRACE("self-assignment of " + Describe(from));
        Value self = from;
        // The alias hides the self-assignment from compiler warnings. Moving a Text onto itself
        // must keep its characters, although a move to a different Value would leave the source
        // empty.
        Value& alias = self;
        self = static_cast<const Value&>(alias);
        EXPECT_EQ(self, from);
        self = std::move(alias);
        EXPECT_EQ(self, from);
    }
}

// Numbers are false just when they equal zero, so -0.0 is false while NaN and 1e-300 are true. A
// Text is judged by length and not by meaning: "0", "false" and a single space are all true.
TEST(IsTruthy, FollowsEachTypesRule) {
    const struct {
        Value value;
        bool truthy;
    } kCases[] = {
        {Value::Bool(true), true},
        {Value::Bool(false), false},
        {Value::Integer(0), false},
        {Value::Integer(-1), true},
        {Value::Integer(std::numeric_limits<std::int64_t>::min()), true},
        {Value::Real(0.0), false},
        {Value::Real(-0.0), false},
        {Value::Real(kNaN), true},
        {Value::Real(1e-300), true},
        {Value::Real(-kInf), true},
        {Value::Text(u""), false},
        {Value::Text(u"0"), true},
        {Value::Text(u"false"), true},
        {Value::Text(u" "), true},
        {Win(0), false},
        {Win(1), true},
        {Win(0xFFFF'FFFF'FFFF'FFFFull), true},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Describe(row.value));
        EXPECT_EQ(IsTruthy(row.value), row.truthy);
    }
}

// Reals print with six decimals and no exponent, and a negative zero keeps its sign. Windows print
// as 0x and sixteen uppercase hex digits, padded with zeros. Text comes back unchanged, without
// quotes or escapes.
TEST(ValueToText, GivesTheCanonicalForms) {
    const struct {
        Value value;
        std::u16string_view text;
    } kCases[] = {
        {Value::Bool(true), u"true"},
        {Value::Bool(false), u"false"},
        {Value::Integer(0), u"0"},
        {Value::Integer(42), u"42"},
        {Value::Integer(-7), u"-7"},
        {Value::Integer(std::numeric_limits<std::int64_t>::max()), u"9223372036854775807"},
        {Value::Integer(std::numeric_limits<std::int64_t>::min()), u"-9223372036854775808"},
        {Value::Real(2.5), u"2.500000"},
        {Value::Real(0.1), u"0.100000"},
        {Value::Real(-0.0), u"-0.000000"},
        {Value::Real(0.0), u"0.000000"},
        {Value::Real(1.0 / 3.0), u"0.333333"},
        {Value::Real(2.0 / 3.0), u"0.666667"},
        {Value::Real(-1.5), u"-1.500000"},
        {Value::Real(0.0000005), u"0.000000"},  // the double lies just below the half
        {Value::Real(0.0000015), u"0.000002"},
        {Value::Real(123456.7890125), u"123456.789012"},
        {Value::Real(1e20), u"100000000000000000000.000000"},
        {Value::Real(1e-7), u"0.000000"},
        {Value::Real(kInf), u"inf"},
        {Value::Real(-kInf), u"-inf"},
        {Value::Real(kNaN), u"nan"},
        {Value::Text(u""), u""},
        {Value::Text(u"caf\u00E9 \U0001F600"), u"caf\u00E9 \U0001F600"},
        {Win(0), u"0x0000000000000000"},
        {Win(0x1A2B), u"0x0000000000001A2B"},
        {Win(0xabcdef), u"0x0000000000ABCDEF"},
        {Win(0xFFFF'FFFF'FFFF'FFFFull), u"0xFFFFFFFFFFFFFFFF"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Describe(row.value));
        EXPECT_EQ(ValueToText(row.value), row.text);
    }
}

// The largest double has 309 digits before the point, and ".000000" adds 7, giving 316 characters,
// or 317 with a minus sign. A shorter fixed buffer would cut the text off.
TEST(ValueToText, PrintsTheLargestRealWhole) {
    const std::u16string text = ValueToText(Value::Real(std::numeric_limits<double>::max()));
    ASSERT_EQ(text.size(), 309u + 7u);
    EXPECT_EQ(text.substr(0, 12), u"179769313486");
    EXPECT_EQ(text.substr(309), u".000000");
    EXPECT_EQ(ValueToText(Value::Real(-std::numeric_limits<double>::max())).size(), 1u + 309u + 7u);
}

TEST(ValuesEqual, DecidesByTheTwoTypeCodes) {
    // Separates the two ways of comparing: against a Real the Integer is converted to double and
    // equals 2^53, while against another Integer all 64 bits count and the two differ.
    const std::int64_t kBeyondDouble = (std::int64_t{1} << 53) + 1;  // rounds to 2^53 as a double
    const struct {
        Value a;
        Value b;
        bool equal;
    } kCases[] = {
        {Value::Bool(true), Value::Bool(true), true},
        {Value::Bool(true), Value::Bool(false), false},
        {Value::Integer(5), Value::Integer(5), true},
        {Value::Integer(5), Value::Integer(-5), false},
        {Value::Real(0.5), Value::Real(0.5), true},
        {Value::Real(0.0), Value::Real(-0.0), true},
        {Value::Real(kNaN), Value::Real(kNaN), false},
        {Value::Real(kInf), Value::Real(kInf), true},
        {Value::Text(u"abc"), Value::Text(u"abc"), true},
        {Value::Text(u"abc"), Value::Text(u"ABC"), false},
        {Value::Text(u"abc"), Value::Text(u"abc "), false},
        {Value::Text(u"\u00E9"), Value::Text(u"e\u0301"), false},  // no normalisation
        {Value::Text(u""), Value::Text(u""), true},
        {Win(0x10), Win(0x10), true},
        {Win(0x10), Win(0x11), false},
        {Value::Integer(1), Value::Real(1.0), true},
        {Value::Real(1.0), Value::Integer(1), true},
        {Value::Integer(1), Value::Real(1.5), false},
        {Value::Integer(0), Value::Real(-0.0), true},
        {Value::Integer(kBeyondDouble), Value::Real(9007199254740992.0), true},
        {Value::Integer(kBeyondDouble), Value::Integer(kBeyondDouble - 1), false},
        {Value::Real(kNaN), Value::Integer(0), false},
        {Value::Bool(true), Value::Integer(1), false},
        {Value::Integer(0), Value::Bool(false), false},
        {Value::Bool(true), Value::Real(1.0), false},
        {Win(1), Value::Integer(1), false},
        {Value::Integer(0), Win(0), false},
        {Value::Text(u"1"), Value::Integer(1), false},
        {Value::Real(1.0), Value::Text(u"1.000000"), false},
        {Value::Text(u"true"), Value::Bool(true), false},
        {Value::Text(u""), Win(0), false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Describe(row.a) + " vs " + Describe(row.b));
        EXPECT_EQ(ValuesEqual(row.a, row.b), row.equal);
        // Equality must not depend on operand order, so each row is tried both ways and a mixed
        // pair needs listing only once.
        EXPECT_EQ(ValuesEqual(row.b, row.a), row.equal);
    }
}

}  // namespace
}  // namespace vn::scripting
