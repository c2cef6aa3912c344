#pragma once
// TrayMinimizeWindow's request to hide a window behind a tray icon of its own: built on a run's
// thread, handed to the main thread by payload token, owned by whoever holds it last. An icon made
// for the request is destroyed with it unless the tray table takes the icon over (TakeIcon).
#include <windows.h>

#include <memory>
#include <string>
#include <utility>

namespace vn::app {

struct TrayMinimizeRequest {
    HWND window = nullptr;  // the root window
    HICON icon = nullptr;
    bool iconOwned = false;
    std::u16string executablePath;  // empty when the process could not be queried
    std::u16string title;           // at most 255 characters
    RECT rectangle{};               // where the window is restored to; zeros when it could not be read

    TrayMinimizeRequest() = default;
    TrayMinimizeRequest(const TrayMinimizeRequest&) = delete;
    TrayMinimizeRequest& operator=(const TrayMinimizeRequest&) = delete;
    ~TrayMinimizeRequest() {
        if (iconOwned && icon != nullptr) ::DestroyIcon(icon);
    }
    // Hands the icon (and the duty to destroy it when owned) to the caller.
    HICON TakeIcon() {
        iconOwned = false;
        return std::exchange(icon, nullptr);
    }
};

// The full image path of the window's process; empty for a window without one, a process that cannot be
// opened or a failed query. The buffer grows past 260 characters, so a deep path is read whole rather
// than empty (an empty path is never taken for a window's program).
std::u16string GetWindowProcessImagePath(HWND window);

// WM_GETICON (big, then small2; 200 ms each, a hung window skipped), the class icons, then the shell
// icon of the executable, which the caller owns (owned = true). Null when none is found.
HICON GetWindowIconHandle(HWND window, const std::u16string& executablePath, bool& owned);

// The request for a root window: its icon (else the system's application icon), executable path,
// title and the rectangle the shell restores it to. A minimized window's own rectangle is its icon's
// on the taskbar, so its normal placement (in screen coordinates) is taken instead.
std::shared_ptr<TrayMinimizeRequest> MakeTrayMinimizeRequest(HWND root);

}  // namespace vn::app
