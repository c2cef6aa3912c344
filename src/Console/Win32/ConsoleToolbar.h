#pragma once
// Button sizes of the console's toolbars: each button as wide as its label plus a fixed padding (and the
// drop-down arrow, and the icon when the toolbar has images), the toolbar's buttons as tall as the
// tallest of label and icon plus the padding.
//
// Thread: the toolbar's own.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <utility>
#include <vector>

namespace vn::app {

inline constexpr int kToolbarButtonPad = 24;
inline constexpr int kToolbarArrowWidth = 18;
inline constexpr int kToolbarIconGap = 6;
inline constexpr int kToolbarIconSize = 16;  // at 96 DPI

// labels: (command id, label) in button order; an id the toolbar does not have is skipped.
void SizeToolbarButtons(HWND toolbar, const std::vector<std::pair<unsigned, std::wstring>>& labels);

// An image list of the module's icon resources at iconSize (32-bit colour with mask), one image per id in
// the order given; an icon that does not load is the system's application icon. Null when the list
// cannot be made.
HIMAGELIST MakeToolbarImageList(HINSTANCE module, int iconSize, const std::vector<int>& iconIds);

// Hands the toolbar a new list of these icons (none for no ids) and destroys the list it had: the
// toolbar never destroys its lists itself, so each list set through here is owned by the toolbar's
// next call (an empty id list at the end releases the last).
void ReplaceToolbarImages(HWND toolbar, HINSTANCE module, int iconSize, const std::vector<int>& iconIds);

}  // namespace vn::app
