// What real plugin processes add to scripts, as their catalogues arrive after the handshake: an added
// plugin's prefix and engine key become its registration's unless its catalogue is refused or they
// clash with a registered plugin's; a registered plugin whose prefix changed keeps drawing, but offers
// scripts nothing until it is added again.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/Win32/PluginSupervisorRig.h"
#include "Support/CapturedLines.h"
#include "Support/Eventually.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using rig::FindRegistration;
using rig::OpenLoggedProcess;
using testing::Eventually;
using testing::PluginPeerCopy;

// Each case steers a copy of a peer executable through a small text, runs it under the rig's
// supervisor and judges the outcome from three sides: what the supervisor answers, what the host
// was told to save, and what the peer wrote in its own log.
class PluginCataloguesWin32 : public rig::SupervisorRig {};

// The peer claims 0x430, which is the builtins and engine bits (0x30) plus events (0x400). Its one
// builtin is named from the prefix, so prefix "Tq" gives "TqEcho" and the catalogue agrees with
// itself whichever prefix a case tries.
std::string ScriptingSteer(const std::string& channel, const std::string& prefix, const std::string& engineKey) {
    return "channel=" + channel + "\nhandshake=1,2,0x430\nprefix=" + prefix + "\nengine_key=" + engineKey + "\nbuiltins=" +
           prefix + "Echo:1:1:5:5\nevents=ping:\n";
}

