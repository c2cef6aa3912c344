#pragma once
// A window's identity read with the plain calls: no special handling of hosted app windows and no
// time-out (callers ask about windows of other processes or their own thread). A null handle gives
// empty texts; a process that cannot be opened an empty executable name.
#include <windows.h>

#include "Input/WindowIdentity.h"

namespace vn::input {

WindowIdentity GetWindowIdentity(HWND window);
// The identity of the window's root ancestor.
WindowIdentity GetRootWindowIdentity(HWND window);

}  // namespace vn::input
