// The Region builtins on arbitrary 64-bit arguments against a reference that finds cells another way:
// edges from the column formula in 128 bits, and the cell of a point by binary search over those
// edges. Every answer of the builtins must equal the reference's, and a point's cell must hold it.
//
// Layout: eight little-endian 64-bit numbers (missing bytes are 0): rectX, rectY, width, height,
// columns, rows, then the index (the cell builtins) or pointX and pointY.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/ExecutionContext.h"

namespace {

using namespace vn::scripting;
using Wide = __int128;

constexpr Wide kMin = std::numeric_limits<std::int64_t>::min();
constexpr Wide kMax = std::numeric_limits<std::int64_t>::max();

std::int64_t Fits(Wide value) { return value < kMin || value > kMax ? -1 : static_cast<std::int64_t>(value); }

// Where slot s of a length cut into n slots starts: the first (length mod n) slots are one longer.
Wide Start(Wide length, Wide n, Wide s) { return s * (length / n) + (s < length % n ? s : length % n); }
Wide Length(Wide length, Wide n, Wide s) { return length / n + (s < length % n ? 1 : 0); }

// The last slot that starts at or before offset (0 <= offset < length). Starts never decrease, and the
// empty slots (when n exceeds length) all start at length itself, so none of them is found.
Wide SlotOf(Wide length, Wide n, Wide offset) {
    Wide low = 0;
    Wide high = n - 1;
    while (low < high) {
        const Wide middle = (low + high + 1) / 2;
        if (Start(length, n, middle) <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

std::int64_t Call(BuiltinHandler handler, const std::vector<std::int64_t>& numbers) {
    std::vector<Value> args;
    for (const std::int64_t n : numbers) args.push_back(Value::Integer(n));
    ExecutionContext context;
    const BuiltinResult result = handler(args, context);
    if (!result.ok || !result.value.IsInteger()) std::abort();
    return result.value.AsInteger();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::int64_t n[8] = {};
    std::memcpy(n, data, size < sizeof n ? size : sizeof n);
    const Wide x = n[0], y = n[1], w = n[2], h = n[3], c = n[4], r = n[5];
    const bool valid = w > 0 && h > 0 && c > 0 && r > 0;
    const std::vector<std::int64_t> cellArgs(n, n + 7);

    // The cell builtins.
    const Wide index = n[6];
    const bool cellExists = valid && index >= 0 && index < c * r;
    const Wide column = cellExists ? index % c : 0;
    const Wide row = cellExists ? index / c : 0;
    const std::int64_t expectX = cellExists ? Fits(x + Start(w, c, column)) : -1;
    const std::int64_t expectY = cellExists ? Fits(y + Start(h, r, row)) : -1;
    const std::int64_t expectWidth = cellExists ? static_cast<std::int64_t>(Length(w, c, column)) : -1;
    const std::int64_t expectHeight = cellExists ? static_cast<std::int64_t>(Length(h, r, row)) : -1;
    if (Call(&Bi_RegionGetX, cellArgs) != expectX) std::abort();
    if (Call(&Bi_RegionGetY, cellArgs) != expectY) std::abort();
    if (Call(&Bi_RegionGetWidth, cellArgs) != expectWidth) std::abort();
    if (Call(&Bi_RegionGetHeight, cellArgs) != expectHeight) std::abort();

    // The cell of a point.
    const Wide px = n[6], py = n[7];
    const std::vector<std::int64_t> pointArgs(n, n + 8);
    std::int64_t expectIndex = -1;
    if (valid && px >= x && px < x + w && py >= y && py < y + h) {
        const Wide col = SlotOf(w, c, px - x);
        const Wide rw = SlotOf(h, r, py - y);
        // The slot found holds the pixel.
        if (px - x < Start(w, c, col) || px - x >= Start(w, c, col) + Length(w, c, col)) std::abort();
        if (py - y < Start(h, r, rw) || py - y >= Start(h, r, rw) + Length(h, r, rw)) std::abort();
        expectIndex = Fits(rw * c + col);
    }
    if (Call(&Bi_RegionGetCellIndexAt, pointArgs) != expectIndex) std::abort();
    return 0;
}
