// The configuration window's link end to end: Vantrel.exe in a portable folder with the configuration
// window stand-in beside it (as Vantrel.UI.exe, with a .NET runtime folder of the right shape). The tray
// starts it, it asks to be attached, reads its token from the pipe and plays a script of requests over
// the control channel; its log shows what was answered. A guessed or stale token, or a copy of the
// program in another folder, is never answered, and a process that holds the channel's name delays
// serving until it lets go. With the test plugin registered, the window manages plugins, the renderer,
// its styles and owners, runs previews and style demos and exchanges the plugin's settings.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "App/Win32/OutputLogSupport.h"
#include "App/Win32/ProgramSettingsSupport.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "ConfigWindow/Win32/ConfigWindowLauncher.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Storage/Protection/ProtectedFile.h"
#include "Support/Eventually.h"
#include "Support/Win32/InputTargetWindow.h"
#include "Support/Win32/MessagePump.h"
#include "Support/Win32/PluginPeerCopy.h"
#include "Support/Win32/SentKeys.h"
#include "App/Win32/ClickTarget.h"
#include "App/Win32/ConfigWindowStandInSupport.h"

namespace vn::testing {
namespace {

namespace fs = std::filesystem;

constexpr WPARAM kTrayManageProfiles = 40014;
constexpr WPARAM kTrayHelp = 40016;

config::Action HotkeyAction(std::string id, WORD key, std::string script) {
    return BodyAction(id, id, {HotkeyTrigger(key, config::kModifierCtrl | config::kModifierAlt, config::HotkeyMode::Registered)},
                      "script", std::move(script));
}

// Two gesture profiles; Ctrl+Alt+S opens the settings from a script; Ctrl+Alt+J is held by the test.
std::string LinkConfig() {
    config::Settings settings = QuietProgramSettings();
    settings.gesture_profiles = {{"home", "Home"}, {"work", "Work"}};
    settings.application_groups = {GlobalGroup({
        HotkeyAction("settings", 'S',
                     "UtilityWait(600);\nif (UIShowSettings()) UtilityPrint(\"settings: true\"); else UtilityPrint(\"settings: false\");\n"),
        HotkeyAction("held", 'J', "UtilityPrint(\"never\");\n"),
    })};
    return config::SerializeConfig(settings);
}

// The hotkey the program's Ctrl+Alt+J action cannot have while this process holds it.
class HeldHotkey {
public:
    HeldHotkey() : held_(::RegisterHotKey(nullptr, kId, MOD_CONTROL | MOD_ALT, 'J') != FALSE) {}
    ~HeldHotkey() {
        if (held_) ::UnregisterHotKey(nullptr, kId);
    }
    bool Held() const { return held_; }

private:
    static constexpr int kId = 0x7A12;
    bool held_;
};

// Started, with the notice about the held hotkey dismissed.
HWND StartAndDismissHotkeyNotice(ProgramRun& run) {
    if (const auto box = run.WaitForMessageBox(30s)) ProgramRun::PressButton(box->window, IDOK);
    return run.WaitUntilStarted();
}

std::string RecordingsFolderHex(const PortableInstall& install) {
    return Utf16Hex(base::Utf16ToUtf8(base::AsUtf16(install.Folder().File(L"Recordings"))));
}

TEST(ConfigWindowProgram, TheTrayStartsTheProgramWhichAttachesAndIsServed) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    HeldHotkey held;
    ASSERT_TRUE(held.Held());
    InputTargetWindow target;
    ASSERT_TRUE(target.Ok());
    PortableInstall install(LinkConfig());
    ASSERT_TRUE(install.Ready());
    ASSERT_TRUE(AddConfigWindow(install.Folder(), R"(hello 1 5
send 74 -
str 66 work
send 64 -
send 76 0201002800
send 116 -
send 10 00
send 68 -
mark recording
wait_file clicked.flag
send 72 -
mark checked
wait_file typed.flag
send 70 -
token guess
send 74 -
token real
mark done
)"));
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND mainWindow = StartAndDismissHotkeyNotice(*run);
    ASSERT_NE(mainWindow, nullptr);

    ASSERT_TRUE(::PostMessageW(mainWindow, WM_COMMAND, kTrayOpen, 0));
    ASSERT_TRUE(WaitForLine(install.Folder(), "attach ok")) << install.Folder().ReadFile(L"Vantrel.UI.log").value_or("");
    ASSERT_TRUE(WaitForLine(install.Folder(), "mark recording"));

    // Keys typed into a window of this process while the recording runs. The click must reach it, not
    // the stand-in's window shown after it: keys typed into the configuration window at the end of a
    // recording are dropped from it (they are the user's way to the Stop button).
    const POINT click = InputTargetWindow::ScreenPoint(target.Edit(), 20, 10);
    ASSERT_TRUE(BringToFrontAt(target.Top(), target.Edit(), click))
        << "the window at the click point: " << WindowClassName(::WindowFromPoint(click));
    ClickAt(click);
    PumpFor(300ms);
    ASSERT_TRUE(Eventually([&] { return ::GetForegroundWindow() == target.Top(); }, 5s))
        << "the click made this window the foreground: " << WindowClassName(::GetForegroundWindow());
    // Input another program sends counts as the user's only once the program has checked the window it
    // goes to: the switch to it and the click above post that check to its main thread. The stand-in's
    // status request (72) is served on that thread too, behind the check in its queue (a sent message would
    // go before it): once it is answered, the check has run, however busy the machine.
    ASSERT_TRUE(install.Folder().WriteFile(L"clicked.flag", ""));
    ASSERT_TRUE(WaitForLine(install.Folder(), "mark checked", 30s));
    SendKeysPumping({KeyInput('A', false), KeyInput('A', true), KeyInput('B', false), KeyInput('B', true)});
    PumpFor(300ms);
    ASSERT_TRUE(install.Folder().WriteFile(L"typed.flag", ""));
    ASSERT_TRUE(WaitForLine(install.Folder(), "mark done", 30s));

    const std::vector<std::string> log = StandInLog(install.Folder());
    const std::string joined = [&] {
        std::string all;
        for (const std::string& line : log) all += line + "\n";
        return all;
    }();
    EXPECT_TRUE(HasLine(log, "start ")) << joined;
    EXPECT_TRUE(HasLine(log, "reply 1 2 3 01030000000000")) << joined;
    // 74: flags (not protected, not redirected), the configuration file and the Recordings folder.
    const std::string config = StringHex(base::Utf16ToUtf8(base::AsUtf16(install.Folder().File(L"config.toml"))));
    EXPECT_TRUE(HasLine(log, "reply 74 75 3 00" + config)) << joined;
    EXPECT_NE(joined.find(RecordingsFolderHex(install)), std::string::npos) << joined;
    EXPECT_TRUE(HasLine(log, "reply 66 67 3 00")) << joined;
    EXPECT_TRUE(HasLine(log, "reply 64 65 3 " + StringHex("work") + "0200" + StringHex("home") + StringHex("work"))) << joined;
    EXPECT_TRUE(HasLine(log, "reply 76 77 3 010100320000000000000000000105" + std::string("00") + Utf16Hex("paren"))) << joined;
    EXPECT_TRUE(HasLine(log, "reply 116 117 3 0100054a")) << joined;
    EXPECT_TRUE(HasLine(log, "reply 10 11 3 0000")) << "no plugins registered: " << joined;
    EXPECT_TRUE(HasLine(log, "reply 68 69 3 00")) << joined;
    EXPECT_TRUE(HasLine(log, "reply 70 71 3 00")) << joined;
    EXPECT_TRUE(HasLine(log, "noreply 74")) << joined;  // the guessed token

    std::error_code error;
    std::vector<fs::path> recordings;
    for (const auto& entry : fs::directory_iterator(install.Folder().File(L"Recordings"), error)) recordings.push_back(entry.path());
    ASSERT_EQ(recordings.size(), 1u);
    EXPECT_EQ(recordings[0].extension(), L".toml");

    // With the program running: Manage Profiles shows its page, Help its help.
    ASSERT_TRUE(::PostMessageW(mainWindow, WM_COMMAND, kTrayManageProfiles, 0));
    EXPECT_TRUE(WaitForLine(install.Folder(), "showpage 1"));
    ASSERT_TRUE(::PostMessageW(mainWindow, WM_COMMAND, kTrayHelp, 0));
    EXPECT_TRUE(WaitForLine(install.Folder(), "showhelp 0"));

    // A script's UIShowSettings brings the running window forward.
    SendKeysPumping({KeyInput(VK_CONTROL, false), KeyInput(VK_MENU, false), KeyInput('S', false), KeyInput('S', true),
                     KeyInput(VK_MENU, true), KeyInput(VK_CONTROL, true)});
    EXPECT_TRUE(Eventually([&] { return CountOf(StampedLines(temp, L"Vantrel.PrintOutput.log"), "settings: true") == 1; }, 20s, 50ms));
    EXPECT_EQ(CountOf(StampedLines(temp, L"Vantrel.PrintOutput.log"), "settings: false"), 0);
    // One program, given one token: the later opens found it attached already.
    const std::vector<std::string> after = StandInLog(install.Folder());
    EXPECT_EQ(std::count(after.begin(), after.end(), "attach ok"), 1);
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const std::string& line) { return line.starts_with("start "); }), 1);

    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
}

