#include "Presentation/Dialogs/ListChoiceModel.h"

#include <algorithm>

namespace vn::scripting {

std::vector<std::uint32_t> FilterItemIndices(const std::vector<std::u16string>& items, std::u16string_view filter) {
    std::vector<std::uint32_t> indices;
    indices.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (filter.empty() || (!items[i].empty() && ListItemContainsFilter(items[i], filter)))
            indices.push_back(static_cast<std::uint32_t>(i));
    }
    return indices;
}

void ListChoiceModel::SetFilter(std::u16string_view filter) {
    visible = FilterItemIndices(items, filter);
    selection = (mode == Mode::Index && !visible.empty()) ? 0 : -1;
}

std::int32_t NextListSelection(app::dialogs::ListKey key, std::int32_t current, std::int32_t count, std::int32_t page) {
    if (count <= 0) return -1;
    const std::int32_t last = count - 1;
    page = std::max(page, 1);
    const bool none = current < 0 || current > last;
    switch (key) {
        case app::dialogs::ListKey::Up: return none ? last : std::max(current - 1, 0);
        case app::dialogs::ListKey::PageUp: return none ? last : std::max(current - page, 0);
        case app::dialogs::ListKey::PageDown:
            return none ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{current} + page, last));
        case app::dialogs::ListKey::Down: break;
    }
    return none ? 0 : std::min(current + 1, last);
}

}  // namespace vn::scripting
