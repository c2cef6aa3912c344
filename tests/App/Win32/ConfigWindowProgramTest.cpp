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

namespace vn::testing {
namespace {

namespace fs = std::filesystem;

constexpr WPARAM kTrayOpen = 40007;
constexpr WPARAM kTrayManageProfiles = 40014;
constexpr WPARAM kTrayHelp = 40016;

// The configuration window program beside the executable in `folder`, with the .NET frameworks it
// needs, its steer and its request script.
bool AddConfigWindow(const TemporaryFolder& folder, std::string_view script, std::string_view steer = {}) {
    std::error_code error;
    fs::copy_file(TestBinaryFolder() + L"\\VantrelConfigWindowStandIn.exe", folder.File(L"Vantrel.UI.exe"),
                  fs::copy_options::overwrite_existing, error);
    if (error) return false;
    for (const wchar_t* framework : {L"Microsoft.NETCore.App", L"Microsoft.WindowsDesktop.App"})
        fs::create_directories(fs::path(folder.Path()) / L"dotnet" / L"shared" / framework / L"10.0.1", error);
    return !error && folder.WriteFile(L"Vantrel.UI.script", script) &&
           folder.WriteFile(L"Vantrel.UI.steer", std::string(steer) + "\nhidden=no\n");
}

std::vector<std::string> StandInLog(const TemporaryFolder& folder) {
    std::vector<std::string> lines;
    std::istringstream text(folder.ReadFile(L"Vantrel.UI.log").value_or(""));
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool HasLine(const std::vector<std::string>& lines, std::string_view prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); });
}

bool WaitForLine(const TemporaryFolder& folder, std::string_view prefix, std::chrono::milliseconds limit = 20s) {
    return Eventually([&] { return HasLine(StandInLog(folder), prefix); }, limit, 50ms);
}

// Hex of a UTF-16 text as the log writes wire bytes.
std::string Utf16Hex(std::string_view ascii) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : ascii) {
        hex += digits[(c >> 4) & 0xF];
        hex += digits[c & 0xF];
        hex += "00";
    }
    return hex;
}

std::string StringHex(std::string_view ascii) {
    static const char digits[] = "0123456789abcdef";
    const std::size_t n = ascii.size();
    std::string hex{digits[(n >> 4) & 0xF], digits[n & 0xF], digits[(n >> 12) & 0xF], digits[(n >> 8) & 0xF]};
    return hex + Utf16Hex(ascii);
}

// The program started from the install and, once it runs, the tray's Open: the configuration window
// starts, attaches and plays its script. The main window is null unless the window's log came to `line`.
struct StartedLink {
    std::optional<ProgramRun> run;
    HWND mainWindow = nullptr;
};

StartedLink StartAndOpen(const PortableInstall& install, std::string_view line) {
    StartedLink link{ProgramRun::Start(install.ExePath())};
    if (!link.run) return link;
    link.mainWindow = link.run->WaitUntilStarted();
    if (!link.mainWindow || !::PostMessageW(link.mainWindow, WM_COMMAND, kTrayOpen, 0) || !WaitForLine(install.Folder(), line))
        link.mainWindow = nullptr;
    return link;
}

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

    // Keys typed into a window of this process while the recording runs.
    ASSERT_TRUE(BringToFront(target.Top()));
    ClickAt(InputTargetWindow::ScreenPoint(target.Edit(), 20, 10));
    PumpFor(300ms);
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

// Files the program or a save left behind in the folder: a session's snapshot or a writer's temporary.
std::vector<std::wstring> LeftoverFiles(const TemporaryFolder& folder) {
    std::vector<std::wstring> left;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder.Path(), error)) {
        const std::wstring name = entry.path().filename().wstring();
        if (name.find(L".bak") != std::wstring::npos || name.find(L".tmp") != std::wstring::npos) left.push_back(name);
    }
    return left;
}

