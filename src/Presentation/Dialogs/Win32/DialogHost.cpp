/*
 * Runs a modal dialog described by a list of rows. Run builds an empty template in memory and
 * enters the system's modal loop; WM_INITDIALOG then chooses theme, monitor, DPI and fonts,
 * creates the controls and makes the first layout. Later messages reach the state through
 * DWLP_USER, and clicks become either a handler call or the result Run returns. Running dialogs of
 * a thread form a chain through which they can all be ended at once. Changes to rows show their
 * full effect only after a relayout.
 */
#include "Presentation/Dialogs/Win32/DialogHost.h"

#include <dwmapi.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/WideText.h"
#include "Input/Win32/MonitorQueries.h"
#include "Presentation/Dialogs/DialogFontChoice.h"
#include "Presentation/Dialogs/DialogSettings.h"
#include "Presentation/Dialogs/Win32/DialogState.h"
#include "Presentation/Dialogs/Win32/EmbeddedFonts.h"
#include "Presentation/Win32/GdiplusSession.h"
#include "Presentation/Dialogs/DialogGallerySettings.h"
#include "Presentation/Win32/SystemTheme.h"

namespace vn::app::dialogs {
namespace {

constexpr DWORD kDarkModeAttribute = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE

// Thread: each thread its own. The chain of running dialogs (innermost first), the suppression flag
// and the capture hook. Nothing in it has a destructor: the toolchain's emulated thread-local storage is
// freed before the destructors of a thread's objects run, which would crash the thread's end. The hook
// is owned here, set and cleared by the thread that shows the dialogs.
struct ThreadDialogs {
    // Each state points to the next outer dialog through its outer member; Run adds and removes
    // the entry.
    DialogState* head = nullptr;
    bool suppressed = false;
    DialogHost::CaptureHook* captureHook = nullptr;
};
static_assert(std::is_trivially_destructible_v<ThreadDialogs>);

ThreadDialogs& CurrentThreadDialogs() {
    thread_local ThreadDialogs dialogs;
    return dialogs;
}

bool ReadsRightToLeft() {
    const std::u16string locale = base::GetUiLocaleName();
    DWORD layout = 0;
    // LOCALE_RETURN_NUMBER writes a number into the buffer, whose size still has to be given in
    // characters: 4 bytes count as 2. The value 1 stands for right to left, and a failed lookup is
    // taken as left to right.
    if (::GetLocaleInfoEx(base::AsWide(locale), LOCALE_IREADINGLAYOUT | LOCALE_RETURN_NUMBER,
                          reinterpret_cast<LPWSTR>(&layout), sizeof layout / sizeof(WCHAR)) == 0)
        return false;
    return layout == 1;
}

bool ThemeIsDark() {
    // The gallery's choice comes before the configured theme, and the system setting is asked only
    // when the configuration says so.
    if (const std::optional<bool> galleryDark = GalleryThemeOverride()) return *galleryDark;
    switch (CurrentDialogSettings()->general.theme) {
        case config::Theme::Light: return false;
        case config::Theme::Dark: return true;
        case config::Theme::System: break;
    }
    return !SystemAppsUseLightTheme();
}

// Left of every monitor a desktop can have.
constexpr LONG kGalleryOffDesktop = -30000;

RECT ToRect(const input::ScreenRect& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

HMONITOR PrimaryMonitor() { return ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY); }

// The rectangle the dialog is centred in, and the work-area height that caps rows.
void ComputePlacement(DialogState& state) {
    // The primary monitor is the starting value, so a dialog placed by its owner falls back to it
    // when no owner is given.
    HMONITOR monitor = PrimaryMonitor();
    switch (state.options.placement) {
        case DialogPlacement::CursorMonitor: {
            POINT cursor{};
            ::GetCursorPos(&cursor);
            monitor = ::MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST);
            break;
        }
        case DialogPlacement::OwnerMonitor: {
            HWND owner = static_cast<HWND>(state.options.owner);
            if (owner) monitor = ::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST);
            break;
        }
        case DialogPlacement::PrimaryMonitor: break;
    }
    const MonitorGeometry geometry = GetMonitorGeometry(monitor);
    // A dialog on the primary monitor is centred on the whole screen, the others in the work area.
    state.placement = ToRect(state.options.placement == DialogPlacement::PrimaryMonitor ? geometry.full : geometry.work);
    // The height comes from the work area even when the dialog is centred on the full screen, so
    // rows are capped to what the taskbar leaves free.
    state.workAreaHeight = static_cast<int>(geometry.work.Height());
    // The gallery captures dialogs nobody is meant to see: they open far off the visible desktop.
    if (GalleryCaptureMode()) ::OffsetRect(&state.placement, kGalleryOffDesktop - state.placement.left, 0);
}

