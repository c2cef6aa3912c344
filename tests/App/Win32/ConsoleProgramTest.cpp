// The diagnostic console end to end: lines printed while it was closed are in their tabs, time-stamped,
// once the tray's Show Console opens it, their logs are gone; Clear empties a tab; closing writes
// console.toml beside the configuration, and the next run opens on the saved tab. The Script tab
// completes without Lexilla.dll and, without Scintilla.dll, shows its pane only and keeps the saved text.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "App/Win32/OutputLogSupport.h"
#include "App/Win32/WineSystemTray.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Console/ConsoleState.h"
#include "App/Win32/ConsoleDriving.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"
#include "Support/Win32/AppsTheme.h"

namespace vn::testing {
namespace {


std::string ConsoleConfig(std::string_view loadScript) {
    config::Settings settings;
    settings.general.splash_display_duration_ms = 0;
    for (config::GlobalEvent& event : settings.global_events) {
        if (event.kind != config::GlobalEventKind::Load) continue;
        event.enabled = true;
        event.body = config::MakeActionBody("script", loadScript);
    }
    return config::SerializeConfig(settings);
}

// The console's text boxes in creation order: System, User, the Script tab's output pane.
std::vector<HWND> TextBoxes(HWND console) {
    std::vector<HWND> boxes = ChildrenOfClass(console, L"Edit");
    std::sort(boxes.begin(), boxes.end(), [](HWND a, HWND b) { return ::GetDlgCtrlID(a) < ::GetDlgCtrlID(b); });
    return boxes;
}

// The text of another process's control (GetWindowText would give its creation text).
std::wstring TextOf(HWND box) { return WindowText(box); }

// Starts the program whose Load script opens the console; the console once it shows its three text
// boxes (the window exists before they do).
HWND StartWithScriptOpenedConsole(const PortableInstall& install, std::optional<ProgramRun>& run, HWND& mainWindow) {
    std::optional<ProgramRun> started = ProgramRun::Start(install.ExePath());
    if (!started) return nullptr;
    run.emplace(std::move(*started));
    mainWindow = run->WaitForWindow(L"Vantrel", 30s);
    const HWND console = mainWindow ? run->WaitForWindow(kConsoleClass, 30s) : nullptr;
    if (!console || !Eventually([&] { return ::IsWindowVisible(console) && TextBoxes(console).size() == 3; }, 10s, 5ms))
        return nullptr;
    return console;
}

TEST(ConsoleProgram, ShowsLinesPrintedWhileClosedAndKeepsItsStateAcrossRuns) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    PortableInstall install(ConsoleConfig("UtilityPrint(\"user line from load\"); StringFromNumber(\"not a number\", 0, false);"));
    ASSERT_TRUE(install.Ready());
    {
        std::optional<ProgramRun> run;
        HWND mainWindow = nullptr;
        HWND console = nullptr;
        std::vector<std::string> systemLines;
        StartWithConsole(install, run, mainWindow, console, [&] {
            const auto failureLogged = [&] {
                for (const std::string& line : LogLines(temp, L"Vantrel.SystemOutput.log"))
                    if (line.find("StringFromNumber") != std::string::npos) return true;
                return false;
            };
            ASSERT_TRUE(Eventually([&] { return !LogLines(temp, L"Vantrel.PrintOutput.log").empty() && failureLogged(); },
                                   20s, 20ms));
            systemLines = LogLines(temp, L"Vantrel.SystemOutput.log");
        });
        ASSERT_TRUE(console && !systemLines.empty());
        EXPECT_EQ(WindowText(console), L"v.n - Console");
        const std::vector<HWND> boxes = TextBoxes(console);
        ASSERT_EQ(boxes.size(), 3u);
        ASSERT_TRUE(Eventually([&] { return TextOf(boxes[1]).find(L"user line from load") != std::wstring::npos; }, 10s, 20ms))
            << base::Utf16ToUtf8(base::AsUtf16(TextOf(boxes[0] ) + L"|" + TextOf(boxes[1]) + L"|" + TextOf(boxes[2])));
        const std::string userText = base::Utf16ToUtf8(base::AsUtf16(TextOf(boxes[1])));
        EXPECT_EQ(WithoutStamp(userText.substr(0, userText.find("\r\n"))), "user line from load");
        // Every System line written while the console was closed is in its tab, stamped, the Load
        // script's failure among them. The tabs fill after the window shows, each in its turn.
        const auto systemTabText = [&] { return base::Utf16ToUtf8(base::AsUtf16(TextOf(boxes[0]))); };
        EXPECT_TRUE(Eventually([&] {
            const std::string text = systemTabText();
            return std::all_of(systemLines.begin(), systemLines.end(),
                               [&](const std::string& line) { return text.find(line) != std::string::npos; });
        }, 10s, 20ms));
        const std::string systemText = systemTabText();
        bool failureShown = false;
        for (const std::string& line : systemLines) {
            EXPECT_NE(systemText.find(line), std::string::npos) << line << "\n" << systemText;
            EXPECT_NE(WithoutStamp(line).rfind("no stamp", 0), 0u) << line;
            failureShown = failureShown || line.find("StringFromNumber") != std::string::npos;
        }
        EXPECT_TRUE(failureShown) << systemText;
        EXPECT_FALSE(temp.ReadFile(L"Vantrel.PrintOutput.log"));
        EXPECT_FALSE(temp.ReadFile(L"Vantrel.SystemOutput.log"));
        EXPECT_TRUE(::IsWindowVisible(boxes[0]));
        EXPECT_FALSE(::IsWindowVisible(boxes[1]));

        // The User tab, then its Clear.
        ::SendMessageW(console, WM_COMMAND, 2014, 0);
        EXPECT_TRUE(::IsWindowVisible(boxes[1]));
        EXPECT_FALSE(::IsWindowVisible(boxes[0]));
        ::SendMessageW(console, WM_COMMAND, 2010, 0);
        EXPECT_TRUE(Eventually([&] { return TextOf(boxes[1]).empty(); }, 10s, 20ms));
        EXPECT_FALSE(TextOf(boxes[0]).empty());

        ASSERT_TRUE(ProgramRun::PostClose(console));
        ASSERT_TRUE(run->WaitUntilNoWindow(kConsoleClass, 10s));
        ASSERT_TRUE(Eventually([&] { return install.Folder().ReadFile(L"console.toml").has_value(); }, 10s, 20ms));
        const std::string saved = *install.Folder().ReadFile(L"console.toml");
        EXPECT_EQ(saved.rfind("# Vantrel diagnostic console state\n", 0), 0u);
        EXPECT_NE(saved.find("selected_tab = 1"), std::string::npos) << saved;
        EXPECT_NE(saved.find("window_left = "), std::string::npos) << saved;

        ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
        EXPECT_EQ(run->WaitForExit(20s), 0u);
    }
    {
        std::optional<ProgramRun> run;
        HWND mainWindow = nullptr;
        HWND console = nullptr;
        StartWithConsole(install, run, mainWindow, console);
        ASSERT_NE(console, nullptr);
        const std::vector<HWND> boxes = TextBoxes(console);
        ASSERT_EQ(boxes.size(), 3u);
        EXPECT_TRUE(::IsWindowVisible(boxes[1]));  // the saved User tab
        ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
        EXPECT_EQ(run->WaitForExit(20s), 0u);
    }
    temp.DeleteLogs();
}

TEST(ConsoleProgram, AScriptOpensTheConsoleAndWaitsUntilItIsOpen) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    // A line printed before the clear must leave the open console's User tab with it.
    PortableInstall install(ConsoleConfig("shown = UIShowConsole();\n"
                                          "UtilityPrint(\"before the clear\");\n"
                                          "UIClearPrintLog();\n"
                                          "if (shown) UtilityPrint(\"console shown\"); else UtilityPrint(\"console not shown\");"));
    ASSERT_TRUE(install.Ready());
    std::optional<ProgramRun> started;
    HWND mainWindow = nullptr;
    const HWND console = StartWithScriptOpenedConsole(install, started, mainWindow);
    ASSERT_NE(console, nullptr);
    ProgramRun& run = *started;
    const std::vector<HWND> boxes = TextBoxes(console);
    // The answer is printed once the console is open, so it reaches the User tab.
    EXPECT_TRUE(Eventually([&] { return TextOf(boxes[1]).find(L"console shown") != std::wstring::npos; }, 20s, 20ms))
        << base::Utf16ToUtf8(base::AsUtf16(TextOf(boxes[1])));
    EXPECT_EQ(TextOf(boxes[1]).find(L"not shown"), std::wstring::npos);
    EXPECT_EQ(TextOf(boxes[1]).find(L"before the clear"), std::wstring::npos);
    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run.WaitForExit(20s), 0u);
    temp.DeleteLogs();
}

