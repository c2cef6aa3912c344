// Exact comparison of an Integer with a double, at the places where converting the Integer would
// round: beyond 2^53, at ±2^63, and just beside whole numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Builtins/Math/NumberOrder.h"

namespace vn::scripting {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
// This is 2^63 - 1, which no double holds: converting it rounds up to 2^63. The smallest Integer,
// -2^63, converts exactly.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Turns an ordering into a word, so that a failed check prints something readable. NaN makes all
// three comparisons false and falls through to "unordered".
const char* Name(std::partial_ordering order) {
    if (order < 0) return "less";
    if (order > 0) return "greater";
    if (order == 0) return "equal";
    return "unordered";
}

// The large reals are neighbours on the double grid: 9223372036854774784 is 2^63 - 1024, the last
// double below 2^63, and -9223372036854777856 is -2^63 - 2048, the first one below the Integer
// range. With -2 against -2.5, dropping the fraction would leave a tie, so the fraction has to
// decide.
TEST(NumberOrder, IntegerAgainstRealIsExact) {
    const struct {
        std::int64_t integer;
        double real;
        const char* expected;
    } kRows[] = {
        {9007199254740993, 9007199254740992.0, "greater"},
        {9007199254740991, 9007199254740992.0, "less"},
        {9007199254740992, 9007199254740992.0, "equal"},
        {kMax, 9223372036854775808.0, "less"},
        {kMax, 9223372036854774784.0, "greater"},
        {kMin, -9223372036854775808.0, "equal"},
        {kMin + 1, -9223372036854775808.0, "greater"},
        {kMin, -9223372036854777856.0, "greater"},
        {2, 2.5, "less"},
        {3, 2.5, "greater"},
        {-2, -2.5, "greater"},
        {-3, -2.5, "less"},
        {0, -0.0, "equal"},
        {0, 5e-324, "less"},
        {0, -5e-324, "greater"},
        {-1, -0.9999999999999999, "less"},
        {kMax, std::numeric_limits<double>::infinity(), "less"},
        {kMin, -std::numeric_limits<double>::infinity(), "greater"},
        {0, std::numeric_limits<double>::quiet_NaN(), "unordered"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::to_string(row.integer) + " against " + std::to_string(row.real));
        // Compares the characters; EXPECT_EQ would compare the two pointers.
        EXPECT_STREQ(Name(CompareIntegerToReal(row.integer, row.real)), row.expected);
    }
}

// Swapping the arguments has to mirror the answer, not repeat it. The two Integers near the top
// differ by 1 but round to the same double, so they must be compared as Integers.
TEST(NumberOrder, EitherOrderOfArgumentsAgrees) {
    const Value big = Value::Integer(9007199254740993);
    const Value real = Value::Real(9007199254740992.0);
    EXPECT_STREQ(Name(CompareNumbers(big, real)), "greater");
    EXPECT_STREQ(Name(CompareNumbers(real, big)), "less");
    EXPECT_STREQ(Name(CompareNumbers(Value::Integer(kMax), Value::Integer(kMax - 1))), "greater");
    EXPECT_STREQ(Name(CompareNumbers(Value::Real(-0.0), Value::Real(0.0))), "equal");
    EXPECT_STREQ(Name(CompareNumbers(Value::Real(std::nan("")), Value::Integer(1))), "unordered");
}

}  // namespace
}  // namespace vn::scripting
