// The subclass procedures of the dialog controls: static texts and buttons paint themselves in the
// dialog's palette, lists show their empty text, dark check boxes are drawn by hand and a filter edit
// hands the navigation keys to its list.
#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>
#include <windowsx.h>

#include <optional>

#include "Base/Win32/WideText.h"
#include "Presentation/Dialogs/Win32/DialogHost.h"
#include "Presentation/Dialogs/Win32/DialogPainting.h"
#include "Presentation/Dialogs/Win32/DialogState.h"

namespace vn::app::dialogs {
namespace {

// The reference data each procedure here gets is the address of a ControlEntry, taken when the
// control was created. The container of entries must therefore keep its elements in place while it
// grows, and an entry must outlive its window.
ControlEntry& EntryOf(DWORD_PTR data) { return *reinterpret_cast<ControlEntry*>(data); }

std::u16string WindowTextOf(HWND window) {
    // The extra unit is room for the terminating null that GetWindowTextW writes. The resize then
    // cuts the string to the units really copied: for "Save" the buffer holds 5, the call returns
    // 4 and 4 remain.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return base::ToUtf16(text);
}

void FillClient(HWND window, HDC dc, COLORREF color) {
    RECT client{};
    ::GetClientRect(window, &client);
    if (HBRUSH brush = ::CreateSolidBrush(color)) {
        ::FillRect(dc, &client, brush);
        ::DeleteObject(brush);
    }
}

// Paints the whole client area, background included, because the subclass procedure suppresses the
// erase step. The override text, when switched on, is drawn in place of the window text, which
// stays as it was set.
void PaintStaticText(HWND window, HDC dc, const StaticTextStyle& style) {
    FillClient(window, dc, style.backgroundColor);
    RECT client{};
    ::GetClientRect(window, &client);
    const std::u16string text = style.useOverrideText ? style.overrideText : WindowTextOf(window);
    // Without a font the device context keeps the one it has, and old stays null so that nothing
    // is put back at the end.
    HGDIOBJ old = style.font ? ::SelectObject(dc, style.font) : nullptr;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, style.textColor);
    // The wrapping flags are those Win32TextMeasurer uses for a limited width, so lines break
    // where the layout measured them. A change here must be made there too, or text is cut off at
    // the bottom. DT_NOPREFIX shows an ampersand as it is.
    DrawTextDirectional(dc, text, client, DT_EDITCONTROL | DT_NOPREFIX | DT_WORDBREAK, style.embedLeftToRight);
    if (old) ::SelectObject(dc, old);
}

void PaintEmptyList(HWND window, HDC dc, const ListStyle& style) {
    // The palette arrives with ApplyFontsAndStyles; until then there are no colours to paint with.
    if (!style.palette) return;
    FillClient(window, dc, style.palette->field);
    RECT line{};
    ::GetClientRect(window, &line);
    line.left += style.itemInset;
    line.right -= style.itemInset;
    // With a known item height the text sits where the first item would be; before the first
    // layout it is centred in the whole list.
    if (style.itemHeight > 0) line.bottom = line.top + style.itemHeight;
    HGDIOBJ old = style.font ? ::SelectObject(dc, style.font) : nullptr;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, style.palette->secondaryText);
    DrawTextDirectional(dc, style.emptyText, line, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX,
                        false);
    if (old) ::SelectObject(dc, old);
}

