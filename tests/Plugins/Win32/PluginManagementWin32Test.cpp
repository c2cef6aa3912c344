// What the user does with plugins, over real plugin processes: adding one (probed, given an id, launched
// once and kept connected, saved relative to the program's folder, made the renderer when it draws),
// adding it twice, removing it, disabling and enabling it, and opening the settings window of one that
// is not running.
#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/Win32/PluginSupervisorRig.h"
#include "Support/Eventually.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using rig::FindRegistration;
using rig::OpenLoggedProcess;
using testing::Eventually;
using testing::PluginPeerCopy;

// regex_match needs the whole text to fit, so braces, spaces around it or upper-case digits fail.
// The pattern is static and is thus built once.
bool IsGuidText(const std::string& text) {
    static const std::regex kGuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    return std::regex_match(text, kGuid);
}

// The cases act through the supervisor as the user would, then compare its list of plugins, the
// settings the host received and the peer's log. Saves and presentation updates are read after
// RunPosted(), which plays the main thread.
class PluginManagementWin32 : public rig::SupervisorRig {};

TEST_F(PluginManagementWin32, AnAddedPluginRunsIsSavedUnderANewIdRelativeToTheProgramAndBecomesTheRendererOfItsRoles) {
    Start();
    const std::string channel = rig::UniqueChannelName("Trails");
    // The executable lies in a subfolder, so that the saved relative path has a folder part to
    // show. The claim 0x2 is the hint role alone, which lets the case check that the other roles
    // stay where they were.
    PluginPeerCopy peer = Peer(L"Trails", "channel=" + channel + "\nhandshake=1,2,0x2\n", L"plugins");

    const AddPluginResult added = supervisor_->TryAddPlugin(base::ToUtf16(peer.ExePath()));
    ASSERT_EQ(added.code, AddPluginCode::Added);
    EXPECT_TRUE(IsGuidText(added.pluginId)) << added.pluginId;
    EXPECT_TRUE(added.claimsPresentation);
    EXPECT_TRUE(added.clashingPlugins.empty());
    // The probe for the channel name also ran this executable, but it does not count as a launch.
    EXPECT_EQ(peer.Launches().size(), 1u);
    // Logged just after the Pong went out, so possibly after the add returned.
    EXPECT_TRUE(Eventually([&] { return peer.Logged("sent Pong seq=1"); }, 5s, 10ms)) << "connected through its first heartbeat";
    const std::optional<std::string> arguments = peer.LoggedAfter("args ");
    ASSERT_TRUE(arguments);
    EXPECT_NE(arguments->find("-ConfigDirectory \"" + base::Utf16ToUtf8(ProgramFolder())), std::string::npos) << *arguments;
    const std::optional<std::string> reply = peer.LoggedAfter("recv HandshakeReply v2 ");
    ASSERT_TRUE(reply);
    // The space after 0x2 belongs to the match: without it 0x20 would pass as well.
    EXPECT_NE(reply->find("caps=0x2 "), std::string::npos) << *reply;

    // Checked before RunPosted() on purpose; a save made directly on the adding thread would show
    // up here.
    EXPECT_TRUE(host_.Saved().empty()) << "the registration is saved on the main thread";
    host_.RunPosted();
    const std::optional<std::vector<config::PluginRegistration>> saved = host_.LastSaved();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), 1u);
    const config::PluginRegistration& registration = saved->front();
    EXPECT_EQ(registration.id, added.pluginId);
    EXPECT_EQ(registration.display_name, u"Trails");
    // The program's folder is cut from the front of the full path, and what follows it is kept.
    EXPECT_EQ(registration.exe_path, u"plugins\\Trails.exe");
    EXPECT_EQ(registration.channel_name, base::Utf8ToUtf16(channel));
    EXPECT_TRUE(registration.enabled);
    EXPECT_FALSE(registration.auto_disabled_due_to_failure);
    EXPECT_EQ(registration.last_known_claims, 0x2u);
    const std::vector<std::shared_ptr<PluginProcessSupervisor::ManagedPlugin>> plugins = supervisor_->Plugins();
    ASSERT_EQ(plugins.size(), 1u);
    // Compared with the live channel too, so the saved value is tied to the grant and not merely
    // to what the handshake asked for.
    EXPECT_EQ(registration.last_known_claims, plugins.front()->channel->AcceptedCapabilities()) << "what it was granted";

    const std::vector<config::Settings> updates = host_.PresentationUpdates();
    // One update carries both changes, the renderer's id and the role's owner. The untouched roles
    // are compared with a freshly made Settings, so the case does not depend on what the defaults
    // are.
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates.front().renderer_plugin, added.pluginId);
    EXPECT_EQ(updates.front().gesture_trail.hint_owner, config::PresentationOwner::Plugin);
    EXPECT_EQ(updates.front().gesture_trail.draw_owner, config::Settings{}.gesture_trail.draw_owner) << "only the roles it claimed";
    EXPECT_EQ(updates.front().display_message.owner, config::Settings{}.display_message.owner);

    const std::optional<PluginListEntry> entry = Entry(added.pluginId);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->running);
    EXPECT_EQ(entry->displayName, u"Trails");
    EXPECT_EQ(entry->capabilities, 0x2u);

    // The same executable answers the probe with the same channel name, which the running plugin
    // already holds. The add stops there, before any launch, and names the holder.
    const AddPluginResult again = supervisor_->TryAddPlugin(base::ToUtf16(peer.ExePath()));
    EXPECT_EQ(again.code, AddPluginCode::ChannelNameTaken);
    EXPECT_EQ(again.clashingPlugins, std::vector<std::u16string>{u"Trails"});
    EXPECT_TRUE(again.pluginId.empty());
    EXPECT_EQ(peer.Launches().size(), 1u) << "the second add probed it but never launched it";
    EXPECT_EQ(supervisor_->ListPlugins().size(), 1u);
    EXPECT_TRUE(Running(added.pluginId)) << "the first one is untouched";
}