// The toolbar of the selected tab: the visible one below the tab bar.
HWND SelectedTabToolbar(HWND console) {
    HWND toolbar = nullptr;
    RECT lowest{};
    for (HWND candidate : ChildrenOfClass(console, L"ToolbarWindow32")) {
        RECT rect{};
        if (!::IsWindowVisible(candidate) || !::GetWindowRect(candidate, &rect)) continue;
        if (!toolbar || rect.top > lowest.top) {
            toolbar = candidate;
            lowest = rect;
        }
    }
    return toolbar;
}

// A button's rectangle in another process's toolbar: TB_GETITEMRECT writes through a pointer, so the
// rectangle lives in that process's memory.
std::optional<RECT> RemoteItemRect(HWND toolbar, int index) {
    DWORD processId = 0;
    ::GetWindowThreadProcessId(toolbar, &processId);
    const HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process) return std::nullopt;
    std::optional<RECT> result;
    if (void* remote = ::VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {
        RECT rect{};
        SIZE_T read = 0;
        if (::SendMessageW(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(remote)) &&
            ::ReadProcessMemory(process, remote, &rect, sizeof rect, &read) && read == sizeof rect)
            result = rect;
        ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    ::CloseHandle(process);
    return result;
}

// Whether the screen shows this colour somewhere on a toolbar button.
bool ButtonShows(HWND toolbar, int index, COLORREF colour) {
    const std::optional<RECT> button = RemoteItemRect(toolbar, index);
    if (!button) return false;
    const HDC screen = ::GetDC(nullptr);
    bool found = false;
    for (int y = button->top; y < button->bottom && !found; ++y) {
        for (int x = button->left; x < button->right && !found; ++x) {
            POINT point{x, y};
            ::ClientToScreen(toolbar, &point);
            found = ::GetPixel(screen, point.x, point.y) == colour;
        }
    }
    ::ReleaseDC(nullptr, screen);
    return found;
}

// Following Windows (the default theme setting), the console is light, or dark when Windows asks
// applications for dark: its background, its text box's and its toolbar pictures (the accent of the
// Copy picture is the theme's). A change of the system's choice turns the open console over; the next
// opening starts in it.
TEST(ConsoleProgram, FollowsTheSystemsAppTheme) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    const struct Look {
        COLORREF background;
        COLORREF textBox;
        COLORREF copyAccent;
    } kLight{RGB(0xF4, 0xF2, 0xEF), RGB(0xFF, 0xFF, 0xFF), RGB(0x21, 0x5E, 0xED)},
        kDark{RGB(0x17, 0x16, 0x1A), RGB(0x1E, 0x1D, 0x22), RGB(0x5B, 0x8C, 0xFF)};
    auto expectLook = [](HWND console, const Look& look, const Look& other) {
        const std::vector<HWND> boxes = TextBoxes(console);
        ASSERT_EQ(boxes.size(), 3u);
        ASSERT_TRUE(BringToFront(console));
        ::RedrawWindow(console, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(ScreenPixel(console, {2, 2}), look.background);
        RECT box{};
        ::GetClientRect(boxes[0], &box);
        // Below the text, left of the scroll bar.
        EXPECT_EQ(ScreenPixel(boxes[0], {2, box.bottom - 3}), look.textBox);
        const HWND toolbar = SelectedTabToolbar(console);  // System: Copy, Clear, On Message
        ASSERT_NE(toolbar, nullptr);
        EXPECT_TRUE(ButtonShows(toolbar, 0, look.copyAccent));
        EXPECT_FALSE(ButtonShows(toolbar, 0, other.copyAccent));
    };
    PortableInstall install(ConsoleConfig("UtilityPrint(\"x\");"));
    ASSERT_TRUE(install.Ready());
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "opened while dark" : "opened light, then dark");
        std::optional<ScopedAppsTheme> theme;
        if (reopened) theme.emplace(0);
        std::optional<ProgramRun> run;
        HWND mainWindow = nullptr;
        HWND console = nullptr;
        StartWithConsole(install, run, mainWindow, console);
        ASSERT_NE(console, nullptr);
        if (!reopened) {
            expectLook(console, kLight, kDark);
            theme.emplace(0);
            ::SendMessageW(console, WM_SETTINGCHANGE, 0, 0);
        }
        expectLook(console, kDark, kLight);
        ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
        EXPECT_EQ(run->WaitForExit(20s), 0u);
    }
    temp.DeleteLogs();
}

