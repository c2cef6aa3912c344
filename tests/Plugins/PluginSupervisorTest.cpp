/*
 * Drives PluginProcessSupervisor through start-up, sending, dispatch, stop and shutdown against a
 * fake clock, host and launcher, with scripted plugins in place of real executables. A case
 * registers plugins, adjusts their script or the settings, and calls Start, which publishes the
 * settings to the host before the supervisor reads them. What happened is then read from three
 * sides: the supervisor's own plugin records, the launcher's channel and process records, and the
 * messages the peers received. Waits are measured on the fake clock, so timeouts of seconds are
 * compared exactly. The last case differs: it runs two real threads beside the main one to
 * exercise the locking.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Plugins/PluginSupervisorFakes.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"
#include "Settings/Settings.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using namespace plugin_fakes;
using presentation::Bit;
using presentation::Capability;
using presentation::PresentationMessageType;
using ManagedPlugin = PluginProcessSupervisor::ManagedPlugin;
using Kinds = std::vector<std::uint8_t>;

// Message kinds in the byte form found at index 2 of a message, so they compare directly with what
// KindsOf returns.
constexpr std::uint8_t kReply = K(PresentationMessageType::HandshakeReply);
constexpr std::uint8_t kPing = K(PresentationMessageType::Ping);
constexpr std::uint8_t kLanguage = K(PresentationMessageType::Language);
constexpr std::uint8_t kHintSettings = K(PresentationMessageType::HintSettings);
constexpr std::uint8_t kTrailSettings = K(PresentationMessageType::TrailSettings);
constexpr std::uint8_t kSelectedStyle = K(PresentationMessageType::SelectedStyle);

// Widens character by character without decoding, so it is right for ASCII alone.
std::u16string U16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Reads byte 2 without a length check, so no message passed in may be shorter than three bytes.
Kinds KindsOf(const std::vector<Message>& messages) {
    Kinds kinds;
    for (const Message& message : messages) kinds.push_back(message[2]);
    return kinds;
}

// A host message as the writer hands it to a plugin of that version.
Message Stamped(Message message, std::uint16_t version) {
    // The version sits in byte 3, and only its low eight bits fit. The message is taken by value,
    // so the caller's copy keeps the byte its builder gave it.
    message[3] = static_cast<std::uint8_t>(version);
    return message;
}

// The plain count in the clock's own unit, which is the form rolesGainedAt stores.
std::int64_t TicksAt(PluginClockPoint at) { return at.time_since_epoch().count(); }

// Everything one supervisor runs against. Plugin "x" is registered as Plugins\x.exe with the channel
// Vantrel.Plugin.x and the display name "Plugin x"; it is wanted (it never claimed a role), and its
// scripted executable handshakes at its first chance asking for trail, hints and styles (0x83).
struct Rig {
    // The order of these members matters. The launcher refers to the clock, and the supervisor to
    // host, launcher and clock, so they must be built before it. Destruction runs backwards: the
    // supervisor goes first, while the list its stop callback appends to still exists.
    FakeClock clock;
    FakeHost host;
    FakeLauncher launcher{clock};
    config::Settings settings;
    std::vector<std::string> stopped;
    PluginProcessSupervisor supervisor{host, launcher, clock, PluginProcessSupervisor::WatchdogThread::None};

    Rig() {
        // Lets the scripted plugins act whenever the fake clock ticks. Both callbacks set here
        // capture this, so a Rig must stay at the address where it was built.
        clock.tick = [this] { launcher.Step(); };
        supervisor.SetPluginStoppedCallback([this](std::string id) { stopped.push_back(std::move(id)); });
    }

    // Call it before Start, which publishes the settings the registration goes into. Peers and
    // channel records are later looked up by the order of these calls.
    ScriptedPlugin& Add(const std::string& id) { return RegisterScriptedPlugin(settings, launcher, host, id); }
    // The reference points into settings.plugins and may dangle once another Add grows that list,
    // so use it at once. An unknown id throws, so a mistyped id in a case fails loudly.
    config::PluginRegistration& Registration(const std::string& id) {
        for (config::PluginRegistration& registration : settings.plugins)
            if (registration.id == id) return registration;
        throw std::logic_error("no registration " + id);
    }
    void Start(const PluginProcessSupervisor::Progress& progress = {}) {
        host.Publish(settings);
        supervisor.StartRegisteredPlugins(progress);
    }
    // Gives null for an unknown id, and for every id after Shutdown, which empties the
    // supervisor's list. A shared_ptr taken earlier keeps its record alive.
    std::shared_ptr<ManagedPlugin> Managed(const std::string& id) const {
        for (const std::shared_ptr<ManagedPlugin>& plugin : supervisor.Plugins())
            if (plugin->registration.id == id) return plugin;
        return nullptr;
    }
    // Index 0 is the plugin added first. An index past the end throws instead of reading out of
    // bounds.
    ScriptedPlugin& Peer(std::size_t index) { return *launcher.plugins.at(index); }
    // Connected plugins with what they were sent at start-up read, so a case sees only its own messages.
    void StartAndSettle() {
        Start();
        for (const std::unique_ptr<ScriptedPlugin>& peer : launcher.plugins) peer->AllReceived();
    }
    // Takes the messages out as it returns them, so a second call shows only what was sent since.
    // A peer that has no channel counts as having nothing queued.
    static std::vector<Message> Queued(ScriptedPlugin& peer) { return peer.channel ? peer.channel->TakeAll() : std::vector<Message>{}; }
};

// Gives a test body the Rig's members by name and a fresh Rig per test. Cases that need a new Rig
// for each table row use plain TEST and build it inside the loop.
class PluginSupervisor : public ::testing::Test, protected Rig {};

// Compares the whole list of kinds first, which catches a wrong order, a missing message and a
// surplus one alike, and then the bytes of each settings message against one built from the values
// set in the case.
TEST(PluginSupervisorStartup, ConnectedPluginsGetTheirStartupMessagesInOrderAtTheNegotiatedVersion) {
    const struct {
        std::uint16_t highestVersion;
        // Granted in full in these rows. 0x83 brings the hint, trail and style messages, 0x80 the
        // style alone, and 0x00 none of them; the language needs no bit and still arrives in the
        // last row.
        std::uint32_t requested;
        const char16_t* culture;  // set before start-up; none when null
        Kinds kinds;              // after the handshake reply and the ping
    } kCases[] = {
        {2, 0x83, u"de-DE", {kLanguage, kHintSettings, kTrailSettings, kSelectedStyle}},
        {1, 0x83, nullptr, {kHintSettings, kTrailSettings, kSelectedStyle}},
        {1, 0x83, u"pt_BR", {kLanguage, kHintSettings, kTrailSettings, kSelectedStyle}},
        {2, 0x80, nullptr, {kSelectedStyle}},  // the settings of ungranted bits stay behind their gates
        {2, 0x00, u"de-DE", {kLanguage}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "version " << c.highestVersion << ", bits " << c.requested);
        Rig rig;
        ScriptedPlugin& peer = rig.Add("p.render");
        peer.highestVersion = c.highestVersion;
        peer.requested = c.requested;
        // These must be set before Start publishes them. All the values differ, so a message built
        // from the wrong field would not compare equal.
        rig.settings.hint_window.min_points_before_show = 3;
        rig.settings.hint_window.show_delay_ms = 250;
        rig.settings.gesture_trail.max_visible_length_px = 600;
        rig.settings.renderer_styles["p.render"] = 7;
        // No plugin is connected yet, so the supervisor has to remember the culture and send it
        // once the handshake is done.
        if (c.culture) rig.supervisor.SetUiLanguage(c.culture);
        rig.Start();

        const std::shared_ptr<ManagedPlugin> plugin = rig.Managed("p.render");
        ASSERT_TRUE(plugin->connected.load());
        EXPECT_EQ(plugin->processId, peer.Process()->id);
        EXPECT_EQ(plugin->channel->AcceptedCapabilities(), c.requested);
        // Exact equality works because nothing after the connection moves the fake clock.
        EXPECT_EQ(plugin->connectedAt, rig.clock.Now());
        const std::vector<Message> received = peer.AllReceived();
        // The reply and the ping come first in every row. For the first row the full list is
        // reply, ping, language, hint settings, trail settings, selected style.
        Kinds expected = {kReply, kPing};
        expected.insert(expected.end(), c.kinds.begin(), c.kinds.end());
        ASSERT_EQ(KindsOf(received), expected);
        // The kind is converted to int because a uint8_t would be printed as a character.
        for (const Message& message : received) EXPECT_EQ(message[3], c.highestVersion) << int(message[2]);

        EXPECT_EQ(received[1], Stamped(BuildPingMessage(1), c.highestVersion));  // the first ping of the record
        for (const Message& message : received) {
            // Stays empty for the reply and the ping, which are thereby left out of the comparison
            // below.
            Message built;
            // The culture is not null here: rows without one expect no language message, and the
            // ASSERT on the kinds has already ended the test if one came anyway.
            if (message[2] == kLanguage) built = BuildLanguageMessage(c.culture);
            if (message[2] == kHintSettings) built = BuildHintSettingsMessage(3, 250);
            if (message[2] == kTrailSettings) built = BuildTrailSettingsMessage(600);
            if (message[2] == kSelectedStyle) built = BuildSelectedStyleMessageFor(7);
            if (!built.empty()) {
                EXPECT_EQ(message, Stamped(built, c.highestVersion));
            }
        }
    }
}

// Each row breaks the launch at one step, and the counts tell how far it got and what had to be
// undone. Whatever the step, the record must end up without a process, with one failure counted
// and with a time for the next try.
TEST(PluginSupervisorStartup, EachFailedLaunchEndsWhatItStartedAndSchedulesTheFirstRetry) {
    const struct {
        const char* what;
        std::function<void(ScriptedPlugin&, config::PluginRegistration&)> arrange;
        // Zero in the rows whose name is refused before a channel is asked for, one in the others.
        // The reserved name is refused in any letter case.
        std::size_t creates;
        // Counts attempts, so the executable that fails to start still has one.
        std::size_t starts;
        bool killedRunning;  // Terminate found the process still running
        // Resets and closes exclude each other. A process that ended after the kill lets its
        // channel be reset and kept; one that outlived the kill forces a close. Where no process
        // ran, the channel is left untouched and neither is counted.
        int resets;
        int closes;
        bool channelCreated;
        // Rows with 0ms fail without waiting, even when the process dies early. The 5000ms rows
        // use up the whole launch timeout, a refused handshake included. The last row adds the
        // 2000ms wait for a killed process that does not end: 5000 + 2000 = 7000.
        std::chrono::milliseconds elapsed;  // until the failure was recorded
    } kCases[] = {
        {"the channel name is taken", [](ScriptedPlugin& peer, auto&) { peer.createFails = true; }, 1, 0, false, 0, 0, false, 0ms},
        {"the control channel's name", [](auto&, auto& registration) { registration.channel_name = u"Vantrel.ConfigControl"; }, 0,
         0, false, 0, 0, false, 0ms},
        {"the control channel's name in another case",
         [](auto&, auto& registration) { registration.channel_name = u"vantrel.CONFIGCONTROL"; }, 0, 0, false, 0, 0, false, 0ms},
        {"a name with a separator", [](auto&, auto& registration) { registration.channel_name = u"Vantrel/Plugin"; }, 0, 0, false,
         0, 0, false, 0ms},
        {"an empty name", [](auto&, auto& registration) { registration.channel_name.clear(); }, 0, 0, false, 0, 0, false, 0ms},
        {"the executable does not start", [](ScriptedPlugin& peer, auto&) { peer.startFails = true; }, 1, 1, false, 0, 0, true, 0ms},
        {"no handshake", [](ScriptedPlugin& peer, auto&) { peer.handshakes = false; }, 1, 1, true, 1, 0, true, 5000ms},
        {"the process dies before its handshake", [](ScriptedPlugin& peer, auto&) { peer.endsAtStart = true; }, 1, 1, false, 1, 0,
         true, 0ms},
        {"a refused handshake", [](ScriptedPlugin& peer, auto&) { peer.requested = 0x200; }, 1, 1, true, 1, 0, true, 5000ms},
        {"no pong", [](ScriptedPlugin& peer, auto&) { peer.answersPing = false; }, 1, 1, true, 1, 0, true, 5000ms},
        {"no handshake, and no end when killed",
         [](ScriptedPlugin& peer, auto&) {
             // Both switches are needed: the first makes the launch fail, the second keeps the
             // process alive through the kill that follows.
             peer.handshakes = false;
             peer.endsOnTerminate = false;
         },
         1, 1, true, 0, 1, false, 7000ms},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        ScriptedPlugin& peer = rig.Add("p.a");
        c.arrange(peer, rig.Registration("p.a"));
        const PluginClockPoint began = rig.clock.Now();
        rig.Start();

        const std::shared_ptr<ManagedPlugin> plugin = rig.Managed("p.a");
        // The launcher's record exists even in rows where no channel is created; creates counts
        // the calls made on it.
        const ChannelRecord& channel = *rig.launcher.channels.at(0);
        EXPECT_FALSE(plugin->connected.load());
        EXPECT_EQ(plugin->process, nullptr);
        EXPECT_EQ(plugin->processId, 0u);
        EXPECT_EQ(channel.creates.size(), c.creates);
        // Keeps creates[0] from being read when the name was refused and the list is empty.
        if (c.creates != 0) {
            EXPECT_EQ(channel.creates[0], rig.settings.plugins[0].channel_name);
        }
        EXPECT_EQ(rig.launcher.starts.size(), c.starts);
        // Null in the rows where no process came into being, which leaves nothing to terminate or
        // wait for.
        if (const ProcessRecord* process = rig.Peer(0).Process()) {
            // Terminate is called once even if the process died by itself; only
            // terminatedWhileRunning tells the two apart.
            EXPECT_EQ(process->terminates, 1);
            EXPECT_EQ(process->terminatedWhileRunning, c.killedRunning ? 1 : 0);
            EXPECT_EQ(process->waits, std::vector<std::chrono::milliseconds>{2000ms});
        }
        EXPECT_EQ(channel.resets, c.resets);
        EXPECT_EQ(channel.closes, c.closes);
        EXPECT_EQ(plugin->channelCreated, c.channelCreated);
        // Back to 0 also in the row without a pong, where the handshake itself had succeeded and a
        // version was agreed.
        EXPECT_EQ(channel.core.NegotiatedVersion(), 0);
        EXPECT_EQ(rig.clock.Now() - began, c.elapsed);
        EXPECT_EQ(plugin->consecutiveFailures, 1u);
        // The delay runs from the failure, not from the start of the launch. Without a handshake
        // the next try is due 5000 + 2000 = 7000 ms after Start.
        EXPECT_EQ(plugin->restartAt, rig.clock.Now() + 2000ms);
        EXPECT_TRUE(rig.host.posted.empty());  // nothing was learnt that needs saving
    }
}

// Launches the same record twice: the first try fails for want of a pong, the second succeeds. The
// number of channel creations then shows whether the old channel was used again or replaced.
TEST(PluginSupervisorStartup, AProcessThatOutlivesItsKillLeavesTheChannelToBeMadeAnew) {
    for (const bool endsWhenKilled : {true, false}) {
        SCOPED_TRACE(endsWhenKilled);
        Rig rig;
        ScriptedPlugin& peer = rig.Add("p.a");
        peer.answersPing = false;
        peer.endsOnTerminate = endsWhenKilled;
        rig.Start();
        ASSERT_EQ(rig.launcher.channels.at(0)->creates.size(), 1u);
        // The first launch got through the handshake and as far as the ping, so the failure to
        // undo here includes a negotiated channel.
        ASSERT_EQ(KindsOf(peer.received), (Kinds{kReply, kPing}));

        // Without this the messages of the failed launch would stand in front of those of the
        // second one.
        peer.received.clear();
        peer.answersPing = true;
        peer.endsOnTerminate = true;
        const std::shared_ptr<ManagedPlugin> plugin = rig.Managed("p.a");
        // Launched directly, without moving the clock on to restartAt, which the failure set 2000
        // ms ahead.
        ASSERT_TRUE(rig.supervisor.LaunchAndAwaitHandshake(*plugin, 5000ms, false));
        EXPECT_TRUE(plugin->connected.load());
        EXPECT_EQ(rig.launcher.channels[0]->creates.size(), endsWhenKilled ? 1u : 2u);
        EXPECT_EQ(peer.processes.size(), 2u);
        // The record counts its pings across launches.
        const std::vector<Message> received = peer.AllReceived();
        // An ASSERT, since the next lines index up to received[1].
        ASSERT_GE(received.size(), 2u);
        EXPECT_EQ(KindsOf(received)[0], kReply);
        EXPECT_EQ(received[1], BuildPingMessage(2));
    }
}

TEST(PluginSupervisorStartup, PluginsStartWithTheConfigFolderAndTheWindowStateTheirExecutableAsksFor) {
    const struct {
        const char16_t* configPath;
        // Value 2 gives a normal window; 0, 1 and 3 are started hidden.
        std::uint16_t subsystem;
        // The folder of configPath in quotes, with forward slashes turned into backslashes. A bare
        // file name has no folder, so no parameter is passed at all.
        const char16_t* parameters;
        PluginWindowShow show;
    } kCases[] = {
        {u"C:\\Users\\Ann\\AppData\\Roaming\\Vantrel\\settings.toml", 2,
         u"-ConfigDirectory \"C:\\Users\\Ann\\AppData\\Roaming\\Vantrel\"", PluginWindowShow::Normal},
        {u"D:/Portable/Vantrel/settings.toml", 3, u"-ConfigDirectory \"D:\\Portable\\Vantrel\"", PluginWindowShow::Hidden},
        // A drive's root ends in a separator, which is doubled so it does not escape the closing quote.
        {u"C:\\settings.toml", 2, u"-ConfigDirectory \"C:\\\\\"", PluginWindowShow::Normal},
        {u"\\\\nas\\home\\Vantrel\\settings.toml", 1, u"-ConfigDirectory \"\\\\nas\\home\\Vantrel\"", PluginWindowShow::Hidden},
        {u"settings.toml", 0, u"", PluginWindowShow::Hidden},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.subsystem);
        Rig rig;
        rig.host.configPath = c.configPath;
        rig.Add("p.a").subsystem = c.subsystem;
        rig.Start();
        // The registration holds only the relative path Plugins\p.a.exe; the supervisor must have
        // resolved it against the program's folder, and must use the same full path for the
        // subsystem read and the start.
        const std::u16string executable = u"C:\\Program Files\\Vantrel\\Plugins\\p.a.exe";
        EXPECT_EQ(rig.launcher.subsystemReads, std::vector<std::u16string>{executable});
        ASSERT_EQ(rig.launcher.starts.size(), 1u);
        EXPECT_EQ(rig.launcher.starts[0].path, executable);
        EXPECT_EQ(rig.launcher.starts[0].parameters, c.parameters);
        EXPECT_EQ(rig.launcher.starts[0].show, c.show);
        EXPECT_TRUE(rig.Managed("p.a")->connected.load());
    }
}

TEST_F(PluginSupervisor, OnlyWantedPluginsAreAnnouncedAndStartedWithTheListOpenToTheProgress) {
    const struct {
        const char* id;
        std::function<void(config::PluginRegistration&)> arrange;
        // A plugin without known claims is started, as is one that claims events or has hints with
        // a builtin prefix. trail.claimer and renderer hold the same claim, but only the second is
        // named by renderer_plugin below. Being disabled, by either flag, rules a plugin out.
        bool started;
    } kRegistrations[] = {
        {"never.connected", [](auto&) {}, true},
        {"trail.claimer", [](auto& r) { r.last_known_claims = Bit(Capability::Trail); }, false},
        {"renderer", [](auto& r) { r.last_known_claims = Bit(Capability::Trail); }, true},
        {"disabled", [](auto& r) { r.enabled = false; }, false},
        {"auto.disabled", [](auto& r) { r.auto_disabled_due_to_failure = true; }, false},
        {"scripts", [](auto& r) { r.last_known_claims = Bit(Capability::Hints), r.builtin_prefix = "sc"; }, true},
        {"events", [](auto& r) { r.last_known_claims = Bit(Capability::Trail) | Bit(Capability::Events); }, true},
    };
    std::vector<std::u16string> expected;
    for (const auto& r : kRegistrations) {
        Add(r.id);
        r.arrange(Registration(r.id));
        // Collected in registration order, which is also the order in which announcements and
        // launches must come.
        if (r.started) expected.push_back(u"Plugin " + U16(r.id));
    }
    settings.renderer_plugin = "renderer";
    settings.display_message.owner = config::PresentationOwner::Plugin;  // the renderer is needed

    std::vector<std::u16string> announced;
    std::vector<std::size_t> startsBefore;
    Start([&](std::u16string_view name) {
        announced.emplace_back(name);
        // Counts the launches made before this announcement. The sequence 0, 1, 2, 3 means that
        // the previous plugin was launched by then and the announced one was not.
        startsBefore.push_back(launcher.starts.size());
        // Progress pumps messages, and what they run may take the list mutex.
        EXPECT_EQ(supervisor.Plugins().size(), std::size(kRegistrations));
        // At the first announcement never.connected is not launched yet, so the send returns
        // false. From the second on it is connected and the send returns true, although the
        // remaining plugins are still to be started.
        EXPECT_EQ(supervisor.SendToPlugin("never.connected", Bit(Capability::Hints), BuildHintSettingsMessage(1, 1)),
                  announced.size() > 1);
    });
    EXPECT_EQ(announced, expected);
    EXPECT_EQ(startsBefore, (std::vector<std::size_t>{0, 1, 2, 3}));  // each announced before its launch
    ASSERT_EQ(launcher.starts.size(), expected.size());
    for (const auto& r : kRegistrations) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(Managed(r.id)->connected.load(), r.started);
        // The position of r in the table is also the index of its channel record, because each
        // registration gets one in order, started or not.
        EXPECT_EQ(launcher.channels.at(&r - kRegistrations)->creates.size(), r.started ? 1u : 0u);
    }
}

// A save is posted when the granted bits differ from the stored claims or the stored path is not
// in its normal form. The rows change one, both or neither.
TEST(PluginSupervisorStartup, GrantedBitsAndAPathInsideTheProgramFolderAreSavedOnTheMainThread) {
    const struct {
        // The program's folder is recognised whatever the case and slashes, and cut off:
        // c:/PROGRAM FILES/vantrel/Plugins/p.a.exe becomes Plugins\p.a.exe. The folder Vantrel Old
        // merely begins with the same letters, so that path stays absolute.
        const char16_t* exePath;
        // The granted bits replace these: 0x80 stored and 0x81 granted saves 0x81, while 0x80
        // stored and 0x80 granted saves nothing if the path is in order too.
        std::uint32_t claims;
        std::uint32_t requested;
        const char16_t* startedAs;  // empty: the registered plugin's default
        const char16_t* savedPath;  // null: nothing to save
        std::uint32_t savedClaims;
    } kCases[] = {
        {u"C:\\Program Files\\Vantrel\\Plugins\\p.a.exe", 0, 0x83, u"", u"Plugins\\p.a.exe", 0x83},
        {u"c:/PROGRAM FILES/vantrel/Plugins/p.a.exe", 0x80, 0x80, u"", u"Plugins\\p.a.exe", 0x80},
        {u"Plugins\\p.a.exe", 0, 0x83, u"", u"Plugins\\p.a.exe", 0x83},
        {u"Plugins\\p.a.exe", 0x80, 0x81, u"", u"Plugins\\p.a.exe", 0x81},
        {u"Plugins\\p.a.exe", 0x80, 0x80, u"", nullptr, 0},
        {u"D:\\Tools\\p.a.exe", 0, 0, u"D:\\Tools\\p.a.exe", nullptr, 0},
        {u"\\\\nas\\tools\\p.a.exe", 0, 0, u"\\\\nas\\tools\\p.a.exe", nullptr, 0},
        // Outside the program's folder an absolute path is stored in its normal form.
        {u"D:/Tools/../Tools/p.a.exe", 0, 0, u"D:\\Tools\\p.a.exe", u"D:\\Tools\\p.a.exe", 0},
        {u"C:\\Program Files\\Vantrel Old\\p.a.exe", 0, 0x80, u"C:\\Program Files\\Vantrel Old\\p.a.exe",
         u"C:\\Program Files\\Vantrel Old\\p.a.exe", 0x80},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << std::string(c.exePath, c.exePath + std::char_traits<char16_t>::length(c.exePath)));
        Rig rig;
        ScriptedPlugin& peer = rig.Add("p.a");
        // It is granted no bits and had none stored, so it posts no save of its own, which would
        // upset the count below.
        rig.Add("p.b").requested = 0;  // an unchanged registration saved alongside
        peer.requested = c.requested;
        // Tests the first character: an empty string leaves the path given at registration.
        if (*c.startedAs) peer.exePath = c.startedAs;
        rig.Registration("p.a").exe_path = c.exePath;
        rig.Registration("p.a").last_known_claims = c.claims;
        rig.Start();
        ASSERT_TRUE(rig.Managed("p.a")->connected.load());

        EXPECT_TRUE(rig.host.saved.empty());  // only the main thread saves
        ASSERT_EQ(rig.host.posted.size(), c.savedPath ? 1u : 0u);
        rig.host.RunPosted();
        // Posted work is run in these rows too, but there is no saved list to look into.
        if (!c.savedPath) continue;
        ASSERT_EQ(rig.host.saved.size(), 1u);
        ASSERT_EQ(rig.host.saved[0].size(), 2u);
        // Starts from the whole registration and changes two fields, so the comparison also shows
        // that every other field was kept.
        config::PluginRegistration expected = rig.settings.plugins[0];
        expected.exe_path = c.savedPath;
        expected.last_known_claims = c.savedClaims;
        EXPECT_EQ(rig.host.saved[0][0], expected);
        EXPECT_EQ(rig.host.saved[0][1], rig.settings.plugins[1]);
    }
}

// Covers two ways for a save to come to nothing: the posted task runs too late, or the host
// refuses to take it.
TEST_F(PluginSupervisor, ASaveThatRunsAfterShutdownOrCannotBePostedWritesNothing) {
    Add("p.a");
    Start();
    // The save is now waiting in the host's queue. It must be there before Shutdown, or the check
    // after RunPosted would pass without testing anything.
    ASSERT_EQ(host.posted.size(), 1u);
    supervisor.Shutdown();
    host.RunPosted();
    EXPECT_TRUE(host.saved.empty());

    // The same supervisor is started again after its shutdown. With the post refused, it must not
    // fall back on saving directly.
    host.acceptPosts = false;
    Start();
    host.RunPosted();
    EXPECT_TRUE(host.saved.empty());
}

// The calls build on one another, because whether a culture is sent depends on the last one
// accepted.
TEST_F(PluginSupervisor, TheLanguageGoesToConnectedPluginsOncePerChangeOfAValidCulture) {
    Add("v2");
    Add("v1").highestVersion = 1;
    Add("down").startFails = true;
    StartAndSettle();
    // 84 characters is the longest culture accepted; the table also tries 85, which is refused.
    const std::u16string longest(84, u'x');
    const struct {
        std::u16string culture;
        // A refused culture does not replace the current one: after fr-FR, both "de DE" and the
        // empty string are dropped, so the next fr-FR still counts as a repeat and sends nothing.
        // An underscore is accepted, a space or a letter outside ASCII is not.
        bool sent;
    } kCalls[] = {
        {u"de-DE", true},          {u"de-DE", false},          {u"fr-FR", true}, {u"de DE", false},
        {u"", false},              {u"fr-FR", false},          {longest + u"x", false},
        {longest, true},           {u"\u00e9t\u00e9", false},  {u"pt_BR", true},
    };
    for (const auto& call : kCalls) {
        SCOPED_TRACE(std::string(call.culture.begin(), call.culture.end()));
        supervisor.SetUiLanguage(call.culture);
        for (std::size_t i : {0, 1}) {
            // The first peer keeps its default highest version, 2; the second was limited to 1.
            // The payload is the same, only the version byte differs.
            const std::uint16_t version = i == 0 ? 2 : 1;
            const std::vector<Message> queued = Queued(Peer(i));
            EXPECT_EQ(queued, call.sent ? std::vector<Message>{Stamped(BuildLanguageMessage(call.culture), version)}
                                        : std::vector<Message>{});
        }
        // This plugin failed to start, so no change of culture may queue anything for it.
        EXPECT_TRUE(Queued(Peer(2)).empty());
    }
}

TEST_F(PluginSupervisor, SendersReachConnectedPluginsThroughTheirGates) {
    Add("v2");
    Add("v1").highestVersion = 1;
    Add("down").startFails = true;
    StartAndSettle();
    const Message fade = Frame(K(PresentationMessageType::HintFadeOut));
    const Message hint = Frame(K(PresentationMessageType::HintShow), {1, 2, 3});
    const Message trail = Frame(K(PresentationMessageType::TrailBegin), {4});
    const struct {
        const char* what;
        // The broadcast rows return a fixed true after the comma, so only their message counts
        // tell anything.
        std::function<bool()> send;
        // For SendToPlugin, true means that the plugin is connected, not that the message went
        // out: an ungranted bit gives true with nothing queued. SendToPluginIfSupported also
        // returns false when the negotiated version is too low, as for the fade-out at version 1.
        bool result;
        std::size_t v2, v1;  // messages then queued for each
    } kCalls[] = {
        {"to a granted bit", [&] { return supervisor.SendToPlugin("v2", Bit(Capability::Hints), hint); }, true, 1, 0},
        {"to an ungranted bit", [&] { return supervisor.SendToPlugin("v2", Bit(Capability::DisplayMessages), hint); }, true, 0, 0},
        {"to a plugin that is not connected", [&] { return supervisor.SendToPlugin("down", Bit(Capability::Hints), hint); }, false,
         0, 0},
        {"to no such plugin", [&] { return supervisor.SendToPlugin("nobody", Bit(Capability::Hints), hint); }, false, 0, 0},
        {"if supported at version 2", [&] { return supervisor.SendToPluginIfSupported("v2", fade); }, true, 1, 0},
        {"if supported at version 1", [&] { return supervisor.SendToPluginIfSupported("v1", fade); }, false, 0, 0},
        {"if supported, not connected", [&] { return supervisor.SendToPluginIfSupported("down", fade); }, false, 0, 0},
        {"to all", [&] { return supervisor.BroadcastMessage(Bit(Capability::Trail), trail), true; }, true, 1, 1},
        {"to all, an ungranted bit", [&] { return supervisor.BroadcastMessage(Bit(Capability::Commands), trail), true; }, true, 0, 0},
    };
    for (const auto& call : kCalls) {
        SCOPED_TRACE(call.what);
        EXPECT_EQ(call.send(), call.result);
        // Reading the queues empties them, so every row starts from zero.
        EXPECT_EQ(Queued(Peer(0)).size(), call.v2);
        EXPECT_EQ(Queued(Peer(1)).size(), call.v1);
        EXPECT_TRUE(Queued(Peer(2)).empty());
    }
}

// Runs once with a process that ends when killed and once with one that does not. The record must
// be cleared the same way in both; only the fate of the channel differs.
TEST(PluginSupervisorStop, StoppingAConnectedPluginEndsItsProcessClearsItsStateAndReportsIt) {
    for (const bool endsWhenKilled : {true, false}) {
        SCOPED_TRACE(endsWhenKilled);
        Rig rig;
        ScriptedPlugin& peer = rig.Add("p.a");
        peer.endsOnTerminate = endsWhenKilled;
        rig.Start();
        const std::shared_ptr<ManagedPlugin> plugin = rig.Managed("p.a");
        // Set by hand so that the zeros expected afterwards prove a clearing and not merely an
        // untouched default.
        plugin->ownedRoles.store(0x3);
        plugin->missedHeartbeats.store(2);
        // Makes sure the flag is still down, so that finding it up later can be put down to the
        // stop.
        EXPECT_FALSE(rig.supervisor.OwnershipRefreshNeeded());

        rig.supervisor.StopPluginProcess(*plugin);
        EXPECT_EQ(peer.Process()->terminatedWhileRunning, 1);
        EXPECT_EQ(peer.Process()->waits, std::vector<std::chrono::milliseconds>{2000ms});
        EXPECT_FALSE(plugin->connected.load());
        EXPECT_EQ(plugin->process, nullptr);
        EXPECT_EQ(plugin->processId, 0u);
        EXPECT_EQ(plugin->ownedRoles.load(), 0u);
        EXPECT_EQ(plugin->missedHeartbeats.load(), 0u);
        EXPECT_EQ(plugin->lastPingSequence, 0u);
        EXPECT_EQ(plugin->channel->NegotiatedVersion(), 0);
        // A process that may still hold its end rules out using the channel again, so it is closed
        // and channelCreated falls to false. Otherwise a reset is enough and the channel stays for
        // the next launch.
        EXPECT_EQ(peer.channel->resets, endsWhenKilled ? 1 : 0);
        EXPECT_EQ(peer.channel->closes, endsWhenKilled ? 0 : 1);
        EXPECT_EQ(plugin->channelCreated, endsWhenKilled);
        EXPECT_TRUE(rig.supervisor.OwnershipRefreshNeeded());
        EXPECT_EQ(rig.stopped, std::vector<std::string>{"p.a"});
        EXPECT_FALSE(rig.supervisor.SendToPlugin("p.a", Bit(Capability::Hints), BuildHintSettingsMessage(1, 1)));

        // A plugin that is not running is left alone.
        rig.supervisor.StopPluginProcess(*plugin);
        EXPECT_EQ(rig.stopped.size(), 1u);
        EXPECT_EQ(peer.Process()->terminates, 1);
    }
}

TEST_F(PluginSupervisor, ShutdownAsksEveryConnectedPluginToExitWithinOneDeadlineAndEndsTheRest) {
    // Its place in front of the polite plugin matters: the processes are waited for in this order,
    // so it uses up the time before the other one's turn.
    Add("hung").exitsOnShutdown = false;
    Add("polite");
    Add("down").startFails = true;
    StartAndSettle();
    const PluginClockPoint began = clock.Now();

    supervisor.Shutdown();
    const ProcessRecord& hung = *Peer(0).Process();
    const ProcessRecord& polite = *Peer(1).Process();
    for (std::size_t i : {0, 1}) {
        SCOPED_TRACE(i);
        // The peers have read their queues by themselves while shutting down, so the request is
        // found in received and the queue is empty.
        EXPECT_EQ(Peer(i).received.back(), BuildShutdownMessage());
        EXPECT_TRUE(Queued(Peer(i)).empty());
        EXPECT_EQ(Peer(i).channel->resets, 1);
    }
    // The hung plugin used up the shared 500 ms; the polite one had left by then and was only reaped.
    EXPECT_EQ(hung.waits, (std::vector<std::chrono::milliseconds>{500ms, 2000ms}));
    EXPECT_EQ(polite.waits, (std::vector<std::chrono::milliseconds>{0ms, 2000ms}));
    EXPECT_EQ(hung.terminatedWhileRunning, 1);
    EXPECT_EQ(polite.terminatedWhileRunning, 0);
    // The 2000ms waits after the kill cost no time, since both processes had ended by then. Only
    // the shared deadline shows on the clock.
    EXPECT_EQ(clock.Now() - began, 500ms);
    // The plugin that never started was never connected, so its stop is not reported.
    EXPECT_EQ(stopped, (std::vector<std::string>{"hung", "polite"}));
    // Includes the channel of the plugin that failed to start: it was created before the start was
    // tried and has to be closed as well.
    for (const std::shared_ptr<ChannelRecord>& channel : launcher.channels) {
        EXPECT_EQ(channel->closes, 1);
        EXPECT_FALSE(channel->open);
    }
    EXPECT_TRUE(Peer(2).processes.empty());
    EXPECT_TRUE(supervisor.Plugins().empty());
    EXPECT_FALSE(supervisor.SendToPlugin("polite", Bit(Capability::Hints), BuildHintSettingsMessage(1, 1)));
}

// Each message goes to a freshly connected plugin, and every field that dispatch can touch is
// checked, so a row also shows what its message must leave alone.
TEST(PluginSupervisorDispatch, WhatAPluginSendsIsAnsweredOrRecorded) {
    const struct {
        const char* what;
        Message message;
        // An exit 1000ms after the gain counts as soon and one 2500ms after it does not; the limit
        // lies somewhere between.
        std::chrono::milliseconds rolesGainedAgo;  // 0: never gained any
        // 1 is the pong that answered the start-up ping, so it stands for no change. Only a
        // payload of exactly four bytes is taken; three or five leave the value as it was.
        std::uint32_t pong;
        // An exit notice must have no payload. With one byte attached it is ignored, and neither
        // the exit nor a refresh is recorded.
        bool exitAnnounced;
        bool soonAfterRoles;
        bool refresh;
        std::function<Message()> answer;  // null: nothing sent back
    } kCases[] = {
        {"a pong", PongMessage(9), 0ms, 9, false, false, false, nullptr},
        {"a short pong", Frame(K(PresentationMessageType::Pong), {9, 0, 0}), 0ms, 1, false, false, false, nullptr},
        {"a long pong", Frame(K(PresentationMessageType::Pong), {9, 0, 0, 0, 0}), 0ms, 1, false, false, false, nullptr},
        {"an exit soon after gaining roles", Frame(K(PresentationMessageType::ExitNotice)), 1000ms, 1, true, true, true, nullptr},
        {"an exit long after gaining roles", Frame(K(PresentationMessageType::ExitNotice)), 2500ms, 1, true, false, true, nullptr},
        {"an exit without roles gained", Frame(K(PresentationMessageType::ExitNotice)), 0ms, 1, true, false, true, nullptr},
        {"an exit notice with a payload", Frame(K(PresentationMessageType::ExitNotice), {0}), 1000ms, 1, false, false, false, nullptr},
        {"a hint settings request", Frame(K(PresentationMessageType::HintSettingsRequest)), 0ms, 1, false, false, false,
         [] { return BuildHintSettingsMessage(5, 90); }},
        {"a trail settings request", Frame(K(PresentationMessageType::TrailSettingsRequest)), 0ms, 1, false, false, false,
         [] { return BuildTrailSettingsMessage(1200); }},
        {"a kind nobody takes yet", Frame(K(PresentationMessageType::CommandReply), {1}), 0ms, 1, false, false, false, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        ScriptedPlugin& peer = rig.Add("p.a");
        rig.StartAndSettle();
        const std::shared_ptr<ManagedPlugin> plugin = rig.Managed("p.a");
        // Gives rolesAtExit something to capture: it must read 0x5 after a valid exit notice and 0
        // in every other row.
        plugin->ownedRoles.store(0x5);
        // Left alone for 0ms, so the record keeps the value that stands for no gain.
        if (c.rolesGainedAgo != 0ms) plugin->rolesGainedAt.store(TicksAt(rig.clock.Now() - c.rolesGainedAgo));
        // The answers carry the settings as they are now, not as they were at start-up.
        rig.settings.hint_window.min_points_before_show = 5;
        rig.settings.hint_window.show_delay_ms = 90;
        rig.settings.gesture_trail.max_visible_length_px = 1200;
        rig.host.Publish(rig.settings);

        peer.Sends(c.message);  // through the channel's receive gate, as the reader thread delivers it
        EXPECT_EQ(plugin->lastPongSequence.load(), c.pong);
        EXPECT_EQ(plugin->exitAnnounced.load(), c.exitAnnounced);
        EXPECT_EQ(plugin->rolesAtExit.load(), c.exitAnnounced ? 0x5u : 0u);
        EXPECT_EQ(plugin->exitedSoonAfterGainingRoles.load(), c.soonAfterRoles);
        EXPECT_EQ(rig.supervisor.OwnershipRefreshNeeded(), c.refresh);
        EXPECT_EQ(Rig::Queued(peer), c.answer ? std::vector<Message>{c.answer()} : std::vector<Message>{});
    }
}

// Each later handshake is compared with the bits granted by the one before it, not with those from
// start-up, so the order of the rows matters.
TEST_F(PluginSupervisor, PresentationBitsGainedAtALaterHandshakeGetTheirSettings) {
    settings.hint_window.min_points_before_show = 2;
    settings.hint_window.show_delay_ms = 40;
    settings.gesture_trail.max_visible_length_px = 300;
    ScriptedPlugin& peer = Add("p.a");
    peer.requested = 0x80;
    StartAndSettle();
    EXPECT_FALSE(supervisor.ClaimsCheckNeeded());
    const struct {
        std::uint32_t requested;
        // Only the settings of newly gained bits: 0x80 to 0x83 gains hints and trail and sends
        // both, 0x81 to 0x83 gains hints alone. Going back to 0x80 sends nothing, as the style bit
        // was held throughout.
        std::vector<Message> sent;  // after the reply
    } kHandshakes[] = {
        {0x83, {BuildHintSettingsMessage(2, 40), BuildTrailSettingsMessage(300)}},
        {0x81, {}},  // hints given up: nothing to send
        {0x83, {BuildHintSettingsMessage(2, 40)}},
        {0x80, {}},
    };
    for (const auto& h : kHandshakes) {
        SCOPED_TRACE(h.requested);
        peer.Sends(HandshakeRequest(1, 2, h.requested));
        std::vector<Message> queued = Queued(peer);
        ASSERT_FALSE(queued.empty());
        // The reply must come first, ahead of any settings. It is then removed so that the rest
        // can be compared as one list.
        EXPECT_EQ(queued[0][2], kReply);
        queued.erase(queued.begin());
        EXPECT_EQ(queued, h.sent);
        EXPECT_EQ(Managed("p.a")->channel->AcceptedCapabilities(), h.requested);
    }
    // The start-up handshake left this flag down, so one of the later handshakes has raised it.
    EXPECT_TRUE(supervisor.ClaimsCheckNeeded());
    EXPECT_TRUE(supervisor.OwnershipRefreshNeeded());
}

// The channel's reader thread dispatches what a connected plugin sends, and another thread sends, while
// the main thread starts, sends, changes the language and shuts down; the senders and the dispatcher
// never take the list mutex. Run it under ThreadSanitizer too.
TEST(PluginSupervisorThreads, TheDispatcherAndTheSendersRunBesideStartAndShutdown) {
    Rig rig;
    rig.Add("first");
    rig.Add("second");
    // Guards slot and nothing else. It is held just long enough to copy or replace the pointer,
    // never during a call into the supervisor.
    std::mutex slotMutex;
    std::shared_ptr<ManagedPlugin> slot;
    // The real reader thread holds no owning reference: the main thread keeps every record it handed
    // over, so none is destroyed on the reader thread.
    std::vector<std::shared_ptr<ManagedPlugin>> handedOver;
    std::atomic<bool> done{false};
    // Counts finished turns, each made of four dispatched messages. The main thread waits on it to
    // know that the reader is at work.
    std::atomic<std::uint32_t> dispatched{0};
    // At most 50 turns on each record handed over, as a plugin does not talk without end either.
    std::thread reader([&] {
        const Message none;
        const Message pong = {7, 0, 0, 0};
        // Only compared, never dereferenced. The comparison is reliable because handedOver keeps
        // the old records alive, so a new one cannot turn up at an old address.
        ManagedPlugin* last = nullptr;
        int turns = 0;
        while (!done.load()) {
            std::shared_ptr<ManagedPlugin> plugin;
            {
                std::lock_guard lock(slotMutex);
                plugin = slot;
            }
            if (plugin.get() != last) {
                last = plugin.get();
                turns = 0;
            }
            // The slot is empty until the first hand-over. After 50 turns the reader idles until a
            // different record appears, which sets its count back to 0.
            if (!plugin || turns == 50) {
                std::this_thread::yield();
                continue;
            }
            ++turns;
            // Each turn covers a pong, an exit notice and two requests that are answered, so
            // dispatch both writes the record and sends on the channel while the main thread uses
            // them.
            rig.supervisor.DispatchPluginMessage(*plugin, K(PresentationMessageType::Pong), pong);
            rig.supervisor.DispatchPluginMessage(*plugin, K(PresentationMessageType::ExitNotice), none);
            rig.supervisor.DispatchPluginMessage(*plugin, K(PresentationMessageType::HintSettingsRequest), none);
            rig.supervisor.DispatchPluginMessage(*plugin, K(PresentationMessageType::TrailSettingsRequest), none);
            dispatched.fetch_add(1);
        }
    });
    // The input worker sends while the list changes under it, a bounded number of times in each round
    // so the plugins' queues do not fill.
    std::atomic<int> currentRound{0};
    std::atomic<std::uint32_t> sent{0};
    std::thread sender([&] {
        int round = -1;
        int sentInRound = 0;
        while (!done.load()) {
            // The count starts over when the main thread has moved on to another round. The
            // initial -1 matches no round, so the first pass resets it too.
            if (const int now = currentRound.load(); now != round) {
                round = now;
                sentInRound = 0;
            }
            if (sentInRound == 50) {
                std::this_thread::yield();
                continue;
            }
            ++sentInRound;
            (void)rig.supervisor.SendToPlugin("first", Bit(Capability::Hints), BuildHintSettingsMessage(1, 2));
            (void)rig.supervisor.SendToPluginIfSupported("second", Frame(K(PresentationMessageType::HintFadeOut)));
            rig.supervisor.BroadcastMessage(Bit(Capability::Trail), Frame(K(PresentationMessageType::TrailEnd)));
            // Alternates between two cultures, since repeating the current one would send nothing.
            // Main sets others meanwhile, so the stored language is written from two threads.
            rig.supervisor.SetUiLanguage(sent.fetch_add(1) % 2 == 0 ? u"en-US" : u"es-ES");
        }
    });
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        currentRound.store(round);
        rig.Start([&](std::u16string_view name) {
            // Announcements come before the launch, so at the first one there is no connected
            // plugin to hand over yet.
            if (name != u"Plugin second") return;
            // The first plugin is connected: the reader works on it while the second one is launched.
            // Counted before the hand-over: the reader may use up its turns on the new record at once.
            const std::uint32_t before = dispatched.load();
            handedOver.push_back(rig.Managed("first"));
            {
                std::lock_guard lock(slotMutex);
                slot = handedOver.back();
            }
            while (dispatched.load() < before + 2) std::this_thread::yield();
        });
        // These must succeed although other threads are sending too: only the main thread starts
        // and stops plugins, so both stay connected until its own Shutdown. EXPECT is used because
        // an ASSERT would return with joinable threads, and destroying those ends the program.
        EXPECT_TRUE(rig.supervisor.SendToPlugin("first", Bit(Capability::Hints), BuildHintSettingsMessage(round, round)));
        EXPECT_TRUE(rig.supervisor.SendToPluginIfSupported("second", Frame(K(PresentationMessageType::HintFadeOut))));
        rig.supervisor.SetUiLanguage(round % 2 == 0 ? u"de-DE" : u"fr-FR");
        rig.supervisor.BroadcastMessage(Bit(Capability::Trail), Frame(K(PresentationMessageType::TrailEnd)));
        // Runs before Shutdown, since a posted save that comes later writes nothing.
        rig.host.RunPosted();
        // The slot still refers to the first plugin's record, so the reader may go on dispatching
        // on it during the shutdown and after it.
        rig.supervisor.Shutdown();
        for (const std::unique_ptr<ScriptedPlugin>& peer : rig.launcher.plugins) peer->received.clear();
    }
    // Must come before the joins, as both loops run until they see it.
    done.store(true);
    reader.join();
    sender.join();
    // Every round waited for two more turns before it launched the second plugin, which makes at
    // least 2 * 20 = 40.
    EXPECT_GE(dispatched.load(), 2u * kRounds);
    EXPECT_GT(sent.load(), 0u);
    // Both plugins were connected in every round and each stop is reported once: 2 * 20 = 40.
    EXPECT_EQ(rig.stopped.size(), 2u * kRounds);
    EXPECT_TRUE(rig.supervisor.OwnershipRefreshNeeded());
}

}  // namespace
}  // namespace vn::app