// Draws the box and its label by hand, reading check, enabled and hover state afresh at each
// paint, so no copy of them has to be kept in step with the control.
void PaintDarkCheckBox(HWND window, HDC dc, const CheckBoxStyle& style) {
    FillClient(window, dc, style.backgroundColor);
    RECT client{};
    ::GetClientRect(window, &client);
    // Anything other than BST_CHECKED is drawn as unchecked.
    const bool checked = ::SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED;
    const bool enabled = ::IsWindowEnabled(window) != FALSE;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    const bool hot = ::WindowFromPoint(cursor) == window;
    // The disabled pair is the starting value; an enabled box replaces it, with hover taking
    // precedence over the normal look.
    int state = checked ? CBS_CHECKEDDISABLED : CBS_UNCHECKEDDISABLED;
    if (enabled) state = hot ? (checked ? CBS_CHECKEDHOT : CBS_UNCHECKEDHOT) : (checked ? CBS_CHECKEDNORMAL : CBS_UNCHECKEDNORMAL);

    HTHEME theme = ::OpenThemeData(window, L"BUTTON");
    // The menu check mark metrics give the box size when no theme can be opened; otherwise the
    // theme's own size for this state replaces them.
    SIZE box{::GetSystemMetrics(SM_CXMENUCHECK), ::GetSystemMetrics(SM_CYMENUCHECK)};
    if (theme) ::GetThemePartSize(theme, dc, BP_CHECKBOX, state, nullptr, TS_DRAW, &box);
    // Centres the box vertically: in a client area 24 high a box of 13 gets top (24 - 13) / 2 = 5
    // and ends at 18.
    const int top = (client.bottom - client.top - box.cy) / 2;
    RECT boxRect{client.left, top, client.left + box.cx, top + box.cy};
    if (theme) {
        ::DrawThemeBackground(theme, dc, BP_CHECKBOX, state, &boxRect, nullptr);
    } else {
        UINT flags = DFCS_BUTTONCHECK;
        if (checked) flags |= DFCS_CHECKED;
        if (!enabled) flags |= DFCS_INACTIVE;
        ::DrawFrameControl(dc, &boxRect, DFC_BUTTON, flags);
    }
    // Half a box width separates box and label: after a box 13 wide the text begins 6 pixels
    // further right.
    RECT textRect{boxRect.right + box.cx / 2, client.top, client.right, client.bottom};
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, style.textColor);
    DrawTextDirectional(dc, WindowTextOf(window), textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, false);
    // DrawFocusRect inverts pixels, so drawing it twice would remove it. The fill at the start of
    // each paint gives it a fresh ground.
    if (::GetFocus() == window) ::DrawFocusRect(dc, &textRect);
    if (old) ::SelectObject(dc, old);
    if (theme) ::CloseThemeData(theme);
}

