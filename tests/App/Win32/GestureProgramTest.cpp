// A mouse gesture end to end: Vantrel.exe holds the right button as its draw button, a right drag upward
// sent from this (other) process draws the trail on the program's overlay while the button is held, and
// the release runs the global group's "up" action, whose AutoHotkey body prints to the User stream with
// the gesture's context. A right click without movement is given back to the window as a click.
//
// Input sent from here counts as the user's only once the program's foreground check trusts this window,
// so a priming move goes first. The process that holds the mouse hook has a stale cursor position under
// Wine, so where the given-back click lands is judged by the coordinates this window receives.
#include <windows.h>
#include <windowsx.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "App/Win32/ClickTarget.h"
#include "App/Win32/OutputLogSupport.h"
#include "App/Win32/UpGestureSettings.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Win32/MessagePump.h"

namespace vn::testing {
namespace {

constexpr COLORREF kTrailColor = RGB(0, 200, 0);
constexpr RECT kFrame{150, 100, 750, 700};  // screen coordinates of the drag window

std::atomic<int> g_rightPresses{0};
std::atomic<LPARAM> g_rightPressPoint{0};

LRESULT CALLBACK DragWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_RBUTTONDOWN) {
        g_rightPressPoint = lParam;
        ++g_rightPresses;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// An ordinary (not topmost) white window of this thread: the overlay covers it while a trail shows.
class DragWindow {
public:
    DragWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DragWindowProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = L"VnGestureDragWindow";
        ::RegisterClassW(&wc);
        window_ = ::CreateWindowExW(0, wc.lpszClassName, L"drag here", WS_POPUP | WS_VISIBLE, kFrame.left, kFrame.top,
                                    kFrame.right - kFrame.left, kFrame.bottom - kFrame.top, nullptr, nullptr,
                                    wc.hInstance, nullptr);
    }
    ~DragWindow() { ::DestroyWindow(window_); }
    void Focus() {
        ::SetForegroundWindow(window_);
        PumpFor(200ms);
    }

private:
    HWND window_ = nullptr;
};

std::string GestureConfig() {
    config::Settings settings = UpGestureSettings("Up action", config::MakeActionBody("ahk", "print drawn up\n"));
    settings.general.ahk_enabled = true;
    settings.general.ahk_executable_path = base::ToUtf16(TestBinaryFolder() + L"\\VantrelAutoHotkeyStandIn.exe");
    settings.gesture_trail.default_color_argb = 0xFF00C800;
    settings.gesture_trail.line_width_px = 9;
    return config::SerializeConfig(settings);
}

bool TrailVisibleAlong(int x, int fromY, int toY) { return ColourAlong(kTrailColor, x, fromY, toY); }

bool HasLine(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

TEST(GestureProgram, AnUpwardRightDragShowsItsTrailAndRunsTheUpActionWhileAPlainRightClickStaysAClick) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    DragWindow target;
    PortableInstall install(GestureConfig());
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND window = run->WaitUntilStarted();
    ASSERT_NE(window, nullptr);
    target.Focus();

    // Priming: a move the program's hook takes as foreign, which makes it check this foreground window.
    SendPumping({Mouse(0, POINT{300, 300})});
    PumpFor(500ms);

    constexpr int kX = 450;
    DrawUpStroke(kX);
    EXPECT_TRUE(PumpUntil([] { return TrailVisibleAlong(kX, 310, 590); }, 5s)) << "the trail shows while the button is held";

    SendPumping({Mouse(MOUSEEVENTF_RIGHTUP, POINT{kX, 300})});
    EXPECT_TRUE(PumpUntil([&] { return HasLine(StampedLines(temp, L"Vantrel.PrintOutput.log"), "AHK: drawn up"); }, 20s));
    const std::vector<std::string> lines = StampedLines(temp, L"Vantrel.PrintOutput.log");
    EXPECT_TRUE(HasLine(lines, "AHK: VN_TriggerKind := \"Gesture\""));
    EXPECT_TRUE(HasLine(lines, "AHK: VN_ActionName := \"Up action\""));
    EXPECT_TRUE(HasLine(lines, "AHK: VN_AppGroupName := \"Global\""));
    EXPECT_TRUE(PumpUntil([] { return !TrailVisibleAlong(kX, 310, 590); }, 5s)) << "the trail goes with the release";
    EXPECT_EQ(g_rightPresses.load(), 0) << "the drawn stroke's press stays swallowed";

    const POINT at{600, 400};
    SendPumping({Mouse(0, at), Mouse(MOUSEEVENTF_RIGHTDOWN, at), Mouse(MOUSEEVENTF_RIGHTUP, at)});
    EXPECT_TRUE(PumpUntil([] { return g_rightPresses.load() == 1; }, 5s));
    const LPARAM point = g_rightPressPoint.load();
    EXPECT_EQ(GET_X_LPARAM(point), at.x - kFrame.left);
    EXPECT_EQ(GET_Y_LPARAM(point), at.y - kFrame.top);

    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
}

}  // namespace
}  // namespace vn::testing
