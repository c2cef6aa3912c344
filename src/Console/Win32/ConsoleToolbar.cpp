/*
 * Measures toolbar labels with the toolbar's own font and sets button sizes from them, and builds
 * and swaps the toolbar's icon lists. The width of a button depends on the image list in place, so
 * SizeToolbarButtons belongs after ReplaceToolbarImages whenever the icons change.
 */
#include "Console/Win32/ConsoleToolbar.h"

#include <commctrl.h>

#include <algorithm>

namespace vn::app {

void SizeToolbarButtons(HWND toolbar, const std::vector<std::pair<unsigned, std::wstring>>& labels) {
    if (!toolbar) return;
    const HDC dc = ::GetDC(toolbar);
    if (!dc) return;
    // Without the toolbar's font selected, the DC would measure with its default font and the
    // widths would not match the drawn labels.
    const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(::SendMessageW(toolbar, WM_GETFONT, 0, 0));
    const HGDIOBJ oldFont = font ? ::SelectObject(dc, font) : nullptr;
    int iconWidth = 0;
    int iconHeight = 0;
    const auto images = reinterpret_cast<HIMAGELIST>(::SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0));
    if (images) ImageList_GetIconSize(images, &iconWidth, &iconHeight);
    for (const auto& [id, label] : labels) {
        TBBUTTONINFOW info{};
        info.cbSize = sizeof(info);
        info.dwMask = TBIF_STYLE | TBIF_IMAGE;
        if (::SendMessageW(toolbar, TB_GETBUTTONINFOW, id, reinterpret_cast<LPARAM>(&info)) < 0) continue;
        SIZE text{};
        ::GetTextExtentPoint32W(dc, label.c_str(), static_cast<int>(label.size()), &text);
        int extra = (info.fsStyle & (BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN)) != 0 ? kToolbarArrowWidth : 0;
        int height = text.cy;
        if (images && info.iImage >= 0) {
            extra += iconWidth + kToolbarIconGap;
            height = std::max(height, iconHeight);
        }
        // A 50 pixel label with a 16 pixel icon and a drop-down arrow gives 24 + 50 + 18 + 16 + 6
        // = 114.
        const int width = kToolbarButtonPad + text.cx + extra;
        TBBUTTONINFOW size{};
        size.cbSize = sizeof(size);
        size.dwMask = TBIF_SIZE;
        size.cx = static_cast<WORD>(width);
        ::SendMessageW(toolbar, TB_SETBUTTONINFOW, id, reinterpret_cast<LPARAM>(&size));
        ::SendMessageW(toolbar, TB_SETPADDING, 0, MAKELPARAM(0, kToolbarButtonPad / 3));
        ::SendMessageW(toolbar, TB_SETBUTTONSIZE, 0,
                       MAKELPARAM(width, height + kToolbarButtonPad - kToolbarButtonPad / 4));
    }
    // The DC gets its earlier font back before release, since the selected font belongs to the
    // toolbar.
    if (oldFont) ::SelectObject(dc, oldFont);
    ::ReleaseDC(toolbar, dc);
}

HIMAGELIST MakeToolbarImageList(HINSTANCE module, int iconSize, const std::vector<int>& iconIds) {
    const int growth = std::max(1, static_cast<int>(iconIds.size()));
    const HIMAGELIST images = ImageList_Create(iconSize, iconSize, ILC_COLOR32 | ILC_MASK, 0, growth);
    if (!images) return nullptr;
    // One image is added per id, even when loading fails, which keeps image indexes equal to
    // positions in iconIds. The list copies each picture, so a loaded icon can be destroyed at
    // once.
    for (const int id : iconIds) {
        const auto icon = static_cast<HICON>(
            ::LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, iconSize, iconSize, LR_DEFAULTCOLOR));
        if (icon) {
            ImageList_AddIcon(images, icon);
            ::DestroyIcon(icon);
        } else {
            // A shared icon: the system owns it.
            ImageList_AddIcon(images, ::LoadIconW(nullptr, IDI_APPLICATION));
        }
    }
    return images;
}

void ReplaceToolbarImages(HWND toolbar, HINSTANCE module, int iconSize, const std::vector<int>& iconIds) {
    if (!toolbar) return;
    const HIMAGELIST images = iconIds.empty() ? nullptr : MakeToolbarImageList(module, iconSize, iconIds);
    const auto old = reinterpret_cast<HIMAGELIST>(::SendMessageW(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images)));
    // TB_SETIMAGELIST returns the previous list, which is destroyed only after the toolbar has
    // stopped using it.
    if (old && old != images) ImageList_Destroy(old);
}

}  // namespace vn::app
