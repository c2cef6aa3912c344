#pragma once
// The state of the list dialog (the script list picker and the input box with suggestions): the items,
// the ones the filter lets through, and the selected row. Also the navigation of the list by the keys
// typed in the filter edit.
//
// Thread: the dialog's own; one model per dialog run.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Presentation/Dialogs/DialogModel.h"

namespace vn::scripting {

// Whether `filter` occurs in `item` in the user's default locale, ignoring case, accents, kana type and
// character width. Both are non-empty. The program asks the system's linguistic search; the native
// build folds ASCII case and a few Latin accents and widths, enough for its tests.
bool ListItemContainsFilter(std::u16string_view item, std::u16string_view filter);

// Whether the linguistic search above, in the user's default locale, finds exactly what
// ContainsIgnoringAsciiCase finds when item and filter are both plain ASCII text: no letter pair that
// sorts as one letter, no other case pairing, no letter or space that it ignores or equates with another.
bool PlainAsciiSearchIsExact();

// Whether `text` holds only ASCII letters, digits and spaces. Other characters (punctuation, accents,
// full-width forms) are left to the linguistic search, which may ignore or fold them.
bool IsPlainAsciiText(std::u16string_view text);

// Whether `filter` occurs in `item`, ASCII letters compared without case; every other character as is.
bool ContainsIgnoringAsciiCase(std::u16string_view item, std::u16string_view filter);

// The indices of the items the filter lets through, ascending: every item for an empty filter, else the
// non-empty items that contain it. Where filter and item are both plain ASCII text and the locale allows
// it, the match is ContainsIgnoringAsciiCase (the linguistic search gives the same answer, far slower).
std::vector<std::uint32_t> FilterItemIndices(const std::vector<std::u16string>& items, std::u16string_view filter);

struct ListChoiceModel {
    // Index: the answer is the chosen item's position, OK only with a row selected. Text: the answer is
    // the edit's text, which choosing a suggestion fills in; OK always.
    enum class Mode : std::int32_t { Index = 0, Text = 1 };

    std::vector<std::u16string> items;
    Mode mode = Mode::Index;
    std::vector<std::uint32_t> visible;
    std::int32_t selection = -1;  // position in visible

    // Recomputes the visible items; the first is selected in Index mode, none in Text mode.
    void SetFilter(std::u16string_view filter);
    bool HasValidSelection() const { return selection >= 0 && static_cast<std::size_t>(selection) < visible.size(); }
    // The item position behind the selection, or -1.
    std::int32_t SelectedItem() const { return HasValidSelection() ? static_cast<std::int32_t>(visible[selection]) : -1; }
};

// The selection after a navigation key: from none, Up and PageUp go to the last row and Down and
// PageDown to the first; otherwise one row or a page, stopping at the ends. -1 with no rows. A page is at
// least one row; any other key acts as Down.
std::int32_t NextListSelection(app::dialogs::ListKey key, std::int32_t current, std::int32_t count, std::int32_t page);

}  // namespace vn::scripting
