// A plugin that takes commands and listens to action runs, end to end: on its event "ping" a script
// sends it two commands with PluginSendMessage (one answered in time, one sent and left, whose late reply
// becomes one System line), the plugin is told each run's start and finish, and the console's script
// editor completes the plugin's documented builtin with its call tip.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Win32/ConsoleDriving.h"
#include "App/Win32/OutputLogSupport.h"
#include "App/Win32/PluginEventSettings.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"
#include "Support/Win32/PluginPeerCopy.h"

namespace vn::testing {
namespace {

constexpr std::string_view kPluginId = "8c2f5e1a-4b7d-4e93-b06a-1d9e3c5f7a28";
constexpr WPARAM kScriptTab = 2015;

std::wstring ChannelName() { return L"VantrelTestCommands" + std::to_wstring(::GetCurrentProcessId()); }

std::string CommandConfig(const std::wstring& exePath) {
    return config::SerializeConfig(PeerPluginSettings(
        kPluginId, exePath, ChannelName(),
        {PluginEventAction("ping", config::MakeActionBody("script",
                                                          "UtilityPrint(\"status: \" + PluginSendMessage(\"Peer\", \"status\", 2000));\n"
                                                          "UtilityPrint(\"slow: [\" + PluginSendMessage(\"Peer\", \"slow\", 0) + \"]\");\n")),
         PluginEventAction("fail", config::MakeActionBody("script", "UtilityLockAcquire(\"x\", -1);\n"))}));
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The token of the run the plugin was told of in `prefix` lines, or none.
std::optional<std::string> Token(const PluginPeerCopy& peer, std::string_view prefix) {
    const std::optional<std::string> line = peer.LoggedAfter(prefix);
    if (!line) return std::nullopt;
    return line->substr(0, line->find(' '));
}

TEST(CommandPluginProgram, ScriptsCommandThePluginItHearsOfRunsAndTheEditorCompletesItsBuiltins) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    PortableInstall install(std::string_view("[general]\n"));
    ASSERT_TRUE(install.Ready());
    for (const wchar_t* dll : {L"Scintilla.dll", L"Lexilla.dll"})
        ASSERT_TRUE(::CopyFileW((TestBinaryFolder() + L"\\" + dll).c_str(), install.Folder().File(dll).c_str(), FALSE));
    PluginPeerCopy peer(install.Folder().Path(), L"Peer");
    ASSERT_TRUE(peer.Ready());
    ASSERT_TRUE(peer.Steer("channel=" + base::Utf16ToUtf8(base::ToUtf16(ChannelName())) +
                           "\nhandshake=1,2,0xC18\nprefix=Tp\nbuiltins=TpEcho:1:1:3:3\nevents=ping:,fail:\n"));
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", CommandConfig(peer.ExePath())));

    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    const HWND mainWindow = run->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    const auto printed = [&] { return StampedLines(temp, L"Vantrel.PrintOutput.log"); };
    const auto system = [&] { return StampedLines(temp, L"Vantrel.SystemOutput.log"); };
    ASSERT_TRUE(Eventually([&] { return peer.CountStartingWith("sent EventCatalogReply ") == 1; }, 15s, 20ms))
        << Joined(peer.LogLines());

    // One command answered in time, one sent and left: its reply comes later, as one System line.
    ASSERT_TRUE(peer.Command("fire ping"));
    ASSERT_TRUE(Eventually([&] { return CountOf(printed(), "slow: []") == 1; }, 10s, 20ms))
        << Joined(peer.LogLines()) << Joined(printed()) << Joined(system());
    EXPECT_EQ(CountOf(printed(), "status: reply: status"), 1u);
    EXPECT_TRUE(peer.Logged("recv Command v2 seq=1 text=status"));
    // The slow command's wait ends on the clock, not on the plugin: on a busy machine the plugin may read
    // it only after that.
    EXPECT_TRUE(Eventually([&] { return peer.Logged("recv Command v2 seq=2 text=slow"); }, 10s, 20ms))
        << Joined(peer.LogLines());
    const std::string late =
        "Plugin 'Peer': received a late PluginSendMessage response (its wait had already timed out): slow done";
    ASSERT_TRUE(Eventually([&] { return CountOf(system(), late) == 1; }, 10s, 20ms)) << Joined(system());

    // The run's start and finish, under one token; a failing run finishes with outcome 1.
    ASSERT_TRUE(Eventually([&] { return peer.CountStartingWith("recv ActionFinished v2 ") == 1; }, 10s, 20ms))
        << Joined(peer.LogLines());
    const std::optional<std::string> token = Token(peer, "recv ActionStarted v2 token=");
    ASSERT_TRUE(token);
    const std::optional<std::string> started = peer.LoggedAfter("recv ActionStarted v2 token=" + *token + " ");
    ASSERT_TRUE(started);
    EXPECT_TRUE(started->starts_with("code=11 window=0x")) << *started;
    EXPECT_TRUE(started->ends_with(" action=On ping group=Global")) << *started;
    EXPECT_TRUE(peer.Logged("recv ActionFinished v2 token=" + *token + " outcome=0")) << Joined(peer.LogLines());
    ASSERT_TRUE(peer.Command("fire fail"));
    ASSERT_TRUE(Eventually([&] { return peer.CountStartingWith("recv ActionFinished v2 ") == 2; }, 10s, 20ms));
    std::size_t failed = 0;
    for (const std::string& line : peer.LogLines())
        failed += line.starts_with("recv ActionFinished v2 ") && line.ends_with(" outcome=1") ? 1 : 0;
    EXPECT_EQ(failed, 1u);

    // The script editor lists the plugin's builtin, documented in the user interface's culture.
    const HWND console = OpenConsole(*run, mainWindow);
    ASSERT_NE(console, nullptr);
    ::SendMessageW(console, WM_COMMAND, kScriptTab, 0);
    const std::vector<HWND> editors = ChildrenOfClass(console, L"Scintilla");
    ASSERT_EQ(editors.size(), 1u);
    ASSERT_TRUE(Eventually([&] { return peer.CountStartingWith("recv ExtensionCatalogRequest v2 ") == 2; }, 10s, 20ms));
    std::size_t inCulture = 0;
    for (const std::string& line : peer.LogLines())
        inCulture += line.starts_with("recv ExtensionCatalogRequest v2 ") && line.ends_with(" docs=1 first=0 lang=en-US") ? 1 : 0;
    EXPECT_EQ(inCulture, 1u) << Joined(peer.LogLines());
    ASSERT_TRUE(BringToFront(console));
    ASSERT_TRUE(ClickInto(editors[0]));
    ASSERT_TRUE(TypeText(L"TpEc"));
    EXPECT_TRUE(Eventually([&] { return VisibleWindowOfClass(*run, L"ListBoxX"); }, 5s, 20ms));
    ASSERT_TRUE(PressKey(VK_RETURN));
    EXPECT_TRUE(Eventually([&] { return VisibleWindowOfClass(*run, L"CallTip"); }, 5s, 20ms));
    EXPECT_EQ(WindowText(editors[0]), L"TpEcho");

    ASSERT_TRUE(PressKey('A', true));
    ASSERT_TRUE(PressKey(VK_DELETE));
    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
}

}  // namespace
}  // namespace vn::testing
