#pragma once
// Wine's notification area as the end-to-end tests reach it: the icons sit in a window of their own at
// the top left of the desktop ("Wine System Tray"; the window of class "Shell_TrayWnd" that receives the
// icon calls stays hidden and empty), 20 px apart in the order they were added, and answer real clicks.
#include <windows.h>

#include <algorithm>
#include <vector>

namespace vn::testing {

inline HWND FindSystemTray() {
    HWND tray = ::FindWindowW(nullptr, L"Wine System Tray");
    return tray && ::IsWindowVisible(tray) ? tray : nullptr;
}

// From left to right.
inline std::vector<HWND> TrayIconWindows() {
    std::vector<HWND> icons;
    HWND tray = ::FindWindowW(nullptr, L"Wine System Tray");
    for (HWND icon = nullptr; tray && (icon = ::FindWindowExW(tray, icon, L"__winex11_tray_icon", nullptr));)
        icons.push_back(icon);
    const auto left = [](HWND window) {
        RECT rect{};
        ::GetWindowRect(window, &rect);
        return rect.left;
    };
    std::sort(icons.begin(), icons.end(), [&](HWND a, HWND b) { return left(a) < left(b); });
    return icons;
}

inline POINT Centre(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// A move to the point, then the button's down and up there (SendInput; hold the desktop lock).
inline bool ClickAt(POINT point, DWORD down, DWORD up) {
    const int width = ::GetSystemMetrics(SM_CXSCREEN) - 1;
    const int height = ::GetSystemMetrics(SM_CYSCREEN) - 1;
    INPUT inputs[3]{};
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
        input.mi.dx = point.x * 65535 / width;
        input.mi.dy = point.y * 65535 / height;
        input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    }
    inputs[1].mi.dwFlags |= down;
    inputs[2].mi.dwFlags |= up;
    return ::SendInput(3, inputs, sizeof(INPUT)) == 3;
}

inline bool TapKey(WORD key) {
    INPUT inputs[2]{};
    inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = inputs[1].ki.wVk = key;
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    return ::SendInput(2, inputs, sizeof(INPUT)) == 2;
}

}  // namespace vn::testing