// The state owns these brushes, which the WM_CTLCOLOR answers hand to the system; they have to
// exist as long as a control may still paint. The palette is only pointed to.
void SetThemeBrushes(DialogState& state) {
    state.palette = state.dark ? &DarkPalette() : &LightPalette();
    state.backgroundBrush.Reset(::CreateSolidBrush(state.palette->background));
    state.fieldBrush.Reset(::CreateSolidBrush(state.palette->field));
}

// Repaints the part of the dialog around a control's box when its focus changes, 2 pixels wider on
// each side. Before the first layout there is no box, and the call does nothing.
void InvalidateRowBox(DialogState& state, const ControlEntry& entry) {
    if (!state.hasLayout || entry.row >= static_cast<int>(state.layout.rows.size())) return;
    const LayoutRect& box = state.layout.rows[entry.row].boxRect;
    RECT rect{box.left - 2, box.top - 2, box.right + 2, box.bottom + 2};
    ::InvalidateRect(state.window, &rect, FALSE);
}

// Keeps the selection in view after the list was resized, without leaving needless blank space at
// the end. With 10 items of height 30 in a client area of 100 there are 3 lines; if item 5 is
// selected and item 0 on top, the target becomes 5 + 1 - 3 = 3.
void CorrectListScroll(HWND list, int itemHeight) {
    const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    if (itemHeight <= 0 || count <= 0) return;
    RECT client{};
    ::GetClientRect(list, &client);
    const int lines = std::max(1, static_cast<int>(client.bottom - client.top) / itemHeight);
    const int top = static_cast<int>(::SendMessageW(list, LB_GETTOPINDEX, 0, 0));
    int target = top;
    const LRESULT selection = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (selection != LB_ERR && selection < count) {
        const int selected = static_cast<int>(selection);
        if (selected < top) target = selected;
        else if (selected > top + lines - 1) target = selected + 1 - lines;
    }
    // The highest useful top index puts the last item on the last line, 10 - 3 = 7 in such a list;
    // a list that fits completely gets 0.
    const int highest = lines < count ? static_cast<int>(count) - lines : 0;
    target = std::max(0, std::min(target, highest));
    if (target != top) ::SendMessageW(list, LB_SETTOPINDEX, target, 0);
}

void MoveControl(HWND control, const LayoutRect& r) {
    ::SetWindowPos(control, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
    ::InvalidateRect(control, nullptr, FALSE);
}

void EndWith(DialogState& state, std::int64_t result) { ::EndDialog(state.window, static_cast<INT_PTR>(result)); }

}  // namespace

// --- DialogState -------------------------------------------------------------------------------------

DialogState::~DialogState() {
    // The order matters: the fonts are deleted before the hold on the embedded faces they may use
    // is given up, and GDI+ is released last.
    backgroundBrush.Reset();
    fieldBrush.Reset();
    controls.clear();
    layout = {};
    glyphFont.Reset();
    fonts = DialogFontSet();
    ReleaseEmbeddedFonts(manropeHeld);
    GdiplusSession::Release(antialias);
}

// Returns the first entry with the id, so two controls sharing one would both be treated as the
// earlier one.
ControlEntry* DialogState::EntryById(int id) {
    for (ControlEntry& entry : controls)
        if (entry.id == id) return &entry;
    return nullptr;
}

// Finds the control that stands for the whole row. Labels and row buttons are passed over, so a
// row of buttons has no main control and callers must expect null.
ControlEntry* DialogState::MainControlOf(int rowIndex) {
    for (ControlEntry& entry : controls)
        if (entry.row == rowIndex && entry.type != ControlType::Label && entry.type != ControlType::RowButton)
            return &entry;
    return nullptr;
}

