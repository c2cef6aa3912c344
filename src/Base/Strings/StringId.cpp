/*
 * Finds English texts by binary search over the id-sorted rows, an order proved at compile time.
 */
#include "Base/Strings/StringId.h"

#include "Base/Strings/EnglishStringRows.h"

#include <algorithm>
#include <iterator>

namespace vn::base {
namespace {

using Row = EnglishStringRow;
constexpr const auto& kRows = kEnglishStringRows;

// The >= rejects duplicates as well: ids 5, 5 fail just as 5, 4 do.
constexpr bool SortedAndUnique() {
    for (std::size_t i = 1; i < std::size(kRows); ++i)
        if (kRows[i - 1].id >= kRows[i].id) return false;
    return true;
}
static_assert(SortedAndUnique(), "Strings.def must list each id once, in ascending order");

}  // namespace

std::u16string_view EnglishText(unsigned id) {
    const auto* it = std::lower_bound(std::begin(kRows), std::end(kRows), id,
                                      [](const Row& row, unsigned wanted) { return row.id < wanted; });
    // The search stops at the first id not below the wanted one: with ids 10 and 20, asking for 15
    // lands on 20, so equality must be checked.
    return (it != std::end(kRows) && it->id == id) ? it->text : std::u16string_view();
}

std::u16string_view EnglishText(StringId id) { return EnglishText(static_cast<unsigned>(id)); }

}  // namespace vn::base
