// The configuration window's link end to end: Vantrel.exe in a portable folder with the configuration
// window stand-in beside it (as Vantrel.UI.exe, with a .NET runtime folder of the right shape). The tray
// starts it, it asks to be attached, reads its token from the pipe and plays a script of requests over
// the control channel; its log shows what was answered. A guessed or stale token, or a copy of the
// program in another folder, is never answered, and a process that holds the channel's name delays
// serving until it lets go.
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
#include "Support/Eventually.h"
#include "Support/Win32/InputTargetWindow.h"
#include "Support/Win32/MessagePump.h"
#include "Support/Win32/SentKeys.h"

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
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND mainWindow = run->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_TRUE(::PostMessageW(mainWindow, WM_COMMAND, kTrayOpen, 0));
    ASSERT_TRUE(WaitForLine(install.Folder(), "attach ok"));
    PumpFor(1500ms);
    EXPECT_FALSE(HasLine(StandInLog(install.Folder()), "reply 1 2"));
    ::CloseHandle(squatter);
    EXPECT_TRUE(WaitForLine(install.Folder(), "mark done", 20s));
    EXPECT_TRUE(HasLine(StandInLog(install.Folder()), "reply 1 2 3 01030000000000"))
        << install.Folder().ReadFile(L"Vantrel.UI.log").value_or("");

    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
}

}  // namespace
}  // namespace vn::testing