TEST(ConfigWindowProgram, StaleTokensAndCopiesElsewhereAreNotServed) {
    DesktopLock desktop;
    PortableInstall install(config::SerializeConfig(QuietProgramSettings()));
    ASSERT_TRUE(install.Ready());
    ASSERT_TRUE(AddConfigWindow(install.Folder(), "hello 1 5\nexit 0\n"));
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND mainWindow = run->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);

    // The first client attaches, is answered and ends; the next one's token is new.
    ASSERT_TRUE(::PostMessageW(mainWindow, WM_COMMAND, kTrayOpen, 0));
    ASSERT_TRUE(WaitForLine(install.Folder(), "reply 1 2 3"));
    ASSERT_TRUE(WaitForLine(install.Folder(), "end"));
    // Its window goes with its process, a moment after the line: until then the program would bring that
    // window forward instead of starting the next client.
    ASSERT_TRUE(Eventually([] { return app::FindWindowByProperty(app::kConfigMainWindowProperty) == nullptr; }, 10s, 20ms));
    // The new client's requests: one with the old token, then its own ones, well formed or not.
    ASSERT_TRUE(install.Folder().WriteFile(L"Vantrel.UI.script", R"(token stale
send 74 -
token real
send 74 -
mark served
repeat
raw 40 5 74 -
strx 66 129 a
flood 20
hold_mutex 300
hello 1 5
mark done
)"));
    ASSERT_TRUE(::PostMessageW(mainWindow, WM_COMMAND, kTrayOpen, 0));
    ASSERT_TRUE(WaitForLine(install.Folder(), "mark done"));
    const std::vector<std::string> log = StandInLog(install.Folder());
    const auto served = std::find(log.begin(), log.end(), "mark served");
    ASSERT_NE(served, log.end());
    // Stale token dropped; its own token answered at version 1, since its hello has not come yet.
    EXPECT_EQ(*(served - 2), "noreply 74");
    EXPECT_TRUE((served - 1)->starts_with("reply 74 75 1 ")) << *(served - 1);
    // A replayed sequence, lengths that disagree and a string over its field's maximum get no reply, a
    // flood of signals without requests brings nothing, and the channel serves on afterwards.
    const std::vector<std::string> rest(served + 1, log.end());
    EXPECT_EQ(std::count_if(rest.begin(), rest.end(), [](const std::string& l) { return l.starts_with("noreply "); }), 3);
    EXPECT_FALSE(HasLine(rest, "stray reply"));
    EXPECT_TRUE(HasLine(rest, "reply 1 2 3 01030000000000"));

    // A copy in another folder asks to be attached and is never given a token.
    TemporaryFolder elsewhere;
    ASSERT_TRUE(AddConfigWindow(elsewhere, "send 74 -\n"));
    auto copy = ProgramRun::Start(elsewhere.File(L"Vantrel.UI.exe"));
    ASSERT_TRUE(copy);
    ASSERT_TRUE(WaitForLine(elsewhere, "requested attach"));
    PumpFor(2s);
    EXPECT_FALSE(HasLine(StandInLog(elsewhere), "attach ok"));

    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
}

