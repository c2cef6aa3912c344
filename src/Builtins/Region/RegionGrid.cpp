#include "Builtins/Region/RegionGrid.h"

#include <algorithm>
#include <limits>

namespace vn::scripting {
namespace {

using Wide = __int128;

constexpr Wide kSmallestInteger = std::numeric_limits<std::int64_t>::min();
constexpr Wide kLargestInteger = std::numeric_limits<std::int64_t>::max();

std::optional<std::int64_t> IfInteger(Wide value) {
    if (value < kSmallestInteger || value > kLargestInteger) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

bool IsValid(const RegionGrid& grid) {
    return grid.width > 0 && grid.height > 0 && grid.columns > 0 && grid.rows > 0;
}

// Where slot `slot` of a length cut into `count` slots starts (relative to the first) and how long it is.
struct Span {
    Wide start;
    std::int64_t length;
};

Span SpanOf(std::int64_t length, std::int64_t count, std::int64_t slot) {
    const std::int64_t q = length / count;
    const std::int64_t r = length % count;
    return {static_cast<Wide>(slot) * q + std::min(slot, r), q + (slot < r ? 1 : 0)};
}

// The slot whose span holds offset (0 <= offset < length). The first r slots are q + 1 long.
std::int64_t SlotAt(std::int64_t length, std::int64_t count, std::int64_t offset) {
    const Wide q = length / count;
    const Wide r = length % count;
    const Wide longPart = r * (q + 1);
    if (offset < longPart) return static_cast<std::int64_t>(offset / (q + 1));
    // q > 0 here: with q = 0 every pixel lies in the long part.
    return static_cast<std::int64_t>(r + (offset - longPart) / q);
}

}  // namespace

std::optional<RegionCell> ComputeRegionCell(const RegionGrid& grid, std::int64_t index) {
    if (!IsValid(grid) || index < 0) return std::nullopt;
    if (static_cast<Wide>(index) >= static_cast<Wide>(grid.columns) * grid.rows) return std::nullopt;
    const std::int64_t column = index % grid.columns;
    const std::int64_t row = index / grid.columns;
    const Span across = SpanOf(grid.width, grid.columns, column);
    const Span down = SpanOf(grid.height, grid.rows, row);
    return RegionCell{IfInteger(grid.x + across.start), IfInteger(grid.y + down.start), across.length, down.length};
}

std::optional<std::int64_t> RegionCellIndexAt(const RegionGrid& grid, std::int64_t pointX, std::int64_t pointY) {
    if (!IsValid(grid)) return std::nullopt;
    const Wide dx = static_cast<Wide>(pointX) - grid.x;
    const Wide dy = static_cast<Wide>(pointY) - grid.y;
    if (dx < 0 || dx >= grid.width || dy < 0 || dy >= grid.height) return std::nullopt;
    const std::int64_t column = SlotAt(grid.width, grid.columns, static_cast<std::int64_t>(dx));
    const std::int64_t row = SlotAt(grid.height, grid.rows, static_cast<std::int64_t>(dy));
    return IfInteger(static_cast<Wide>(row) * grid.columns + column);
}

}  // namespace vn::scripting
