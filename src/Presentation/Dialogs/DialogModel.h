#pragma once
// A dialog described as data: a title, an ordered list of rows, dialog-wide options and up to five
// callbacks. The dialog host turns the description into controls, the layout places the rows and the
// painters draw them. Rows, buttons, options and handlers are plain values; the host owns them while
// it runs and callers may read the rows again after Run.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vn::app {
// Window handles in portable code: an opaque pointer (an HWND on Windows).
using WindowHandle = void*;
}  // namespace vn::app

namespace vn::app::dialogs {

class DialogHost;

enum class DialogRowKind : std::int32_t {
    Heading = 0,       // a line of text in the heading font
    Text = 1,          // wrapped body text
    ValueText = 2,     // a value (a path) in the value font, broken only after '\' or '/'
    LabeledEdit = 3,   // an optional label and a one-line edit in a rounded box
    ReadOnlyBox = 4,   // a read-only scrollable multi-line box
    IconText = 5,      // a coloured callout with an icon glyph
    Choice = 6,        // a full-width button with a title and an optional description
    CheckBox = 7,
    ButtonRow = 8,     // right-aligned push buttons
    ListBox = 9,       // an owner-drawn list with an empty-list text
};

// Any other value is drawn as Neutral.
enum class DialogIcon : std::int32_t { Neutral = 0, Information = 1, Warning = 2, Error = 3, Success = 4 };

enum class ListKey : std::int32_t { Up = 0, Down = 1, PageUp = 2, PageDown = 3 };

struct DialogButton {
    std::int32_t id = 0;  // command id sent when pressed, and the control id
    std::u16string text;
    bool primary = false;    // filled with the accent colour, emphasis font
    bool isDefault = false;  // pressed by Enter when the options name no default control
};

struct DialogRow {
    DialogRow() = default;
    DialogRow(const DialogRow&) = default;
    DialogRow& operator=(const DialogRow&) = default;
    // A moved-from row keeps its numbers and flags and has empty texts and no buttons.
    DialogRow(DialogRow&& other) noexcept;
    DialogRow& operator=(DialogRow&& other) noexcept;

    std::int32_t id = 0;  // several rows may share an id: operations find the first
    DialogRowKind kind = DialogRowKind::Heading;
    std::u16string text;
    std::u16string detail;  // description line of a Choice
    DialogIcon icon = DialogIcon::Neutral;
    std::uint16_t glyph = 0;  // Segoe MDL2 Assets code point replacing the icon's own; 0 = the icon's
    bool visible = true;
    bool muted = false;
    bool password = false;
    bool keepLeftToRight = false;
    bool ticked = false;
    std::int32_t maxLength = 0;
    std::int32_t maxHeightPercent = 0;  // of the placement monitor's work-area height; <= 0 none
    std::int32_t maxHeight = 0;         // pixels, set by the host before every layout
    std::int32_t controlId = 0;         // 0 = the next automatic id
    std::u16string cueBanner;
    std::int32_t listRowId = 0;  // a LabeledEdit forwarding navigation keys to OnListKey for this row
    std::int32_t visibleItems = 0;  // list lines; below 1 means 10
    std::vector<DialogButton> buttons;
};

enum class DialogPlacement : std::int32_t { PrimaryMonitor = 0, CursorMonitor = 1, OwnerMonitor = 2 };

struct DialogOptions {
    WindowHandle owner = nullptr;
    DialogPlacement placement = DialogPlacement::PrimaryMonitor;
    bool bringToFront = false;
    std::int32_t width = 420;          // content width in 96-dpi units; a wide button row widens it
    std::int32_t cancelResult = 2;     // Esc, the close box and an unkept command 2
    std::int32_t defaultControlId = 0;  // 0 = the first button marked isDefault
};

struct DialogHandlers {
    std::function<void(DialogHost&)> OnInit;
    // True keeps the dialog open.
    std::function<bool(DialogHost&, std::int32_t id)> OnCommand;
    std::function<void(DialogHost&, std::int32_t rowId)> OnTextChanged;
    std::function<void(DialogHost&, std::int32_t rowId, bool doubleClick)> OnListSelect;
    std::function<void(DialogHost&, std::int32_t rowId, ListKey key)> OnListKey;
};

DialogRow MakeTextRow(std::int32_t id, std::u16string text);
DialogRow MakeEditRow(std::int32_t id, std::u16string label, bool password);
DialogRow MakeReadOnlyTextRow(std::int32_t id, std::u16string text, std::int32_t maxHeightPercent);
DialogRow MakeIconRow(std::int32_t id, DialogIcon icon, std::u16string text, bool visible);
DialogRow MakeChoiceRow(std::int32_t id, std::u16string title, std::u16string description);
DialogRow MakeButtonRow(std::int32_t id, std::vector<DialogButton> buttons);

// The index of the first row with that id, or -1.
int FindRowIndex(const std::vector<DialogRow>& rows, std::int32_t id);

}  // namespace vn::app::dialogs
