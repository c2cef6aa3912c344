#pragma once
// Button sizes of the console's toolbars: each button as wide as its label plus a fixed padding (and the
// drop-down arrow, and the icon when the toolbar has images), the toolbar's buttons as tall as the
// tallest of label and icon plus the padding.
//
// Thread: the toolbar's own.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace vn::app {

inline constexpr int kToolbarButtonPad = 24;
inline constexpr int kToolbarArrowWidth = 18;
inline constexpr int kToolbarIconGap = 6;

// labels: (command id, label) in button order; an id the toolbar does not have is skipped.
void SizeToolbarButtons(HWND toolbar, const std::vector<std::pair<unsigned, std::wstring>>& labels);

}  // namespace vn::app