bool ReplyStatusIs(const std::vector<std::string>& log, std::string_view prefix, std::string_view status) {
    return HasLine(log, std::string(prefix) + std::string(status));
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
    EXPECT_TRUE(WaitForLine(install.Folder(), "reply 62 63 1 00"));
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

// A reply's payload read back field by field from the hex the stand-in logs.
class ReplyFields {
public:
    explicit ReplyFields(std::string_view hex) {
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes_.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    std::uint32_t Number(std::size_t size) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i) value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return value;
    }
    std::uint8_t U8() { return static_cast<std::uint8_t>(Number(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Number(2)); }
    std::uint32_t U32() { return Number(4); }
    std::string Text() {
        const std::uint16_t units = U16();
        std::u16string text;
        for (std::uint16_t i = 0; i < units; ++i) text += static_cast<char16_t>(U16());
        return base::Utf16ToUtf8(text);
    }
    bool AtEnd() const { return ok_ && at_ == bytes_.size(); }

private:
    std::uint8_t Byte() {
        if (at_ >= bytes_.size()) {
            ok_ = false;
            return 0;
        }
        return bytes_[at_++];
    }
    std::vector<std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// The payloads of the replies to requests of one type, in the order they came.
std::vector<std::string> RepliesTo(const std::vector<std::string>& log, std::uint16_t type) {
    const std::string prefix = "reply " + std::to_string(type) + " " + std::to_string(type + 1) + " 3 ";
    std::vector<std::string> payloads;
    for (const std::string& line : log)
        if (line.starts_with(prefix)) payloads.push_back(line.substr(prefix.size()));
    return payloads;
}

struct ListedPlugin {
    std::string id;
    std::string name;
    std::uint8_t flags = 0;
    std::uint32_t capabilities = 0;
    std::uint32_t roles = 0;
};

struct PluginList {
    std::vector<ListedPlugin> plugins;
    std::string renderer;
    std::uint8_t owners[3] = {};
    bool wellFormed = false;
};

PluginList ReadPluginList(std::string_view hex) {
    ReplyFields fields(hex);
    PluginList list;
    for (std::uint16_t count = fields.U16(); count > 0; --count) {
        ListedPlugin plugin;
        plugin.id = fields.Text();
        plugin.name = fields.Text();
        (void)fields.Text();  // the executable
        plugin.flags = fields.U8();
        plugin.capabilities = fields.U32();
        (void)fields.U32();  // the last known claims
        plugin.roles = fields.U32();
        (void)fields.Text();  // prefix and engine key
        (void)fields.Text();
        list.plugins.push_back(plugin);
    }
    list.renderer = fields.Text();
    for (std::uint8_t& owner : list.owners) owner = fields.U8();
    list.wellFormed = fields.AtEnd();
    return list;
}

constexpr std::string_view kRendererId = "3f6b2d10-8e4a-4c7b-9a51-6d0e2c8b7f34";

std::string RendererChannel() { return "VantrelCwRenderer" + std::to_string(::GetCurrentProcessId()); }

// The test plugin registered (not yet the renderer) with styles, builtins, events and settings pages.
std::string RegisteredRendererConfig(const std::wstring& exePath) {
    config::Settings settings = QuietProgramSettings();
    settings.general.draw_buttons = {1};
    config::PluginRegistration plugin;
    plugin.id = kRendererId;
    plugin.display_name = u"Renderer";
    plugin.exe_path = base::ToUtf16(exePath);
    plugin.channel_name = base::Utf8ToUtf16(RendererChannel());
    plugin.builtin_prefix = "Tp";
    settings.plugins.push_back(plugin);
    return config::SerializeConfig(settings);
}

std::optional<config::Settings> SavedSettings(const TemporaryFolder& folder) {
    config::Settings saved;
    const std::optional<std::string> text = folder.ReadFile(L"config.toml");
    if (!text || config::ParseConfigText(*text, saved, {}).status != config::ConfigLoadStatus::Loaded) return std::nullopt;
    return saved;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

TEST(ConfigWindowProgram, TheWindowManagesPluginsTheRendererItsStylesPreviewsAndSettings) {
    DesktopLock desktop;
    TargetWindow target;
    PortableInstall install(std::string_view("[general]\n"));
    ASSERT_TRUE(install.Ready());
    PluginPeerCopy renderer(install.Folder().Path(), L"Renderer");
    PluginPeerCopy second(install.Folder().Path(), L"Second");
    ASSERT_TRUE(renderer.Ready() && second.Ready());
    ASSERT_TRUE(renderer.Steer("channel=" + RendererChannel() +
                               "\nhandshake=1,2,0x597\nstyles=7:0x100:classic:Classic,9:0:neonglow:Neon,11:0x2:locked:Locked\n"
                               "prefix=Tp\nbuiltins=TpEcho:1:1:3:3,TpSlow:0:0::5\nevents=ping:,pong:13\nsettings=answer\n"));
    ASSERT_TRUE(second.Steer("channel=VantrelCwSecond" + std::to_string(::GetCurrentProcessId()) + "\nhandshake=1,2,0x8\n"));
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", RegisteredRendererConfig(renderer.ExePath())));

    const std::string id = StringHex(kRendererId);
    const std::string query = id + "0000" + "0000";  // no culture, from the first entry
    const std::string secondPath = base::Utf16ToUtf8(base::AsUtf16(second.ExePath()));
    // Adding waits up to 10 s for the new plugin's handshake.
    ASSERT_TRUE(AddConfigWindow(install.Folder(), "send 126 " + query + "\n"
                                                  "hello 1 5\n"
                                                  "timeout 15000\n"
                                                  "wait_file started.flag\n"
                                                  "send 30 0000\n"
                                                  "download 56 down.toml\n"
                                                  "upload 58 60 down.toml\n"
                                                  "send 96 " + id + "\n"
                                                  "send 100 " + id + "09000000\n"
                                                  "send 100 " + id + "0b000000\n"
                                                  "send 94 0401\n"
                                                  "send 10 00\n"
                                                  "send 98 " + id + "0000\n"
                                                  "send 86 " + query + "\n"
                                                  "send 126 " + query + "\n"
                                                  "send 106 " + id + "01\n"
                                                  "str 12 " + secondPath + "\n"
                                                  "send 34 010000\n"
                                                  "mark committed\n"
                                                  "include remove.script\n"
                                                  "wait_file primed.flag\n"
                                                  "send 78 " + id + "\n"
                                                  "mark preview\n"
                                                  "wait_file moved.flag\n"
                                                  "send 82 -\n"
                                                  "send 80 -\n"
                                                  "send 104 " + id + "09000000" + "64000000" + "64000000" + "a4000000" + "a4000000" + "01\n"
                                                  "mark demo\n"
                                                  "wait_file demo.flag\n"
                                                  "send 38 01\n"
                                                  "mark done\n"));
    StartedLink link = StartAndOpen(install, "attach ok");
    ASSERT_NE(link.mainWindow, nullptr) << install.Folder().ReadFile(L"Vantrel.UI.log").value_or("");
    ProgramRun* const run = &*link.run;
    HWND mainWindow = link.mainWindow;
    const auto log = [&] { return StandInLog(install.Folder()); };
    ASSERT_TRUE(Eventually([&] { return renderer.CountStartingWith("sent EventCatalogReply ") >= 1; }, 20s, 50ms))
        << Lines(renderer.LogLines());
    ASSERT_TRUE(install.Folder().WriteFile(L"started.flag", ""));

    // The renderer and its style: the plugin takes its roles and is told the style; a locked one is refused.
    ASSERT_TRUE(WaitForLine(install.Folder(), "mark committed", 60s)) << Lines(log());
    std::vector<std::string> lines = log();
    EXPECT_TRUE(HasLine(lines, "noreply 126")) << "an event catalogue page before a version-3 hello: " << Lines(lines);
    EXPECT_EQ(RepliesTo(lines, 96), std::vector<std::string>{"01"}) << Lines(lines);
    EXPECT_EQ(RepliesTo(lines, 100), (std::vector<std::string>{"01", "00"})) << Lines(lines);
    EXPECT_EQ(RepliesTo(lines, 94), std::vector<std::string>{"01"}) << Lines(lines);
    EXPECT_TRUE(Eventually([&] { return renderer.Logged("recv SelectedStyle v2 id=9"); }, 5s, 50ms)) << Lines(renderer.LogLines());
    EXPECT_TRUE(renderer.CountStartingWith("recv Roles v2 mask=7") >= 1) << Lines(renderer.LogLines());

    // 10: the plugin with its flags (enabled, running), capabilities and roles; the renderer and the owners.
    const std::vector<std::string> listed = RepliesTo(lines, 10);
    ASSERT_EQ(listed.size(), 1u) << Lines(lines);
    const PluginList first = ReadPluginList(listed[0]);
    ASSERT_TRUE(first.wellFormed) << listed[0];
    ASSERT_EQ(first.plugins.size(), 1u);
    EXPECT_EQ(first.plugins[0].id, kRendererId);
    EXPECT_EQ(first.plugins[0].name, "Renderer");
    EXPECT_EQ(first.plugins[0].flags & 0x05, 0x05) << int{first.plugins[0].flags};
    EXPECT_EQ(first.plugins[0].capabilities & 0x597u, 0x597u) << first.plugins[0].capabilities;
    EXPECT_EQ(first.plugins[0].roles & 0x3u, 0x3u) << first.plugins[0].roles;
    EXPECT_EQ(first.renderer, kRendererId);
    EXPECT_EQ(first.owners[0], 2);
    EXPECT_EQ(first.owners[1], 2);
    EXPECT_EQ(first.owners[2], 1) << "messages switched off by 94";

    // 98: the styles with the selected one; 86 and 126: the builtin and event catalogues.
    EXPECT_EQ(RepliesTo(lines, 98),
              std::vector<std::string>{"00" "09000000" "0300" "0000" "0300" "07000000" "0001" + StringHex("classic") +
                                       StringHex("Classic") + "09000000" "0000" + StringHex("neonglow") + StringHex("Neon") +
                                       "0b000000" "0200" + StringHex("locked") + StringHex("Locked")})
        << Lines(lines);
    const std::vector<std::string> builtins = RepliesTo(lines, 86);
    ASSERT_EQ(builtins.size(), 1u) << Lines(lines);
    EXPECT_TRUE(builtins[0].starts_with("00" "0200" "0000" "0200" + StringHex("TpEcho"))) << builtins[0];
    EXPECT_NE(builtins[0].find(StringHex("TpSlow")), std::string::npos) << builtins[0];
    const std::vector<std::string> events = RepliesTo(lines, 126);
    ASSERT_EQ(events.size(), 1u) << Lines(lines);
    EXPECT_TRUE(events[0].starts_with("00" "0200" "0000" "0200" + StringHex("ping"))) << events[0];
    EXPECT_NE(events[0].find(StringHex("pong")), std::string::npos) << events[0];
    // 106: the plugin's own reply to the page list, its texts in UTF-8.
    const std::vector<std::string> settingsPages = RepliesTo(lines, 106);
    ASSERT_EQ(settingsPages.size(), 1u) << Lines(lines);
    EXPECT_TRUE(settingsPages[0].starts_with("00" "01" "00")) << settingsPages[0];
    for (const std::string_view title : {"47656e6572616c", "436f6c6f757273"})  // General, Colours
        EXPECT_NE(settingsPages[0].find(title), std::string::npos) << settingsPages[0];

    // 12: the second plugin added by its path, with its id.
    const std::vector<std::string> added = RepliesTo(lines, 12);
    ASSERT_EQ(added.size(), 1u) << Lines(lines);
    ReplyFields addFields(added[0]);
    EXPECT_EQ(addFields.U8(), 0) << added[0];
    const std::string secondId = addFields.Text();
    EXPECT_EQ(addFields.U8(), 0) << "no clashing names";
    EXPECT_TRUE(addFields.AtEnd() && secondId.size() == 36) << added[0];
    EXPECT_TRUE(Eventually([&] { return second.CountStartingWith("recv HandshakeReply v2 accepted=1") >= 1; }, 5s, 50ms));

    // The commit of the session opened before all this keeps the plugins, the renderer, its style and the owners.
    EXPECT_TRUE(ReplyStatusIs(lines, "reply 34 35 3 ", "00")) << Lines(lines);
    std::optional<config::Settings> saved = SavedSettings(install.Folder());
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->plugins.size(), 2u);
    EXPECT_TRUE(std::any_of(saved->plugins.begin(), saved->plugins.end(), [&](const auto& p) { return p.id == secondId; }));
    EXPECT_EQ(saved->renderer_plugin, kRendererId);
    EXPECT_EQ(saved->RendererStyleFor(kRendererId), 9u);
    EXPECT_EQ(saved->gesture_trail.draw_owner, config::PresentationOwner::Plugin);
    EXPECT_EQ(saved->display_message.owner, config::PresentationOwner::Disabled);

    // 14: removed again, by the id 12 gave; the list shows it came and went.
    ASSERT_TRUE(install.Folder().WriteFile(L"remove.script", "send 10 00\nsend 14 " + StringHex(secondId) + "\nsend 14 " +
                                                                 StringHex(secondId) + "\nsend 10 00\n"));
    ASSERT_TRUE(Eventually([&] { return RepliesTo(log(), 10).size() == 3; }, 30s, 50ms)) << Lines(log());
    lines = log();
    EXPECT_EQ(RepliesTo(lines, 14), (std::vector<std::string>{"01", "00"})) << "the second time no plugin has the id";
    const std::vector<std::string> lists = RepliesTo(lines, 10);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(ReadPluginList(lists[1]).plugins.size(), 2u);
    EXPECT_EQ(ReadPluginList(lists[2]).plugins.size(), 1u);
    EXPECT_TRUE(Eventually([&] {
        saved = SavedSettings(install.Folder());
        return saved && saved->plugins.size() == 1 && saved->plugins[0].id == kRendererId;
    }, 10s, 50ms));

    // 78: the preview's sample trail; moves the primed hooks see are its points. 82 names it, 80 ends it.
    target.Focus();
    SendPumping({Mouse(0, POINT{300, 300})});
    TargetWindow::Pump(500ms);
    ASSERT_TRUE(install.Folder().WriteFile(L"primed.flag", ""));
    ASSERT_TRUE(WaitForLine(install.Folder(), "mark preview", 20s));
    EXPECT_EQ(RepliesTo(log(), 78), std::vector<std::string>{"00"}) << Lines(log());
    EXPECT_TRUE(Eventually([&] { return renderer.CountStartingWith("recv TrailBegin v2 id=0x8") >= 1; }, 5s, 20ms))
        << Lines(renderer.LogLines());
    const std::size_t pointsBefore = renderer.CountStartingWith("recv TrailPoint v2 id=0x8");
    SendPumping({Mouse(0, POINT{320, 310}), Mouse(0, POINT{340, 320}), Mouse(0, POINT{360, 330})});
    EXPECT_TRUE(Eventually([&] { return renderer.CountStartingWith("recv TrailPoint v2 id=0x8") >= pointsBefore + 3; }, 5s, 20ms))
        << Lines(renderer.LogLines());
    ASSERT_TRUE(install.Folder().WriteFile(L"moved.flag", ""));

    // 104: a 64 x 64 demo in the selected style; ending the committed session (38) ends it too.
    ASSERT_TRUE(WaitForLine(install.Folder(), "mark demo", 20s));
    lines = log();
    EXPECT_EQ(RepliesTo(lines, 82), std::vector<std::string>{id}) << Lines(lines);
    EXPECT_EQ(RepliesTo(lines, 80), std::vector<std::string>{"00"}) << Lines(lines);
    EXPECT_TRUE(Eventually([&] { return renderer.Logged("recv TrailEnd v2 id=0x80000000 completed=0"); }, 5s, 20ms))
        << Lines(renderer.LogLines());
    EXPECT_EQ(RepliesTo(lines, 104), std::vector<std::string>{"00"}) << Lines(lines);
    EXPECT_TRUE(Eventually([&] { return renderer.CountStartingWith("recv StyleDemo v2 style=9 ") == 1; }, 5s, 20ms))
        << Lines(renderer.LogLines());
    const std::optional<std::string> demo = renderer.LoggedAfter("recv StyleDemo v2 style=9 ");
    ASSERT_TRUE(demo);
    EXPECT_TRUE(demo->ends_with(" rect=100,100,164,164 roles=1")) << *demo;
    ASSERT_TRUE(install.Folder().WriteFile(L"demo.flag", ""));
    ASSERT_TRUE(WaitForLine(install.Folder(), "mark done", 20s));
    EXPECT_EQ(RepliesTo(log(), 38), std::vector<std::string>{"00000000"}) << Lines(log());
    EXPECT_TRUE(Eventually([&] { return renderer.Logged("recv StyleDemo v2 end"); }, 5s, 20ms)) << Lines(renderer.LogLines());

    saved = SavedSettings(install.Folder());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->renderer_plugin, kRendererId);
    EXPECT_EQ(saved->RendererStyleFor(kRendererId), 9u);
    EXPECT_EQ(LeftoverFiles(install.Folder()), std::vector<std::wstring>{});

    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
}

}  // namespace
}  // namespace vn::testing
