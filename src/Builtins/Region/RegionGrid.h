#pragma once
// A rectangle cut into a grid of columns × rows cells in whole pixels. Cells count from 0, left to
// right, then top to bottom. Column c of a width w in n columns is w / n pixels wide, plus one when
// c < w mod n: the leftover pixels go one each to the first columns, so the columns cover exactly w
// pixels and, when n exceeds w, the last columns are 0 pixels wide. Rows follow the same rule.
//
// Every argument is a script Integer; products and sums are taken in 128 bits, so no argument can
// overflow. A grid of more cells than an Integer can count leaves every non-negative index valid; an
// edge or an index that does not fit an Integer has no answer.
//
// (The input side's region cells number from 1 and give their leftover to the last cell: a different
// rule, deliberately not shared with this one.)
//
// Pure functions: safe on any thread.
#include <cstdint>
#include <optional>

namespace vn::scripting {

struct RegionGrid {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t columns = 0;
    std::int64_t rows = 0;
};

// One cell. An edge that does not fit an Integer is absent; a width or height always fits.
struct RegionCell {
    std::optional<std::int64_t> x;
    std::optional<std::int64_t> y;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Nothing when the grid is invalid (a size or count of 0 or less) or the index is negative or not
// less than columns × rows.
std::optional<RegionCell> ComputeRegionCell(const RegionGrid& grid, std::int64_t index);

// The index of the cell whose span holds the point; nothing for an invalid grid, a point outside the
// rectangle (its right and bottom edges belong to no cell) or an index past the Integer range.
std::optional<std::int64_t> RegionCellIndexAt(const RegionGrid& grid, std::int64_t pointX, std::int64_t pointY);

}  // namespace vn::scripting