// The rows share one supervisor, so a row that is turned down must leave nothing registered for
// the next. "Adopted" comes last, which keeps the earlier rows judged against Older and Python
// alone.
TEST_F(PluginCataloguesWin32, AnAddedPluginAdoptsItsPrefixAndEngineKeyUnlessItsCatalogueIsRefusedOrTheyClash) {
    // Registered plugins whose executables are gone: only their prefix and engine key matter here.
    config::PluginRegistration older = Registration("1d0c7e52-6a3b-4f09-8e21-5b4c3a2d1e0f", u"Older", rig::UniqueChannelName("Older"));
    // "Ab" is expected to clash with this although it differs in both case and length, so the
    // check for clashes is more than a comparison for equality.
    older.builtin_prefix = "abc";  // as config.toml may hold it
    // Older and Python hold the same engine key, so the "py" row must name both of them.
    older.engine_key = "py";
    config::PluginRegistration python = Registration("2e1d8f63-7b4c-4a10-9f32-6c5d4b3e2f10", u"Python", rig::UniqueChannelName("Python"));
    python.builtin_prefix = "Py";
    python.engine_key = "py";
    Start({older, python});

    // Each row breaks one rule at a time: "tq" differs from the accepted "Tq" just by its capital,
    // "Ab" comes with a free engine key, and "Tz" is a free prefix with a taken key.
    const struct {
        const wchar_t* name;
        std::string prefix;
        std::string engineKey;
        AddPluginCode code;
        // Display names in the order of registration, as the vectors are compared element by
        // element; empty where the code is not a clash.
        std::vector<std::u16string> clashing;
    } kCases[] = {
        {L"Refused", "tq", "tq", AddPluginCode::CatalogueRefused, {}},
        {L"Prefixed", "Ab", "ab", AddPluginCode::PrefixClash, {u"Older"}},
        {L"Engined", "Tz", "py", AddPluginCode::EngineKeyClash, {u"Older", u"Python"}},
        {L"Adopted", "Tq", "tq", AddPluginCode::Added, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(base::Utf16ToUtf8(base::ToUtf16(c.name)));
        // A fresh executable and channel for each row, so that no row is turned down for a channel
        // name that an earlier one used.
        PluginPeerCopy peer = Peer(c.name, ScriptingSteer(rig::UniqueChannelName("Added"), c.prefix, c.engineKey));
        const AddPluginResult added = supervisor_->TryAddPlugin(base::ToUtf16(peer.ExePath()));
        EXPECT_EQ(added.code, c.code);
        EXPECT_EQ(added.clashingPlugins, c.clashing);
        // The catalogue is asked for exactly once whatever the outcome: a clash can be judged only
        // after the plugin has told its prefix and key.
        EXPECT_EQ(peer.CountStartingWith("recv ExtensionCatalogRequest v2 seq="), 1u);
        // Its events are asked for only under a prefix that passed the checks.
        EXPECT_EQ(peer.CountStartingWith("recv EventCatalogRequest v2 seq="), c.code == AddPluginCode::CatalogueRefused ? 0u : 1u);
        // By now the plugin has been launched and has answered, so turning it down must also end
        // its process.
        if (c.code != AddPluginCode::Added) {
            const base::UniqueHandle process = OpenLoggedProcess(peer, "pid ");
            EXPECT_TRUE(rig::HasEnded(process, 5000)) << "a refused plugin is ended";
            continue;
        }
        // The add only posts the save; without this call LastSaved() would have nothing of it.
        host_.RunPosted();
        const std::optional<std::vector<config::PluginRegistration>> saved = host_.LastSaved();
        ASSERT_TRUE(saved);
        const config::PluginRegistration* registration = FindRegistration(*saved, added.pluginId);
        ASSERT_TRUE(registration);
        EXPECT_EQ(registration->builtin_prefix, "Tq");
        EXPECT_EQ(registration->engine_key, "tq");
        const std::optional<PluginListEntry> entry = Entry(added.pluginId);
        ASSERT_TRUE(entry);
        // Masked, because the plugin also claims events (0x400), which this line does not judge.
        EXPECT_EQ(entry->capabilities & 0x30u, 0x30u) << "its builtins and engine are offered";
    }
    // Older, Python and the one adopted plugin: 2 + 1.
    EXPECT_EQ(supervisor_->ListPlugins().size(), 3u);
}

// The registration says "Tp" and the running plugin says "Tw", while the engine key is "tp" on
// both sides. The prefix alone must therefore be enough to withhold the engine as well as the
// builtins.
TEST_F(PluginCataloguesWin32, APrefixChangedSinceThePluginWasAddedIsRefusedWhileItsTrailGoesOn) {
    const std::string id = "3f2e9a74-8c5d-4b21-a043-7d6e5c4f3a21";
    const std::string channel = rig::UniqueChannelName("Changed");
    PluginPeerCopy peer = Peer(L"Changed", "channel=" + channel +
                                               "\nhandshake=1,2,0x431\nprefix=Tw\nengine_key=tp\nbuiltins=TwEcho:1:1:5:5\n"
                                               "events=ping:\n");
    config::PluginRegistration registration = Registration(id, u"Changed", channel, 0x431);
    registration.builtin_prefix = "Tp";
    registration.engine_key = "tp";
    // Must exist before Start, since the lines expected below are written while the plugin starts.
    testing::CapturedLines lines;
    Start({registration});

    ASSERT_TRUE(Running(id));
    // The whole list is compared, so a third line or the other order would fail too.
    EXPECT_EQ(lines.System(),
              (std::vector<std::u16string>{u"Plugin Changed: its script functions and script engine are unavailable until it is "
                                           u"added again -- its prefix changed from 'Tp' to 'Tw'",
                                           u"Plugin Changed: its events are unavailable until it starts again -- its prefix was "
                                           u"refused"}));
    const std::optional<PluginListEntry> entry = Entry(id);
    ASSERT_TRUE(entry);
    // 0x431 claimed, less the 0x30 of builtins and engine, leaves 0x401.
    EXPECT_EQ(entry->capabilities, 0x401u) << "its trail and events are granted, its builtins and engine not offered";
    EXPECT_EQ(peer.CountStartingWith("recv TrailSettings v2 "), 1u);
    // The events bit stays granted, yet the event catalogue is not requested, because the prefix
    // it would go under was refused.
    EXPECT_EQ(peer.CountStartingWith("recv EventCatalogRequest "), 0u);
    // 0x1 is the trail bit, one of the two still offered. One TrailSettings was already counted
    // above, so the wait below looks for the 120 sent here.
    EXPECT_TRUE(supervisor_->SendToPlugin(id, 0x1, BuildTrailSettingsMessage(120)));
    EXPECT_TRUE(Eventually([&] { return peer.Logged("recv TrailSettings v2 max=120"); }, 5s, 10ms)) << "its trail goes on";
}

}  // namespace
}  // namespace vn::app
