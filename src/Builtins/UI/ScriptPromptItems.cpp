/*
 * Turns a script's text into the items and codes a prompt needs, and a message box answer back
 * into text. Both parsers hand ForEachLine a callback that returns false at the first item over
 * the limit; they then empty the output, so a caller never sees a partial list.
 * ReadListPickerItems runs the list parser and maps its outcome onto a builtin result. Button and
 * icon names share one exact-match table lookup.
 */
#include "Builtins/UI/ScriptPromptItems.h"

#include <array>

#include "Base/Strings/StringId.h"

namespace vn::scripting {
namespace {

struct Named {
    std::u16string_view name;
    std::int32_t value;
};
// The message box builtin casts these numbers straight to app::MessageBoxButtonSet, so they have
// to stay in step with that enum; kIcons has the same tie to app::MessageBoxIcon.
constexpr std::array<Named, 6> kButtonSets{{{u"OK", 0},
                                            {u"OKCancel", 1},
                                            {u"YesNo", 2},
                                            {u"YesNoCancel", 3},
                                            {u"RetryCancel", 4},
                                            {u"AbortRetryIgnore", 5}}};
constexpr std::array<Named, 5> kIcons{
    {{u"None", 0}, {u"Information", 1}, {u"Warning", 2}, {u"Error", 3}, {u"Question", 4}}};

template <std::size_t N>
std::optional<std::int32_t> Find(const std::array<Named, N>& table, std::u16string_view name) {
    for (const Named& entry : table)
        if (entry.name == name) return entry.value;
    return std::nullopt;
}

// Calls `line` for every line of the text, cut at LF; the part after the last LF is a line too.
template <typename Each>
bool ForEachLine(std::u16string_view text, Each&& line) {
    // "a\r\n\nb" gives the lines "a", "" and "b"; an empty text still gives one empty line, which
    // both parsers skip.
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(u'\n', start);
        std::u16string_view current = text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
        if (!current.empty() && current.back() == u'\r') current.remove_suffix(1);
        if (!line(current)) return false;
        // Leaves before start is moved on: npos + 1 wraps to 0 and would begin the text again
        // without end.
        if (end == std::u16string_view::npos) return true;
        start = end + 1;
    }
}

}  // namespace

ItemsOutcome ParseMenuItems(std::u16string_view text, std::vector<ScriptMenuItem>& items) {
    items.clear();
    int count = 0;
    const bool withinLimit = ForEachLine(text, [&](std::u16string_view line) {
        if (line == u"-") {
            items.push_back({true, {}});
            return true;
        }
        if (line.empty()) return true;
        // Counts first, then compares: the 100th label passes, the 101st stops the walk.
        // Separators returned earlier, so "A\n-\nB" stores three entries with a count of 2.
        if (++count > kMenuItemsMost) return false;
        items.push_back({false, std::u16string(line.substr(0, kPromptItemMaxChars))});
        return true;
    });
    if (!withinLimit) {
        items.clear();
        return ItemsOutcome::TooMany;
    }
    // Tests the count and not the vector, because a text of only "-" lines has stored separators
    // but nothing to choose.
    if (count == 0) {
        items.clear();
        return ItemsOutcome::NoItem;
    }
    return ItemsOutcome::Read;
}

ItemsOutcome ParseListItems(std::u16string_view text, std::vector<std::u16string>& items) {
    items.clear();
    const bool withinLimit = ForEachLine(text, [&](std::u16string_view line) {
        if (line.empty()) return true;
        // Looks at the size before adding, so 5,000 items are kept and one more non-empty line
        // ends in TooMany.
        if (items.size() >= kListItemsMost) return false;
        items.emplace_back(line.substr(0, kPromptItemMaxChars));
        return true;
    });
    if (!withinLimit) {
        items.clear();
        return ItemsOutcome::TooMany;
    }
    return items.empty() ? ItemsOutcome::NoItem : ItemsOutcome::Read;
}

bool ReadListPickerItems(const Value& value, bool required, std::vector<std::u16string>& items, BuiltinResult& result) {
    switch (ParseListItems(value.AsText(), items)) {
        case ItemsOutcome::Read: return true;
        // When items are optional, as for the input box with suggestions, an empty list counts as
        // success.
        case ItemsOutcome::NoItem: return required ? result.Fail(base::StringId::ListItemsEmpty) : true;
        case ItemsOutcome::TooMany: return result.Fail(base::StringId::ListItemsTooMany);
    }
    return false;
}

std::optional<std::int32_t> MessageBoxButtonSetOf(std::u16string_view text) { return Find(kButtonSets, text); }

std::optional<std::int32_t> MessageBoxIconOf(std::u16string_view text) { return Find(kIcons, text); }

// The message box builtin passes 0 when the run stopped while waiting for its turn; that lands in
// the default case, so the script gets empty text.
std::u16string MessageBoxResultText(int dialogId) {
    switch (dialogId) {
        case 1: return u"OK";
        case 2: return u"Cancel";
        case 3: return u"Abort";
        case 4: return u"Retry";
        case 5: return u"Ignore";
        case 6: return u"Yes";
        case 7: return u"No";
        default: return {};
    }
}

}  // namespace vn::scripting