const ControlEntry* DialogState::MainControlOf(int rowIndex) const {
    // The search itself changes nothing, so the const form can borrow it.
    return const_cast<DialogState*>(this)->MainControlOf(rowIndex);
}

// --- the dialog's procedure ----------------------------------------------------------------------------

namespace {

void RelayoutState(DialogState& state, bool reposition);

// Tries four choices in turn: the first visible edit, the configured default control, the row
// button marked as default, and the first button in a visible row. Each step runs only when the
// earlier ones found nothing.
void SetInitialFocus(DialogState& state) {
    HWND target = nullptr;
    for (const ControlEntry& entry : state.controls)
        if (entry.type == ControlType::Edit && state.rows[entry.row].visible) {
            target = entry.window;
            break;
        }
    if (!target && state.options.defaultControlId != 0) target = ::GetDlgItem(state.window, state.options.defaultControlId);
    if (!target)
        for (const ControlEntry& entry : state.controls)
            if (entry.type == ControlType::RowButton && state.rows[entry.row].buttons[entry.button].isDefault) {
                target = entry.window;
                break;
            }
    if (!target)
        for (const ControlEntry& entry : state.controls)
            if ((entry.type == ControlType::RowButton || entry.type == ControlType::ChoiceButton) &&
                state.rows[entry.row].visible) {
                target = entry.window;
                break;
            }
    if (target) ::SetFocus(target);
}

void RebuildFonts(DialogState& state) {
    // Assigning the new set deletes the previous fonts, so callers go on to ApplyFontsAndStyles
    // before the controls draw again.
    state.fonts = CreateDialogFonts(state.dpi, state.usesManrope, GalleryFontSizeOverride());
}

// Brings the dialog up in a fixed order: theme, place, DPI, fonts, controls, styles, the OnInit
// handler, layout and focus. Each step uses what the earlier ones stored in the state.
void OnInitDialog(HWND window, DialogState& state) {
    // The window is stored first because it is the parent of the controls. Setting DWLP_USER next
    // lets messages sent during the steps below find their state.
    state.window = window;
    ::SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
    ::SetWindowTextW(window, base::AsWide(state.title));

    state.dark = ThemeIsDark();
    SetThemeBrushes(state);
    const BOOL dark = state.dark ? TRUE : FALSE;
    ::DwmSetWindowAttribute(window, kDarkModeAttribute, &dark, sizeof dark);

    // The window is moved to its monitor before the DPI is read, as GetDpiForWindow answers for
    // the place where it is. A DPI message caused by the move is ignored because initialised is
    // still false.
    ComputePlacement(state);
    ::SetWindowPos(window, nullptr, state.placement.left, state.placement.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    state.dpi = static_cast<int>(::GetDpiForWindow(window));
    if (state.dpi <= 0) state.dpi = 96;

    // Manrope is used only when settings and language allow it and the title and rows fit it.
    // usesManrope takes the value manropeHeld has after the acquire, so the fonts built next
    // follow what is really held.
    if (ShouldUseManropeFont() && TextsFitManrope(state.title, state.rows)) {
        ReleaseEmbeddedFonts(state.manropeHeld);
        AcquireManropeFonts(state.manropeHeld);
        state.usesManrope = state.manropeHeld;
    }
    RebuildFonts(state);
    CreateControls(state);
    ApplyFontsAndStyles(state);

    // The id from the options wins; otherwise the first button marked as default, in row order, is
    // taken. With neither, the dialog manager is told nothing.
    int defaultId = state.options.defaultControlId;
    if (defaultId == 0)
        for (const DialogRow& row : state.rows) {
            if (row.kind != DialogRowKind::ButtonRow) continue;
            const auto it = std::find_if(row.buttons.begin(), row.buttons.end(), [](const auto& b) { return b.isDefault; });
            if (it != row.buttons.end()) {
                defaultId = it->id;
                break;
            }
        }
    // Makes Enter press this button wherever the focus is, unless another push button has it.
    if (defaultId != 0) ::SendMessageW(window, DM_SETDEFID, static_cast<WPARAM>(defaultId), 0);

    // The handler can already reach the controls and change rows, since the first layout comes
    // after it. The flag is set only afterwards, so a DPI message arriving during the handler does
    // not start a layout.
    if (state.handlers.OnInit) state.handlers.OnInit(*state.host);
    state.initialised = true;
    RelayoutState(state, true);
    // FocusRow, when called from the OnInit handler, sets focusSet and so keeps its choice.
    if (!state.focusSet) SetInitialFocus(state);
    if (state.options.bringToFront && !GalleryCaptureMode()) ::SetForegroundWindow(window);
    // Posted instead of sent, so the hook runs from the message loop and not in the middle of this
    // setup.
    if (CurrentThreadDialogs().captureHook) ::PostMessageW(window, DialogHost::kCaptureMessage, 0, 0);
    // Dialogs were suppressed before this one had a window to end.
    if (CurrentThreadDialogs().suppressed) EndWith(state, state.options.cancelResult);
}

// Measures the rows again, moves each control to its rectangle and fits the window around the
// result. With reposition the dialog is centred once more, without it the top left corner stays.
// Callers use it after changing rows, fonts or DPI.
void RelayoutState(DialogState& state, bool reposition) {
    // Before and after the modal run there is no window, and the call has no effect.
    if (!state.window) return;
    ApplyHeightCaps(state.rows, state.workAreaHeight);
    LayoutMetrics metrics;
    metrics.dpi = state.dpi;
    metrics.width = state.options.width;
    metrics.scrollBarWidth = ::GetSystemMetricsForDpi(SM_CXVSCROLL, static_cast<UINT>(state.dpi));
    {
        // The block ends the measurer, and with it the device context, as soon as the layout is
        // done.
        Win32TextMeasurer measurer(state.fonts);
        state.layout = LayoutRows(state.rows, measurer, metrics);
        state.hasLayout = true;
    }
    for (ControlEntry& entry : state.controls) {
        const RowLayout& row = state.layout.rows[entry.row];
        // Controls of hidden rows are hidden and keep their old position, as the layout has no
        // place for them.
        if (!row.visible) {
            ::ShowWindow(entry.window, SW_HIDE);
            continue;
        }
        ::ShowWindow(entry.window, SW_SHOWNA);
        switch (entry.type) {
            case ControlType::Label: MoveControl(entry.window, row.labelRect); break;
            case ControlType::RowButton:
                if (entry.button < static_cast<int>(row.buttonRects.size()))
                    MoveControl(entry.window, row.buttonRects[entry.button]);
                break;
            case ControlType::ChoiceButton: {
                MoveControl(entry.window, row.boxRect);
                // The layout counts from the dialog's corner, owner drawing from the button's.
                // With a box at left 20 and a title at left 36 the title is drawn at 16.
                const auto relative = [&](const LayoutRect& r) {
                    return RECT{r.left - row.boxRect.left, r.top - row.boxRect.top, r.right - row.boxRect.left,
                                r.bottom - row.boxRect.top};
                };
                entry.buttonStyle.titleRect = relative(row.controlRect);
                entry.buttonStyle.detailRect = relative(row.detailRect);
                break;
            }
            case ControlType::ReadOnlyEdit:
                MoveControl(entry.window, row.controlRect);
                ::ShowScrollBar(entry.window, SB_VERT, row.needsScrollBar);
                break;
            case ControlType::Edit: {
                MoveControl(entry.window, row.controlRect);
                // The caret is moved to the start and the saved range selected again once the edit
                // has its new size, so a relayout while typing does not change which text is
                // selected.
                DWORD start = 0, end = 0;
                ::SendMessageW(entry.window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
                ::SendMessageW(entry.window, EM_SETSEL, 0, 0);
                ::SendMessageW(entry.window, EM_SETSEL, start, end);
                break;
            }
            case ControlType::ListBox:
                ::SendMessageW(entry.window, LB_SETITEMHEIGHT, 0, row.itemHeight);
                // PaintEmptyList needs both values to put its text in the first item's place. The
                // scroll correction comes after the move because it reads the new client height.
                entry.listStyle.itemHeight = row.itemHeight;
                entry.listStyle.itemInset = row.itemInset;
                MoveControl(entry.window, row.controlRect);
                CorrectListScroll(entry.window, row.itemHeight);
                break;
            case ControlType::Static:
                if (state.rows[entry.row].kind == DialogRowKind::ValueText) {
                    // From here on the text the layout chose is painted in place of the window
                    // text. A new value set with SetRowText therefore appears only after the next
                    // relayout.
                    entry.staticStyle.useOverrideText = true;
                    entry.staticStyle.overrideText = row.displayText;
                }
                MoveControl(entry.window, row.controlRect);
                break;
            case ControlType::CheckBox: MoveControl(entry.window, row.controlRect); break;
        }
    }

    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(state.window, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrW(state.window, GWL_EXSTYLE));
    // The frame is computed outwards from the client area, so left and top turn negative. A result
    // of {-8, -31, 408, 208} means a window of 416 by 239.
    RECT frame{0, 0, state.layout.clientWidth, state.layout.clientHeight};
    ::AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, static_cast<UINT>(state.dpi));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    UINT flags = SWP_NOACTIVATE | SWP_NOZORDER;
    int x = 0, y = 0;
    if (reposition) {
        // Centres the window in the placement rectangle: 500 wide on a screen 1920 wide gives an
        // offset of 710. A dialog larger than the rectangle gets offset 0, which keeps its top
        // left corner and caption within reach.
        x = state.placement.left + std::max(0, static_cast<int>(state.placement.right - state.placement.left) - width) / 2;
        y = state.placement.top + std::max(0, static_cast<int>(state.placement.bottom - state.placement.top) - height) / 2;
    } else {
        flags |= SWP_NOMOVE;
    }
    ::SetWindowPos(state.window, nullptr, x, y, width, height, flags);
    ::InvalidateRect(state.window, nullptr, TRUE);
}

// Sorts a command by the control it came from: edits and lists only report to their handlers, a
// check box reports without ending the dialog, and buttons or a cancel may end it. The return
// value reaches the sender through Answer.
INT_PTR HandleCommand(DialogState& state, int id, int code, HWND control) {
    ControlEntry* entry = state.EntryById(id);
    if (entry && (entry->type == ControlType::Edit || entry->type == ControlType::ReadOnlyEdit)) {
        if (code == EN_SETFOCUS || code == EN_KILLFOCUS) InvalidateRowBox(state, *entry);
        if (code == EN_CHANGE && entry->type == ControlType::Edit && state.handlers.OnTextChanged)
            state.handlers.OnTextChanged(*state.host, state.rows[entry->row].id);
        return 0;
    }
    if (entry && entry->type == ControlType::ListBox) {
        if (code == LBN_SETFOCUS || code == LBN_KILLFOCUS) InvalidateRowBox(state, *entry);
        // Both notifications call the same handler; its last argument tells a double click from a
        // mere change of selection.
        if ((code == LBN_SELCHANGE || code == LBN_DBLCLK) && state.handlers.OnListSelect)
            state.handlers.OnListSelect(*state.host, state.rows[entry->row].id, code == LBN_DBLCLK);
        return 0;
    }
    if (entry && entry->type == ControlType::CheckBox) {
        // A check box never ends the dialog, whatever the callback answers.
        if (state.handlers.OnCommand) state.handlers.OnCommand(*state.host, state.rows[entry->row].id);
        return 1;
    }
    // IDCANCEL ends the dialog even without such a button, which covers Escape and the close box.
    // Enter without a default button sends IDOK, which has no effect unless a button has that id.
    const bool endsDialog =
        id == IDCANCEL || (entry && (entry->type == ControlType::RowButton || entry->type == ControlType::ChoiceButton));
    // Commands from the keyboard, from WM_CLOSE or from kCommandMessage carry no control and count
    // as clicks. From a control only code 0, BN_CLICKED, does.
    const bool click = !control || code == 0;
    if (!endsDialog || !click) return 0;
    // A handler that returns true has dealt with the command, and the dialog stays open; this also
    // holds for a cancel.
    if (state.handlers.OnCommand && state.handlers.OnCommand(*state.host, id)) return 1;
    EndWith(state, id == IDCANCEL ? state.options.cancelResult : id);
    return 1;
}

void OnDpiChanged(DialogState& state, int dpi, const RECT* suggested) {
    // During setup OnInitDialog reads the DPI itself, and fonts and controls may not exist yet.
    if (!state.initialised) return;
    state.dpi = dpi;
    RebuildFonts(state);
    ApplyFontsAndStyles(state);
    // A visible dialog takes its size from its own layout and only the corner from the suggested
    // rectangle; one that was not yet shown is centred again.
    if (state.shown) {
        RelayoutState(state, false);
        if (suggested)
            ::SetWindowPos(state.window, nullptr, suggested->left, suggested->top, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        RelayoutState(state, true);
    }
}

// A dialog procedure returns only whether it handled a message; the actual result has to be left
// in DWLP_MSGRESULT. The WM_CTLCOLOR messages are an exception, and their brush is returned
// directly.
INT_PTR Answer(HWND window, LRESULT result) {
    ::SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}

// Receives each message of the dialog. It is noexcept, so an exception escaping from a handler
// ends the process instead of passing through system code.
INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_INITDIALOG) {
        OnInitDialog(window, *reinterpret_cast<DialogState*>(lParam));
        return FALSE;  // the focus set above stands
    }
    auto* state = reinterpret_cast<DialogState*>(::GetWindowLongPtrW(window, DWLP_USER));
    // Some messages arrive before WM_INITDIALOG has stored the state; they get default handling.
    if (!state) return FALSE;
    switch (message) {
        case WM_COMMAND:
            return Answer(window, HandleCommand(*state, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)));
        case DialogHost::kCommandMessage:
            return Answer(window, HandleCommand(*state, static_cast<int>(wParam), 0, nullptr));
        // Closing goes the way of a cancel command, so OnCommand is asked here as well and may
        // keep the dialog open.
        case WM_CLOSE: ::SendMessageW(window, WM_COMMAND, IDCANCEL, 0); return Answer(window, 0);
        case WM_SHOWWINDOW:
            // Stays true once set, even if the dialog is hidden later; OnDpiChanged uses it to
            // tell a placed dialog from one still to be centred.
            if (wParam) state->shown = true;
            return FALSE;
        case WM_ERASEBKGND: return Answer(window, 1);
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(window, &paint);
            if (dc) PaintDialog(*state, dc);
            ::EndPaint(window, &paint);
            return Answer(window, 0);
        }
        case WM_PRINTCLIENT: PaintDialog(*state, reinterpret_cast<HDC>(wParam)); return Answer(window, 0);
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            ControlEntry* entry = state->EntryById(static_cast<int>(item.CtlID));
            if (!entry) return FALSE;
            if (entry->type == ControlType::ListBox) PaintListItem(item, entry->listStyle);
            else if (entry->type == ControlType::RowButton || entry->type == ControlType::ChoiceButton)
                PaintOwnerDrawnButton(item, entry->buttonStyle);
            else return FALSE;
            return Answer(window, TRUE);
        }
        case WM_MEASUREITEM: {
            auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (item.CtlType != ODT_LISTBOX) return FALSE;
            // The list asks for this height while it is being created, before it has an entry. It
            // is 32 pixels at 96 DPI and 48 at 144, and the first layout replaces it.
            item.itemHeight = static_cast<UINT>((32 * state->dpi + 48) / 96);
            return Answer(window, TRUE);
        }
        case WM_CTLCOLOREDIT:
        // A read-only edit sends WM_CTLCOLORSTATIC like a static text, so the entry's type decides
        // between the field and the page colours.
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            const ControlEntry* entry = state->EntryById(::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
            const bool field = entry && (entry->type == ControlType::Edit || entry->type == ControlType::ReadOnlyEdit);
            ::SetTextColor(dc, state->palette->text);
            ::SetBkColor(dc, field ? state->palette->field : state->palette->background);
            return reinterpret_cast<INT_PTR>(field ? state->fieldBrush.Get() : state->backgroundBrush.Get());
        }
        case WM_CTLCOLORLISTBOX: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            ::SetTextColor(dc, state->palette->text);
            ::SetBkColor(dc, state->palette->field);
            return reinterpret_cast<INT_PTR>(state->fieldBrush.Get());
        }
        case WM_CTLCOLORDLG: return reinterpret_cast<INT_PTR>(state->backgroundBrush.Get());
        case WM_DPICHANGED:
            OnDpiChanged(*state, HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
            return Answer(window, 0);
        case DialogHost::kCaptureMessage: {
            const DialogHost::CaptureHook* set = CurrentThreadDialogs().captureHook;
            // The hook is copied before the call because it may itself call SetCaptureHook, which
            // deletes the stored object. The pending paint is done first, so the hook finds a
            // finished window.
            const DialogHost::CaptureHook hook = set ? *set : DialogHost::CaptureHook{};
            if (hook) {
                ::UpdateWindow(window);
                hook(*state->host);
            }
            return Answer(window, 0);
        }
        default: return FALSE;
    }
}