TEST(ConfigWindowProgram, ANameAnotherProcessHoldsDelaysServingUntilItIsLetGo) {
    DesktopLock desktop;
    PortableInstall install(config::SerializeConfig(QuietProgramSettings()));
    ASSERT_TRUE(install.Ready());
    ASSERT_TRUE(AddConfigWindow(install.Folder(), "hello 1 5\nmark done\n"));
    // A squatter of the mapping's name, as a stale second instance would be.
    HANDLE squatter = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                           L"Local\\Vantrel.ConfigControl.Mmf");
    ASSERT_NE(squatter, nullptr);
    StartedLink link = StartAndOpen(install, "attach ok");
    ASSERT_NE(link.mainWindow, nullptr) << install.Folder().ReadFile(L"Vantrel.UI.log").value_or("");
    ProgramRun* const run = &*link.run;
    HWND mainWindow = link.mainWindow;
    PumpFor(1500ms);
    EXPECT_FALSE(HasLine(StandInLog(install.Folder()), "reply 1 2"));
    ::CloseHandle(squatter);
    EXPECT_TRUE(WaitForLine(install.Folder(), "mark done", 20s));
    EXPECT_TRUE(HasLine(StandInLog(install.Folder()), "reply 1 2 3 01030000000000"))
        << install.Folder().ReadFile(L"Vantrel.UI.log").value_or("");

    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
}