// Runs one painting routine for both messages. WM_PRINTCLIENT brings its device context in wParam
// and must not touch the update region; WM_PAINT needs the BeginPaint and EndPaint pair, since
// without it the region stays invalid and the message comes again and again.
template <typename Paint>
LRESULT PaintOrPrint(HWND window, UINT message, WPARAM wParam, Paint paint) {
    if (message == WM_PRINTCLIENT) {
        paint(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(window, &ps);
    // EndPaint follows even when there was no device context to draw in.
    if (dc) paint(dc);
    ::EndPaint(window, &ps);
    return 0;
}

}  // namespace

LRESULT CALLBACK StaticTextSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR data) noexcept {
    ControlEntry& entry = EntryOf(data);
    switch (message) {
        case WM_SETTEXT: {
            // The control stores the new text first; the repaint requested afterwards then reads
            // it through WindowTextOf.
            const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
            ::InvalidateRect(window, nullptr, FALSE);
            return result;
        }
        // Claims the background as erased, which avoids flicker: PaintStaticText fills the whole
        // client area itself.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT:
        case WM_PRINTCLIENT:
            return PaintOrPrint(window, message, wParam, [&](HDC dc) { PaintStaticText(window, dc, entry.staticStyle); });
        // The subclass is taken off with the window's last message, and the break still lets that
        // message reach the procedures below.
        case WM_NCDESTROY: ::RemoveWindowSubclass(window, StaticTextSubclassProc, id); break;
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK ButtonSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                    DWORD_PTR data) noexcept {
    ButtonStyle& style = EntryOf(data).buttonStyle;
    switch (message) {
        // The owner-draw type takes the place of the default-button type in the window style, so
        // the dialog manager could not tell a default button by it. The answer comes from
        // isDefault, which BM_SETSTYLE keeps up to date.
        case WM_GETDLGCODE: return DLGC_BUTTON | (style.isDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        // The dialog manager sends this as the default button changes with the focus. The wish is
        // noted in isDefault, then the type bits are exchanged for BS_OWNERDRAW: a request for
        // BS_DEFPUSHBUTTON (1) goes on as 11. Passed on unchanged, it would end the owner drawing.
        case BM_SETSTYLE: {
            const bool isDefault = (wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
            const bool changed = isDefault != style.isDefault;
            style.isDefault = isDefault;
            const LRESULT result =
                ::DefSubclassProc(window, message, (wParam & ~static_cast<WPARAM>(BS_TYPEMASK)) | BS_OWNERDRAW, lParam);
            if (changed) ::InvalidateRect(window, nullptr, FALSE);
            return result;
        }
        case WM_MOUSEMOVE:
            // Leave tracking is good for a single WM_MOUSELEAVE, so it is requested on the first
            // move after entering; the leave message clears hovered and thereby arms the next
            // request.
            if (!style.hovered) {
                style.hovered = true;
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
                ::TrackMouseEvent(&track);
                ::InvalidateRect(window, nullptr, FALSE);
            }
            break;
        case WM_MOUSELEAVE:
            style.hovered = false;
            ::InvalidateRect(window, nullptr, FALSE);
            break;
        case WM_NCDESTROY: ::RemoveWindowSubclass(window, ButtonSubclassProc, id); break;
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

namespace {

// Replaces the list's window procedure instead of stacking a subclass. It finds its entry in
// GWLP_USERDATA, so nothing else may use that slot of the list window.
LRESULT CALLBACK ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    ControlEntry& entry = *reinterpret_cast<ControlEntry*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    const WNDPROC original = entry.listProcedure;
    ListStyle& style = entry.listStyle;
    switch (message) {
        case WM_ERASEBKGND:
            if (style.palette) FillClient(window, reinterpret_cast<HDC>(wParam), style.palette->field);
            return 1;
        case WM_PAINT:
        case WM_PRINTCLIENT:
            // The count is asked of the original procedure directly. Zero and the error value -1
            // both lead to the empty text.
            if (::CallWindowProcW(original, window, LB_GETCOUNT, 0, 0) <= 0)
                return PaintOrPrint(window, message, wParam, [&](HDC dc) { PaintEmptyList(window, dc, style); });
            // Printing may come without an erase, so the field colour is laid down before the list
            // draws its items.
            if (message == WM_PRINTCLIENT && style.palette)
                FillClient(window, reinterpret_cast<HDC>(wParam), style.palette->field);
            break;
        // Puts the original procedure back and clears the user data. The local copy of the
        // procedure, read at the top, still serves to deliver this message below.
        case WM_NCDESTROY:
            ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
            ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            break;
    }
    return ::CallWindowProcW(original, window, message, wParam, lParam);
}

}  // namespace

void SubclassListBox(ControlEntry& entry) {
    ::SetWindowLongPtrW(entry.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&entry));
    // The user data is written before this exchange because ListBoxProc dereferences it on the
    // first message it receives.
    entry.listProcedure = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(entry.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListBoxProc)));
}

LRESULT CALLBACK CheckBoxSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR data) noexcept {
    const CheckBoxStyle& style = EntryOf(data).checkStyle;
    switch (message) {
        case WM_ERASEBKGND:
            // Only the dark look is painted by hand; a light check box is left to the system,
            // erase and paint alike.
            if (style.dark) return 1;
            break;
        case WM_PAINT:
            if (style.dark) return PaintOrPrint(window, message, wParam, [&](HDC dc) { PaintDarkCheckBox(window, dc, style); });
            break;
        case WM_NCDESTROY: ::RemoveWindowSubclass(window, CheckBoxSubclassProc, id); break;
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK FilterEditSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR data) noexcept {
    ControlEntry& entry = EntryOf(data);
    // Up, Down, Page Up and Page Down go to the handler with the id of the row's list, so the
    // focus can stay in the edit while the list moves. A key that was handed over is swallowed;
    // without a handler, or for other keys, the edit gets it as usual.
    if (message == WM_KEYDOWN) {
        DialogState& state = *entry.state;
        std::optional<ListKey> key;
        switch (wParam) {
            case VK_UP: key = ListKey::Up; break;
            case VK_DOWN: key = ListKey::Down; break;
            case VK_PRIOR: key = ListKey::PageUp; break;
            case VK_NEXT: key = ListKey::PageDown; break;
        }
        if (key && state.handlers.OnListKey) {
            state.handlers.OnListKey(*state.host, state.rows[entry.row].listRowId, *key);
            return 0;
        }
    }
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(window, FilterEditSubclassProc, id);
    return ::DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace vn::app::dialogs
