// The program end to end with a registered plugin: started at start-up with its configuration folder,
// connected through its handshake and first heartbeat, told the settings it needs, its registration
// saved back with what it was granted, and ended at exit, politely or through its job.
#include <gtest/gtest.h>

#include <string>

#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"
#include "Support/Win32/PluginPeerCopy.h"

namespace vn::testing {
namespace {

constexpr std::string_view kPluginId = "4f1c2a7e-0b3d-4c5e-9a8f-1e2d3c4b5a69";

// One plugin registered by the absolute path of a copy inside the portable folder, never connected.
std::string PluginConfig(const std::wstring& exePath, const std::wstring& channel) {
    config::Settings settings;
    settings.general.splash_display_duration_ms = 0;
    config::PluginRegistration plugin;
    plugin.id = kPluginId;
    plugin.display_name = u"Peer";
    plugin.exe_path = base::ToUtf16(exePath);
    plugin.channel_name = base::ToUtf16(channel);
    settings.plugins.push_back(plugin);
    return config::SerializeConfig(settings);
}

std::wstring ChannelName() { return L"VantrelTestPeer" + std::to_wstring(::GetCurrentProcessId()); }

HANDLE OpenProcessOf(const PluginPeerCopy& peer, std::string_view prefix) {
    const std::optional<std::string> pid = peer.LoggedAfter(prefix);
    if (!pid) return nullptr;
    return ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(std::stoul(*pid)));
}

std::optional<DWORD> ExitCodeWithin(HANDLE process, DWORD ms) {
    if (!process || ::WaitForSingleObject(process, ms) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    return code;
}

TEST(PluginHostProgram, ARegisteredPluginStartsConnectsIsToldItsSettingsAndEndsPolitelyAtExit) {
    PortableInstall install(std::string_view("[general]\n"));
    ASSERT_TRUE(install.Ready());
    PluginPeerCopy peer(install.Folder().Path(), L"Peer");
    ASSERT_TRUE(peer.Ready());
    ASSERT_TRUE(peer.Steer("channel=" + base::Utf16ToUtf8(base::ToUtf16(ChannelName())) + "\nhandshake=1,2,0x83\n"));
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", PluginConfig(peer.ExePath(), ChannelName())));

    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND mainWindow = run->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_TRUE(Eventually([&] { return peer.Logged("recv SelectedStyle v2 id=0"); }, 10s, 20ms));

    const std::optional<std::string> args = peer.LoggedAfter("args ");
    ASSERT_TRUE(args);
    EXPECT_NE(args->find(" -ConfigDirectory \"" + base::Utf16ToUtf8(base::ToUtf16(install.Folder().Path())) + "\""),
              std::string::npos)
        << *args;
    EXPECT_TRUE(peer.Logged("show 0"));
    // From the reply on, in the order they were sent.
    std::vector<std::string> received;
    for (const std::string& line : peer.LogLines())
        if (line.rfind("recv ", 0) == 0 || line.rfind("sent Pong", 0) == 0) received.push_back(line);
    const std::vector<std::string> expected{
        "recv HandshakeReply v2 accepted=1 version=2 caps=0x83 result=0",
        "recv Ping v2 seq=1",
        "sent Pong seq=1",
        "recv Language v2 en-US",
        "recv HintSettings v2 min=0 delay=0",
        "recv TrailSettings v2 max=0",
        "recv SelectedStyle v2 id=0",
    };
    EXPECT_EQ(received, expected);

    // The registration is written back: what the plugin was granted, and its path below the folder.
    config::Settings saved;
    ASSERT_TRUE(Eventually(
        [&] {
            const std::optional<std::string> text = install.Folder().ReadFile(L"config.toml");
            saved = {};
            if (!text || config::ParseConfigText(*text, saved, u"config.toml").status != config::ConfigLoadStatus::Loaded) return false;
            return saved.plugins.size() == 1 && saved.plugins[0].last_known_claims == 0x83;
        },
        10s, 50ms));
    EXPECT_EQ(saved.plugins[0].exe_path, u"Peer.exe");

    HANDLE plugin = OpenProcessOf(peer, "pid ");
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));  // what the tray's Exit does
    EXPECT_EQ(run->WaitForExit(30s), 0u);
    EXPECT_TRUE(peer.Logged("recv Shutdown v2"));
    EXPECT_EQ(ExitCodeWithin(plugin, 5000), 0u) << "a polite plugin exits by itself";
    ::CloseHandle(plugin);
}

TEST(PluginHostProgram, APluginThatIgnoresShutdownIsEndedWithItsChildAtExit) {
    PortableInstall install(std::string_view("[general]\n"));
    ASSERT_TRUE(install.Ready());
    PluginPeerCopy peer(install.Folder().Path(), L"Stubborn", true);
    ASSERT_TRUE(peer.Ready());
    ASSERT_TRUE(peer.Steer("channel=" + base::Utf16ToUtf8(base::ToUtf16(ChannelName())) + "\nshutdown=ignore\n"));
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", PluginConfig(peer.ExePath(), ChannelName())));

    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND mainWindow = run->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_TRUE(Eventually([&] { return peer.Logged("sent Pong seq=1"); }, 10s, 20ms));
    EXPECT_TRUE(peer.Logged("show 1")) << "a GUI plugin is shown normally";
    ASSERT_TRUE(peer.Command("child"));
    ASSERT_TRUE(Eventually([&] { return peer.LoggedAfter("child pid=").has_value(); }, 10s, 20ms));
    HANDLE plugin = OpenProcessOf(peer, "pid ");
    HANDLE child = OpenProcessOf(peer, "child pid=");
    ASSERT_NE(plugin, nullptr);
    ASSERT_NE(child, nullptr);

    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
    EXPECT_TRUE(peer.Logged("recv Shutdown v2"));
    EXPECT_EQ(ExitCodeWithin(plugin, 5000), 1u) << "ended through its job";
    EXPECT_TRUE(ExitCodeWithin(child, 5000).has_value()) << "its child went with it";
    ::CloseHandle(plugin);
    ::CloseHandle(child);
}

}  // namespace
}  // namespace vn::testing