TEST(ConfigWindowProgram, AnEditSessionCommitsAnEditedConfigurationAndTrainsAGesture) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    TargetWindow target;
    PortableInstall install(config::SerializeConfig(QuietProgramSettings()));
    ASSERT_TRUE(install.Ready());
    ASSERT_TRUE(AddConfigWindow(install.Folder(), R"(hello 1 5
send 30 0000
download 56 down.toml
mark downloaded
wait_file edited.flag
upload 58 60 up.toml
send 34 010000
mark committed
send 22 01
mark training
wait_file dragged.flag
send 26 -
send 22 00
send 38 01
mark done
)"));
    StartedLink link = StartAndOpen(install, "mark downloaded");
    ASSERT_NE(link.mainWindow, nullptr) << install.Folder().ReadFile(L"Vantrel.UI.log").value_or("");
    ProgramRun* const run = &*link.run;
    HWND mainWindow = link.mainWindow;

    // The window's edit: the downloaded text with an action on Ctrl+Alt+J.
    const std::optional<std::string> downloaded = install.Folder().ReadFile(L"down.toml");
    ASSERT_TRUE(downloaded);
    config::Settings edited;
    ASSERT_EQ(config::ParseConfigText(*downloaded, edited, {}).status, config::ConfigLoadStatus::Loaded);
    edited.application_groups = {GlobalGroup({HotkeyAction("hotkey-j", 'J', "UtilityPrint(\"jay pressed\");\n")})};
    ASSERT_TRUE(install.Folder().WriteFile(L"up.toml", config::SerializeConfig(edited)));
    ASSERT_TRUE(install.Folder().WriteFile(L"edited.flag", ""));
    ASSERT_TRUE(WaitForLine(install.Folder(), "mark committed"));
    std::vector<std::string> log = StandInLog(install.Folder());
    EXPECT_TRUE(ReplyStatusIs(log, "reply 30 31 3 ", "00")) << install.Folder().ReadFile(L"Vantrel.UI.log").value_or("");
    EXPECT_TRUE(ReplyStatusIs(log, "reply 34 35 3 ", "00")) << install.Folder().ReadFile(L"Vantrel.UI.log").value_or("");

    // Training: a right drag is kept as the trained stroke, not run.
    ASSERT_TRUE(WaitForLine(install.Folder(), "mark training"));
    // Priming: a move the program's hook takes as foreign, which makes it check this foreground window.
    target.Focus();
    SendPumping({Mouse(0, POINT{300, 300})});
    TargetWindow::Pump(500ms);
    DrawUpStroke(450);
    SendPumping({Mouse(MOUSEEVENTF_RIGHTUP, POINT{450, 300})});
    ASSERT_TRUE(install.Folder().WriteFile(L"dragged.flag", ""));
    ASSERT_TRUE(WaitForLine(install.Folder(), "mark done"));
    log = StandInLog(install.Folder());
    EXPECT_TRUE(ReplyStatusIs(log, "reply 22 23 3 ", "0000000001"));
    const auto stroke = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("reply 26 27 3 "); });
    ASSERT_NE(stroke, log.end());
    EXPECT_TRUE(stroke->starts_with("reply 26 27 3 00")) << *stroke << ": a stroke was kept";
    EXPECT_GT(stroke->size(), std::string("reply 26 27 3 ").size() + 22 + 4 * 16) << "a few points at least";
    EXPECT_TRUE(ReplyStatusIs(log, "reply 38 39 3 ", "00000000")) << "the committed session ends";

    // Taken over: the hotkey runs the new action, and the file holds it.
    SendKeysPumping({KeyInput(VK_CONTROL, false), KeyInput(VK_MENU, false), KeyInput('J', false), KeyInput('J', true),
                     KeyInput(VK_MENU, true), KeyInput(VK_CONTROL, true)});
    EXPECT_TRUE(Eventually([&] { return CountOf(StampedLines(temp, L"Vantrel.PrintOutput.log"), "jay pressed") == 1; }, 20s, 50ms));
    config::Settings onDisk;
    ASSERT_EQ(config::ParseConfigText(install.Folder().ReadFile(L"config.toml").value_or(""), onDisk, {}).status,
              config::ConfigLoadStatus::Loaded);
    ASSERT_EQ(onDisk.application_groups.size(), 1u);
    EXPECT_EQ(onDisk.application_groups[0].actions.at(0).id, "hotkey-j");
    EXPECT_EQ(LeftoverFiles(install.Folder()), std::vector<std::wstring>{});

    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
}

