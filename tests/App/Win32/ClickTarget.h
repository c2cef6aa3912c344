#pragma once
// A window of the test process that receives input sent from another thread while this one pumps, and
// the inputs to send: what the program's hooks see as the user's keys and clicks.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Support/Win32/MessagePump.h"

namespace vn::testing {

using namespace std::chrono_literals;

inline std::atomic<int> g_leftPresses{0};

inline LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN) ++g_leftPresses;
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// A window with an edit control, owned by this thread, which pumps while input is sent from another.
class TargetWindow {
public:
    TargetWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = TargetProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VnHookTargetWindow";
        ::RegisterClassW(&wc);
        frame_ = ::CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"target", WS_POPUP | WS_VISIBLE, 200, 200, 400,
                                   300, nullptr, nullptr, wc.hInstance, nullptr);
        edit_ = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 10, 300, 30, frame_, nullptr,
                                  wc.hInstance, nullptr);
    }
    ~TargetWindow() { ::DestroyWindow(frame_); }
    void Focus() {
        ::SetForegroundWindow(frame_);
        ::SetFocus(edit_);
        Pump(100ms);
    }
    std::wstring EditText() const {
        wchar_t text[128] = {};
        ::GetWindowTextW(edit_, text, 128);
        return text;
    }
    // A point of the frame outside the edit control, in screen coordinates.
    POINT ClickPoint() const { return POINT{200 + 200, 200 + 200}; }

    static void Pump(std::chrono::milliseconds duration) { PumpFor(duration); }

private:
    HWND frame_ = nullptr;
    HWND edit_ = nullptr;
};

inline void SendPumping(std::vector<INPUT> inputs) {
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (INPUT& input : inputs) {
            ::SendInput(1, &input, sizeof(INPUT));
            std::this_thread::sleep_for(10ms);
        }
        done = true;
    });
    while (!done) TargetWindow::Pump(5ms);
    sender.join();
    TargetWindow::Pump(300ms);
}

inline INPUT Key(WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

inline INPUT Mouse(DWORD flags, POINT at) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>(at.x * 65535.0 / (::GetSystemMetrics(SM_CXSCREEN) - 1));
    input.mi.dy = static_cast<LONG>(at.y * 65535.0 / (::GetSystemMetrics(SM_CYSCREEN) - 1));
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    return input;
}

// Whether the colour shows somewhere along the column between the two rows (a trail is several pixels
// wide; the overlay's first paint after it is shown may wipe the segments drawn before it).
inline bool ColourAlong(COLORREF colour, int x, int fromY, int toY) {
    HDC screen = ::GetDC(nullptr);
    bool found = false;
    for (int y = fromY; y <= toY && !found; y += 10)
        for (int dx = -4; dx <= 4 && !found; ++dx) found = ::GetPixel(screen, x + dx, y) == colour;
    ::ReleaseDC(nullptr, screen);
    return found;
}

// The "up" gesture's stroke along the column x: the pointer is put on the path first (under Wine, showing
// the trail overlay makes the hook see one move at the X pointer's own position, which SendInput does not
// move), then the right press at y 600 and moves up to y 300. The release is the caller's.
inline void DrawUpStroke(int x) {
    ::SetCursorPos(x, 450);
    TargetWindow::Pump(200ms);
    std::vector<INPUT> drag{Mouse(0, POINT{x, 600}), Mouse(MOUSEEVENTF_RIGHTDOWN, POINT{x, 600})};
    for (int y = 585; y >= 300; y -= 15) drag.push_back(Mouse(0, POINT{x, y}));
    SendPumping(drag);
}

// Focuses the target, primes the program's hook with a move it takes as foreign (which makes it check
// this foreground window), then clicks the target once.
inline void PrimeAndClick(TargetWindow& target) {
    target.Focus();
    SendPumping({Mouse(0, POINT{10, 10})});
    TargetWindow::Pump(500ms);
    const POINT at = target.ClickPoint();
    SendPumping({Mouse(0, at), Mouse(MOUSEEVENTF_LEFTDOWN, at), Mouse(MOUSEEVENTF_LEFTUP, at)});
}

}  // namespace vn::testing
