/*
 * Runs tables of operators and operands through EvaluateBinary and EvaluateUnary directly, with no
 * program or machine around them. The rows pin down wrapped integers, mixed types, NaN and signed
 * zero, and the plain value that comes back when an operator does not take its operands' types.
 * Arithmetic and unary results go through SameValue, which is stricter than == about reals;
 * comparisons and logic give a Bool and are compared directly. Each row is traced, so a failure
 * names its operator and operands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Scripting/Operators.h"
#include "ValuePrinting.h"

namespace vn::scripting {
namespace {

// The two ends of the integer range, where results wrap: kMax + 1 is kMin, and kMin - 1 is kMax.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Short makers, one for each type of Value used in the tables, so that a row reads as operator,
// operands and result.
Value I(std::int64_t v) { return Value::Integer(v); }
Value R(double v) { return Value::Real(v); }
Value T(const char16_t* v) { return Value::Text(v); }
Value B(bool v) { return Value::Bool(v); }
Value W(std::uintptr_t v) { return Value::Window(static_cast<WindowHandle>(v)); }

// Identity of results, with NaN equal to NaN and -0.0 apart from 0.0.
bool SameValue(const Value& a, const Value& b) {
    if (a.IsReal() && b.IsReal()) {
        // NaN compares unequal even to itself, so it is settled first: the values match only if
        // both are NaN.
        if (std::isnan(a.AsReal()) || std::isnan(b.AsReal())) return std::isnan(a.AsReal()) && std::isnan(b.AsReal());
        // 0.0 == -0.0 holds, so the sign bit is what tells a negated zero from a plain one.
        return a.AsReal() == b.AsReal() && std::signbit(a.AsReal()) == std::signbit(b.AsReal());
    }
    return a == b;
}

// An Integer with a Real is computed as Real: 1 + 0.5 is 1.5. Text can only be added to Text.
// Other pairs, such as Bool with Bool or Window with Integer, give Integer 0 and no error.
TEST(Operators, ArithmeticOverEveryPairOfTypes) {
    // Integer results keep the low 64 bits: kMax * 2 is 2^64 - 2, which reads as -2. Division
    // truncates toward zero, so -7 / 2 is -3. A zero divisor gives 0, as a Real when either
    // operand is Real, and 0.0 even for a divisor of -0.0. kMin / -1 gives kMin; the plain C++
    // division would overflow.
    const struct {
        // Shift counts from 0 to 63 are used as they are; others give 0, so -8 shifted right by 70
        // is 0 and not -1. Within the range a right shift copies the sign: -8 by 1 is -4, and kMin
        // by 63 is -1. Bit operators and shifts take Integers only; a Real on either side gives
        // Integer 0.
        OpCode op;
        Value left;
        Value right;
        Value expected;
    } kRows[] = {
        {OpCode::Add, I(2), I(3), I(5)},
        {OpCode::Add, I(kMax), I(1), I(kMin)},
        {OpCode::Add, I(1), R(0.5), R(1.5)},
        {OpCode::Add, R(0.5), I(1), R(1.5)},
        {OpCode::Add, R(0.25), R(0.5), R(0.75)},
        {OpCode::Add, T(u"ab"), T(u"c"), T(u"abc")},
        {OpCode::Add, T(u""), T(u""), T(u"")},
        {OpCode::Add, T(u"a"), I(1), I(0)},
        {OpCode::Add, I(1), T(u"a"), I(0)},
        {OpCode::Add, B(true), I(1), I(0)},
        {OpCode::Add, B(true), B(true), I(0)},
        {OpCode::Add, W(1), W(2), I(0)},
        {OpCode::Add, W(1), I(2), I(0)},
        {OpCode::Add, T(u"1"), R(1.0), I(0)},
        {OpCode::Sub, I(2), I(5), I(-3)},
        {OpCode::Sub, I(kMin), I(1), I(kMax)},
        {OpCode::Sub, R(1.0), I(3), R(-2.0)},
        {OpCode::Sub, T(u"ab"), T(u"b"), I(0)},
        {OpCode::Sub, B(false), B(false), I(0)},
        {OpCode::Mul, I(6), I(7), I(42)},
        {OpCode::Mul, I(kMax), I(2), I(-2)},
        {OpCode::Mul, I(kMin), I(-1), I(kMin)},
        {OpCode::Mul, I(3), R(0.5), R(1.5)},
        {OpCode::Mul, T(u"a"), I(3), I(0)},
        {OpCode::Div, I(7), I(2), I(3)},
        {OpCode::Div, I(-7), I(2), I(-3)},
        {OpCode::Div, I(7), I(-2), I(-3)},
        {OpCode::Div, I(7), I(0), I(0)},
        {OpCode::Div, I(kMin), I(-1), I(kMin)},
        {OpCode::Div, I(5), I(-1), I(-5)},
        {OpCode::Div, I(kMin), I(1), I(kMin)},
        {OpCode::Div, R(7.0), I(0), R(0.0)},
        {OpCode::Div, I(7), R(0.0), R(0.0)},
        {OpCode::Div, I(7), R(-0.0), R(0.0)},
        {OpCode::Div, R(7.0), I(2), R(3.5)},
        {OpCode::Div, R(1.0), R(kNaN), R(kNaN)},
        {OpCode::Div, T(u"a"), T(u"b"), I(0)},
        {OpCode::Div, W(4), I(2), I(0)},
        {OpCode::BitAnd, I(0b1100), I(0b1010), I(0b1000)},
        {OpCode::BitOr, I(0b1100), I(0b1010), I(0b1110)},
        {OpCode::BitXor, I(0b1100), I(0b1010), I(0b0110)},
        {OpCode::BitAnd, I(-1), I(kMin), I(kMin)},
        {OpCode::BitAnd, R(3.0), I(1), I(0)},
        {OpCode::BitOr, I(1), R(2.0), I(0)},
        {OpCode::BitXor, T(u"a"), T(u"a"), I(0)},
        {OpCode::BitOr, B(true), B(false), I(0)},
        {OpCode::ShiftLeft, I(1), I(3), I(8)},
        {OpCode::ShiftLeft, I(1), I(63), I(kMin)},
        {OpCode::ShiftLeft, I(1), I(64), I(0)},
        {OpCode::ShiftLeft, I(1), I(-1), I(0)},
        {OpCode::ShiftLeft, I(-1), I(1), I(-2)},
        {OpCode::ShiftLeft, R(1.0), I(1), I(0)},
        {OpCode::ShiftRight, I(-8), I(1), I(-4)},
        {OpCode::ShiftRight, I(-8), I(70), I(0)},
        {OpCode::ShiftRight, I(kMin), I(63), I(-1)},
        {OpCode::ShiftRight, I(8), I(-1), I(0)},
        {OpCode::ShiftRight, I(8), I(0), I(8)},
        {OpCode::ShiftRight, I(8), R(1.0), I(0)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(testing::Message() << OpCodeName(static_cast<std::uint8_t>(row.op)) << " "
                                        << testing::PrintToString(row.left) << ", "
                                        << testing::PrintToString(row.right));
        const Value result = EvaluateBinary(row.op, row.left, row.right);
        // EXPECT_TRUE would only report false, so the actual value is printed with it.
        EXPECT_TRUE(SameValue(result, row.expected)) << testing::PrintToString(result);
    }
}

// Text is ordered by UTF-16 code unit: "B" (0x42) comes before "a" (0x61), and a prefix before the
// longer text. Numbers are compared as doubles: 9007199254740993 rounds to 9007199254740992, so
// neither of the two is less than the other.
TEST(Operators, ComparisonsAndLogic) {
    // With a NaN, Less and Greater are false but LessEqual and GreaterEqual are true, as if each
    // were the negation of the opposite test. Pairs without an order, such as Text with Integer or
    // two Windows, give false for all of these, so one test can't simply be rewritten as the
    // negation of another.
    const struct {
        OpCode op;
        Value left;
        Value right;
        // And and Or go by the truth of each operand: zero, -0.0, empty text and window 0 count as
        // false, NaN as true. Equality converts between Integer and Real (2 equals 2.0), but not
        // between Text or Bool and a number.
        bool expected;
    } kRows[] = {
        {OpCode::Less, T(u"a"), T(u"b"), true},
        {OpCode::Less, T(u"a"), T(u"ab"), true},
        {OpCode::Less, T(u"ab"), T(u"a"), false},
        {OpCode::Less, T(u"B"), T(u"a"), true},
        {OpCode::Less, T(u""), T(u"a"), true},
        {OpCode::LessEqual, T(u"a"), T(u"a"), true},
        {OpCode::Greater, T(u"\xE9"), T(u"z"), true},                 // ordinal: U+00E9 above 'z'
        {OpCode::Greater, T(u"\xFFFF"), T(u"\xD800\xDC00"), true},    // code units, unsigned
        {OpCode::GreaterEqual, T(u"b"), T(u"a"), true},
        {OpCode::Less, I(2), R(2.5), true},
        {OpCode::Less, R(2.5), I(2), false},
        {OpCode::LessEqual, I(2), I(2), true},
        {OpCode::Greater, I(3), I(2), true},
        {OpCode::GreaterEqual, I(-3), I(2), false},
        // Integers beyond 2^53 compare as doubles.
        {OpCode::Less, I(9007199254740992), I(9007199254740993), false},
        {OpCode::LessEqual, I(9007199254740993), I(9007199254740992), true},
        {OpCode::Less, T(u"1"), I(2), false},
        {OpCode::GreaterEqual, T(u"1"), I(2), false},
        {OpCode::LessEqual, B(false), B(true), false},
        {OpCode::GreaterEqual, W(1), W(1), false},
        {OpCode::Less, R(kNaN), I(1), false},
        {OpCode::Greater, R(kNaN), I(1), false},
        {OpCode::LessEqual, R(kNaN), I(1), true},
        {OpCode::GreaterEqual, I(1), R(kNaN), true},
        {OpCode::Equal, R(kNaN), R(kNaN), false},
        {OpCode::NotEqual, R(kNaN), R(kNaN), true},
        {OpCode::Equal, I(2), R(2.0), true},
        {OpCode::Equal, T(u"a"), T(u"a"), true},
        {OpCode::Equal, T(u"1"), I(1), false},
        {OpCode::Equal, B(true), I(1), false},
        {OpCode::NotEqual, W(5), W(5), false},
        {OpCode::And, I(1), T(u"x"), true},
        {OpCode::And, I(1), T(u""), false},
        {OpCode::And, R(kNaN), B(true), true},
        {OpCode::Or, I(0), R(-0.0), false},
        {OpCode::Or, W(0), W(9), true},
        {OpCode::Or, T(u""), B(false), false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(testing::Message() << OpCodeName(static_cast<std::uint8_t>(row.op)) << " "
                                        << testing::PrintToString(row.left) << ", "
                                        << testing::PrintToString(row.right));
        // The expected value is a Bool, so neither NaN nor signed zero can arise and == is enough.
        EXPECT_EQ(EvaluateBinary(row.op, row.left, row.right), B(row.expected));
    }
}

// Not accepts every type and inverts its truth, so NaN, which counts as true, gives false. Negate
// takes numbers and BitNot only Integers; other operands give Integer 0. Negating kMin gives kMin
// again, because its positive counterpart is one above kMax.
TEST(Operators, UnaryOverEveryType) {
    const struct {
        OpCode op;
        Value operand;
        Value expected;
    } kRows[] = {
        {OpCode::Not, B(true), B(false)},
        {OpCode::Not, I(0), B(true)},
        {OpCode::Not, R(kNaN), B(false)},
        {OpCode::Not, T(u""), B(true)},
        {OpCode::Not, W(0), B(true)},
        {OpCode::Negate, I(5), I(-5)},
        {OpCode::Negate, I(kMin), I(kMin)},
        {OpCode::Negate, R(1.5), R(-1.5)},
        {OpCode::Negate, R(0.0), R(-0.0)},
        {OpCode::Negate, T(u"5"), I(0)},
        {OpCode::Negate, B(true), I(0)},
        {OpCode::Negate, W(3), I(0)},
        {OpCode::BitNot, I(0), I(-1)},
        {OpCode::BitNot, I(kMax), I(kMin)},
        {OpCode::BitNot, R(1.0), I(0)},
        {OpCode::BitNot, T(u"a"), I(0)},
        {OpCode::BitNot, B(false), I(0)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(testing::Message() << OpCodeName(static_cast<std::uint8_t>(row.op)) << " "
                                        << testing::PrintToString(row.operand));
        const Value result = EvaluateUnary(row.op, row.operand);
        // The sign check matters here: negating 0.0 must give -0.0, which == would accept as 0.0.
        EXPECT_TRUE(SameValue(result, row.expected)) << testing::PrintToString(result);
    }
}

}  // namespace
}  // namespace vn::scripting
