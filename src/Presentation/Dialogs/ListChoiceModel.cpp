/*
 * Filters a list of strings by a typed text and moves the selection with the navigation keys.
 * Filtering yields indices into the full item list in ascending order, so a visible line can be
 * traced back to its item.
 */
#include "Presentation/Dialogs/ListChoiceModel.h"

#include <algorithm>

namespace vn::scripting {

namespace {

constexpr char16_t FoldAsciiCase(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

bool IsPlainAsciiText(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ';
    });
}

// An empty filter matches any item but an empty one, where the search's result equals end().
bool ContainsIgnoringAsciiCase(std::u16string_view item, std::u16string_view filter) {
    return std::search(item.begin(), item.end(), filter.begin(), filter.end(), [](char16_t a, char16_t b) {
               return FoldAsciiCase(a) == FoldAsciiCase(b);
           }) != item.end();
}

std::vector<std::uint32_t> FilterItemIndices(const std::vector<std::u16string>& items, std::u16string_view filter) {
    std::vector<std::uint32_t> indices;
    indices.reserve(items.size());
    // Without a filter empty items are listed too; with one they are skipped.
    if (filter.empty()) {
        for (std::size_t i = 0; i < items.size(); ++i) indices.push_back(static_cast<std::uint32_t>(i));
        return indices;
    }
    // The cheap ASCII search is used only if filter and item are both plain and
    // PlainAsciiSearchIsExact() agrees; other pairs go to ListItemContainsFilter.
    const bool plainFilter = IsPlainAsciiText(filter) && PlainAsciiSearchIsExact();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::u16string& item = items[i];
        if (item.empty()) continue;
        const bool match = plainFilter && IsPlainAsciiText(item) ? ContainsIgnoringAsciiCase(item, filter)
                                                                  : ListItemContainsFilter(item, filter);
        if (match) indices.push_back(static_cast<std::uint32_t>(i));
    }
    return indices;
}

void ListChoiceModel::SetFilter(std::u16string_view filter) {
    visible = FilterItemIndices(items, filter);
    // The earlier selection is dropped, as its position may now show another item.
    selection = (mode == Mode::Index && !visible.empty()) ? 0 : -1;
}

std::int32_t NextListSelection(app::dialogs::ListKey key, std::int32_t current, std::int32_t count, std::int32_t page) {
    if (count <= 0) return -1;
    const std::int32_t last = count - 1;
    page = std::max(page, 1);
    // A stale position beyond the end counts as no selection: Up and PageUp then start at the last
    // line, Down and PageDown at the first.
    const bool none = current < 0 || current > last;
    switch (key) {
        case app::dialogs::ListKey::Up: return none ? last : std::max(current - 1, 0);
        case app::dialogs::ListKey::PageUp: return none ? last : std::max(current - page, 0);
        case app::dialogs::ListKey::PageDown:
            // The sum is taken in 64 bits so that a huge page cannot overflow. With 10 lines, 7 +
            // 5 is capped at 9.
            return none ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{current} + page, last));
        case app::dialogs::ListKey::Down: break;
    }
    return none ? 0 : std::min(current + 1, last);
}

}  // namespace vn::scripting
