// The Region builtins: a rectangle's grid cells by index, and the cell that holds a point. Pure
// arithmetic (RegionGrid.h); -1 stands for "no such cell" and the builtins fail only their argument
// checks.
#include <cstdint>
#include <optional>

#include "Builtins/Region/RegionGrid.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

constexpr std::int64_t kNoCell = -1;

RegionGrid GridOf(std::span<const Value> args) {
    return {args[0].AsInteger(), args[1].AsInteger(), args[2].AsInteger(),
            args[3].AsInteger(), args[4].AsInteger(), args[5].AsInteger()};
}

// The four cell builtins differ only in the part of the cell they answer.
template <typename Pick>
BuiltinResult CellPart(BuiltinId id, std::span<const Value> args, Pick pick) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(id, args, result)) return result;
    const std::optional<RegionCell> cell = ComputeRegionCell(GridOf(args), args[6].AsInteger());
    const std::optional<std::int64_t> answer = cell ? pick(*cell) : std::nullopt;
    result.value = Value::Integer(answer.value_or(kNoCell));
    return result;
}

}  // namespace

BuiltinResult Bi_RegionGetX(std::span<const Value> args, ExecutionContext&) {
    return CellPart(BuiltinId::RegionGetX, args, [](const RegionCell& cell) { return cell.x; });
}

BuiltinResult Bi_RegionGetY(std::span<const Value> args, ExecutionContext&) {
    return CellPart(BuiltinId::RegionGetY, args, [](const RegionCell& cell) { return cell.y; });
}

BuiltinResult Bi_RegionGetWidth(std::span<const Value> args, ExecutionContext&) {
    return CellPart(BuiltinId::RegionGetWidth, args,
                    [](const RegionCell& cell) { return std::optional<std::int64_t>(cell.width); });
}

BuiltinResult Bi_RegionGetHeight(std::span<const Value> args, ExecutionContext&) {
    return CellPart(BuiltinId::RegionGetHeight, args,
                    [](const RegionCell& cell) { return std::optional<std::int64_t>(cell.height); });
}

BuiltinResult Bi_RegionGetCellIndexAt(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::RegionGetCellIndexAt, args, result)) return result;
    const std::optional<std::int64_t> index =
        RegionCellIndexAt(GridOf(args), args[6].AsInteger(), args[7].AsInteger());
    result.value = Value::Integer(index.value_or(kNoCell));
    return result;
}

}  // namespace vn::scripting
