/*
 * Runs the plugin supervisor's public calls (add, remove, enable, re-arm, open settings, list,
 * clear renderer) against a rig of scripted plugins, a launcher, a host and a clock that stand in
 * for the real ones. A test arranges registrations and scripts first, calls Start, then makes the
 * call under test and compares its result with the live plugin list, the host's saves and what the
 * scripted processes went through. Work for the main thread waits in the host's queue until
 * RunPosted, so a check made before it sees what the call itself finished and a check after it
 * sees the settled settings.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Plugins/PluginSupervisorFakes.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"
#include "Settings/Settings.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using namespace plugin_fakes;
using presentation::PresentationMessageType;
using Rig = FakeSupervisorRig;
using ManagedPlugin = PluginProcessSupervisor::ManagedPlugin;

constexpr std::uint8_t kShutdown = K(PresentationMessageType::Shutdown);
constexpr std::uint8_t kOpenSettings = K(PresentationMessageType::OpenSettings);
// The first id the rig's launcher hands out; a second request gives the same text ending in 2.
// Tests rely on this order to tell which add drew which id.
constexpr const char* kFirstGuid = "00000000-0000-0000-0000-000000000001";
// The full path behind the relative New\n.exe that most cases pass, as the program's folder here
// is C:\Program Files\Vantrel.
constexpr const char16_t* kNewExe = u"C:\\Program Files\\Vantrel\\New\\n.exe";

// Keeps the order of the registrations, so a comparison with the result checks the order as well
// as the members.
std::vector<std::string> IdsOf(const std::vector<config::PluginRegistration>& registrations) {
    std::vector<std::string> ids;
    for (const config::PluginRegistration& registration : registrations) ids.push_back(registration.id);
    return ids;
}

// Reads the supervisor's live list, where IdsOf reads a saved copy; comparing both with the same
// expectation shows that the save and the list agree.
std::vector<std::string> ListedIds(PluginProcessSupervisor& supervisor) {
    std::vector<std::string> ids;
    for (const std::shared_ptr<ManagedPlugin>& plugin : supervisor.Plugins()) ids.push_back(plugin->registration.id);
    return ids;
}

// The bytes go in untouched, line ends and NULs included, because trimming and checking them is
// the supervisor's work.
ChannelNameProbe Answer(std::string bytes) { return {ChannelNameProbeOutcome::Answered, std::move(bytes)}; }

// Used for names at the length limit. The two bytes C3 A9 are one UTF-16 unit, so 201 repeats make
// 402 bytes but 201 units, and 200 repeats (400 bytes) are still accepted: the limit counts units,
// not bytes.
std::string Repeat(std::string_view unit, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
}

// The program has one registered plugin, p.a, connected; the executable being added is New\n.exe in
// the program's folder, answering "Vantrel.New" unless a case says otherwise.
struct AddRig : Rig {
    // A reference into the launcher, used after further scripts are added, so the launcher must
    // not move its scripts when it grows.
    ScriptedPlugin& added;
    AddRig() : added(launcher.Add(kNewExe, u"Vantrel.New")) {
        // None of the low three bits (0x7) is set, so by default the added plugin claims no
        // presentation role.
        added.requested = 0x80;
        Add("p.a");
        Start();
        // What start-up posted must run before the saves are cleared; otherwise a late save or a
        // leftover task would be counted against the add.
        RunPosted();
        host.saved.clear();
    }
};

// Each case spoils one thing in a rig where the add would otherwise succeed, and the counts of
// probes and starts tell how far the add got. A bad path stops before the probe (0, 0), a bad or
// taken name or a missing id after it (1, 0), and a plugin that fails to connect after its start
// (1, 1). In all of them the registered plugin must be left alone and nothing may be queued for
// the main thread.
TEST(PluginRegistrationsAdd, AnExecutableIsRefusedWithTheCodeOfWhatWentWrong) {
    const struct {
        const char* what;
        std::function<void(AddRig&)> arrange;
        const char16_t* path;
        AddPluginCode code;
        // Display names, not ids, since they are meant to be shown to the user.
        std::vector<std::u16string> clashing;
        std::size_t probes;
        std::size_t starts;
        // Time on the rig's clock. The handshake and the pong may each take up to 10 s, so those
        // two cases must use up exactly 10000 ms.
        std::chrono::milliseconds took;
    } kCases[] = {
        {"a folder", [](AddRig& r) { r.launcher.folders.push_back(kNewExe); }, u"New\\n.exe", AddPluginCode::NoSuchFile, {}, 0, 0, 0ms},
        {"a missing file", nullptr, u"New\\gone.exe", AddPluginCode::NoSuchFile, {}, 0, 0, 0ms},
        {"a probe that failed", [](AddRig& r) { r.added.probe = ChannelNameProbe{ChannelNameProbeOutcome::Failed, "x"}; },
         u"New\\n.exe", AddPluginCode::ProbeFailed, {}, 1, 0, 0ms},
        {"a probe that timed out", [](AddRig& r) { r.added.probe = ChannelNameProbe{ChannelNameProbeOutcome::TimedOut, ""}; },
         u"New\\n.exe", AddPluginCode::ProbeTimedOut, {}, 1, 0, 0ms},
        {"an empty answer", [](AddRig& r) { r.added.probe = Answer(""); }, u"New\\n.exe", AddPluginCode::ProbeFailed, {}, 1, 0, 0ms},
        {"line ends and spaces only", [](AddRig& r) { r.added.probe = Answer("\r\n \n  "); }, u"New\\n.exe",
         AddPluginCode::ProbeFailed, {}, 1, 0, 0ms},
        {"the control channel's name", [](AddRig& r) { r.added.probe = Answer("Vantrel.ConfigControl"); }, u"New\\n.exe",
         AddPluginCode::InvalidChannelName, {}, 1, 0, 0ms},
        {"it in another case, with a line end", [](AddRig& r) { r.added.probe = Answer("vANTREL.cONFIGcONTROL\r\n"); }, u"New\\n.exe",
         AddPluginCode::InvalidChannelName, {}, 1, 0, 0ms},
        {"a slash", [](AddRig& r) { r.added.probe = Answer("Vantrel/New"); }, u"New\\n.exe", AddPluginCode::InvalidChannelName, {},
         1, 0, 0ms},
        {"a backslash", [](AddRig& r) { r.added.probe = Answer("Vantrel\\New"); }, u"New\\n.exe", AddPluginCode::InvalidChannelName,
         {}, 1, 0, 0ms},
        {"a line end inside", [](AddRig& r) { r.added.probe = Answer("Vantrel\nNew"); }, u"New\\n.exe",
         AddPluginCode::InvalidChannelName, {}, 1, 0, 0ms},
        {"a trailing tab, which is not stripped", [](AddRig& r) { r.added.probe = Answer("Vantrel.New\t\n"); }, u"New\\n.exe",
         AddPluginCode::InvalidChannelName, {}, 1, 0, 0ms},
        {"a trailing NUL", [](AddRig& r) { r.added.probe = Answer(std::string("Vantrel.New\0", 12)); }, u"New\\n.exe",
         AddPluginCode::InvalidChannelName, {}, 1, 0, 0ms},
        {"201 units", [](AddRig& r) { r.added.probe = Answer(Repeat("\xC3\xA9", 201)); }, u"New\\n.exe",
         AddPluginCode::InvalidChannelName, {}, 1, 0, 0ms},
        {"a registered plugin's channel in another case", [](AddRig& r) { r.added.probe = Answer("VANTREL.plugin.P.A"); },
         u"New\\n.exe", AddPluginCode::ChannelNameTaken, {u"Plugin p.a"}, 1, 0, 0ms},
        {"no id could be made", [](AddRig& r) { r.launcher.guidFails = true; }, u"New\\n.exe", AddPluginCode::NotConnected, {}, 1, 0,
         0ms},
        {"it does not start", [](AddRig& r) { r.added.startFails = true; }, u"New\\n.exe", AddPluginCode::NotConnected, {}, 1, 1,
         0ms},
        {"no handshake in 10 s", [](AddRig& r) { r.added.handshakes = false; }, u"New\\n.exe", AddPluginCode::NotConnected, {}, 1, 1,
         10000ms},
        {"no pong in 10 s", [](AddRig& r) { r.added.answersPing = false; }, u"New\\n.exe", AddPluginCode::NotConnected, {}, 1, 1,
         10000ms},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        AddRig rig;
        // The missing file needs no arranging: its path simply has no script in the launcher.
        if (c.arrange) c.arrange(rig);
        // p.a was already started by the rig, so starts are counted as a difference.
        const std::size_t startsBefore = rig.launcher.starts.size();
        const PluginClockPoint before = rig.clock.Now();

        const AddPluginResult result = rig.supervisor.TryAddPlugin(c.path);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.clashingPlugins, c.clashing);
        EXPECT_EQ(result.pluginId, "");
        EXPECT_FALSE(result.claimsPresentation);
        EXPECT_EQ(rig.clock.Now() - before, c.took);
        EXPECT_EQ(rig.launcher.probes.size(), c.probes);
        // With no probe made the list is empty and must not be indexed. The path probed is the
        // full one, although the add was given a relative path.
        if (c.probes != 0) {
            EXPECT_EQ(rig.launcher.probes[0], kNewExe);
        }
        EXPECT_EQ(rig.launcher.starts.size() - startsBefore, c.starts);
        // Process() is null when the add was refused before a start. Where there was one, it must
        // have ended and not be left running without an owner.
        if (rig.added.Process()) {
            EXPECT_TRUE(rig.added.Process()->ended);
        }
        // Whatever the add opened is closed again.
        if (rig.added.channel) {
            EXPECT_FALSE(rig.added.channel->open);
        }
        EXPECT_EQ(ListedIds(rig.supervisor), std::vector<std::string>{"p.a"});
        // An empty queue shows that neither a save nor a change of roles is still on its way.
        EXPECT_TRUE(rig.host.posted.empty());
        EXPECT_EQ(rig.host.presentationUpdates, 0);
    }
}

// Follows a successful add from the path and the probe's answer to the stored registration, the
// live channel, the save and the settings. The cases differ in how the path is spelled and stored,
// in how the name is trimmed, in the roles claimed and in whether the main thread is free to
// answer. Both a free and a busy main thread must end with the same settings and exactly one save.
TEST(PluginRegistrationsAdd, AnAddedPluginGoesFirstWithWhatItWasGrantedAndTakesThePresentationRolesItClaims) {
    const struct {
        const char* what;
        const char16_t* path;
        const char16_t* launchedAs;  // null: New\n.exe in the program's folder
        // The path as the user gave it, when it is not the one launched: the probe and the file check
        // take it as given, the launch the path stored.
        const char16_t* givenAs;
        std::string answer;
        // The low three bits are the presentation roles: 0x83 & 0x7 gives 0x3 and 0x87 & 0x7 gives
        // 0x7, while 0x80 gives 0 and leaves the renderer as it was.
        std::uint32_t requested;
        // When false, the host leaves the posted work in its queue and the add has to return
        // without waiting for it to be done.
        bool mainThreadAnswers;
        // Inside the program's folder the path is stored relative to it, whatever the case or the
        // kind of slash: c:/program files/VANTREL/New/n.exe becomes New\n.exe. Outside it the full
        // path is kept.
        const char16_t* savedPath;
        const char16_t* displayName;
        std::u16string channel;
        bool claimsPresentation;
    } kCases[] = {
        {"styles only", u"New\\n.exe", nullptr, nullptr, "Vantrel.New", 0x80, true, u"New\\n.exe", u"n", u"Vantrel.New", false},
        {"trail and hints", u"New\\n.exe", nullptr, nullptr, "Vantrel.New", 0x83, true, u"New\\n.exe", u"n", u"Vantrel.New", true},
        {"every role, the main thread busy", u"New\\n.exe", nullptr, nullptr, "Vantrel.New", 0x87, false, u"New\\n.exe", u"n", u"Vantrel.New",
         true},
        {"a name ending in line ends and spaces", u"New\\n.exe", nullptr, nullptr, "Vantrel.New \r\n \n", 0x80, true, u"New\\n.exe", u"n",
         u"Vantrel.New", false},
        {"200 units", u"New\\n.exe", nullptr, nullptr, Repeat("\xC3\xA9", 200), 0x80, true, u"New\\n.exe", u"n", std::u16string(200, u'\u00e9'),
         false},
        {"an absolute path inside the program's folder", u"c:/program files/VANTREL/New/n.exe", nullptr,
         u"c:/program files/VANTREL/New/n.exe", "Vantrel.New", 0x80, true, u"New\\n.exe", u"n", u"Vantrel.New", false},
        {"a path outside it", u"D:\\Tools\\Style Tool.exe", u"D:\\Tools\\Style Tool.exe", nullptr, "Vantrel.New", 0x80, true,
         u"D:\\Tools\\Style Tool.exe", u"Style Tool", u"Vantrel.New", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        AddRig rig;
        if (c.launchedAs) rig.added.exePath = c.launchedAs;
        rig.added.probe = Answer(c.answer);
        if (c.givenAs) rig.launcher.Add(c.givenAs, c.channel).probe = Answer(c.answer);
        // The scripted plugin has to use the channel name as trimmed and decoded, or it would not
        // connect. "Vantrel.New \r\n \n" is cut back to "Vantrel.New", as spaces and line ends are
        // stripped from the end in any mixture.
        rig.added.channelName = c.channel;
        rig.added.requested = c.requested;
        rig.host.mainThreadAnswers = c.mainThreadAnswers;
        // Copied by value, because the add may publish new settings and the comparison below needs
        // the old ones.
        const config::Settings before = *rig.host.CurrentSettings();

        const AddPluginResult result = rig.supervisor.TryAddPlugin(c.path);
        EXPECT_EQ(result.code, AddPluginCode::Added);
        EXPECT_TRUE(result.clashingPlugins.empty());
        EXPECT_EQ(result.pluginId, kFirstGuid);
        EXPECT_EQ(result.claimsPresentation, c.claimsPresentation);
        // Newest first. This has to stop the test on failure, since the plugin found by its id is
        // dereferenced next.
        ASSERT_EQ(ListedIds(rig.supervisor), (std::vector<std::string>{kFirstGuid, "p.a"}));
        const std::shared_ptr<ManagedPlugin> plugin = rig.Managed(kFirstGuid);
        EXPECT_TRUE(plugin->connected.load());
        // Starts from a default registration, so the comparison also proves that the fields not
        // set here, such as the flags and the engine key, keep their defaults.
        config::PluginRegistration expected;
        expected.id = kFirstGuid;
        // The file name without its folder and extension, so D:\Tools\Style Tool.exe is listed as
        // "Style Tool".
        expected.display_name = c.displayName;
        expected.exe_path = c.savedPath;
        expected.channel_name = c.channel;
        expected.last_known_claims = c.requested;
        EXPECT_EQ(plugin->registration, expected);
        // A message that goes through shows that the listed plugin really has a working channel,
        // beyond its connected flag.
        EXPECT_TRUE(rig.supervisor.SendToPlugin(kFirstGuid, 0x80, BuildSelectedStyleMessageFor(1)));

        config::Settings presented = before;
        // The renderer gets just the role bits of what was requested; 0x80 is masked out of 0x83.
        if (c.claimsPresentation) presented.SetRendererPlugin(kFirstGuid, c.requested & 0x7);
        // An answering main thread has saved the registration before the add returns, so that a commit
        // right after it keeps the plugin; handed to a busy one, the roles wait behind the save.
        EXPECT_EQ(rig.host.presentationUpdates, c.claimsPresentation && c.mainThreadAnswers ? 1 : 0);
        EXPECT_EQ(rig.host.saved.size(), c.mainThreadAnswers ? 1u : 0u);
        // With a busy main thread the save is one task and the roles, if claimed, a second one:
        // 0x87 leaves two waiting, 0x80 would leave one.
        EXPECT_EQ(rig.host.posted.size(), c.mainThreadAnswers ? 0u : (c.claimsPresentation ? 2u : 1u));
        rig.RunPosted();
        EXPECT_EQ(*rig.host.CurrentSettings(), presented);
        // Still one save after the queue has run, so an add that already saved while it waited
        // does not save again later.
        ASSERT_EQ(rig.host.saved.size(), 1u);
        ASSERT_EQ(rig.host.saved[0].size(), 2u);
        EXPECT_EQ(rig.host.saved[0][0], expected);
        EXPECT_EQ(rig.host.saved[0][1].id, "p.a");
    }
}

// The prefix and engine key come from the catalogue that the plugin sends once connected, so these
// refusals happen later than those for a path or a channel name and have a running process to end.
// Prefixes clash when one begins the other, ignoring case: "Ab" begins the registered "abc", and
// the registered "ZqxY" begins "ZqxYz". An engine key that two plugins hold names both, in list
// order.
TEST(PluginRegistrationsAdd, TheAddedPluginsCatalogueGivesItsPrefixAndEngineKeyUnlessTheyClash) {
    // 0x80 plus the two bits 0x30 that depend on a catalogue; the list test shows a plugin without
    // a usable one keeping 0x80 alone.
    constexpr std::uint32_t kBuiltinsAndEngine = 0xB0;
    const struct {
        const char* what;
        std::string prefix;
        std::string engineKey;
        bool answers;
        AddPluginCode code;
        std::vector<std::u16string> clashing;
    } kCases[] = {
        {"adopted", "Ne", "ne", true, AddPluginCode::Added, {}},
        {"no catalogue", "Ne", "ne", false, AddPluginCode::CatalogueRefused, {}},
        {"a prefix the rules refuse", "N", "ne", true, AddPluginCode::CatalogueRefused, {}},
        {"it begins a registered prefix in another case", "Ab", "ne", true, AddPluginCode::PrefixClash, {u"Plugin p.a"}},
        {"a registered prefix begins it", "ZqxYz", "ne", true, AddPluginCode::PrefixClash, {u"Plugin p.b"}},
        {"a registered engine key", "Ne", "py", true, AddPluginCode::EngineKeyClash, {u"Plugin p.a", u"Plugin p.b"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        ScriptedPlugin& added = rig.launcher.Add(kNewExe, u"Vantrel.New");
        added.requested = kBuiltinsAndEngine;
        added.prefix = c.prefix;
        added.engineKey = c.engineKey;
        // The builtin's name is built from the case's prefix, so that it fits the prefix and a
        // case fails for the reason its row gives.
        added.builtins = {extension::testing::Entry(c.prefix + "Echo", 1, {5}, 5)};
        added.answersCatalogues = c.answers;
        for (const char* id : {"p.a", "p.b"}) {
            rig.Add(id);
            // Both plugins hold the same key, which lets the last case show that a clash reports
            // all holders and not just the first.
            rig.Registration(id).engine_key = "py";
        }
        rig.Registration("p.a").builtin_prefix = "abc";  // as config.toml may hold it
        rig.Registration("p.b").builtin_prefix = "ZqxY";
        rig.Start();
        // Bounds the wait in the case where no catalogue comes.
        rig.supervisor.SetCatalogueWait(100ms);

        const AddPluginResult result = rig.supervisor.TryAddPlugin(u"New\\n.exe");
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.clashingPlugins, c.clashing);
        if (c.code != AddPluginCode::Added) {
            // Refused after it connected: ended, and nothing of it is kept.
            ASSERT_EQ(added.processes.size(), 1u);
            // Here the process is terminated while still running, unlike a removed plugin, which
            // leaves when asked.
            EXPECT_EQ(added.Process()->terminatedWhileRunning, 1);
            EXPECT_FALSE(added.channel->open);
            EXPECT_EQ(rig.Managed(kFirstGuid), nullptr);
            continue;
        }
        const std::shared_ptr<ManagedPlugin> plugin = rig.Managed(kFirstGuid);
        ASSERT_NE(plugin, nullptr);
        // What the plugin sent ends up both in the registration and in its live extension, and the
        // two must agree.
        EXPECT_EQ(plugin->registration.builtin_prefix, "Ne");
        EXPECT_EQ(plugin->registration.engine_key, "ne");
        EXPECT_EQ(plugin->extension.Prefix(), "Ne");
        rig.RunPosted();
        ASSERT_FALSE(rig.host.saved.empty());
        // The added plugin is first in the list and so in the save. The last save is read, since
        // the count of saves does not matter here.
        EXPECT_EQ(rig.host.saved.back()[0].builtin_prefix, "Ne");
        EXPECT_EQ(rig.host.saved.back()[0].engine_key, "ne");
    }
}

// A plugin is recognised as already added by its channel name, not by its path. The second add
// puts another plugin in front, so the clash has to be found further down the list, and it is
// reported by the display name "n".
TEST(PluginRegistrationsAdd, AddingTheSameExecutableAgainNamesThePluginThatHasItsChannel) {
    AddRig rig;
    ASSERT_EQ(rig.supervisor.TryAddPlugin(u"New\\n.exe").code, AddPluginCode::Added);
    ScriptedPlugin& other = rig.launcher.Add(u"C:\\Program Files\\Vantrel\\o.exe", u"Vantrel.Other");
    ASSERT_EQ(rig.supervisor.TryAddPlugin(u"o.exe").code, AddPluginCode::Added);
    EXPECT_TRUE(other.Running());

    const AddPluginResult again = rig.supervisor.TryAddPlugin(u"New\\n.exe");
    EXPECT_EQ(again.code, AddPluginCode::ChannelNameTaken);
    EXPECT_EQ(again.clashingPlugins, std::vector<std::u16string>{u"n"});
    EXPECT_EQ(rig.added.processes.size(), 1u);  // refused before anything was started
    EXPECT_TRUE(rig.added.Running());
    // The second added plugin stands before the first and the refused add took no place.
    EXPECT_EQ(ListedIds(rig.supervisor), (std::vector<std::string>{"00000000-0000-0000-0000-000000000002", kFirstGuid, "p.a"}));
}

// The name is checked before the launch, but the launch takes time and the list can change
// meanwhile, so the supervisor must check again when it inserts. The hook changes the list from
// inside the add's own wait. In both variants the plugin has connected by then and still has to be
// ended and left out.
TEST(PluginRegistrationsAdd, WhatHappensWhileTheAddedPluginIsLaunchedIsCheckedWithTheInsertion) {
    for (const bool shutdown : {true, false}) {
        SCOPED_TRACE(shutdown ? "shutdown begins" : "another add takes the name");
        AddRig rig;
        // Differs from Vantrel.New in case alone. Neither name is registered when its own add
        // first checks, so both get past that check and the one inserted first wins.
        ScriptedPlugin& rival = rig.launcher.Add(u"C:\\Program Files\\Vantrel\\Rival.exe", u"VANTREL.NEW");
        rival.requested = 0x80;
        bool called = false;
        AddPluginResult rivalResult;
        rig.onSleep = [&] {
            // The rival's add may sleep as well and come back here; the flag is set before the
            // nested call so that it does not start yet another.
            if (called) return;
            called = true;
            if (shutdown) {
                rig.supervisor.Shutdown();
            } else {
                rivalResult = rig.supervisor.TryAddPlugin(u"Rival.exe");
            }
        };
        const AddPluginResult result = rig.supervisor.TryAddPlugin(u"New\\n.exe");
        ASSERT_TRUE(called);
        // A shutdown is reported as NotConnected even though the plugin did connect.
        EXPECT_EQ(result.code, shutdown ? AddPluginCode::NotConnected : AddPluginCode::ChannelNameTaken);
        EXPECT_EQ(result.clashingPlugins, shutdown ? std::vector<std::u16string>{} : std::vector<std::u16string>{u"Rival"});
        // It connected, and was ended.
        ASSERT_EQ(rig.added.processes.size(), 1u);
        EXPECT_EQ(rig.added.Process()->terminatedWhileRunning, 1);
        EXPECT_FALSE(rig.added.channel->open);
        EXPECT_EQ(rig.Managed(kFirstGuid), nullptr);
        if (shutdown) {
            EXPECT_TRUE(rig.supervisor.Plugins().empty());
        } else {
            EXPECT_EQ(rivalResult.code, AddPluginCode::Added);
            // The rival's id ends in 2 because the outer add drew the first id before it launched;
            // that id is used up although its plugin was refused.
            EXPECT_EQ(ListedIds(rig.supervisor), (std::vector<std::string>{"00000000-0000-0000-0000-000000000002", "p.a"}));
            EXPECT_TRUE(rival.Running());
        }
    }
}

// Removal asks the plugin to leave, takes it out of the list, saves, and clears the renderer if it
// was that plugin. An unknown id returns false and must change nothing, which the last case checks
// with the same assertions.
TEST(PluginRegistrationsRemove, ARemovedPluginIsEndedAndLeavesTheOthersInOrder) {
    const struct {
        const char* what;
        const char* id;
        bool removed;
        std::vector<std::string> left;
        const char* rendererAfter;
    } kCases[] = {
        {"the renderer", "p.b", true, {"p.a", "p.c"}, ""},
        {"another plugin", "p.a", true, {"p.b", "p.c"}, "p.b"},
        {"the last", "p.c", true, {"p.a", "p.b"}, "p.b"},
        {"no such plugin", "p.x", false, {"p.a", "p.b", "p.c"}, "p.b"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        for (const char* id : {"p.a", "p.b", "p.c"}) rig.Add(id);
        // Gives p.b a role as well as the renderer's place, so that the end of the test can tell
        // clearing the renderer from clearing the role owners.
        rig.settings.SetRendererPlugin("p.b", 0x1);
        rig.Start();
        rig.RunPosted();
        rig.host.saved.clear();
        const config::Settings before = *rig.host.CurrentSettings();

        EXPECT_EQ(rig.supervisor.RemovePlugin(c.id), c.removed);
        EXPECT_EQ(ListedIds(rig.supervisor), c.left);
        // Saved before the removal returns, as the add is.
        if (c.removed) {
            // Checked before RunPosted, so a save that was merely queued would fail here.
            ASSERT_EQ(rig.host.saved.size(), 1u);
            EXPECT_EQ(IdsOf(rig.host.saved[0]), c.left);
        }
        for (const char* id : {"p.a", "p.b", "p.c"}) {
            SCOPED_TRACE(id);
            ScriptedPlugin& peer = rig.Peer(id);
            // Compared as a string, since two const char pointers would compare addresses.
            const bool gone = c.removed && std::string(id) == c.id;
            EXPECT_EQ(CountOf(peer.AllReceived(), kShutdown), gone ? 1u : 0u);
            EXPECT_EQ(peer.Running(), !gone);
            EXPECT_EQ(peer.Process()->terminatedWhileRunning, 0);  // it left when asked
            EXPECT_EQ(rig.supervisor.SendToPlugin(id, 0x80, BuildSelectedStyleMessageFor(1)), !gone);
        }
        // The removed plugin is reported as stopped once, and no report comes for the others or
        // for an unknown id.
        EXPECT_EQ(rig.stopped, c.removed ? std::vector<std::string>{c.id} : std::vector<std::string>{});
        rig.RunPosted();
        EXPECT_EQ(rig.host.saved.size(), c.removed ? 1u : 0u);
        EXPECT_EQ(rig.host.CurrentSettings()->renderer_plugin, c.rendererAfter);
        // The roles keep their owners: the program takes over those of a renderer that is gone.
        config::Settings expected = before;
        expected.renderer_plugin = c.rendererAfter;
        EXPECT_EQ(*rig.host.CurrentSettings(), expected);
    }
}

// The steps share one rig and build on each other, so their order is part of the test. Disabling
// p.on drops its process, and enabling it gives a second one but does not make it the renderer
// again. For p.off, enabling alone leaves the automatic disabling in force and no process starts;
// re-arming lifts it.
TEST(PluginRegistrationsState, EnablingDisablingReArmingAndCallbacksChangeTheRegistrationAndWhatTheWatchdogDoes) {
    Rig rig;
    rig.Add("p.on");
    rig.Add("p.off");
    // Set before Start, so p.off is not launched at start-up and its process count begins at 0.
    rig.Registration("p.off").auto_disabled_due_to_failure = true;
    rig.settings.renderer_plugin = "p.on";
    rig.Start();
    rig.RunPosted();
    rig.host.saved.clear();
    const struct {
        const char* what;
        // Kept as a function so that it runs in the loop, after the earlier steps, and not while
        // the table is built.
        std::function<bool()> call;
        bool result;
        const char* id;
        // after the call, the main thread's turn and one watchdog round:
        std::size_t processes;
        bool connected;
        bool enabled;
        bool autoDisabled;
        bool allowCallbacks;
        const char* renderer;
    } kSteps[] = {
        {"disable the renderer", [&] { return rig.supervisor.SetPluginEnabled("p.on", false); }, true, "p.on", 1, false, false, false,
         false, ""},
        {"enable it again", [&] { return rig.supervisor.SetPluginEnabled("p.on", true); }, true, "p.on", 2, true, true, false, false, ""},
        {"enable an auto-disabled one", [&] { return rig.supervisor.SetPluginEnabled("p.off", true); }, true, "p.off", 0, false, true,
         true, false, ""},
        {"re-arm it", [&] { return rig.supervisor.RearmPlugin("p.off"); }, true, "p.off", 1, true, true, false, false, ""},
        {"allow its engine callbacks", [&] { return rig.supervisor.SetAllowEngineCallbacks("p.off", true); }, true, "p.off", 1, true,
         true, false, true, ""},
        {"and forbid them", [&] { return rig.supervisor.SetAllowEngineCallbacks("p.off", false); }, true, "p.off", 1, true, true, false,
         false, ""},
        {"enable no such plugin", [&] { return rig.supervisor.SetPluginEnabled("p.x", true); }, false, "p.off", 1, true, true, false,
         false, ""},
        {"re-arm no such plugin", [&] { return rig.supervisor.RearmPlugin("p.x"); }, false, "p.off", 1, true, true, false, false, ""},
        {"allow callbacks of no such plugin", [&] { return rig.supervisor.SetAllowEngineCallbacks("p.x", true); }, false, "p.off", 1,
         true, true, false, false, ""},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.what);
        const std::size_t saves = rig.host.saved.size();
        EXPECT_EQ(step.call(), step.result);
        // Saved before the call returns: a commit right after it takes the plugins from the running settings.
        EXPECT_EQ(rig.host.saved.size(), saves + (step.result ? 1 : 0));
        rig.RunPosted();
        rig.Round();
        rig.RunPosted();  // a launch saves the bits it learnt
        ScriptedPlugin& peer = rig.Peer(step.id);
        const std::shared_ptr<ManagedPlugin> plugin = rig.Managed(step.id);
        EXPECT_EQ(peer.processes.size(), step.processes);
        EXPECT_EQ(plugin->connected.load(), step.connected);
        // p.off has no channel object until it is first launched, hence the null check.
        EXPECT_EQ(peer.channel != nullptr && peer.channel->open, step.connected);
        EXPECT_EQ(plugin->registration.enabled, step.enabled);
        EXPECT_EQ(plugin->registration.auto_disabled_due_to_failure, step.autoDisabled);
        EXPECT_EQ(plugin->registration.allow_engine_callbacks, step.allowCallbacks);
        ASSERT_FALSE(rig.host.saved.empty());
        for (const config::PluginRegistration& saved : rig.host.saved.back()) {
            if (saved.id == step.id) {
                EXPECT_EQ(saved, plugin->registration);
            }
        }
        EXPECT_EQ(rig.host.CurrentSettings()->renderer_plugin, step.renderer);
    }
    // Disabling asked p.on to leave once; the later steps, which concern p.off or no plugin, sent
    // it no further request.
    EXPECT_EQ(CountOf(rig.Peer("p.on").received, kShutdown), 1u);
}

// Four things can hold a plugin back: the automatic disabling, dormancy, a restart time in the
// future and the failure count. Failed starts bring about the first, and the test sets dormancy
// and the restart time by hand so that all are in place when the plugin is re-armed.
TEST(PluginRegistrationsState, ReArmingClearsEverythingThatKeptThePluginFromStarting) {
    Rig rig;
    ScriptedPlugin& peer = rig.Add("p.a");
    peer.startFails = true;
    rig.Start();
    rig.RunRoundsTo(7000);
    const std::shared_ptr<ManagedPlugin> plugin = rig.Managed("p.a");
    ASSERT_TRUE(plugin->registration.auto_disabled_due_to_failure);
    plugin->dormant = true;
    plugin->restartAt = rig.clock.Now() + 60s;
    // Lets the next start succeed, so that afterwards nothing but leftover state could keep the
    // plugin down.
    peer.startFails = false;

    EXPECT_TRUE(rig.supervisor.RearmPlugin("p.a"));
    EXPECT_FALSE(plugin->registration.auto_disabled_due_to_failure);
    EXPECT_FALSE(plugin->dormant);
    EXPECT_EQ(plugin->consecutiveFailures, 0u);
    EXPECT_EQ(plugin->restartAt, PluginClockPoint{});
    // One round has to be enough; a restart time still 60 s ahead would make it pass without a
    // launch.
    rig.Round();
    EXPECT_TRUE(plugin->connected.load());
}

// Bit 0x40 stands for a settings window. With registered claims of 0x1 the call refuses at once
// and starts nothing; with 0x41 it has the plugin started, waits for it and then sends the
// request. A plugin that is already connected is judged by what it requested now, so 0xC0 succeeds
// and 0x80 fails, both without waiting.
TEST(PluginRegistrationsSettingsWindow, OpenPluginSettingsStartsAPluginOnRequestWhenItMayHaveASettingsWindow) {
    const struct {
        const char* what;
        std::uint32_t claims;  // registered; 0: never connected, so it connects at start-up
        std::uint32_t requested;
        bool enabled;
        bool startFails;
        bool result;
        std::size_t processes;  // after the call
        std::chrono::milliseconds waited;
        bool onRequestAfter;
    } kCases[] = {
        {"known to have none", 0x1, 0x1, true, false, false, 0, 0ms, false},
        {"stopped, known to have one", 0x41, 0x41, true, false, true, 1, 600ms, true},
        {"stopped, known to have one, does not start", 0x41, 0x41, true, true, false, 0, 7000ms, false},
        {"connected with one", 0, 0xC0, true, false, true, 1, 0ms, false},
        {"connected without one", 0, 0x80, true, false, false, 1, 0ms, false},
        {"disabled", 0x41, 0x41, false, false, false, 0, 0ms, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        ScriptedPlugin& peer = rig.Add("p.a", c.requested);
        rig.Registration("p.a").last_known_claims = c.claims;
        rig.Registration("p.a").enabled = c.enabled;
        rig.Start();
        // Applied after start-up, so the failure concerns the launch on request.
        peer.startFails = c.startFails;
        peer.AllReceived();
        // Lets watchdog rounds run while the call sleeps, so that a stopped plugin can come up
        // during the wait.
        rig.watchdogInSleeps = true;

        const PluginClockPoint before = rig.clock.Now();
        EXPECT_EQ(rig.supervisor.OpenPluginSettings("p.a"), c.result);
        EXPECT_EQ(rig.clock.Now() - before, c.waited);
        EXPECT_EQ(peer.processes.size(), c.processes);
        const std::vector<Message> received = peer.AllReceived();
        EXPECT_EQ(CountOf(received, kOpenSettings), c.result ? 1u : 0u);
        if (c.result) {
            // The request must be the last message, after whatever the connection itself needed,
            // and is compared whole. With no success the list may be empty, so back() is not
            // called then.
            EXPECT_EQ(received.back(), PluginMessageWriter(PresentationMessageType::OpenSettings).Finish());
        }
        // Stays set only where the call itself brought the plugin up; one that connected at
        // start-up, or failed to start, is not marked.
        EXPECT_EQ(rig.Managed("p.a")->startedOnRequest, c.onRequestAfter);
    }
    Rig rig;
    rig.Start();
    EXPECT_FALSE(rig.supervisor.OpenPluginSettings("p.x"));
}

// Checks how state inside the supervisor turns into a list entry. Capabilities are what can be
// offered now and drop to 0 without a connection, while claims are remembered: p.idle shows 0 and
// 0x1. One missed heartbeat is enough for a connected plugin not to count as running, though it
// keeps its capabilities.
TEST(PluginRegistrationsList, EachPluginIsListedWithItsRunStateAndWhatItCanBeOfferedNow) {
    const struct {
        const char* id;
        std::function<void(config::PluginRegistration&, ScriptedPlugin&)> arrange;
        std::function<void(ManagedPlugin&)> after;  // once started
        bool enabled, autoDisabled, running, starting, dormant, idle;
        std::uint32_t capabilities;
        std::uint32_t claims;
        std::uint32_t roles;
    } kRows[] = {
        {"p.engine",
         [](auto& r, auto& p) {
             // The registration agrees with the prefix and key scripted below, so the catalogue is
             // accepted and all of 0xB1 is offered; the next row has no usable catalogue and 0xB0
             // shrinks to 0x80.
             r.engine_key = "js";
             r.builtin_prefix = "Qs";
             r.allow_engine_callbacks = true;
             p.requested = 0xB1;
             p.prefix = "Qs";
             p.engineKey = "js";
             p.builtins = {extension::testing::Entry("QsRun")};
         },
         [](ManagedPlugin& m) { m.ownedRoles.store(0x1); }, true, false, true, false, false, false, 0xB1, 0xB1, 0x1},
        {"p.noengine", [](auto&, auto& p) { p.requested = 0xB0; }, nullptr, true, false, true, false, false, false, 0x80, 0xB0, 0},
        {"p.missed", nullptr, [](ManagedPlugin& m) { m.missedHeartbeats.store(1); }, true, false, false, false, false, false, 0x80, 0x80,
         0},
        {"p.down", [](auto&, auto& p) { p.startFails = true; }, nullptr, true, false, false, true, false, false, 0, 0, 0},
        {"p.idle", [](auto& r, auto&) { r.last_known_claims = 0x1; }, nullptr, true, false, false, false, false, true, 0, 0x1, 0},
        {"p.dormant", [](auto& r, auto&) { r.last_known_claims = 0x1; }, [](ManagedPlugin& m) { m.dormant = true; }, true, false, false,
         false, true, false, 0, 0x1, 0},
        {"p.off", [](auto& r, auto&) { r.enabled = false; }, nullptr, false, false, false, false, false, false, 0, 0, 0},
        {"p.auto", [](auto& r, auto&) { r.auto_disabled_due_to_failure = true; }, nullptr, true, true, false, false, false, false, 0, 0,
         0},
    };
    Rig rig;
    for (const auto& row : kRows) {
        ScriptedPlugin& peer = rig.Add(row.id);
        if (row.arrange) row.arrange(rig.Registration(row.id), peer);
    }
    rig.Start();
    // These changes touch the managed plugin, so they have to come after Start.
    for (const auto& row : kRows)
        if (row.after) row.after(*rig.Managed(row.id));

    const std::vector<PluginListEntry> entries = rig.supervisor.ListPlugins();
    // Stops the test on a mismatch, because the loop pairs entries with rows by index and so also
    // checks that the list keeps the order of registration.
    ASSERT_EQ(entries.size(), std::size(kRows));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& row = kRows[i];
        const PluginListEntry& entry = entries[i];
        const config::PluginRegistration& registration = rig.Registration(row.id);
        SCOPED_TRACE(row.id);
        EXPECT_EQ(entry.id, row.id);
        EXPECT_EQ(entry.displayName, registration.display_name);
        // Listed as a full path, under the program's folder.
        EXPECT_EQ(entry.executable, u"C:\\Program Files\\Vantrel\\Plugins\\" + Rig::Wide(row.id) + u".exe");
        EXPECT_EQ(entry.enabled, row.enabled);
        EXPECT_EQ(entry.autoDisabled, row.autoDisabled);
        EXPECT_EQ(entry.running, row.running);
        EXPECT_EQ(entry.starting, row.starting);
        EXPECT_EQ(entry.dormant, row.dormant);
        EXPECT_EQ(entry.idle, row.idle);
        EXPECT_EQ(entry.capabilities, row.capabilities);
        EXPECT_EQ(entry.lastKnownClaims, row.claims);
        EXPECT_EQ(entry.roles, row.roles);
        EXPECT_EQ(entry.builtinPrefix, registration.builtin_prefix);
        EXPECT_EQ(entry.engineKey, registration.engine_key);
        EXPECT_EQ(entry.allowEngineCallbacks, registration.allow_engine_callbacks);
    }
}

// The decision is taken when the task runs, not when it is scheduled. If p.a is to be cleared but
// p.b has become the renderer by then, p.b stays; if p.a became the renderer in between, it is
// cleared.
TEST(PluginRegistrationsRenderer, ARendererIsClearedOnTheMainThreadOnlyWhenItIsStillThatPlugin) {
    const struct {
        const char* what;
        const char* rendererThen;  // when it is scheduled
        const char* rendererWhenRun;
        const char* id;
        bool posts;
        const char* rendererAfter;
    } kCases[] = {
        {"that plugin", "p.a", "p.a", "p.a", true, ""},
        {"another plugin", "p.a", "p.a", "p.b", true, "p.a"},
        {"none", "", "", "p.a", true, ""},
        {"changed to another before it ran", "p.a", "p.b", "p.a", true, "p.b"},
        {"changed to that plugin before it ran", "p.b", "p.a", "p.a", true, ""},
        {"the main thread cannot be reached", "p.a", "p.a", "p.a", false, "p.a"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.settings.SetRendererPlugin(c.rendererThen, 0x7);
        rig.Start();
        // Switched after Start, so that start-up itself can still post.
        rig.host.acceptPosts = c.posts;
        rig.supervisor.ScheduleRendererCleared(c.id);
        config::Settings expected = *rig.host.CurrentSettings();
        expected.renderer_plugin = c.rendererWhenRun;
        // Publishing between the scheduling and the run is what creates the change the task has to
        // notice.
        rig.host.Publish(expected);
        rig.RunPosted();
        expected.renderer_plugin = c.rendererAfter;
        // The role owners stay as they were.
        EXPECT_EQ(*rig.host.CurrentSettings(), expected);
        // The presentation is refreshed once when the renderer was really cleared, and not at all
        // when the task found another renderer or could not be posted.
        EXPECT_EQ(rig.host.presentationUpdates, std::string(c.rendererWhenRun) == c.id && c.posts ? 1 : 0);
    }
}

}  // namespace
}  // namespace vn::app
