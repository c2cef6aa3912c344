// The row controls of a dialog: created in row order with the classes, styles and ids of their row
// kinds, then given fonts and style records.
#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>

#include "Base/Win32/WideText.h"
#include "Presentation/Dialogs/Win32/DialogState.h"

namespace vn::app::dialogs {
namespace {

// A subclass is identified by its procedure together with this id, so one number serves different
// procedures as long as each is installed once per control.
constexpr UINT_PTR kSubclassId = 1;
constexpr wchar_t kDarkExplorerTheme[] = L"DarkMode_Explorer";

// Creates one child window at zero size, which RelayoutState later places, and records it.
// Creation order also gives the tab order. The returned reference is used as subclass data, so
// growing state.controls must not move earlier entries. An entry is added even when the window
// could not be created; its window is then null.
ControlEntry& AddControl(DialogState& state, ControlType type, int rowIndex, int buttonIndex, int id, const wchar_t* cls,
                         const std::u16string& text, DWORD style, DWORD exStyle = 0) {
    const DialogRow& row = state.rows[rowIndex];
    DWORD fullStyle = WS_CHILD | style;
    if (row.visible) fullStyle |= WS_VISIBLE;
    HWND window = ::CreateWindowExW(exStyle, cls, base::AsWide(text), fullStyle, 0, 0, 0, 0, state.window,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    ControlEntry& entry = state.controls.emplace_back();
    entry.state = &state;
    entry.type = type;
    entry.row = rowIndex;
    entry.button = buttonIndex;
    entry.id = id;
    entry.window = window;
    return entry;
}

// An id given by the row wins and leaves the counter alone. With the counter at 500, two rows
// without an id get 500 and 501.
int TakeId(DialogState& state, const DialogRow& row) { return row.controlId != 0 ? row.controlId : state.nextAutoId++; }

// Creates a control without mirroring in a right-to-left dialog: WS_EX_LAYOUTRTL is taken off the
// dialog while the child is created, since children inherit it from their parent.
template <typename Create>
ControlEntry& WithoutMirroring(DialogState& state, bool keepLeftToRight, Create create) {
    const LONG_PTR exStyle = ::GetWindowLongPtrW(state.window, GWL_EXSTYLE);
    // The style is touched only when the row asks for it and the dialog really is mirrored;
    // otherwise the child is simply created.
    const bool lift = keepLeftToRight && (exStyle & WS_EX_LAYOUTRTL);
    if (lift) ::SetWindowLongPtrW(state.window, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYOUTRTL));
    ControlEntry& entry = create();
    // Writes back the value saved before creation, so later children are mirrored again.
    if (lift) ::SetWindowLongPtrW(state.window, GWL_EXSTYLE, exStyle);
    return entry;
}

// Turns one row into its windows. A row may yield none, one or several, and the row index kept in
// each entry is what leads the later passes back to the row's data.
void CreateRowControls(DialogState& state, int index) {
    const DialogRow& row = state.rows[index];
    switch (row.kind) {
        case DialogRowKind::Heading:
        case DialogRowKind::Text:
        case DialogRowKind::ValueText:
        case DialogRowKind::IconText:
            // A button index of -1 marks controls that do not come from a row's button list.
            AddControl(state, ControlType::Static, index, -1, TakeId(state, row), L"Static", row.text, SS_NOPREFIX);
            return;
        case DialogRowKind::LabeledEdit: {
            // The label has its own entry with the same row index and an automatic id, taken
            // before that of the edit. From 500 on, the label gets 500 and an edit without a fixed
            // id 501. MainControlOf skips labels, so lookups by row reach the edit.
            if (!row.text.empty())
                AddControl(state, ControlType::Label, index, -1, state.nextAutoId++, L"Static", row.text, SS_NOPREFIX);
            const int id = TakeId(state, row);
            DWORD style = WS_TABSTOP | ES_AUTOHSCROLL;
            if (row.password) style |= ES_PASSWORD;
            // The written return type matters: without it the lambda would return a copy of the
            // entry, which the reference inside WithoutMirroring cannot bind to.
            ControlEntry& edit = WithoutMirroring(state, row.keepLeftToRight, [&]() -> ControlEntry& {
                return AddControl(state, ControlType::Edit, index, -1, id, L"Edit", {}, style);
            });
            // A maxLength of 0 sends nothing and leaves the edit's default limit in force.
            if (row.maxLength > 0) ::SendMessageW(edit.window, EM_LIMITTEXT, static_cast<WPARAM>(row.maxLength), 0);
            // TRUE keeps the cue text visible while the empty edit has the focus.
            if (!row.cueBanner.empty())
                ::SendMessageW(edit.window, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(base::AsWide(row.cueBanner)));
            // An edit that names a list row is a filter: the subclass passes its navigation keys
            // on to that list.
            if (row.listRowId != 0)
                ::SetWindowSubclass(edit.window, FilterEditSubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(&edit));
            return;
        }
        case DialogRowKind::ReadOnlyBox: {
            const int id = TakeId(state, row);
            // A box without any right-to-left character stays unmirrored even if the row does not
            // ask for it. The decision is made from the text at creation; a later SetRowText does
            // not repeat it.
            const bool keep = row.keepLeftToRight || ReadsLeftToRight(row.text);
            ControlEntry& box = WithoutMirroring(state, keep, [&]() -> ControlEntry& {
                // The window gets the text with full line breaks, which a multiline edit needs to
                // start a new line, while row.text keeps its original form.
                return AddControl(state, ControlType::ReadOnlyEdit, index, -1, id, L"Edit", NormalizeLineBreaks(row.text),
                                  WS_VSCROLL | WS_TABSTOP | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE);
            });
            if (state.dark) ::SetWindowTheme(box.window, kDarkExplorerTheme, nullptr);
            return;
        }
        case DialogRowKind::Choice: {
            // The window text joins title and detail with a line feed, whereas painting takes both
            // separately from the button style. SetRowText builds the same string and must stay in
            // step with this.
            const std::u16string text = row.detail.empty() ? row.text : row.text + u"\n" + row.detail;
            // The control id is the row's own id, so a click on a choice ends the dialog with the
            // row id as its result.
            AddControl(state, ControlType::ChoiceButton, index, -1, row.id, L"Button", text, WS_TABSTOP | BS_OWNERDRAW);
            return;
        }
        case DialogRowKind::CheckBox: {
            ControlEntry& box = AddControl(state, ControlType::CheckBox, index, -1, TakeId(state, row), L"Button", row.text,
                                           WS_TABSTOP | BS_AUTOCHECKBOX);
            ::SendMessageW(box.window, BM_SETCHECK, row.ticked ? BST_CHECKED : BST_UNCHECKED, 0);
            ::SetWindowSubclass(box.window, CheckBoxSubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(&box));
            return;
        }
        // Each button carries its own id, which becomes the dialog's result, and its position in
        // the row, by which layout and styling find its rectangle and data.
        case DialogRowKind::ButtonRow:
            for (std::size_t i = 0; i < row.buttons.size(); ++i)
                AddControl(state, ControlType::RowButton, index, static_cast<int>(i), row.buttons[i].id, L"Button",
                           row.buttons[i].text, WS_TABSTOP | BS_OWNERDRAW);
            return;
        case DialogRowKind::ListBox: {
            // Creation already triggers WM_MEASUREITEM at the dialog, before the entry exists,
            // which is why that handler works without one.
            ControlEntry& list =
                AddControl(state, ControlType::ListBox, index, -1, TakeId(state, row), L"ListBox", {},
                           WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED | LBS_NOTIFY);
            list.listStyle.emptyText = row.text;
            SubclassListBox(list);
            if (state.dark) ::SetWindowTheme(list.window, kDarkExplorerTheme, nullptr);
            return;
        }
    }
}

HFONT StaticFontOf(const DialogState& state, const ControlEntry& entry) {
    // A label shares its row index with the edit it belongs to, so its type is tested before the
    // row's kind.
    if (entry.type == ControlType::Label) return state.fonts.Of(DialogFontKind::Small);
    switch (state.rows[entry.row].kind) {
        case DialogRowKind::Heading: return state.fonts.Of(DialogFontKind::Heading);
        case DialogRowKind::ValueText: return state.fonts.Of(DialogFontKind::Value);
        default: return state.fonts.Of(DialogFontKind::Body);
    }
}

// Derives font and colours from palette and row. It runs for each static text and label at start
// and again after a DPI change, and therefore sets these fields anew each time; the override text
// belongs to RelayoutState and is left alone.
void FillStaticStyle(const DialogState& state, ControlEntry& entry) {
    const DialogPalette& p = *state.palette;
    const DialogRow& row = state.rows[entry.row];
    StaticTextStyle& style = entry.staticStyle;
    style.font = StaticFontOf(state, entry);
    // The text of an icon row fills its own background with the callout's colour; the page colour
    // would show as a patch in the callout.
    style.backgroundColor =
        row.kind == DialogRowKind::IconText && entry.type == ControlType::Static ? CalloutColorsOf(p, row.icon).background
                                                                                 : p.background;
    style.embedLeftToRight = false;
    if (entry.type == ControlType::Label) {
        style.textColor = p.secondaryText;
    } else if (row.kind == DialogRowKind::Heading) {
        style.textColor = p.text;
    } else if (row.kind == DialogRowKind::ValueText) {
        style.textColor = p.valueText;
        // Values are embedded left to right, so that their parts keep their order in a
        // right-to-left dialog.
        style.embedLeftToRight = true;
    } else if (row.kind == DialogRowKind::IconText) {
        style.textColor = CalloutColorsOf(p, row.icon).text;
    } else {
        style.textColor = row.muted ? p.secondaryText : p.text;
    }
}

}  // namespace

// Puts a carriage return before each line feed that lacks one: "a\nb\r\nc" becomes "a\r\nb\r\nc".
// Complete pairs stay single, so a second pass changes nothing, and a lone carriage return is
// kept.
std::u16string NormalizeLineBreaks(std::u16string_view text) {
    std::u16string result;
    // The extra thirty-second is only a guess at the number of breaks to be completed; with more
    // of them the string grows by itself.
    result.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) result += u'\r';
        result += text[i];
    }
    return result;
}

