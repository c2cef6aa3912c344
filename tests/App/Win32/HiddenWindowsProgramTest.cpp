// Windows that scripts hide, end to end through Vantrel.exe: a Load script minimizes another program's
// window to a tray icon of its own, whose click brings it back where it was; a Load script hides one
// outright, the program is killed, the next run adopts it and says so, and Exit shows it again.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "App/Win32/OutputLogSupport.h"
#include "App/Win32/WineSystemTray.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Storage/StateFiles.h"
#include "Support/Eventually.h"

namespace vn::testing {
namespace {

constexpr UINT kFirstWindowIconId = 1000;  // the main icon is 1

// Waits up to 20 s for the helper's window, then hands it to the builtin and prints the answer. The Load
// script then goes on a while: start-up handles the request while it waits for the script.
std::string LoadBody(const std::string& title, const std::string& builtin) {
    return "w = WindowFindByTitle(\"" + title + "\");\n"
           "for (tries = 0; !WindowIsVisible(w) && tries < 200; tries = tries + 1) {"
           " UtilityWait(100); w = WindowFindByTitle(\"" + title + "\"); }\n"
           "if (" + builtin + "(w)) UtilityPrint(\"" + builtin + ": true\"); else UtilityPrint(\"" + builtin +
           ": false\");\n"
           "UtilityWait(500);\n";
}

std::string ConfigWithLoadBody(const std::string& body) {
    config::Settings settings;
    settings.general.splash_display_duration_ms = 0;
    settings.general.draw_buttons.clear();  // the clicks on the tray go straight through
    for (config::GlobalEvent& event : settings.global_events) {
        if (event.kind != config::GlobalEventKind::Load || body.empty()) continue;
        event.enabled = true;
        event.body = config::MakeActionBody("script", body);
    }
    return config::SerializeConfig(settings);
}

// The window helper with that title, whose window the program's scripts hide; it ends with the test.
struct TargetProgram {
    explicit TargetProgram(const wchar_t* title)
        : run(ProgramRun::Start(TestBinaryFolder() + L"\\VantrelWindowHelper.exe", title)) {
        if (!run) return;
        (void)Eventually(
            [&] {
                window = run->WaitForWindow(L"VantrelWindowHelper", 100ms);
                return window && WindowText(window) == title && ::IsWindowVisible(window);
            },
            20s, 50ms);
    }
    std::optional<ProgramRun> run;
    HWND window = nullptr;
};

bool HasLine(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

TEST(HiddenWindowsProgram, TheLoadScriptMinimizesAWindowToItsOwnIconWhoseClickRestoresIt) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    const TargetProgram helper(L"VnTrayTarget");
    HWND target = helper.window;
    ASSERT_NE(target, nullptr);
    RECT shown{};
    ASSERT_TRUE(::GetWindowRect(target, &shown));
    const std::size_t iconsBefore = TrayIconWindows().size();

    PortableInstall install(ConfigWithLoadBody(LoadBody("VnTrayTarget", "TrayMinimizeWindow")));
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND mainWindow = run->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_TRUE(Eventually([&] { return !::IsWindowVisible(target); }, 10s, 50ms));
    const auto listed = config::ParseMinimizedTrayState(install.Folder().ReadFile(L"minimized_tray.dat").value_or(""), u"");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].hwnd, reinterpret_cast<std::uintptr_t>(target));
    EXPECT_EQ(listed[0].title, u"VnTrayTarget");

