/*
 * Turns the flat item list into a popup menu in a single pass, tracks it at the given point and
 * destroys it. Submenu entries stand between a begin and an end marker, one level deep, and go to
 * the open submenu instead of the top menu.
 */
#include "App/Win32/TrayMenu.h"

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/WideText.h"

namespace vn::app {
namespace {

void Append(HMENU menu, const TrayMenuItem& item) {
    if (item.kind == TrayMenuItemKind::Separator) {
        ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        return;
    }
    UINT flags = MF_STRING;
    if (item.checked) flags |= MF_CHECKED;
    if (item.greyed) flags |= MF_GRAYED;
    const std::wstring text = base::ToWide(item.text);
    ::AppendMenuW(menu, flags, item.command, text.c_str());
}

}  // namespace

std::uint32_t UiReadingLayout() {
    const std::wstring locale = base::ToWide(base::GetUiLocaleName());
    DWORD layout = 0;
    // LOCALE_RETURN_NUMBER writes a DWORD into the text buffer, whose size still counts in
    // wchar_t: 4 / 2 = 2.
    if (::GetLocaleInfoEx(locale.c_str(), LOCALE_IREADINGLAYOUT | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&layout),
                          sizeof layout / sizeof(wchar_t)) == 0)
        return 0;
    return layout;
}

bool ShowTrayMenu(const std::vector<TrayMenuItem>& items, HWND owner, POINT point) {
    HMENU menu = ::CreatePopupMenu();
    if (!menu) return false;
    HMENU submenu = nullptr;
    std::u16string submenuTitle;
    // Tells a submenu that could not be created from no submenu at all, since the handle is null
    // in both cases. Without it the entries would land in the top menu.
    bool skipSubmenu = false;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const TrayMenuItem& item = items[index];
        switch (item.kind) {
            case TrayMenuItemKind::SubmenuBegin:
                submenu = ::CreatePopupMenu();
                submenuTitle = item.text;
                skipSubmenu = submenu == nullptr;
                break;
            case TrayMenuItemKind::SubmenuEnd:
                if (submenu) {
                    const std::wstring title = base::ToWide(submenuTitle);
                    ::AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu), title.c_str());
                    // The top menu owns the submenu from here on, and the null handle sends later
                    // items to the top menu again.
                    submenu = nullptr;
                } else if (index + 1 < items.size() && items[index + 1].kind == TrayMenuItemKind::Separator) {
                    // With end marker, separator and item at 5, 6 and 7, index moves to 6 and the
                    // loop goes on at 7.
                    ++index;  // the submenu's separator goes with it
                }
                skipSubmenu = false;
                break;
            default:
                if (skipSubmenu) break;
                Append(submenu ? submenu : menu, item);
                break;
        }
    }
    ::SetForegroundWindow(owner);
    UINT flags = TPM_RIGHTBUTTON;
    if (TrayMenuOpensRightToLeft(UiReadingLayout())) flags |= TPM_LAYOUTRTL;
    ::TrackPopupMenu(menu, flags, point.x, point.y, 0, owner, nullptr);
    // Without this the menu of a notification-area icon may not close when the user clicks elsewhere.
    ::PostMessageW(owner, WM_NULL, 0, 0);
    ::DestroyMenu(menu);  // destroys the attached submenu too
    // True says that the menu was built, not that the user chose something.
    return true;
}

}  // namespace vn::app