#pragma pack(push, 2)
// An empty dialog: style, extended style, no controls, zero position and size, no menu, the default
// class, an empty title and no font: 24 bytes.
struct EmptyDialogTemplate {
    DLGTEMPLATE header;
    WORD menu;
    WORD windowClass;
    WORD title;
};
#pragma pack(pop)
// The system reads the three words directly after the 18-byte header, so padding between them
// would make it misread the template.
static_assert(sizeof(EmptyDialogTemplate) == 24);

}  // namespace

// --- DialogHost ------------------------------------------------------------------------------------------

DialogHost::DialogHost(std::u16string title, std::vector<DialogRow> rows, DialogOptions options,
                       DialogHandlers handlers)
    : state_(std::make_unique<DialogState>()) {
    state_->host = this;
    state_->title = std::move(title);
    state_->rows = std::move(rows);
    state_->options = options;
    state_->handlers = std::move(handlers);
    // Balanced by the release in the destructor of DialogState, so the hold lasts as long as the
    // state does.
    GdiplusSession::Acquire(state_->antialias);
}

// The state stays at its address on the heap, so pointers to it remain valid; only its way back to
// the host must be renewed. The source is left without a state, and its other methods must not be
// called any more.
DialogHost::DialogHost(DialogHost&& other) noexcept : state_(std::move(other.state_)) {
    if (state_) state_->host = this;
}

