// The minimize request a Tray builtin posts, built from real windows on Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include "App/Win32/TrayMinimizeRequest.h"

namespace vn::app {
namespace {

TEST(TrayMinimizeRequest, AMinimizedWindowKeepsTheRectangleItIsRestoredTo) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VantrelTrayRequestTest";
    ::RegisterClassW(&wc);
    const HWND window = ::CreateWindowExW(0, wc.lpszClassName, L"Kept title", WS_OVERLAPPEDWINDOW, 50, 60, 200, 150,
                                          nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
    RECT shown{};
    ::GetWindowRect(window, &shown);

    auto request = MakeTrayMinimizeRequest(window);
    EXPECT_EQ(request->window, window);
    EXPECT_EQ(request->title, u"Kept title");
    EXPECT_TRUE(::EqualRect(&request->rectangle, &shown));
    EXPECT_NE(request->icon, nullptr);  // the system's application icon at least
    EXPECT_NE(request->executablePath.find(u".exe"), std::u16string::npos);

    // Minimized, the window's own rectangle is its taskbar icon's: the normal one is taken instead.
    ::ShowWindow(window, SW_MINIMIZE);
    request = MakeTrayMinimizeRequest(window);
    EXPECT_TRUE(::EqualRect(&request->rectangle, &shown))
        << request->rectangle.left << "," << request->rectangle.top << "," << request->rectangle.right << ","
        << request->rectangle.bottom;
    ::DestroyWindow(window);
}

}  // namespace
}  // namespace vn::app
