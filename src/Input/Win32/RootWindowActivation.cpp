/*
 * Asks for the foreground on behalf of a window's root ancestor, or of the window itself when no
 * root is found.
 */
#include "Input/Win32/RootWindowActivation.h"

#include <windows.h>

namespace vn::input {

void ActivateRootWindow(WindowHandle window) {
    HWND hwnd = static_cast<HWND>(window);
    if (!hwnd || !::IsWindow(hwnd)) return;
    HWND root = ::GetAncestor(hwnd, GA_ROOT);
    if (!root) root = hwnd;
    if (::GetForegroundWindow() == root) return;
    ::SetForegroundWindow(root);
    ::Sleep(20);
}

}  // namespace vn::input