// The plugin claims 0x40, the settings window, and nothing that draws. Its removal must therefore
// end the process and drop the registration without touching the presentation.
TEST_F(PluginManagementWin32, ARemovedPluginIsAskedToExitEndsAndIsNoLongerSaved) {
    Start();
    PluginPeerCopy peer = Peer(L"Removed", "channel=" + rig::UniqueChannelName("Removed") + "\nhandshake=1,2,0x40\n");
    const AddPluginResult added = supervisor_->TryAddPlugin(base::ToUtf16(peer.ExePath()));
    ASSERT_EQ(added.code, AddPluginCode::Added);
    EXPECT_FALSE(added.claimsPresentation);
    // Opened while the process runs: the handle goes on naming this process after it ends, which a
    // process id alone would not do.
    const base::UniqueHandle process = OpenLoggedProcess(peer, "pid ");
    ASSERT_TRUE(process);
    // Lets the add's save through first. If the removal then posted none, the last saved list
    // would still hold this plugin and the check for an empty one would fail.
    host_.RunPosted();

    EXPECT_TRUE(supervisor_->RemovePlugin(added.pluginId));
    EXPECT_TRUE(rig::HasEnded(process, 5000));
    EXPECT_TRUE(peer.Logged("recv Shutdown v2"));
    EXPECT_TRUE(peer.Logged("exit 0")) << "it left on its own when asked";
    EXPECT_TRUE(supervisor_->ListPlugins().empty());
    host_.RunPosted();
    const std::optional<std::vector<config::PluginRegistration>> saved = host_.LastSaved();
    // A list must have been saved, and that list must be empty; no save at all is a different
    // result.
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->empty());
    EXPECT_TRUE(host_.PresentationUpdates().empty()) << "it drew nothing, so no role moved";
    // The id is unknown by now, so a second removal answers false.
    EXPECT_FALSE(supervisor_->RemovePlugin(added.pluginId));
    EXPECT_EQ(peer.Launches().size(), 1u);
}

