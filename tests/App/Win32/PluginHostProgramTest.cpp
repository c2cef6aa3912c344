// The program end to end with a registered plugin: started at start-up with its configuration folder,
// connected through its handshake and first heartbeat, told the settings it needs, its registration
// saved back with what it was granted, and ended at exit, politely or through its job.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <tuple>

#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"
#include "Support/Win32/PluginPeerCopy.h"

namespace vn::testing {
namespace {

// The id that PluginConfig gives its one plugin, in the lower-case 8-4-4-4-12 form that IsGuidText
// accepts.
constexpr std::string_view kPluginId = "4f1c2a7e-0b3d-4c5e-9a8f-1e2d3c4b5a69";

// One plugin registered by the absolute path of a copy inside the portable folder, never connected.
std::string PluginConfig(const std::wstring& exePath, const std::wstring& channel) {
    config::Settings settings;
    settings.general.splash_display_duration_ms = 0;
    config::PluginRegistration plugin;
    plugin.id = kPluginId;
    plugin.display_name = u"Peer";
    // Absolute here, so the first test can see the path rewritten to the bare "Peer.exe" once the
    // program saves the file. The claims are not set here either: that test waits for them to be
    // saved as 0x83.
    plugin.exe_path = base::ToUtf16(exePath);
    plugin.channel_name = base::ToUtf16(channel);
    settings.plugins.push_back(plugin);
    return config::SerializeConfig(settings);
}

// The process id keeps two test processes running side by side off each other's channel, and the
// name stays the same for the life of this one, so separate calls for the steering and the
// configuration agree. With process id 4242 it is "VantrelTestPeer4242". A test with several
// plugins has to add a suffix of its own.
std::wstring ChannelName() { return L"VantrelTestPeer" + std::to_wstring(::GetCurrentProcessId()); }

// Finds the process by the id the peer logged after `prefix`, such as "pid " or "child pid=". The
// result is null when nothing was logged or the process cannot be opened; otherwise the caller
// closes it. Open it while the process still runs: the handle then keeps the exit code readable
// after the end. The default access covers both steps of ExitCodeWithin, the wait and the query.
HANDLE OpenProcessOf(const PluginPeerCopy& peer, std::string_view prefix, DWORD access = SYNCHRONIZE | PROCESS_QUERY_INFORMATION) {
    const std::optional<std::string> pid = peer.LoggedAfter(prefix);
    if (!pid) return nullptr;
    return ::OpenProcess(access, FALSE, static_cast<DWORD>(std::stoul(*pid)));
}

std::optional<DWORD> ExitCodeWithin(HANDLE process, DWORD ms) {
    // A null handle, a timeout and a failed wait all give nullopt, so a process that is still
    // running cannot pass for one that exited with a code.
    if (!process || ::WaitForSingleObject(process, ms) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    return code;
}

TEST(PluginHostProgram, ARegisteredPluginStartsConnectsIsToldItsSettingsAndEndsPolitelyAtExit) {
    // A placeholder configuration: the real one needs the path of the peer's copy, which exists
    // once the install folder does. It is overwritten below, before the program starts.
    PortableInstall install(std::string_view("[general]\n"));
    ASSERT_TRUE(install.Ready());
    PluginPeerCopy peer(install.Folder().Path(), L"Peer");
    ASSERT_TRUE(peer.Ready());
    // The channel must be the one written into the configuration. The handshake values come back
    // in the reply expected below, as version=2 and caps=0x83.
    ASSERT_TRUE(peer.Steer("channel=" + base::Utf16ToUtf8(base::ToUtf16(ChannelName())) + "\nhandshake=1,2,0x83\n"));
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", PluginConfig(peer.ExePath(), ChannelName())));

    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND mainWindow = run->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    // SelectedStyle is the last of the messages compared below, so once it is logged the log holds
    // the whole sequence.
    ASSERT_TRUE(Eventually([&] { return peer.Logged("recv SelectedStyle v2 id=0"); }, 10s, 20ms));

    const std::optional<std::string> args = peer.LoggedAfter("args ");
    ASSERT_TRUE(args);
    // The folder is expected in quotes, which keeps a path with blanks in one argument.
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
    // Whole lists are compared, so a missing, extra or moved message fails.
    EXPECT_EQ(received, expected);

    // The registration is written back: what the plugin was granted, and its path below the folder.
    config::Settings saved;
    ASSERT_TRUE(Eventually(
        [&] {
            const std::optional<std::string> text = install.Folder().ReadFile(L"config.toml");
            // Each poll starts from fresh settings, so nothing from an earlier parse can satisfy
            // the check. A file that is missing or does not load just means another try.
            saved = {};
            if (!text || config::ParseConfigText(*text, saved, u"config.toml").status != config::ConfigLoadStatus::Loaded) return false;
            return saved.plugins.size() == 1 && saved.plugins[0].last_known_claims == 0x83;
        },
        10s, 50ms));
    EXPECT_EQ(saved.plugins[0].exe_path, u"Peer.exe");

    // Opened before the close is posted, as the process may be gone by the time the program has
    // exited.
    HANDLE plugin = OpenProcessOf(peer, "pid ");
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));  // what the tray's Exit does
    EXPECT_EQ(run->WaitForExit(30s), 0u);
    EXPECT_TRUE(peer.Logged("recv Shutdown v2"));
    // Code 0 tells this ending from the one in the next test, where a plugin ended through its job
    // has code 1.
    EXPECT_EQ(ExitCodeWithin(plugin, 5000), 0u) << "a polite plugin exits by itself";
    ::CloseHandle(plugin);
}

TEST(PluginHostProgram, APluginThatIgnoresShutdownIsEndedWithItsChildAtExit) {
    PortableInstall install(std::string_view("[general]\n"));
    ASSERT_TRUE(install.Ready());
    PluginPeerCopy peer(install.Folder().Path(), L"Stubborn", true);
    ASSERT_TRUE(peer.Ready());
    // The peer logs the Shutdown message but does not act on it, which leaves the program to end
    // it by force.
    ASSERT_TRUE(peer.Steer("channel=" + base::Utf16ToUtf8(base::ToUtf16(ChannelName())) + "\nshutdown=ignore\n"));
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", PluginConfig(peer.ExePath(), ChannelName())));

    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND mainWindow = run->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    // An answered heartbeat means the plugin is connected, so the exit below goes through the
    // Shutdown message first.
    ASSERT_TRUE(Eventually([&] { return peer.Logged("sent Pong seq=1"); }, 10s, 20ms));
    EXPECT_TRUE(peer.Logged("show 1")) << "a GUI plugin is shown normally";
    ASSERT_TRUE(peer.Command("child"));
    // The child's process id has to be in the log before OpenProcessOf can look it up.
    ASSERT_TRUE(Eventually([&] { return peer.LoggedAfter("child pid=").has_value(); }, 10s, 20ms));
    HANDLE plugin = OpenProcessOf(peer, "pid ");
    HANDLE child = OpenProcessOf(peer, "child pid=");
    ASSERT_NE(plugin, nullptr);
    ASSERT_NE(child, nullptr);

    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
    EXPECT_TRUE(peer.Logged("recv Shutdown v2"));
    EXPECT_EQ(ExitCodeWithin(plugin, 5000), 1u) << "ended through its job";
    // What matters is that the child ended within five seconds, so its exit code is not compared.
    EXPECT_TRUE(ExitCodeWithin(child, 5000).has_value()) << "its child went with it";
    ::CloseHandle(plugin);
    ::CloseHandle(child);
}

// How often the plugin was started: it notes each start in "<name>.launches" before anything else.
int LaunchCount(const TemporaryFolder& folder, std::wstring_view name) {
    const std::optional<std::string> text = ReadSharedFile(folder.File(std::wstring(name) + L".launches"));
    // No file counts as no start, which lets callers poll before the first launch.
    if (!text) return 0;
    int count = 0;
    // Searching on from one past the last hit finds each note once: three notes give 3.
    for (std::size_t at = text->find("launch "); at != std::string::npos; at = text->find("launch ", at + 1)) ++count;
    return count;
}

// Gives nullopt for a file that is missing or does not load, so callers can poll while the program
// may still be writing it.
std::optional<config::Settings> SavedSettings(const PortableInstall& install) {
    const std::optional<std::string> text = install.Folder().ReadFile(L"config.toml");
    config::Settings saved;
    if (!text || config::ParseConfigText(*text, saved, u"config.toml").status != config::ConfigLoadStatus::Loaded) return std::nullopt;
    return saved;
}

bool IsGuidText(const std::string& id) {
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        // The dashes of the 8-4-4-4-12 form. Comparing both ways rejects a missing dash at 8 as
        // well as a stray one at 9; upper-case digits and braces fail too.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (id[i] == '-')) return false;
        if (!dash && !((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f'))) return false;
    }
    return true;
}

TEST(PluginHostProgram, TheStyleProgramBesideANewPortableCopyIsRegisteredAsTheRendererOfWhatItClaims) {
    PortableInstall install;  // portable.txt only: this start makes the configuration
    ASSERT_TRUE(install.Ready());
    PluginPeerCopy styles(install.Folder().Path(), L"Vantrel.Styles");
    ASSERT_TRUE(styles.Ready());
    // No configuration names this channel, so finding it in the saved registration below shows
    // that the program learned it from the peer.
    const std::string channel = base::Utf16ToUtf8(base::ToUtf16(ChannelName())) + ".Styles";
    ASSERT_TRUE(styles.Steer("channel=" + channel + "\nhandshake=1,2,0x83\n"));

    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND mainWindow = run->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    std::optional<config::Settings> saved;
    ASSERT_TRUE(Eventually(
        [&] {
            saved = SavedSettings(install);
            // Both parts are awaited, since the checks below read the plugin entry and the
            // renderer choice from this one snapshot.
            return saved && saved->plugins.size() == 1 && !saved->renderer_plugin.empty();
        },
        20s, 50ms));
    const std::optional<std::string> probe = styles.LoggedAfter("probe ");
    ASSERT_TRUE(probe);
    EXPECT_NE(probe->find("-GetChannelName \""), std::string::npos) << *probe;
    EXPECT_NE(probe->find("vnp"), std::string::npos) << *probe;
    EXPECT_TRUE(styles.Logged("recv HandshakeReply v2 accepted=1 version=2 caps=0x83 result=0"));
    const config::PluginRegistration& plugin = saved->plugins[0];
    // The program makes up this id, so its form is checked rather than its value.
    EXPECT_TRUE(IsGuidText(plugin.id)) << plugin.id;
    EXPECT_EQ(plugin.display_name, u"Vantrel.Styles");
    EXPECT_EQ(plugin.exe_path, u"Vantrel.Styles.exe");
    EXPECT_EQ(plugin.channel_name, base::Utf8ToUtf16(channel));
    EXPECT_EQ(plugin.last_known_claims, 0x83u);
    EXPECT_EQ(saved->renderer_plugin, plugin.id);
    EXPECT_EQ(saved->gesture_trail.draw_owner, config::PresentationOwner::Plugin);
    EXPECT_EQ(saved->gesture_trail.hint_owner, config::PresentationOwner::Plugin);
    EXPECT_EQ(saved->display_message.owner, config::PresentationOwner::Internal) << "a role it does not claim";
    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
    run.reset();

    // The next start launches the registered plugin and adds nothing.
    const int launches = LaunchCount(install.Folder(), L"Vantrel.Styles");
    auto again = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(again);
    mainWindow = again->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_TRUE(Eventually([&] { return LaunchCount(install.Folder(), L"Vantrel.Styles") == launches + 1; }, 10s, 50ms));
    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(again->WaitForExit(30s), 0u);
    saved = SavedSettings(install);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->plugins.size(), 1u);
    // The log covers both runs, so a single probe means that the second start did not ask for the
    // channel name again.
    std::size_t probes = 0;
    for (const std::string& line : styles.LogLines()) probes += line.rfind("probe ", 0) == 0 && line.find("-GetChannelName") != std::string::npos;
    EXPECT_EQ(probes, 1u);
}

TEST(PluginHostProgram, APluginKilledAfterConnectingIsRelaunchedAndOneThatDiesAtOnceIsDisabledAfterThreeTries) {
    PortableInstall install(std::string_view("[general]\n"));
    ASSERT_TRUE(install.Ready());
    PluginPeerCopy steady(install.Folder().Path(), L"Steady");
    PluginPeerCopy dying(install.Folder().Path(), L"Dying");
    ASSERT_TRUE(steady.Ready() && dying.Ready());
    const std::string base = base::Utf16ToUtf8(base::ToUtf16(ChannelName()));
    // It claims no presentation role, so it is wanted whatever the settings say.
    ASSERT_TRUE(steady.Steer("channel=" + base + ".Steady\nhandshake=1,2,0x40\n"));
    ASSERT_TRUE(dying.Steer("channel=" + base + ".Dying\nexit_at_start=3\n"));
    config::Settings settings;
    settings.general.splash_display_duration_ms = 0;
    // The order matters: Steady becomes plugins[0] and Dying plugins[1], and the checks below use
    // those indexes.
    for (const auto& [id, name, peer] : {std::tuple{"11111111-2222-4333-8444-555555555555", u"Steady", &steady},
                                          std::tuple{"66666666-7777-4888-9999-aaaaaaaaaaaa", u"Dying", &dying}}) {
        config::PluginRegistration plugin;
        plugin.id = id;
        plugin.display_name = name;
        plugin.exe_path = base::ToUtf16(peer->ExePath());
        // Must equal the steered channel, for example the base name followed by ".Steady".
        plugin.channel_name = base::Utf8ToUtf16(base) + u"." + name;
        settings.plugins.push_back(plugin);
    }
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", config::SerializeConfig(settings)));

    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND mainWindow = run->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_TRUE(Eventually([&] { return steady.Logged("sent Pong seq=1"); }, 10s, 20ms));
    HANDLE process = OpenProcessOf(steady, "pid ", PROCESS_TERMINATE);
    ASSERT_NE(process, nullptr);
    // Taken before the kill, so the measured time can be a little longer than the real delay but
    // not shorter. The lower bound of 9 s leaves room below the expected 10 s.
    const auto killedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(::TerminateProcess(process, 9));
    ::CloseHandle(process);

    // The one that dies at once: the start-up launch, then 2 s and 5 s later, then never again.
    std::optional<config::Settings> saved;
    ASSERT_TRUE(Eventually(
        [&] {
            saved = SavedSettings(install);
            // The size is checked first because a poll may see a file without the second entry.
            return saved && saved->plugins.size() == 2 && saved->plugins[1].auto_disabled_due_to_failure;
        },
        20s, 50ms));
    EXPECT_EQ(LaunchCount(install.Folder(), L"Dying"), 3);
    EXPECT_FALSE(saved->plugins[0].auto_disabled_due_to_failure);

    // The killed one comes back about 10 s after its death, with a new handshake.
    ASSERT_TRUE(Eventually([&] { return LaunchCount(install.Folder(), L"Steady") == 2; }, 20s, 50ms));
    const auto relaunchedAfter = std::chrono::steady_clock::now() - killedAt;
    EXPECT_GE(relaunchedAfter, 9s);
    std::size_t replies = 0;
    EXPECT_TRUE(Eventually(
        [&] {
            // Every poll reads the whole log again, so the count restarts at zero. Two replies are
            // one per connection, before and after the kill.
            replies = 0;
            for (const std::string& line : steady.LogLines()) replies += line.rfind("recv HandshakeReply", 0) == 0;
            return replies == 2;
        },
        10s, 50ms));
    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
    run.reset();

    auto again = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(again);
    mainWindow = again->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    // Two launches in the first run and one in this one. Dying stays at the three it had.
    ASSERT_TRUE(Eventually([&] { return LaunchCount(install.Folder(), L"Steady") == 3; }, 10s, 50ms));
    std::this_thread::sleep_for(1s);  // a round or two of the watchdog
    EXPECT_EQ(LaunchCount(install.Folder(), L"Dying"), 3) << "an auto-disabled plugin is not launched";
    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(again->WaitForExit(30s), 0u);
}

}  // namespace
}  // namespace vn::testing
