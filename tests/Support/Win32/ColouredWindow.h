/*
 * Creates, shows and paints the window in the constructor, then dispatches this thread's messages
 * for 300 ms, so the colour has had time to reach the screen when construction ends.
 */
#pragma once
// A borderless topmost window filled with one colour, for reading known pixels off the screen.
#include <windows.h>

#include <chrono>

#include "Support/Win32/MessagePump.h"

namespace vn::testing {

class ColouredWindow {
public:
    // The brush is set on the class after creation, not in WNDCLASSW, because a repeat
    // registration fails and would keep the earlier brush.
    ColouredWindow(RECT rect, COLORREF colour) : brush_(::CreateSolidBrush(colour)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VantrelTestColouredWindow";
        ::RegisterClassW(&wc);  // a second registration fails harmlessly
        window_ = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"coloured", WS_POPUP,
                                    rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                                    nullptr, wc.hInstance, nullptr);
        ::SetClassLongPtrW(window_, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush_));
        ::ShowWindow(window_, SW_SHOWNOACTIVATE);
        ::RedrawWindow(window_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
        PumpFor(std::chrono::milliseconds(300));
    }
    // The window goes before the brush it paints with. DestroyWindow works only on the creating
    // thread, so destroy the object there.
    ~ColouredWindow() {
        ::DestroyWindow(window_);
        ::DeleteObject(brush_);
    }
    ColouredWindow(const ColouredWindow&) = delete;
    ColouredWindow& operator=(const ColouredWindow&) = delete;
    HWND Get() const { return window_; }

private:
    HBRUSH brush_;
    HWND window_ = nullptr;
};

}  // namespace vn::testing
