#include "Base/Strings/StringId.h"

#include <algorithm>
#include <iterator>

namespace vn::base {
namespace {

struct Row {
    unsigned id;
    std::u16string_view text;
};

constexpr Row kRows[] = {
#define VN_STRING(name, id, text) {id, u"" text},
#include "Resources/Strings/Strings.def"
#undef VN_STRING
};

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
    return (it != std::end(kRows) && it->id == id) ? it->text : std::u16string_view();
}

std::u16string_view EnglishText(StringId id) { return EnglishText(static_cast<unsigned>(id)); }

}  // namespace vn::base
