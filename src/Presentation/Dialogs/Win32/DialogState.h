#pragma once
// The inside of a running dialog, shared by the host, the control builder and the painters.
//
// Thread: the dialog's own.
#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Base/Win32/UniqueHandle.h"
#include "Presentation/Dialogs/DialogLayout.h"
#include "Presentation/Dialogs/DialogModel.h"
#include "Presentation/Dialogs/DialogPalette.h"
#include "Presentation/Dialogs/Win32/DialogFonts.h"

namespace vn::app::dialogs {

class DialogHost;

enum class ControlType : std::int32_t {
    Static = 0,
    Label = 1,
    Edit = 2,
    ReadOnlyEdit = 3,
    RowButton = 4,
    ChoiceButton = 5,
    CheckBox = 6,
    ListBox = 7,
};

struct StaticTextStyle {
    HFONT font = nullptr;
    COLORREF textColor = 0;
    COLORREF backgroundColor = 0;
    bool useOverrideText = false;
    std::u16string overrideText;
    bool embedLeftToRight = false;
};

struct ButtonStyle {
    ButtonKind kind = ButtonKind::Secondary;
    HFONT titleFont = nullptr;
    HFONT detailFont = nullptr;
    std::u16string title;
    std::u16string detail;
    RECT titleRect{};   // relative to the button
    RECT detailRect{};
    const DialogPalette* palette = nullptr;
    int radius = 0;
    int borderWidth = 1;
    bool antialias = false;
    bool hovered = false;
    bool isDefault = false;
};

struct ListStyle {
    HFONT font = nullptr;
    const DialogPalette* palette = nullptr;
    int itemHeight = 0;
    int itemInset = 0;
    std::u16string emptyText;
};

struct CheckBoxStyle {
    bool dark = false;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF backgroundColor = RGB(255, 255, 255);
};

struct DialogState;

struct ControlEntry {
    DialogState* state = nullptr;
    ControlType type = ControlType::Static;
    int row = 0;
    int button = -1;  // RowButton: index in the row's buttons
    int id = 0;
    HWND window = nullptr;
    StaticTextStyle staticStyle;
    ButtonStyle buttonStyle;
    ListStyle listStyle;
    CheckBoxStyle checkStyle;
    WNDPROC listProcedure = nullptr;  // ListBox: the procedure SubclassListBox replaced
};

struct DialogState {
    DialogHost* host = nullptr;
    std::u16string title;
    std::vector<DialogRow> rows;
    DialogOptions options;
    DialogHandlers handlers;

    HWND window = nullptr;
    int dpi = 96;
    bool dark = false;
    bool rightToLeft = false;
    const DialogPalette* palette = &LightPalette();
    base::UniqueGdiObject backgroundBrush;
    base::UniqueGdiObject fieldBrush;
    bool antialias = false;  // this host's GDI+ session started
    bool manropeHeld = false;
    bool usesManrope = false;
    DialogFontSet fonts;
    base::UniqueGdiObject glyphFont;
    int glyphFontHeight = 0;
    DialogLayout layout;
    bool hasLayout = false;
    std::deque<ControlEntry> controls;  // appended only: subclasses keep pointers into it
    int nextAutoId = 3000;
    bool focusSet = false;
    bool initialised = false;
    bool shown = false;
    RECT placement{};  // the rectangle the dialog is centred in
    int workAreaHeight = 0;
    DialogState* outer = nullptr;  // the next outer dialog of this thread

    ~DialogState();

    ControlEntry* EntryById(int id);
    // The row's main control: the first control of the row that is neither a label nor a row button.
    ControlEntry* MainControlOf(int rowIndex);
    const ControlEntry* MainControlOf(int rowIndex) const;
};

// DialogControls.cpp
void CreateControls(DialogState& state);
void ApplyFontsAndStyles(DialogState& state);
std::u16string NormalizeLineBreaks(std::u16string_view text);
// No character of the text is a right-to-left letter: an English fallback text, a path, a name. A text
// with one is an Arabic sentence, whatever its first word (a product or builtin name, an insert).
bool ReadsLeftToRight(std::u16string_view text);

// ControlSubclasses.cpp; each removes itself on WM_NCDESTROY. The reference data is the ControlEntry.
LRESULT CALLBACK StaticTextSubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR) noexcept;
LRESULT CALLBACK ButtonSubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR) noexcept;
LRESULT CALLBACK CheckBoxSubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR) noexcept;
LRESULT CALLBACK FilterEditSubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR) noexcept;
// The list box gets a procedure of its own instead (the entry in its GWLP_USERDATA), put back on
// WM_NCDESTROY: under Wine a window subclassed through comctl32 looks its subclass up in a window
// property at every message, a call to the server of a tenth to a quarter of a millisecond, and a list
// refill sends a message per item.
void SubclassListBox(ControlEntry& entry);

// DialogPainting.cpp
void PaintDialog(DialogState& state, HDC target);
void PaintOwnerDrawnButton(const DRAWITEMSTRUCT& item, const ButtonStyle& style);
void PaintListItem(const DRAWITEMSTRUCT& item, const ListStyle& style);

}  // namespace vn::app::dialogs
