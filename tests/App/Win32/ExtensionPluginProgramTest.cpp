// A plugin that adds to scripts, end to end: Vantrel.exe starts the test plugin, which offers builtins
// under the prefix "Tp", the engine "tp" and the events "ping", "pong" and "slow". Its events run the
// plugin-event actions: a script calling its builtin, an action body run by its engine (with the event's
// values handed over and its output reaching the User log), and a script left waiting in a builtin when
// the plugin is killed, which fails at once.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

constexpr std::string_view kPluginId = "6b0e4d2a-9c31-4f58-a7e2-3d5c8b1f0a94";

std::wstring ChannelName() { return L"VantrelTestExtension" + std::to_wstring(::GetCurrentProcessId()); }

std::string ExtensionConfig(const std::wstring& exePath) {
    config::Settings settings = PeerPluginSettings(
        kPluginId, exePath, ChannelName(),
        {PluginEventAction("ping", config::MakeActionBody("script", "UtilityPrint(\"echo: \" + TpEcho(\"hi\"));\n")),
         PluginEventAction("pong", config::MakeActionBody("tp", "first line\nsecond line")),
         PluginEventAction("slow", config::MakeActionBody("script", "TpSlow();\nUtilityPrint(\"after\");\n"))});
    settings.plugins[0].engine_key = "tp";
    return config::SerializeConfig(settings);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

bool AnyContains(const std::vector<std::string>& lines, std::string_view part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

TEST(ExtensionPluginProgram, ThePluginsBuiltinsEngineAndEventsServeScriptsUntilItIsKilled) {
    DesktopLock desktop;
    TempFolder temp;
    temp.DeleteLogs();
    PortableInstall install(std::string_view("[general]\n"));
    ASSERT_TRUE(install.Ready());
    PluginPeerCopy peer(install.Folder().Path(), L"Peer");
    ASSERT_TRUE(peer.Ready());
    ASSERT_TRUE(peer.Steer("channel=" + base::Utf16ToUtf8(base::ToUtf16(ChannelName())) +
                           "\nhandshake=1,2,0x430\nprefix=Tp\nengine_key=tp\nbuiltins=TpEcho:1:1:5:5,TpSlow:0:0::5\n"
                           "events=ping:,pong:13,slow:\n"));
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", ExtensionConfig(peer.ExePath())));

    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    ASSERT_NE(run->WaitUntilStarted(), nullptr);
    const auto printed = [&] { return StampedLines(temp, L"Vantrel.PrintOutput.log"); };
    const auto system = [&] { return StampedLines(temp, L"Vantrel.SystemOutput.log"); };
    ASSERT_TRUE(Eventually([&] { return peer.CountStartingWith("sent EventCatalogReply ") == 1; }, 15s, 20ms))
        << Joined(peer.LogLines()) << Joined(system());
    EXPECT_EQ(peer.CountStartingWith("recv ExtensionCatalogRequest v2 seq="), 1u);
    EXPECT_EQ(peer.CountStartingWith("recv EventCatalogRequest v2 seq="), 1u);

    // A script calls the plugin's builtin.
    ASSERT_TRUE(peer.Command("fire ping"));
    ASSERT_TRUE(Eventually([&] { return CountOf(printed(), "echo: hi") == 1; }, 10s, 20ms))
        << Joined(peer.LogLines()) << Joined(printed()) << Joined(system());
    EXPECT_EQ(peer.CountStartingWith("recv BuiltinCall v2 id="), 1u);
    EXPECT_NE(peer.LoggedAfter("recv BuiltinCall v2 id=")->find(" index=0 name=TpEcho args=t:hi"), std::string::npos);

    // An action body runs on the plugin's engine with the event's data; its lines reach the User log.
    ASSERT_TRUE(peer.Command("fire pong i:5 t:hello"));
    ASSERT_TRUE(Eventually([&] { return CountOf(printed(), "tp: second line") == 1; }, 10s, 20ms))
        << Joined(peer.LogLines()) << Joined(printed()) << Joined(system());
    EXPECT_EQ(CountOf(printed(), "tp: first line"), 1u);
    const std::optional<std::string> engineRun = peer.LoggedAfter("recv EngineRun v2 id=");
    ASSERT_TRUE(engineRun);
    for (const char* part : {" kind=8 action=On pong group=Global", " source=Tp event=pong values=i:5|t:hello",
                             " script=first line\\nsecond line"})
        EXPECT_NE(engineRun->find(part), std::string::npos) << part << " in " << *engineRun;

    // A script waiting for the plugin when it is killed fails at once, not at its time-out.
    ASSERT_TRUE(peer.Command("fire slow"));
    ASSERT_TRUE(Eventually([&] { return peer.CountStartingWith("hold call id=") == 1; }, 10s, 20ms)) << Joined(peer.LogLines());
    ASSERT_TRUE(peer.Kill());
    EXPECT_TRUE(Eventually([&] { return AnyContains(system(), "TpSlow: the plugin disconnected before answering"); }, 5s, 20ms))
        << Joined(system());
    EXPECT_EQ(CountOf(printed(), "after"), 0u);
}

}  // namespace
}  // namespace vn::testing