// A measurement, not a check (run it with --gtest_also_run_disabled_tests): how long 100,000 lines a
// script prints take to show in the open console's User tab, from its first line to its last, with the
// default limit of 5,000 lines kept. The test reads the tab's text every 100 ms, which the console's
// thread answers between flushes.
TEST(ConsoleProgram, DISABLED_MeasureHundredThousandPrintedLines) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    PortableInstall install(ConsoleConfig("UIShowConsole();\n"
                                          "UtilityPrint(\"first line\");\n"
                                          "for (i = 0; i < 100000; i = i + 1) UtilityPrint(\"printed line\");\n"
                                          "UtilityPrint(\"last line\");"));
    ASSERT_TRUE(install.Ready());
    app::ConsoleState state;
    state.selectedTab = 1;  // the User tab in view, as someone watching the output would have it
    ASSERT_TRUE(install.Folder().WriteFile(L"console.toml", app::ConsoleSettingsStore::Write(state)));
    std::optional<ProgramRun> started;
    HWND mainWindow = nullptr;
    const HWND console = StartWithScriptOpenedConsole(install, started, mainWindow);
    ASSERT_NE(console, nullptr);
    ProgramRun& run = *started;
    const HWND user = TextBoxes(console)[1];
    ASSERT_TRUE(Eventually([&] { return ::SendMessageW(user, WM_GETTEXTLENGTH, 0, 0) > 0; }, 30s, 5ms));
    const auto first = std::chrono::steady_clock::now();
    ASSERT_TRUE(Eventually([&] { return TextOf(user).find(L"last line") != std::wstring::npos; }, 300s, 100ms));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - first);
    const std::wstring shown = TextOf(user);
    const auto lines = std::count(shown.begin(), shown.end(), L'\n');
    std::printf("100,000 printed lines shown in %lld ms; the User tab keeps %lld lines\n",
                static_cast<long long>(elapsed.count()), static_cast<long long>(lines));
    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run.WaitForExit(60s), 0u);
    temp.DeleteLogs();
}

