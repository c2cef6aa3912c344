#pragma once
// Brings the root window of a window to the foreground before an action runs on it, so that input the
// action sends lands there.
//
// Thread: any (the input event worker); it never waits for another thread's message loop.
#include "Input/WindowHandle.h"

namespace vn::input {

// Does nothing for no window or when its root is already in front; otherwise asks for the foreground and
// gives the window 20 ms to settle.
void ActivateRootWindow(WindowHandle window);

}  // namespace vn::input
