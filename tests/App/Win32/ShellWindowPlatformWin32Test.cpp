// The tables of windows hidden for scripts on the real desktop: another program's window whose thread
// sleeps is hidden behind its tray icon and restored without the caller waiting for it, and the icons
// come back after "TaskbarCreated".
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "App/Shell/MinimizedToTrayWindows.h"
#include "App/Shell/ScriptHiddenWindows.h"
#include "App/Win32/ShellWindowPlatformWin32.h"
#include "App/Win32/TrayMinimizeRequest.h"
#include "App/Win32/WineSystemTray.h"
#include "Harness/ProgramHarness.h"
#include "Storage/Win32/StateFileStore.h"
#include "Support/Eventually.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using vn::testing::Eventually;
using vn::testing::TrayIconWindows;

constexpr UINT kSleepMessage = WM_APP + 1;
constexpr UINT kFirstWindowIconId = 1000;  // the window helper's thread sleeps wParam milliseconds

// The window helper, whose window the test hides and shows; it ends with the run.
class SleepyTarget {
public:
    SleepyTarget()
        : run_(testing::ProgramRun::Start(testing::TestBinaryFolder() + L"\\VantrelWindowHelper.exe", L"VnSleepyTarget")) {
        if (run_) window_ = run_->WaitForWindow(L"VantrelWindowHelper", 20s);
        if (window_) (void)Eventually([&] { return ::IsWindowVisible(window_) != FALSE; }, 10s, 20ms);
    }
    HWND Window() const { return window_; }
    // Its thread sleeps from now for the given time; every request to it waits until then.
    void Sleep(std::chrono::milliseconds time) const {
        ::PostMessageW(window_, kSleepMessage, static_cast<WPARAM>(time.count()), 0);
        std::this_thread::sleep_for(100ms);
    }

private:
    std::optional<testing::ProgramRun> run_;
    HWND window_ = nullptr;
};

class OwnerWindow {
public:
    OwnerWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VantrelShellTablesOwner";
        ::RegisterClassW(&wc);
        window_ = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~OwnerWindow() { ::DestroyWindow(window_); }
    HWND Get() const { return window_; }

private:
    HWND window_ = nullptr;
};

std::chrono::milliseconds Timed(const std::function<void()>& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// A sleepy target, an owner window for the icons and timers, and a folder for the state file.
class ShellWindowPlatformWin32 : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(target.Window(), nullptr); }
    std::u16string StatePath(const wchar_t* name) const {
        const std::wstring path = folder.File(name);
        return std::u16string(path.begin(), path.end());
    }

    testing::DesktopLock desktop;
    SleepyTarget target;
    OwnerWindow owner;
    testing::TemporaryFolder folder;
};

TEST_F(ShellWindowPlatformWin32, ASleepingProgramsWindowIsMinimizedAndRestoredWithoutWaitingForIt) {
    const std::u16string state = StatePath(L"minimized_tray.dat");
    MinimizedToTrayService table(Win32ShellWindowPlatform());
    table.RestoreAfterRestart(owner.Get(), state);
    const std::size_t iconsBefore = TrayIconWindows().size();

    RECT shown{};
    ASSERT_TRUE(::GetWindowRect(target.Window(), &shown));
    auto request = MakeTrayMinimizeRequest(target.Window());  // asks for its icon: before the sleep
    target.Sleep(2000ms);
    const auto minimizing = Timed([&] { table.Minimize(std::move(request)); });
    EXPECT_LT(minimizing, 1000ms);
    EXPECT_TRUE(::IsWindowVisible(target.Window()));  // not yet: its thread sleeps
    // The file lists it before it is hidden.
    const auto listed = config::LoadMinimizedTrayState(state);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].hwnd, reinterpret_cast<std::uintptr_t>(target.Window()));
    EXPECT_EQ(listed[0].title, u"VnSleepyTarget");
    EXPECT_TRUE(Eventually([&] { return !::IsWindowVisible(target.Window()); }, 10s, 20ms));
    EXPECT_EQ(TrayIconWindows().size(), iconsBefore + 1);

    // "TaskbarCreated" after a shell restart that lost the icon: it is added again.
    NOTIFYICONDATAW gone{};
    gone.cbSize = sizeof gone;
    gone.hWnd = owner.Get();
    gone.uID = kFirstWindowIconId;
    ASSERT_TRUE(::Shell_NotifyIconW(NIM_DELETE, &gone));
    EXPECT_TRUE(Eventually([&] { return TrayIconWindows().size() == iconsBefore; }, 5s, 20ms));
    table.ReaddIcons();
    EXPECT_TRUE(Eventually([&] { return TrayIconWindows().size() == iconsBefore + 1; }, 5s, 20ms));
    table.ReaddIcons();  // still there: modified, not doubled
    EXPECT_EQ(TrayIconWindows().size(), iconsBefore + 1);

    // Moved while hidden; the click brings it back where it was.
    ::SetWindowPos(target.Window(), nullptr, 600, 400, 120, 90, SWP_NOZORDER | SWP_NOACTIVATE);
    target.Sleep(2000ms);
    const auto restoring = Timed([&] { table.OnIconCallback(kFirstWindowIconId, WM_LBUTTONUP); });
    EXPECT_LT(restoring, 1000ms);
    EXPECT_FALSE(::IsWindowVisible(target.Window()));
    EXPECT_TRUE(Eventually([&] { return ::IsWindowVisible(target.Window()) != FALSE; }, 10s, 20ms));
    RECT back{};
    EXPECT_TRUE(Eventually([&] { return ::GetWindowRect(target.Window(), &back) && ::EqualRect(&back, &shown); }, 5s, 20ms))
        << back.left << "," << back.top << "," << back.right << "," << back.bottom;
    EXPECT_EQ(TrayIconWindows().size(), iconsBefore);
    EXPECT_TRUE(config::LoadMinimizedTrayState(state).empty());
}

TEST_F(ShellWindowPlatformWin32, ScriptHiddenWindowsAreShownWithoutWaitingAndTheTableCloses) {
    const std::u16string state = StatePath(L"hidden_windows.dat");
    ScriptHiddenWindows table(Win32ShellWindowPlatform());
    table.RestoreAfterRestart(owner.Get(), state);
    IShellWindowPlatform& platform = Win32ShellWindowPlatform();
    ASSERT_EQ(table.ReserveAndHide(target.Window(), [&] { platform.ShowAsync(target.Window(), AsyncShow::Hide); }),
              HideReservation::Reserved);
    table.Add(std::make_shared<HiddenWindowNotice>(
        HiddenWindowNotice{target.Window(), GetWindowProcessImagePath(target.Window())}));
    EXPECT_TRUE(Eventually([&] { return !::IsWindowVisible(target.Window()); }, 10s, 20ms));
    const auto listed = config::LoadHiddenWindowState(state);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].exe_path.ends_with(u"\\VantrelWindowHelper.exe"));

    target.Sleep(2000ms);
    const auto showing = Timed([&] { table.ShowAllForExit(); });
    EXPECT_LT(showing, 1000ms);
    EXPECT_TRUE(Eventually([&] { return ::IsWindowVisible(target.Window()) != FALSE; }, 10s, 20ms));
    EXPECT_EQ(table.ReserveAndHide(target.Window(), [] {}), HideReservation::Closed);
    EXPECT_TRUE(config::LoadHiddenWindowState(state).empty());
}

}  // namespace
}  // namespace vn::app
