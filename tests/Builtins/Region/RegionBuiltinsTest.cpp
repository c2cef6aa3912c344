// The Region builtins: the documented grid cases, arguments at the ends of the Integer range (which
// must neither overflow nor lose a valid cell), and every pixel of small grids against the cell that
// RegionGetCellIndexAt names.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "Builtins/Region/RegionGrid.h"
#include "Builtins/String/BuiltinCallSupport.h"

namespace vn::scripting {
namespace {

using namespace testing;

// Checks how a rectangle is divided into a grid of cells, numbered row by row from 0. The first
// two tests and the one on extreme values go through the builtins, which answer -1 where there is
// no cell or the result does not fit. The last one calls ComputeRegionCell and RegionCellIndexAt
// directly, where an empty optional says the same, and compares the two with each other over many
// small grids.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// kMin + kMax is -1, so a rectangle that starts at kMin and is kMax wide has its last pixel at -2.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
// 2^32 columns by 2^32 rows make 2^64 cells, a product that wraps to 0 in 64 bits.
constexpr std::int64_t kTwo32 = std::int64_t{1} << 32;

// The order is x, y, width, height, columns, rows, then either a cell index or the two coordinates
// of a point.
std::vector<Value> Args(std::initializer_list<std::int64_t> values) {
    std::vector<Value> args;
    for (const std::int64_t value : values) args.push_back(I(value));
    return args;
}

TEST(RegionBuiltins, AnswerTheDocumentedCases) {
    // An index splits into row = index / columns and column = index % columns: cell 5 of 3 columns
    // is row 1, column 2. With the origin -100, -50 its x is -100 + 7 = -93 and its first y is -50
    // + 4 = -46, so the point -93, -46 gives 1 × 3 + 2 = 5 again. The right and bottom edges lie
    // outside: in a width of 10 the last pixel is 9. Sizes or counts of zero or less give -1, not
    // an error.
    RunBuiltinRows<base::StringId::ArgumentWrongType>({
        // 10 × 10 in 3 × 3: columns 4, 3, 3 wide at 0, 4, 7; rows likewise.
        {"x of cell 4", &Bi_RegionGetX, Args({0, 0, 10, 10, 3, 3, 4}), I(4)},
        {"y of cell 4", &Bi_RegionGetY, Args({0, 0, 10, 10, 3, 3, 4}), I(4)},
        {"x of cell 2", &Bi_RegionGetX, Args({0, 0, 10, 10, 3, 3, 2}), I(7)},
        {"width of cell 4", &Bi_RegionGetWidth, Args({0, 0, 10, 10, 3, 3, 4}), I(3)},
        {"width of cell 0", &Bi_RegionGetWidth, Args({0, 0, 10, 10, 3, 3, 0}), I(4)},
        {"height of cell 0", &Bi_RegionGetHeight, Args({0, 0, 10, 10, 3, 3, 0}), I(4)},
        {"height of cell 8", &Bi_RegionGetHeight, Args({0, 0, 10, 10, 3, 3, 8}), I(3)},
        {"point 9,3", &Bi_RegionGetCellIndexAt, Args({0, 0, 10, 10, 3, 3, 9, 3}), I(2)},
        {"point 4,4", &Bi_RegionGetCellIndexAt, Args({0, 0, 10, 10, 3, 3, 4, 4}), I(4)},
        {"point 3,7", &Bi_RegionGetCellIndexAt, Args({0, 0, 10, 10, 3, 3, 3, 7}), I(6)},
        {"the right edge", &Bi_RegionGetCellIndexAt, Args({0, 0, 10, 10, 3, 3, 10, 0}), I(-1)},
        {"the bottom edge", &Bi_RegionGetCellIndexAt, Args({0, 0, 10, 10, 3, 3, 0, 10}), I(-1)},
        {"left of the rectangle", &Bi_RegionGetCellIndexAt, Args({0, 0, 10, 10, 3, 3, -1, 0}), I(-1)},
        // Width 3 in 5 columns: 1, 1, 1, 0, 0 wide at 0, 1, 2, 3, 3.
        {"5 columns of 3: x of 3", &Bi_RegionGetX, Args({0, 0, 3, 1, 5, 1, 3}), I(3)},
        {"5 columns of 3: x of 4", &Bi_RegionGetX, Args({0, 0, 3, 1, 5, 1, 4}), I(3)},
        {"5 columns of 3: width of 2", &Bi_RegionGetWidth, Args({0, 0, 3, 1, 5, 1, 2}), I(1)},
        {"5 columns of 3: width of 4", &Bi_RegionGetWidth, Args({0, 0, 3, 1, 5, 1, 4}), I(0)},
        {"5 columns of 3: the last pixel", &Bi_RegionGetCellIndexAt, Args({0, 0, 3, 1, 5, 1, 2, 0}), I(2)},
        {"index = cells", &Bi_RegionGetX, Args({0, 0, 10, 10, 3, 3, 9}), I(-1)},
        {"index -1", &Bi_RegionGetWidth, Args({0, 0, 10, 10, 3, 3, -1}), I(-1)},
        {"width 0", &Bi_RegionGetX, Args({0, 0, 0, 10, 3, 3, 0}), I(-1)},
        {"height -1", &Bi_RegionGetY, Args({0, 0, 10, -1, 3, 3, 0}), I(-1)},
        {"columns 0", &Bi_RegionGetWidth, Args({0, 0, 10, 10, 0, 3, 0}), I(-1)},
        {"rows 0", &Bi_RegionGetHeight, Args({0, 0, 10, 10, 3, 0, 0}), I(-1)},
        {"point, columns -2", &Bi_RegionGetCellIndexAt, Args({0, 0, 10, 10, -2, 3, 1, 1}), I(-1)},
        {"point, rows 0", &Bi_RegionGetCellIndexAt, Args({0, 0, 10, 10, 3, 0, 1, 1}), I(-1)},
        {"a negative origin", &Bi_RegionGetX, Args({-100, -50, 10, 10, 3, 3, 5}), I(-93)},
        {"a negative origin's point", &Bi_RegionGetCellIndexAt, Args({-100, -50, 10, 10, 3, 3, -93, -46}), I(5)},
    });
}

TEST(RegionBuiltins, TakeOnlyIntegers) {
    // Arguments are counted from 1 in the message, and a real is refused even when its value is
    // whole.
    EXPECT_EQ(CallBuiltin(&Bi_RegionGetX, {I(0), I(0), R(10.0), I(10), I(3), I(3), I(4)}).error,
              "argument 3 has the wrong type");
    EXPECT_EQ(CallBuiltin(&Bi_RegionGetCellIndexAt, {I(0), I(0), I(10), I(10), I(3), I(3), I(4), R(4)}).error,
              "argument 8 has the wrong type");
    EXPECT_EQ(CallBuiltin(&Bi_RegionGetX, Args({0, 0, 10, 10, 3, 3})).error, "argument count: expected 7, got 6");
}

// Products and sums past 64 bits: plain 64-bit arithmetic would overflow (undefined behaviour, caught
// under UBSan) or wrap 2^32 × 2^32 to 0 and refuse every index.
TEST(RegionBuiltins, ArgumentsAtTheEndsOfTheRangeNeitherOverflowNorLoseCells) {
    // kMax is (2^31 - 1) × 2^32 + (2^32 - 1), so index kMax is the last column of row 2^31 - 1,
    // and that column alone is not widened. The point in the last column and row would have index
    // 2^64 - 1, which does not fit and gives -1. From kMax - 3, column 1 starts 5 further, at kMax
    // + 2: its x is -1, yet its width is still 5. With kMax columns, index kMax is row 1, column
    // 0: that column holds the single pixel, while row 1 has none.
    RunBuiltinRows<base::StringId::ArgumentWrongType>({
        {"2^64 cells: the largest index is valid", &Bi_RegionGetWidth, Args({0, 0, kMax, kMax, kTwo32, kTwo32, kMax}),
         I(kMax / kTwo32)},
        {"2^64 cells: index 0", &Bi_RegionGetX, Args({0, 0, kMax, kMax, kTwo32, kTwo32, 0}), I(0)},
        {"2^64 cells: the last column's x", &Bi_RegionGetX, Args({0, 0, kMax, kMax, kTwo32, kTwo32, kTwo32 - 1}),
         // The first kMax mod 2^32 columns are one wider than the rest.
         I((kTwo32 - 1) * (kMax / kTwo32) + std::min(kTwo32 - 1, kMax % kTwo32))},
        {"2^64 cells: a point's index past the range", &Bi_RegionGetCellIndexAt,
         Args({0, 0, kMax, kMax, kTwo32, kTwo32, kMax - 1, kMax - 1}), I(-1)},
        {"2^64 cells: a point in the first row", &Bi_RegionGetCellIndexAt,
         Args({0, 0, kMax, kMax, kTwo32, kTwo32, kMax - 1, 0}), I(kTwo32 - 1)},
        {"x past the largest Integer", &Bi_RegionGetX, Args({kMax - 3, 0, 10, 10, 2, 2, 1}), I(-1)},
        {"x near the largest Integer, first column", &Bi_RegionGetX, Args({kMax - 3, 0, 10, 10, 2, 2, 0}), I(kMax - 3)},
        {"width of a cell whose x does not fit", &Bi_RegionGetWidth, Args({kMax - 3, 0, 10, 10, 2, 2, 1}), I(5)},
        {"a point at the largest Integer", &Bi_RegionGetCellIndexAt, Args({kMax - 7, 0, 10, 10, 2, 2, kMax, 0}), I(1)},
        {"x of that point's cell", &Bi_RegionGetX, Args({kMax - 7, 0, 10, 10, 2, 2, 1}), I(kMax - 2)},
        {"a point at the smallest Integer", &Bi_RegionGetCellIndexAt, Args({kMax - 3, 0, 10, 10, 2, 2, kMin, 0}), I(-1)},
        {"y near the smallest Integer", &Bi_RegionGetY, Args({0, kMin, 10, 10, 2, 2, 3}), I(kMin + 5)},
        {"one column of the largest width", &Bi_RegionGetWidth, Args({kMin, 0, kMax, 1, 1, 1, 0}), I(kMax)},
        {"one column of the largest width: its last pixel", &Bi_RegionGetCellIndexAt,
         Args({kMin, 0, kMax, 1, 1, 1, -2, 0}), I(0)},
        {"one column of the largest width: past it", &Bi_RegionGetCellIndexAt, Args({kMin, 0, kMax, 1, 1, 1, -1, 0}),
         I(-1)},
        {"the largest counts: the last index is valid", &Bi_RegionGetWidth, Args({0, 0, 1, 1, kMax, kMax, kMax}), I(1)},
        {"the largest counts: its row has no pixel", &Bi_RegionGetHeight, Args({0, 0, 1, 1, kMax, kMax, kMax}), I(0)},
        {"the largest counts: cell 1 has no pixel", &Bi_RegionGetWidth, Args({0, 0, 1, 1, kMax, kMax, 1}), I(0)},
        {"the largest counts: the point", &Bi_RegionGetCellIndexAt, Args({0, 0, 1, 1, kMax, kMax, 0, 0}), I(0)},
    });
}

// Every pixel of every grid up to 12 × 12 over widths 0 to 40 lies in the span of the cell named for
// it, and the widths of a row of cells add up to the rectangle's width.
TEST(RegionBuiltins, EveryPixelLiesInItsCellAndTheWidthsAddUp) {
    for (std::int64_t width = 0; width <= 40; ++width) {
        for (std::int64_t columns = 1; columns <= 12; ++columns) {
            for (std::int64_t rows = 1; rows <= 12; ++rows) {
                SCOPED_TRACE(::testing::Message() << "width " << width << ", " << columns << " x " << rows);
                // The origin is neither zero nor the same on both axes, so a forgotten offset or
                // swapped axes would show. Widths below the column count bring in cells with no
                // pixels.
                const RegionGrid grid{-7, 3, width, 5, columns, rows};
                // A rectangle with no width has no cells at all, even though the counts are
                // positive; the checks below need at least one pixel.
                if (width == 0) {
                    EXPECT_FALSE(ComputeRegionCell(grid, 0));
                    EXPECT_FALSE(RegionCellIndexAt(grid, -7, 3));
                    continue;
                }
                std::int64_t total = 0;
                // In row 0 the index equals the column, so this walks the first row from left to
                // right.
                for (std::int64_t column = 0; column < columns; ++column) {
                    const auto cell = ComputeRegionCell(grid, column);
                    ASSERT_TRUE(cell);
                    // x is optional apart from the cell itself, as it may not fit where the width
                    // does; here it must be present before it is read.
                    ASSERT_TRUE(cell->x);
                    // Each cell starts where the widths before it end, with no gap or overlap.
                    // Width 3 in 5 columns gives -7, -6, -5, -4, -4.
                    EXPECT_EQ(*cell->x, -7 + total);
                    total += cell->width;
                }
                EXPECT_EQ(total, width);
                // Both loops run one pixel past the rectangle on each side, so the points just
                // outside are tried as well.
                for (std::int64_t x = -8; x <= -7 + width; ++x) {
                    for (std::int64_t y = 2; y <= 8; ++y) {
                        const auto index = RegionCellIndexAt(grid, x, y);
                        // Half-open on both axes: with y 3 and height 5 the rows of pixels are 3
                        // to 7.
                        const bool inside = x >= -7 && x < -7 + width && y >= 3 && y < 8;
                        // An assertion that ends the test, because the index is dereferenced
                        // below.
                        ASSERT_EQ(index.has_value(), inside) << x << "," << y;
                        if (!inside) continue;
                        // Feeds the index back to get the cell's span. The strict upper bounds
                        // also prove that a point is never given to a cell without pixels, since
                        // no value satisfies both bounds of an empty span.
                        const auto cell = ComputeRegionCell(grid, *index);
                        ASSERT_TRUE(cell);
                        EXPECT_GE(x, *cell->x);
                        EXPECT_LT(x, *cell->x + cell->width);
                        EXPECT_GE(y, *cell->y);
                        EXPECT_LT(y, *cell->y + cell->height);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace vn::scripting
