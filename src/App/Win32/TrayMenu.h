#pragma once
// The tray menu on screen: the portable item list turned into a popup menu and tracked at a point.
// Thread: main.
#include <windows.h>

#include <vector>

#include "App/Shell/TrayModel.h"

namespace vn::app {

// Builds the menu (a submenu that cannot be created is left out with its separator), makes the owner
// the foreground window, tracks it right to left when the interface language reads that way, then
// destroys it. The choice arrives later as WM_COMMAND to the owner. False when no menu could be made.
bool ShowTrayMenu(const std::vector<TrayMenuItem>& items, HWND owner, POINT point);

// LOCALE_IREADINGLAYOUT of the interface language (0 when it cannot be read).
std::uint32_t UiReadingLayout();

}  // namespace vn::app
