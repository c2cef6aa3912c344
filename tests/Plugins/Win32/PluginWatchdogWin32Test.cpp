// The watchdog over real plugin processes and its own thread: a plugin that stops answering heartbeats is
// ended and started again, and one that keeps failing to start is disabled until it is re-armed. Both run
// side by side in one case, which waits out two missed heartbeats (about 15 s) in real time.
#include <windows.h>

#include <string>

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

class PluginWatchdogWin32 : public rig::SupervisorRig {};

TEST_F(PluginWatchdogWin32, APluginThatStopsAnsweringIsRestartedAndOneThatKeepsFailingIsDisabledUntilRearmed) {
    const std::string silentId = "3d4e5f60-7182-4a93-b4c5-d6e7f8091a2b";
    const std::string failingId = "7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d";
    const std::string silentChannel = rig::UniqueChannelName("Silent");
    const std::string failingChannel = rig::UniqueChannelName("Failing");
    // Both claim no presentation role, so both are wanted whenever they are enabled. The first answers
    // the launch's Ping 1 and none of the watchdog's; the second ends before it opens its channel.
    const std::string claims = "handshake=1,2,0x80\n";
    PluginPeerCopy silent = Peer(L"Silent", "channel=" + silentChannel + "\n" + claims + "pong_until=1\n");
    PluginPeerCopy failing = Peer(L"Failing", "channel=" + failingChannel + "\n" + claims + "exit_at_start=1\n");
    Start({Registration(silentId, u"Silent", silentChannel), Registration(failingId, u"Failing", failingChannel)});
    ASSERT_TRUE(Running(silentId));
    ASSERT_TRUE(Eventually([&] { return silent.Logged("sent Pong seq=1"); }, 5s, 10ms));
    const base::UniqueHandle first = OpenLoggedProcess(silent, "pid ");
    ASSERT_TRUE(first);
    // Read at its next start only: the relaunched plugin answers again.
    ASSERT_TRUE(silent.Steer("channel=" + silentChannel + "\n" + claims));

    // Three failed starts in a row (at start-up, 2 s later, 5 s after that) disable it.
    ASSERT_TRUE(Eventually(
        [&] {
            const std::optional<PluginListEntry> entry = Entry(failingId);
            return entry && entry->autoDisabled;
        },
        15s, 50ms));
    EXPECT_EQ(failing.Launches().size(), 3u);
    std::optional<PluginListEntry> entry = Entry(failingId);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->enabled) << "disabled by the watchdog, not by the user";
    EXPECT_FALSE(entry->starting);
    host_.RunPosted();
    std::optional<std::vector<config::PluginRegistration>> saved = host_.LastSaved();
    ASSERT_TRUE(saved);
    ASSERT_TRUE(FindRegistration(*saved, failingId));
    EXPECT_TRUE(FindRegistration(*saved, failingId)->auto_disabled_due_to_failure);

    ASSERT_TRUE(failing.Steer("channel=" + failingChannel + "\n" + claims));
    EXPECT_TRUE(supervisor_->RearmPlugin(failingId));
    EXPECT_TRUE(Eventually([&] { return Running(failingId); }, 10s, 20ms)) << "re-armed, the watchdog starts it";
    EXPECT_EQ(failing.Launches().size(), 4u);
    host_.RunPosted();
    saved = host_.LastSaved();
    ASSERT_TRUE(saved);
    ASSERT_TRUE(FindRegistration(*saved, failingId));
    EXPECT_FALSE(FindRegistration(*saved, failingId)->auto_disabled_due_to_failure);

    // The watchdog's Pings come 5 s apart; the second one unanswered ends the plugin.
    EXPECT_TRUE(Eventually([&] { return silent.Logged("skip Pong seq=2"); }, 10s, 50ms));
    ASSERT_TRUE(Eventually([&] { return rig::HasEnded(first); }, 20s, 50ms)) << "ended after two missed heartbeats";
    EXPECT_TRUE(silent.Logged("skip Pong seq=3"));
    EXPECT_FALSE(silent.Logged("recv Shutdown v2")) << "a plugin that does not answer is not asked, it is ended";
    ASSERT_TRUE(Eventually([&] { return silent.Launches().size() == 2 && Running(silentId); }, 10s, 20ms))
        << "and started again at once";
    const base::UniqueHandle second = OpenLoggedProcess(silent, "pid ");
    ASSERT_TRUE(second);
    EXPECT_FALSE(rig::HasEnded(second));
    const std::vector<std::string> launches = silent.Launches();
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_NE(launches[0], launches[1]) << "a new process";
}

}  // namespace
}  // namespace vn::app
