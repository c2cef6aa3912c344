#pragma once
// The two low-level hook procedures and the process's hook core over the real system. The procedures
// only translate the system's records and return the core's verdict; the core lives as long as the
// process, since the system may call a procedure until the hook handle is closed.
//
// Thread: main. The main window handle is published before the hooks are installed.
#include <windows.h>

#include "Input/Hooks/HookCore.h"

namespace vn::input {

// The private messages the hook side posts to the main window (WM_APP plus the offset).
inline constexpr UINT kHookPostsKeyboardRecovery = WM_APP + 0x20;
inline constexpr UINT kHookPostsTypedOutputNotice = WM_APP + 0x21;
inline constexpr UINT kHookPostsForegroundNotice = WM_APP + 0x24;
inline constexpr UINT kHookPostsSetEnabledState = WM_APP + 0x15;

HookCore& ProcessHookCore();
// The window the posting callbacks post to; null withdraws it (posts are then dropped).
void SetHookMainWindow(HWND window);
HWND HookMainWindow();

LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam) noexcept;
LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) noexcept;

}  // namespace vn::input