// Defined where DialogState is a complete type, which unique_ptr needs to delete it.
DialogHost::~DialogHost() = default;

// Blocks until the dialog ends and returns the id of the button or choice, the cancel result or -1
// when the dialog could not be created. On a suppressed thread it returns the cancel result
// without opening a window.
std::int64_t DialogHost::Run() {
    DialogState& state = *state_;
    ThreadDialogs& thread = CurrentThreadDialogs();
    if (thread.suppressed) return state.options.cancelResult;

    DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    if (state.options.bringToFront && !GalleryCaptureMode()) style |= DS_SETFOREGROUND;
    state.rightToLeft = ReadsRightToLeft();
    // The style makes the system mirror the dialog, and children inherit it unless
    // WithoutMirroring creates them.
    const DWORD exStyle = state.rightToLeft ? WS_EX_LAYOUTRTL : 0;

    auto dialogTemplate = std::make_unique<EmptyDialogTemplate>();
    std::memset(dialogTemplate.get(), 0, sizeof *dialogTemplate);
    dialogTemplate->header.style = style;
    dialogTemplate->header.dwExtendedStyle = exStyle;

    // The dialog joins the chain before its window exists, so code called during setup already
    // finds it. After the loop the chain is put back to the outer dialog.
    state.outer = thread.head;
    thread.head = &state;
    const INT_PTR result =
        ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), &dialogTemplate->header,
                                  static_cast<HWND>(state.options.owner), DialogProcedure, reinterpret_cast<LPARAM>(&state));
    thread.head = state.outer;
    state.outer = nullptr;
    // The window is gone by now; the null makes a later Relayout do nothing.
    state.window = nullptr;
    return result == -1 ? -1 : static_cast<std::int64_t>(result);
}