TEST(ConfigWindowProgram, AnExitWaitsForTheWindowAndAKilledWindowLeavesNoSnapshot) {
    DesktopLock desktop;
    PortableInstall install(config::SerializeConfig(QuietProgramSettings()));
    ASSERT_TRUE(install.Ready());
    ASSERT_TRUE(AddConfigWindow(install.Folder(), "send 30 0000\nmark open\nwait_file confirm.flag\nsend 62 00\nmark done\n",
                                "exit_on_request=no"));
    StartedLink link = StartAndOpen(install, "mark open");
    ASSERT_NE(link.mainWindow, nullptr) << install.Folder().ReadFile(L"Vantrel.UI.log").value_or("");
    ProgramRun* const run = &*link.run;
    HWND mainWindow = link.mainWindow;

    // Asked to exit with a session open, the program asks the window and waits for it.
    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_TRUE(WaitForLine(install.Folder(), "exit requested"));
    EXPECT_FALSE(run->WaitForExit(1500ms));
    ASSERT_TRUE(install.Folder().WriteFile(L"confirm.flag", ""));
    // The program closes as soon as the window confirms, and its last reply must still reach the window.
    EXPECT_TRUE(WaitForLine(install.Folder(), "reply 62 63 1 00")) << install.Folder().ReadFile(L"Vantrel.UI.log").value_or("");
    EXPECT_EQ(run->WaitForExit(30s), 0u);

    // A window killed in the middle of a session: its snapshot goes with it.
    auto second = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(second);
    mainWindow = second->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_TRUE(install.Folder().WriteFile(L"Vantrel.UI.script", "send 30 0000\nmark reopened\nwait 60000\n"));
    ASSERT_TRUE(::PostMessageW(mainWindow, WM_COMMAND, kTrayOpen, 0));
    ASSERT_TRUE(WaitForLine(install.Folder(), "mark reopened"));
    EXPECT_EQ(LeftoverFiles(install.Folder()).size(), 1u) << "the session's snapshot";
    HWND standIn = FindWindowW(L"VantrelConfigStandIn", nullptr);
    ASSERT_NE(standIn, nullptr);
    DWORD standInId = 0;
    ::GetWindowThreadProcessId(standIn, &standInId);
    HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, standInId);
    ASSERT_NE(process, nullptr);
    ::TerminateProcess(process, 9);
    ::WaitForSingleObject(process, 10000);
    ::CloseHandle(process);
    EXPECT_TRUE(Eventually([&] { return LeftoverFiles(install.Folder()).empty(); }, 10s, 100ms));
    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(second->WaitForExit(30s), 0u);
}

