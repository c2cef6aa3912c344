// The hint box and the display messages as real windows under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "Presentation/Hint/HintWindow.h"
#include "Presentation/Hint/Win32/HintWindowSurface.h"
#include "Presentation/Messages/DisplayMessageManager.h"
#include "Presentation/Messages/Win32/DisplayMessageWindows.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;

// Pumps this thread's messages until the condition holds or the deadline passes.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        MSG message{};
        // The hint window is created on the test's thread, so its messages are handled only while
        // this loop runs.
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    // One last look, for a condition that came true during the final sleep.
    return condition();
}

// Stays all zero if the window no longer exists, which the size checks would notice.
RECT RectOf(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

// Gives 0 if the window has no layered attributes yet, so callers that race with the window's
// setup have to wait for the value.
BYTE AlphaOf(HWND window) {
    BYTE alpha = 0;
    DWORD flags = 0;
    ::GetLayeredWindowAttributes(window, nullptr, &alpha, &flags);
    return alpha;
}

class HintWindowWin32 : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<HintWindowSurface>();
        // The pointer is taken before ownership moves into the HintWindow, and is valid only as
        // long as hints lives.
        surface = owned.get();
        hints = std::make_unique<HintWindow>(std::move(owned), [] { return std::chrono::steady_clock::now(); });
        // The surface is given the HintWindow it works for, so that object has to exist before the
        // window does.
        ASSERT_TRUE(surface->Create(::GetModuleHandleW(nullptr), *hints));
        hints->ApplySettings(config::HintWindowSettings{});
    }
    HWND Window() const { return surface->Window(); }

    HintWindowSurface* surface = nullptr;
    std::unique_ptr<HintWindow> hints;
};

TEST_F(HintWindowWin32, ShowsBesideTheCursorWithItsAlphaAndRegionThenFades) {
    // Shows the hint from another thread and joins it before any message is pumped. ShowHint
    // therefore must not wait for the window's thread, or the join would never return.
    std::thread worker([this] { hints->ShowHint(7, true, u"Browsers", u"Close tab", u"", {200, 150}, nullptr, 3); });
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(Window()) != FALSE; }));
    const RECT rect = RectOf(Window());
    const UINT dpi = ::GetDpiForSystem();
    // The box sits 12 pixels to the right of the cursor and 12 below it.
    EXPECT_EQ(rect.left, 200 + 12);
    EXPECT_EQ(rect.top, 150 + 12);
    // Two lines of a 14-point face and the scaled margins and gap.
    const LONG height = rect.bottom - rect.top;
    // At 96 dpi the bounds are 2 * 10 + 4 + 2 * 14 = 52 and 2 * 10 + 4 + 2 * 40 = 104. A range is
    // used because the exact line height depends on the font found.
    EXPECT_GT(height, MulDiv(2 * 10 + 4 + 2 * 14, static_cast<int>(dpi), 96));
    EXPECT_LT(height, MulDiv(2 * 10 + 4 + 2 * 40, static_cast<int>(dpi), 96));
    EXPECT_EQ(AlphaOf(Window()), 216);
    // GetWindowRgn copies into a region that must already exist, and returns ERROR if the window
    // has none.
    const HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(::GetWindowRgn(Window(), region), ERROR);
    ::DeleteObject(region);
    const LONG_PTR exStyle = ::GetWindowLongPtrW(Window(), GWL_EXSTYLE);
    // These styles let mouse input through to what lies below and keep the hint from taking the
    // focus.
    EXPECT_TRUE(exStyle & WS_EX_TRANSPARENT);
    EXPECT_TRUE(exStyle & WS_EX_NOACTIVATE);

    hints->FadeOutHint(7, 0, 100);
    std::vector<BYTE> alphas;
    EXPECT_TRUE(PumpUntil([&] {
        // Samples the alpha on every round before testing visibility, so that a drop below the
        // starting 216 can be proved afterwards.
        alphas.push_back(AlphaOf(Window()));
        return !::IsWindowVisible(Window());
    }));
    EXPECT_LT(*std::min_element(alphas.begin(), alphas.end()), 216);
}

TEST_F(HintWindowWin32, HiddenByHideHintAndNotShownWhenDisabled) {
    hints->ShowHint(1, true, u"", u"Copy", u"", {300, 300}, nullptr, 3);
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(Window()) != FALSE; }));
    hints->HideHint(1);
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(Window()); }));
    config::HintWindowSettings settings;
    settings.enabled = false;
    hints->ApplySettings(settings);
    hints->ShowHint(2, true, u"", u"Copy", u"", {300, 300}, nullptr, 3);
    // The condition never holds, so this pumps for the full 100 ms and gives a wrongly requested
    // window time to appear.
    PumpUntil([] { return false; }, 100ms);
    EXPECT_FALSE(::IsWindowVisible(Window()));
}