void DialogHost::Relayout(bool reposition) { RelayoutState(*state_, reposition); }

// Stores the text in the row and passes it to the control if there is one, so a text set before
// Run is used at creation. It makes no layout; a text of another length needs a Relayout
// afterwards.
void DialogHost::SetRowText(std::int32_t rowId, std::u16string text) {
    DialogState& state = *state_;
    const int index = FindRowIndex(state.rows, rowId);
    if (index < 0) return;
    DialogRow& row = state.rows[index];
    ControlEntry* entry = state.MainControlOf(index);
    switch (row.kind) {
        case DialogRowKind::LabeledEdit:
            // In this kind of row row.text is the label, so the new text goes to the edit alone.
            // Before the control exists the call is without effect.
            if (entry) ::SetWindowTextW(entry->window, base::AsWide(text));
            return;
        case DialogRowKind::ReadOnlyBox:
            row.text = std::move(text);
            if (entry) ::SetWindowTextW(entry->window, base::AsWide(NormalizeLineBreaks(row.text)));
            return;
        case DialogRowKind::Choice:
            row.text = std::move(text);
            if (entry) {
                const std::u16string windowText = row.detail.empty() ? row.text : row.text + u"\n" + row.detail;
                ::SetWindowTextW(entry->window, base::AsWide(windowText));
                // The button paints its title from the style, not from the window text, so both
                // must be changed.
                entry->buttonStyle.title = row.text;
                ::InvalidateRect(entry->window, nullptr, FALSE);
            }
            return;
        default:
            row.text = std::move(text);
            if (entry) ::SetWindowTextW(entry->window, base::AsWide(row.text));
            return;
    }
}