TEST(ConfigWindowProgram, ThePasswordProtectsTheFilesAndACommitKeepsThemProtectedAndRefusesOutsideChanges) {
    DesktopLock desktop;
    PortableInstall install(config::SerializeConfig(QuietProgramSettings()));
    ASSERT_TRUE(install.Ready());
    // Each protected write derives its key anew (600,000 rounds): the replies take their time.
    ASSERT_TRUE(AddConfigWindow(install.Folder(), R"(timeout 30000
hello 1 5
str 42 secret password
send 54 00000000
send 30 0000
str 30 secret password
download 56 down.toml
upload 58 60 down.toml
mark uploaded
wait_file touched.flag
send 34 010000
send 34 030000
send 38 01
mark done
)"));
    StartedLink link = StartAndOpen(install, "mark uploaded");
    ASSERT_NE(link.mainWindow, nullptr) << install.Folder().ReadFile(L"Vantrel.UI.log").value_or("");
    ProgramRun* const run = &*link.run;
    HWND mainWindow = link.mainWindow;
    EXPECT_TRUE(config::IsProtectedFile(base::AsUtf16(install.Folder().File(L"config.toml"))));
    EXPECT_TRUE(config::IsProtectedFile(base::AsUtf16(install.Folder().File(L"console.toml"))));

    // Another program touches config.toml while the window edits it.
    HANDLE file = ::CreateFileW(install.Folder().File(L"config.toml").c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SYSTEMTIME later{};
    ::GetSystemTime(&later);
    later.wYear += 1;
    FILETIME stamp{};
    ::SystemTimeToFileTime(&later, &stamp);
    EXPECT_TRUE(::SetFileTime(file, nullptr, nullptr, &stamp));
    ::CloseHandle(file);
    ASSERT_TRUE(install.Folder().WriteFile(L"touched.flag", ""));
    ASSERT_TRUE(WaitForLine(install.Folder(), "mark done"));

    const std::vector<std::string> log = StandInLog(install.Folder());
    const std::string all = install.Folder().ReadFile(L"Vantrel.UI.log").value_or("");
    EXPECT_TRUE(HasLine(log, "reply 42 43 3 00000000")) << all;
    EXPECT_TRUE(HasLine(log, "reply 54 55 3 0000000000000000")) << "caching off: " << all;
    const auto opens = std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("reply 30 31 3 "); });
    EXPECT_EQ(opens, 2);
    EXPECT_TRUE(HasLine(log, "reply 30 31 3 03")) << "no password, none cached: " << all;
    const auto opened = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("reply 30 31 3 00"); });
    ASSERT_NE(opened, log.end());
    // Status, the file's time (8 bytes) and the text's size (4), then the flags: protected, not redirected.
    EXPECT_EQ(opened->substr(std::string("reply 30 31 3 ").size() + 2 * (1 + 8 + 4), 2), "01") << *opened;
    const auto commits = [&](std::string_view status) {
        return std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with("reply 34 35 3 " + std::string(status)); });
    };
    EXPECT_EQ(commits("04"), 1) << "changed elsewhere: " << all;
    EXPECT_EQ(commits("00"), 1) << "committed anyway: " << all;
    EXPECT_TRUE(config::IsProtectedFile(base::AsUtf16(install.Folder().File(L"config.toml"))));
    EXPECT_EQ(LeftoverFiles(install.Folder()), std::vector<std::wstring>{});

    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
}

}  // namespace
}  // namespace vn::testing