// Disabling takes effect by ending the process. Enabling is followed by a wait, because the start
// is left to a later round of the watchdog.
TEST_F(PluginManagementWin32, ADisabledPluginEndsAndOnceEnabledTheWatchdogStartsItAgain) {
    const std::string id = "0c6f1d2e-3a4b-4c5d-8e9f-a0b1c2d3e4f5";
    const std::string channel = rig::UniqueChannelName("Toggled");
    PluginPeerCopy peer = Peer(L"Toggled", "channel=" + channel + "\nhandshake=1,2,0x80\n");
    Start({Registration(id, u"Toggled", channel)});
    ASSERT_TRUE(Running(id)) << "a plugin that never connected is started with the program";
    ASSERT_EQ(peer.Launches().size(), 1u);
    // Held from before the disabling, so the end of exactly this process can be awaited.
    const base::UniqueHandle first = OpenLoggedProcess(peer, "pid ");
    ASSERT_TRUE(first);

    EXPECT_TRUE(supervisor_->SetPluginEnabled(id, false));
    EXPECT_TRUE(rig::HasEnded(first, 5000));
    EXPECT_TRUE(peer.Logged("recv Shutdown v2"));
    std::optional<PluginListEntry> entry = Entry(id);
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->enabled);
    EXPECT_FALSE(entry->running);
    EXPECT_FALSE(entry->starting);
    host_.RunPosted();
    std::optional<std::vector<config::PluginRegistration>> saved = host_.LastSaved();
    ASSERT_TRUE(saved);
    ASSERT_TRUE(FindRegistration(*saved, id));
    EXPECT_FALSE(FindRegistration(*saved, id)->enabled);
    // The registration was made without any claims given; 0x80 comes from the peer's handshake and
    // is kept although the plugin is now disabled.
    EXPECT_EQ(FindRegistration(*saved, id)->last_known_claims, 0x80u) << "what it was granted at start-up";

    EXPECT_TRUE(supervisor_->SetPluginEnabled(id, true));
    ASSERT_TRUE(Eventually([&] { return Running(id); }, 10s, 20ms)) << "the watchdog starts it within a few rounds";
    // One launch at start-up and one by the watchdog.
    EXPECT_EQ(peer.Launches().size(), 2u);
    const base::UniqueHandle second = OpenLoggedProcess(peer, "pid ");
    EXPECT_TRUE(second);
    // The first process has ended, so this also shows that the handle belongs to the new one.
    EXPECT_FALSE(rig::HasEnded(second));
    host_.RunPosted();
    saved = host_.LastSaved();
    ASSERT_TRUE(saved);
    ASSERT_TRUE(FindRegistration(*saved, id));
    EXPECT_TRUE(FindRegistration(*saved, id)->enabled);
}

// The two peers differ in the bit 0x40: 0x41 is a trail and a settings window, 0x1 a trail alone.
// The last known claims decide which of them is worth starting.
TEST_F(PluginManagementWin32, ThePluginOfASettingsWindowIsStartedOnRequestAndAskedToOpenIt) {
    const std::string withWindow = "5b2d8c1a-6e4f-4a3b-9c7d-1f0e2d3c4b5a";
    const std::string withoutWindow = "9e8d7c6b-5a4f-4e3d-8c2b-1a0f9e8d7c6b";
    const std::string withWindowChannel = rig::UniqueChannelName("Settings");
    const std::string withoutWindowChannel = rig::UniqueChannelName("NoWindow");
    // Both drew a trail when they last ran, and neither is the renderer: neither is wanted by itself.
    PluginPeerCopy settings = Peer(L"Settings", "channel=" + withWindowChannel + "\nhandshake=1,2,0x41\n");
    PluginPeerCopy noWindow = Peer(L"NoWindow", "channel=" + withoutWindowChannel + "\nhandshake=1,2,0x1\n");
    Start({Registration(withWindow, u"Settings", withWindowChannel, 0x41), Registration(withoutWindow, u"NoWindow", withoutWindowChannel, 0x1)});
    std::optional<PluginListEntry> entry = Entry(withWindow);
    ASSERT_TRUE(entry);
    // Idle means enabled but not wanted now; the empty launch list shows that the program's start
    // left it alone.
    EXPECT_TRUE(entry->idle);
    EXPECT_FALSE(entry->running);
    EXPECT_TRUE(settings.Launches().empty());

    // Answered from the saved claims, without starting the plugin to ask it; the last line of the
    // case checks that it never ran.
    EXPECT_FALSE(supervisor_->OpenPluginSettings(withoutWindow)) << "known to have no settings window";
    // Well formed, but registered by nobody.
    EXPECT_FALSE(supervisor_->OpenPluginSettings("00000000-0000-0000-0000-000000000000"));
    EXPECT_TRUE(supervisor_->OpenPluginSettings(withWindow));
    // The process has to start and connect before it can be asked, hence the wait of up to 10 s.
    EXPECT_TRUE(Eventually([&] { return settings.Logged("recv OpenSettings v2"); }, 10s, 20ms));
    EXPECT_EQ(settings.Launches().size(), 1u);
    EXPECT_TRUE(Running(withWindow));
    EXPECT_TRUE(noWindow.Launches().empty()) << "not started for nothing";
}

}  // namespace
}  // namespace vn::app