// The System tab's On Message menu opened with a click and driven by keys: its choice is the setting,
// saved in config.toml.
TEST(ConsoleProgram, TheOnMessageMenuIsDrivenByKeys) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    PortableInstall install(ConsoleConfig("UtilityPrint(\"x\");"));
    ASSERT_TRUE(install.Ready());
    std::optional<ProgramRun> run;
    HWND mainWindow = nullptr;
    HWND console = nullptr;
    StartWithConsole(install, run, mainWindow, console);
    ASSERT_NE(console, nullptr);
    const HWND toolbar = SelectedTabToolbar(console);  // System
    ASSERT_NE(toolbar, nullptr);
    ASSERT_EQ(::SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0), 3);
    const std::optional<RECT> button = RemoteItemRect(toolbar, 2);
    ASSERT_TRUE(button);
    POINT centre{(button->left + button->right) / 2, (button->top + button->bottom) / 2};
    ::ClientToScreen(toolbar, &centre);
    ASSERT_TRUE(BringToFrontAt(console, toolbar, centre));
    ASSERT_TRUE(ClickAndSettle(centre));
    ASSERT_TRUE(Eventually([&] { return ::FindWindowW(L"#32768", nullptr) != nullptr; }, 5s, 20ms)) << "the menu";
    // Down three times reaches the third choice, Open Console.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(PressKey(VK_DOWN));
    ASSERT_TRUE(PressKey(VK_RETURN));
    auto saved = [&] {
        config::Settings read;
        const auto text = install.Folder().ReadFile(L"config.toml");
        if (!text || config::ParseConfigText(*text, read, u"").status != config::ConfigLoadStatus::Loaded)
            return config::MessageAction::DoNothing;
        return read.general.system_message_action;
    };
    EXPECT_TRUE(Eventually([&] { return saved() == static_cast<config::MessageAction>(2); }, 10s, 50ms));
    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
    temp.DeleteLogs();
}