std::u16string DialogHost::GetRowText(std::int32_t rowId) const {
    const DialogState& state = *state_;
    const int index = FindRowIndex(state.rows, rowId);
    if (index < 0) return {};
    const DialogRow& row = state.rows[index];
    // Only an edit can be changed by the user, so its text is read from the window; for the other
    // kinds the row holds the current text.
    if (row.kind != DialogRowKind::LabeledEdit) return row.text;
    const ControlEntry* entry = state.MainControlOf(index);
    if (!entry || !entry->window) return {};
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(entry->window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(entry->window, text.data(), static_cast<int>(text.size()))));
    return base::ToUtf16(text);
}

void DialogHost::FocusRow(std::int32_t rowId, bool selectAll) {
    DialogState& state = *state_;
    const int index = FindRowIndex(state.rows, rowId);
    ControlEntry* entry = index < 0 ? nullptr : state.MainControlOf(index);
    if (!entry) return;
    ::SetFocus(entry->window);
    if (selectAll && (entry->type == ControlType::Edit || entry->type == ControlType::ReadOnlyEdit))
        ::SendMessageW(entry->window, EM_SETSEL, 0, -1);
    // Tells OnInitDialog to leave the focus alone. It is set only when the row has a main control;
    // otherwise the usual choice is made.
    state.focusSet = true;
}

