#pragma once
// Whether the user-interface language reads right to left (LOCALE_IREADINGLAYOUT 1): menus, labels
// and drawn texts then open and run from the right.
// Thread: any.
namespace vn::app {

bool UiReadsRightToLeft();

}  // namespace vn::app