TEST(ConsoleProgram, TheScriptTabCompletesRunsWithF5AndKeepsItsText) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    PortableInstall install(ConsoleConfig("UtilityPrint(\"loaded\");"));
    ASSERT_TRUE(install.Ready());
    for (const wchar_t* dll : {L"Scintilla.dll", L"Lexilla.dll"})
        ASSERT_TRUE(::CopyFileW((TestBinaryFolder() + L"\\" + dll).c_str(), install.Folder().File(dll).c_str(), FALSE));
    const std::wstring script = L"UtilityPrint(\"done\")";
    {
        std::optional<ProgramRun> run;
        HWND mainWindow = nullptr;
        HWND console = nullptr;
        StartWithConsole(install, run, mainWindow, console);
        ASSERT_NE(console, nullptr);
        ::SendMessageW(console, WM_COMMAND, 2015, 0);
        const std::vector<HWND> editors = ChildrenOfClass(console, L"Scintilla");
        ASSERT_EQ(editors.size(), 1u) << "Scintilla.dll beside the program";
        HWND editor = editors[0];
        EXPECT_TRUE(::IsWindowVisible(editor));
        ASSERT_TRUE(BringToFront(console));
        ASSERT_TRUE(ClickInto(editor));

        // Two letters list the builtins; choosing one shows its call tip.
        ASSERT_TRUE(TypeText(L"WindowClos"));
        EXPECT_TRUE(Eventually([&] { return VisibleWindowOfClass(*run, L"ListBoxX"); }, 5s, 20ms));
        ASSERT_TRUE(PressKey(VK_RETURN));
        EXPECT_TRUE(Eventually([&] { return VisibleWindowOfClass(*run, L"CallTip"); }, 5s, 20ms));
        EXPECT_EQ(WindowText(editor), L"WindowClose");
        // Ctrl+S types nothing.
        ASSERT_TRUE(PressKey('S', true));
        EXPECT_EQ(WindowText(editor), L"WindowClose");

        ASSERT_TRUE(PressKey('A', true));
        ASSERT_TRUE(PressKey(VK_DELETE));
        ASSERT_TRUE(PressKey(VK_ESCAPE));
        ASSERT_TRUE(TypeText(script));
        ASSERT_TRUE(PressKey(VK_ESCAPE));
        EXPECT_EQ(WindowText(editor), script);
        ASSERT_TRUE(PressKey(VK_F5));
        const HWND pane = TextBoxes(console).at(2);
        EXPECT_TRUE(Eventually([&] { return TextOf(pane).find(L"done") != std::wstring::npos; }, 10s, 20ms));
        const std::wstring shown = TextOf(pane);
        // The echo, then what the script printed (User lines of the load replayed meanwhile may precede).
        EXPECT_NE(shown.find(L"> [script] execute\r\ndone\r\n"), std::wstring::npos) << base::Utf16ToUtf8(base::AsUtf16(shown));

        ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
        EXPECT_EQ(run->WaitForExit(20s), 0u);
    }
    const std::string saved = install.Folder().ReadFile(L"console.toml").value_or("");
    EXPECT_NE(saved.find("selected_tab = 2"), std::string::npos) << saved;
    {
        std::optional<ProgramRun> run;
        HWND mainWindow = nullptr;
        HWND console = nullptr;
        StartWithConsole(install, run, mainWindow, console);
        ASSERT_NE(console, nullptr);
        const std::vector<HWND> editors = ChildrenOfClass(console, L"Scintilla");
        ASSERT_EQ(editors.size(), 1u);
        EXPECT_TRUE(::IsWindowVisible(editors[0]));
        EXPECT_EQ(WindowText(editors[0]), script);
        ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
        EXPECT_EQ(run->WaitForExit(20s), 0u);
    }

    // Without Lexilla.dll the editor has no colouring and still completes.
    ASSERT_TRUE(::DeleteFileW(install.Folder().File(L"Lexilla.dll").c_str()));
    {
        std::optional<ProgramRun> run;
        HWND mainWindow = nullptr;
        HWND console = nullptr;
        StartWithConsole(install, run, mainWindow, console);
        ASSERT_NE(console, nullptr);
        const std::vector<HWND> editors = ChildrenOfClass(console, L"Scintilla");
        ASSERT_EQ(editors.size(), 1u) << "the editor without Lexilla.dll";
        EXPECT_EQ(WindowText(editors[0]), script);
        ASSERT_TRUE(BringToFront(console));
        ASSERT_TRUE(ClickInto(editors[0]));
        ASSERT_TRUE(PressKey(VK_END, true));
        ASSERT_TRUE(PressKey(VK_RETURN));
        ASSERT_TRUE(TypeText(L"Wi"));
        EXPECT_TRUE(Eventually([&] { return VisibleWindowOfClass(*run, L"ListBoxX"); }, 5s, 20ms));
        ASSERT_TRUE(PressKey(VK_ESCAPE));
        ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
        EXPECT_EQ(run->WaitForExit(20s), 0u);
    }
    auto savedScriptText = [&] {
        return app::ConsoleSettingsStore::ParseText(install.Folder().ReadFile(L"console.toml").value_or("")).scriptText;
    };
    const std::string keptText = savedScriptText();
    EXPECT_NE(keptText.find("Wi"), std::string::npos) << keptText;

    // Without Scintilla.dll the Script tab has its toolbar and pane only, and the saved text is kept.
    ASSERT_TRUE(::DeleteFileW(install.Folder().File(L"Scintilla.dll").c_str()));
    {
        std::optional<ProgramRun> run;
        HWND mainWindow = nullptr;
        HWND console = nullptr;
        StartWithConsole(install, run, mainWindow, console);
        ASSERT_NE(console, nullptr);
        EXPECT_TRUE(ChildrenOfClass(console, L"Scintilla").empty());
        const std::vector<HWND> boxes = TextBoxes(console);
        ASSERT_EQ(boxes.size(), 3u);
        EXPECT_TRUE(::IsWindowVisible(boxes[2]));
        ::SendMessageW(console, WM_COMMAND, 2014, 0);  // another tab and back
        ::SendMessageW(console, WM_COMMAND, 2015, 0);
        EXPECT_TRUE(::IsWindowVisible(boxes[2]));
        ASSERT_TRUE(ProgramRun::PostClose(console));
        ASSERT_TRUE(run->WaitUntilNoWindow(kConsoleClass, 10s));
        EXPECT_EQ(savedScriptText(), keptText);
        ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
        EXPECT_EQ(run->WaitForExit(20s), 0u);
    }
    EXPECT_EQ(savedScriptText(), keptText);
    temp.DeleteLogs();
}

}  // namespace
}  // namespace vn::testing