HWND DialogHost::GetRowControl(std::int32_t rowId) const {
    const int index = FindRowIndex(state_->rows, rowId);
    const ControlEntry* entry = index < 0 ? nullptr : state_->MainControlOf(index);
    return entry ? entry->window : nullptr;
}

std::int32_t DialogHost::GetControlId(std::int32_t rowId) const {
    const int index = FindRowIndex(state_->rows, rowId);
    const ControlEntry* entry = index < 0 ? nullptr : state_->MainControlOf(index);
    return entry ? entry->id : 0;
}

HWND DialogHost::GetListControl() const {
    // The list is looked up by the fixed row id 13, and the check of its kind keeps a different
    // row with that id from being returned as a list.
    const int index = FindRowIndex(state_->rows, 13);
    if (index < 0 || state_->rows[index].kind != DialogRowKind::ListBox) return nullptr;
    return GetRowControl(13);
}

HWND DialogHost::Window() const { return state_->window; }
std::vector<DialogRow>& DialogHost::Rows() { return state_->rows; }
const std::vector<DialogRow>& DialogHost::Rows() const { return state_->rows; }

void DialogHost::SetCaptureHook(CaptureHook hook) {
    ThreadDialogs& dialogs = CurrentThreadDialogs();
    // Removes the previous hook of this thread; an empty new one leaves none, and OnInitDialog
    // then posts no capture message. A thread should clear its hook before it ends, as nothing
    // else deletes the object.
    delete dialogs.captureHook;
    dialogs.captureHook = hook ? new CaptureHook(std::move(hook)) : nullptr;
}

void SuppressDialogsOnCurrentThread() {
    ThreadDialogs& thread = CurrentThreadDialogs();
    // The flag is set before the walk, so Run refuses new dialogs from now on, and a dialog still
    // without a window ends itself at the close of OnInitDialog.
    thread.suppressed = true;
    // EndDialog only marks a dialog to end; each modal loop returns once control goes back to it.
    for (DialogState* state = thread.head; state; state = state->outer)
        if (state->window && ::IsWindow(state->window)) EndWith(*state, state->options.cancelResult);
}

bool DialogsSuppressedOnCurrentThread() { return CurrentThreadDialogs().suppressed; }

}  // namespace vn::app::dialogs