// The visible message windows of this process.
std::vector<HWND> MessageWindows() {
    std::vector<HWND> found;
    HWND window = nullptr;
    // Passing the previous result continues the search behind it, and a null parent means
    // top-level windows. The class may also exist in other processes, hence the check of the
    // process id.
    while ((window = ::FindWindowExW(nullptr, window, kDisplayMessageWindowClass, nullptr)) != nullptr) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        if (process == ::GetCurrentProcessId() && ::IsWindowVisible(window)) found.push_back(window);
    }
    return found;
}

bool WaitForMessageCount(std::size_t count) {
    return PumpUntil([count] { return MessageWindows().size() == count; });
}

TEST(DisplayMessagesWin32, TwoMessagesOnTheirThreadsUpdatedClosedAndDoubleClicked) {
    DisplayMessageWindows windows;
    DisplayMessageManager manager(windows);
    DisplayMessageOptions top;
    top.title = u"Title";
    top.message = u"Message";
    top.location = 1;
    DisplayMessageOptions point = top;
    point.location = 9;
    point.pointX = 100;
    point.pointY = 200;
    // Half of 255 is 127.5; the alpha expected further down is 127, so the fraction is dropped.
    point.opacity = 0.5;
    const std::int32_t first = manager.ShowMessage(top);
    const std::int32_t second = manager.ShowMessage(point);
    EXPECT_EQ(second, first + 1);
    ASSERT_TRUE(WaitForMessageCount(2));

    HWND topWindow = nullptr;
    HWND pointWindow = nullptr;
    // The threads may create their windows in either order, so they are told apart by position:
    // the one placed at a point has its left edge at 100.
    for (HWND window : MessageWindows()) (RectOf(window).left == 100 ? pointWindow : topWindow) = window;
    ASSERT_TRUE(topWindow && pointWindow);
    EXPECT_NE(::GetWindowThreadProcessId(topWindow, nullptr), ::GetWindowThreadProcessId(pointWindow, nullptr));
    EXPECT_EQ(RectOf(pointWindow).top, 200);
    // The window is listed before its thread makes it translucent.
    EXPECT_TRUE(PumpUntil([&] { return AlphaOf(pointWindow) == 127; })) << int{AlphaOf(pointWindow)};
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT topRect = RectOf(topWindow);
    EXPECT_EQ(topRect.top, work.top + 16);
    // Compares the sums of the edges, which are twice the centres, and allows 1 for an odd amount
    // of spare width.
    EXPECT_LE(std::abs((topRect.left + topRect.right) - (work.left + work.right)), 1);

    // A post from elsewhere carries nothing and changes nothing.
    ::PostMessageW(topWindow, kDisplayMessageUpdate, 0, 0x12345678);
    // A plain sleep is enough, because the message window is served by its own thread and not by
    // this one.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(::IsWindow(topWindow));
    EXPECT_EQ(RectOf(topWindow).right - RectOf(topWindow).left, topRect.right - topRect.left);

    DisplayMessageOptions longer = top;
    longer.title = u"A much longer title than before";
    manager.UpdateMessage(first, longer);
    // The same window handle is measured again, so the update has to resize the existing window
    // and not replace it.
    ASSERT_TRUE(PumpUntil([&] { return RectOf(topWindow).right - RectOf(topWindow).left > topRect.right - topRect.left; }));

    ::PostMessageW(pointWindow, WM_LBUTTONDBLCLK, 0, 0);
    // The double-click ends only the message it hit; the other one is still counted.
    ASSERT_TRUE(WaitForMessageCount(1));
    manager.CloseMessage(first);
    ASSERT_TRUE(WaitForMessageCount(0));
    manager.CloseAll();
}

TEST(DisplayMessagesWin32, ADurationClosesTheMessageAndCloseAllEndsEveryThread) {
    DisplayMessageWindows windows;
    DisplayMessageManager manager(windows);
    DisplayMessageOptions brief;
    brief.message = u"Brief";
    brief.durationMs = 300;
    manager.ShowMessage(brief);
    // Has to catch the window within its 300 ms, which the 5 ms polling of PumpUntil allows for.
    ASSERT_TRUE(WaitForMessageCount(1));
    ASSERT_TRUE(WaitForMessageCount(0));
    DisplayMessageOptions open;
    open.message = u"Open";
    manager.ShowMessage(open);
    manager.ShowMessage(open);
    // Called without waiting for the two windows, so either thread may still be starting. The
    // checks that follow do not wait either, so CloseAll may return only when the windows are
    // gone.
    manager.CloseAll();
    EXPECT_EQ(manager.EntryCount(), 0u);
    EXPECT_TRUE(MessageWindows().empty());
}

}  // namespace
}  // namespace vn::app