    // The window's icon and the program's own.
    std::vector<HWND> icons;
    ASSERT_TRUE(Eventually([&] { return (icons = TrayIconWindows()).size() == iconsBefore + 2; }, 10s, 50ms));
    // A shell that restarted without the window's icon: "TaskbarCreated" brings it back.
    NOTIFYICONDATAW lost{};
    lost.cbSize = sizeof lost;
    lost.hWnd = mainWindow;
    lost.uID = kFirstWindowIconId;
    ASSERT_TRUE(::Shell_NotifyIconW(NIM_DELETE, &lost));
    ASSERT_TRUE(Eventually([&] { return TrayIconWindows().size() == iconsBefore + 1; }, 10s, 50ms));
    ASSERT_TRUE(::PostMessageW(mainWindow, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0));
    ASSERT_TRUE(Eventually([&] { return (icons = TrayIconWindows()).size() == iconsBefore + 2; }, 10s, 50ms));
    ::SetWindowPos(target, nullptr, 700, 450, 100, 80, SWP_NOZORDER | SWP_NOACTIVATE);  // moved while hidden
    // Added again, it now follows the program's own icon.
    ASSERT_TRUE(ClickAt(Centre(icons.back()), MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP));
    EXPECT_TRUE(Eventually([&] { return ::IsWindowVisible(target) != FALSE; }, 10s, 50ms));
    RECT back{};
    EXPECT_TRUE(Eventually([&] { return ::GetWindowRect(target, &back) && ::EqualRect(&back, &shown); }, 5s, 50ms))
        << back.left << "," << back.top << "," << back.right << "," << back.bottom;
    EXPECT_TRUE(Eventually([&] { return TrayIconWindows().size() == iconsBefore + 1; }, 10s, 50ms));
    EXPECT_TRUE(Eventually(
        [&] { return config::ParseMinimizedTrayState(install.Folder().ReadFile(L"minimized_tray.dat").value_or(""), u"").empty(); },
        5s, 50ms));
    EXPECT_TRUE(HasLine(StampedLines(temp, L"Vantrel.PrintOutput.log"), "TrayMinimizeWindow: true"));
    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
}

TEST(HiddenWindowsProgram, AWindowHiddenByAKilledRunIsAdoptedByTheNextAndShownAtExit) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    const TargetProgram helper(L"VnHiddenTarget");
    HWND target = helper.window;
    ASSERT_NE(target, nullptr);

    PortableInstall install(ConfigWithLoadBody(LoadBody("VnHiddenTarget", "WindowHide")));
    ASSERT_TRUE(install.Ready());
    const auto listed = [&] {
        return config::ParseHiddenWindowState(install.Folder().ReadFile(L"hidden_windows.dat").value_or(""), u"");
    };
    {
        auto run = ProgramRun::Start(install.ExePath());
        ASSERT_TRUE(run);
        ASSERT_TRUE(Eventually([&] { return listed().size() == 1; }, 30s, 50ms));
        EXPECT_EQ(listed()[0].hwnd, reinterpret_cast<std::uintptr_t>(target));
        EXPECT_TRUE(listed()[0].exe_path.ends_with(u"\\VantrelWindowHelper.exe"));
        EXPECT_TRUE(Eventually([&] { return !::IsWindowVisible(target); }, 10s, 50ms));
    }  // killed

    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", ConfigWithLoadBody("")));
    temp.DeleteLogs();
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND mainWindow = run->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_TRUE(HasLine(StampedLines(temp, L"Vantrel.SystemOutput.log"),
                        "Vantrel: windows a script hid that are still hidden after restart: 1 of 1. Show Hidden "
                        "Windows on the tray menu brings them back."));
    EXPECT_FALSE(::IsWindowVisible(target));

    // Exit from the tray menu (its last item: Up from nothing selected wraps to it).
    std::vector<HWND> icons;
    ASSERT_TRUE(Eventually([&] { return !(icons = TrayIconWindows()).empty(); }, 10s, 50ms));
    ASSERT_TRUE(ClickAt(Centre(icons.back()), MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP));
    HWND menu = nullptr;
    ASSERT_TRUE(Eventually([&] { return (menu = ::FindWindowW(L"#32768", nullptr)) && ::IsWindowVisible(menu); }, 10s, 50ms));
    ASSERT_TRUE(TapKey(VK_UP));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(TapKey(VK_RETURN));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
    EXPECT_TRUE(Eventually([&] { return ::IsWindowVisible(target) != FALSE; }, 10s, 50ms));
    EXPECT_TRUE(listed().empty());
}

}  // namespace
}  // namespace vn::testing
