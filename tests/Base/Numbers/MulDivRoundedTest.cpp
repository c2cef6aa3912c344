/*
 * Checks a 32-bit multiply-then-divide that rounds to the nearest integer, over one table of
 * ordinary, halfway and refused cases.
 */
#include "Base/Numbers/MulDivRounded.h"

#include <gtest/gtest.h>

#include <climits>

namespace vn::base {
namespace {

TEST(MulDivRounded, RoundsHalfAwayFromZeroAndRefusesWhatDoesNotFit) {
    const struct {
        std::int32_t number, numerator, denominator, expected;
    } kRows[] = {{3, 1, 2, 2},       {-3, 1, 2, -2},       {5, 1, 4, 1},          {7, 1, 4, 2},
                 {1, 1, 0, -1},      {250, 144, 96, 375},  {3, 1, -2, -2},        {INT_MAX, 2, 2, INT_MAX},
                 {INT_MAX, 2, 1, -1}, {INT_MIN, 1, 1, INT_MIN}, {INT_MIN, -1, 1, -1}};
    // 3 * 1 / 2 = 1.5 gives 2 and -1.5 gives -2. A zero divisor gives -1, as does INT_MIN * -1,
    // whose 2147483648 exceeds INT_MAX.
    for (const auto& row : kRows) {
        SCOPED_TRACE(testing::Message() << row.number << " * " << row.numerator << " / " << row.denominator);
        EXPECT_EQ(MulDivRounded(row.number, row.numerator, row.denominator), row.expected);
    }
}

}  // namespace
}  // namespace vn::base
