// The program end to end around its shell flow: the licence consent of a first start, the tray icon and
// its menu, the Unload script at exit, the input restart after display changes, the load-failure dialog
// and a reload of a broken file.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "App/Win32/OutputLogSupport.h"
#include "App/Win32/WineSystemTray.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"

namespace vn::testing {
namespace {

using base::StringId;

std::wstring English(StringId id) { return base::ToWide(base::EnglishText(id)); }

constexpr int kAcceptTerms = 1;
constexpr int kDeclineTerms = 2;

// A configuration without splash time whose Unload event prints through the AutoHotkey stand-in.
std::string ShellConfig() {
    config::Settings settings;
    settings.general.splash_display_duration_ms = 0;
    settings.general.ahk_enabled = true;
    settings.general.ahk_executable_path = base::ToUtf16(TestBinaryFolder() + L"\\VantrelAutoHotkeyStandIn.exe");
    for (config::GlobalEvent& event : settings.global_events) {
        if (event.kind != config::GlobalEventKind::Unload) continue;
        event.enabled = true;
        event.body = config::MakeActionBody("ahk", "print unload ran\n");
    }
    return config::SerializeConfig(settings);
}

HWND FindPopupMenu() { return ::FindWindowW(L"#32768", nullptr); }

TEST(TrayProgram, DecliningTheAgreementExitsAndRecordsNothing) {
    PortableInstall install(ShellConfig());
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath(), {}, {}, LicenseConsent::NotGiven);
    ASSERT_TRUE(run);
    const auto dialog = run->WaitForMessageBox(30s);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->caption, L"v.n - License Agreement");
    EXPECT_EQ(run->FindWindowOfClass(L"Vantrel"), nullptr);  // no main window before consent
    ASSERT_TRUE(ProgramRun::PressButton(dialog->window, kDeclineTerms));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
    EXPECT_FALSE(RecordedLicenseTermsVersion());
}

TEST(TrayProgram, AcceptingStartsWithTheTrayIconWhoseMenuExitsAfterTheUnloadScript) {
    TempFolder temp;
    PortableInstall install(ShellConfig());
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath(), {}, {}, LicenseConsent::NotGiven);
    ASSERT_TRUE(run);
    temp.DeleteLogs();
    const auto dialog = run->WaitForMessageBox(30s);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(ProgramRun::PressButton(dialog->window, kAcceptTerms));
    HWND mainWindow = run->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_EQ(RecordedLicenseTermsVersion(), 1u);

    HWND tray = nullptr;
    ASSERT_TRUE(Eventually([&] { return (tray = FindSystemTray()) != nullptr; }, 10s, 50ms));
    // Our icon is the only one: the tray's first icon window.
    HWND iconWindow = ::FindWindowExW(tray, nullptr, L"__winex11_tray_icon", nullptr);
    ASSERT_NE(iconWindow, nullptr);
    RECT iconRect{};
    ASSERT_TRUE(::GetWindowRect(iconWindow, &iconRect));
    const POINT icon{(iconRect.left + iconRect.right) / 2, (iconRect.top + iconRect.bottom) / 2};
    ASSERT_TRUE(ClickAt(icon, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP));
    HWND menu = nullptr;
    ASSERT_TRUE(Eventually([&] { return (menu = FindPopupMenu()) != nullptr && ::IsWindowVisible(menu); }, 10s, 50ms));
    // The last item is Exit: Up from nothing selected wraps to it.
    ASSERT_TRUE(TapKey(VK_UP));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(TapKey(VK_RETURN));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
    // The logs of the run were deleted before the Unload script ran; what it printed starts a new one.
    const std::vector<std::string> printed = StampedLines(temp, L"Vantrel.PrintOutput.log");
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), "AHK: unload ran");
    temp.DeleteLogs();
}

TEST(TrayProgram, ABurstOfDisplayChangesRestartsTheInputOnce) {
    TempFolder temp;
    PortableInstall install(ShellConfig());
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    temp.DeleteLogs();
    HWND mainWindow = run->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    const std::string restarted = base::Utf16ToUtf8(base::EnglishText(StringId::InputRestartedAfterChange));
    const auto restarts = [&] {
        int count = 0;
        for (const std::string& line : StampedLines(temp, L"Vantrel.SystemOutput.log")) count += line == restarted;
        return count;
    };
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(::PostMessageW(mainWindow, WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 800)));
        std::this_thread::sleep_for(150ms);
    }
    ASSERT_LT(std::chrono::steady_clock::now() - start, 500ms + 150ms);
    EXPECT_EQ(restarts(), 0);  // the settle time runs from the last change
    EXPECT_TRUE(Eventually([&] { return restarts() >= 1; }, 10s, 20ms));
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(restarts(), 1);
    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
}

TEST(TrayProgram, StartFreshMovesABrokenFileAsideAndRunsWithDefaults) {
    const std::string broken = "[general\nthis is not toml\n";
    PortableInstall install(broken);
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    const auto dialog = run->WaitForMessageBox(30s);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->caption, English(StringId::ProductName));
    EXPECT_EQ(run->FindWindowOfClass(L"Vantrel"), nullptr);
    ASSERT_TRUE(ProgramRun::PressButton(dialog->window, 1002));  // the choice's control id is its choice id
    HWND mainWindow = run->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);

    // config.toml holds a default configuration; the broken text is kept under another name beside it.
    const auto fresh = install.Folder().ReadFile(L"config.toml");
    ASSERT_TRUE(fresh);
    config::Settings read;
    EXPECT_EQ(config::ParseConfigText(*fresh, read, u"").status, config::ConfigLoadStatus::Loaded);
    bool keptAside = false;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((install.Folder().Path() + L"\\config*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        const std::wstring name = found.cFileName;
        if (name == L"config.toml") continue;
        keptAside = keptAside || install.Folder().ReadFile(name) == broken;
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    EXPECT_TRUE(keptAside);

    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
}

TEST(TrayProgram, ReloadConfigOnABrokenFileSaysItWasNotReloaded) {
    PortableInstall install(ShellConfig());
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND mainWindow = run->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", "[general\n"));
    ASSERT_TRUE(::PostMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(40004, 0), 0));  // the menu's Reload Config
    const auto box = run->WaitForMessageBox(20s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, English(StringId::ConfigNotReloadedCaption));
    EXPECT_NE(box->text.find(L"has an error at line 1"), std::wstring::npos) << base::Utf16ToUtf8(base::ToUtf16(box->text));
    ASSERT_TRUE(ProgramRun::PressButton(box->window, IDOK));
    EXPECT_TRUE(ProgramRun::Responds(mainWindow, 10s));
    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
}

}  // namespace
}  // namespace vn::testing