// Looks for a strong right-to-left character, such as a Hebrew letter. Digits and punctuation do
// not count, a unit whose type cannot be read is passed over, and an empty text gives true.
bool ReadsLeftToRight(std::u16string_view text) {
    for (char16_t c : text) {
        WORD type = 0;
        if (::GetStringTypeW(CT_CTYPE2, reinterpret_cast<const wchar_t*>(&c), 1, &type) && type == C2_RIGHTTOLEFT)
            return false;
    }
    return true;
}

// The first pass creates the windows, the second hooks buttons and static texts. Check boxes,
// lists and filter edits are hooked as they are created. Styles are still empty afterwards, so
// ApplyFontsAndStyles has to follow before anything is painted.
void CreateControls(DialogState& state) {
    for (int i = 0; i < static_cast<int>(state.rows.size()); ++i) CreateRowControls(state, i);
    for (ControlEntry& entry : state.controls) {
        if (entry.type == ControlType::RowButton || entry.type == ControlType::ChoiceButton)
            ::SetWindowSubclass(entry.window, ButtonSubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(&entry));
        else if (entry.type == ControlType::Static || entry.type == ControlType::Label)
            ::SetWindowSubclass(entry.window, StaticTextSubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(&entry));
    }
}

// Hands the current fonts and palette to the controls. It must run after every RebuildFonts,
// because that deletes the old fonts while controls and style records still hold their handles.
void ApplyFontsAndStyles(DialogState& state) {
    // FALSE asks for no immediate redraw; the relayout that follows repaints the controls in their
    // new places.
    const auto setFont = [](HWND window, HFONT font) {
        ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    };
    setFont(state.window, state.fonts.Of(DialogFontKind::Body));
    const int dpi = state.dpi;
    // Scales 6 pixels at 96 DPI with rounding: at 120 DPI (720 + 48) / 96 gives 8, at 144 DPI the
    // result is 9.
    const int radius = (6 * dpi + 48) / 96;
    // One pixel at 96 DPI and two at 144; the lower bound keeps the border from vanishing at very
    // small DPI values.
    const int border = std::max(1, (dpi + 48) / 96);
    for (ControlEntry& entry : state.controls) {
        const DialogRow& row = state.rows[entry.row];
        switch (entry.type) {
            case ControlType::Static:
            case ControlType::Label:
                FillStaticStyle(state, entry);
                setFont(entry.window, entry.staticStyle.font);
                break;
            case ControlType::ReadOnlyEdit: setFont(entry.window, state.fonts.Of(DialogFontKind::Small)); break;
            case ControlType::Edit: setFont(entry.window, static_cast<HFONT>(state.fonts.edit.Get())); break;
            case ControlType::ListBox:
                setFont(entry.window, static_cast<HFONT>(state.fonts.edit.Get()));
                // The empty text is painted by hand with this font, so the list must get the same
                // one here as through WM_SETFONT.
                entry.listStyle.font = static_cast<HFONT>(state.fonts.edit.Get());
                entry.listStyle.palette = state.palette;
                entry.listStyle.emptyText = row.text;
                break;
            case ControlType::RowButton:
            case ControlType::ChoiceButton: {
                ButtonStyle& style = entry.buttonStyle;
                style.palette = state.palette;
                style.radius = radius;
                style.borderWidth = border;
                style.antialias = state.antialias;
                if (entry.type == ControlType::ChoiceButton) {
                    style.kind = ButtonKind::Choice;
                    style.titleFont = state.fonts.Of(DialogFontKind::Emphasis);
                    style.detailFont = state.fonts.Of(DialogFontKind::Small);
                    style.title = row.text;
                    style.detail = row.detail;
                } else {
                    // The index is valid only for row buttons; a choice carries -1 here, so the
                    // two kinds must stay in separate branches.
                    const DialogButton& button = row.buttons[entry.button];
                    style.kind = button.primary ? ButtonKind::Primary : ButtonKind::Secondary;
                    style.titleFont = state.fonts.Of(button.primary ? DialogFontKind::Emphasis : DialogFontKind::Body);
                    style.title = button.text;
                }
                setFont(entry.window, style.titleFont);
                break;
            }
            case ControlType::CheckBox:
                setFont(entry.window, state.fonts.Of(DialogFontKind::Body));
                // This flag decides in CheckBoxSubclassProc whether the box is painted by hand or
                // by the system.
                entry.checkStyle.dark = state.dark;
                entry.checkStyle.textColor = state.palette->text;
                entry.checkStyle.backgroundColor = state.palette->background;
                ::InvalidateRect(entry.window, nullptr, TRUE);
                break;
        }
    }
}

}  // namespace vn::app::dialogs
