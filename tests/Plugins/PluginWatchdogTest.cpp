/*
 * Drives a plugin supervisor's watchdog through scripted plugins on a fake clock, checking when it
 * launches, pings, stops, relaunches or disables them. Most tests build a rig, add peers, adjust
 * rig.settings or the registration and only then call Start, which makes the first launches. They
 * then step time with RunRoundsTo and compare the supervisor's record, the peer's processes and
 * the host's saves after chosen rounds. Rounds are 500 ms apart, so a change made between two
 * calls is seen by the next round. Settings altered after Start must go through host.Publish, and
 * saves appear only once RunPosted has run the queued work.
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

// rolesGainedAt holds a bare tick count rather than a time point, so a test that backdates it has
// to convert first.
std::int64_t TicksAt(PluginClockPoint at) { return at.time_since_epoch().count(); }

// Rows of a timeline take effect just before the round at their time (after the round before it) and
// are checked after it; times are milliseconds after start-up connected the plugin.
enum class Event { None, Hang, Wake, Die };

// Only flips flags on the fake process; the supervisor is not told and has to find out in its next
// round. The flags belong to one process, so a relaunched plugin starts out answering again. Hang
// keeps the process running, which is why it later has to be killed, while Die leaves nothing to
// kill.
void Apply(Event event, ScriptedPlugin& peer) {
    switch (event) {
        case Event::None: break;
        case Event::Hang: peer.Process()->hung = true; break;
        case Event::Wake: peer.Process()->hung = false; break;
        case Event::Die: peer.Process()->ended = true; break;
    }
}

// Each story is one plugin's life on a single clock, so its rows must be in ascending time and
// each builds on the state the previous one left. Heartbeats fall 5 s apart, counted from the
// latest launch, whose own ping is number 1: the steady story reaches 1 + 60000 / 5000 = 13 pings
// at one minute.
TEST(PluginWatchdogHeartbeat, APluginIsRelaunchedAtItsSecondMissedHeartbeatOrTenSecondsAfterItsProcessDied) {
    struct Row {
        std::int64_t at;
        Event event;
        std::uint32_t pings;  // sent to the record so far, the launch's included
        // Misses in a row, not in total: an answered heartbeat or a relaunch brings it back to 0.
        std::uint32_t missed;
        std::size_t processes;
        bool connected;
    };
    // In the third story the hang set just before 5500 still costs the answer to the ping sent at
    // 5000, so 10000 counts a miss. Waking before 10500 lets the ping of 10000 be answered, and
    // 15000 clears the count. In the last story the death is noticed at 2500, so the relaunch is
    // due at 2500 + 10000 = 12500 and the next ping 5 s later, at 17500.
    const struct {
        const char* what;
        int killed;  // the first process was ended while it still ran
        std::vector<Row> rows;
    } kStories[] = {
        {"answers every ping",
         0,
         {{4500, Event::None, 1, 0, 1, true},
          {5000, Event::None, 2, 0, 1, true},
          {9500, Event::None, 2, 0, 1, true},
          {10000, Event::None, 3, 0, 1, true},
          {60000, Event::None, 13, 0, 1, true}}},
        // The launch's ping was its last answer: the check 5 s on finds it answered, the next one
        // counts the first miss, the third ends it and launches it again in the same round.
        {"stops answering right after its answered ping",
         1,
         {{500, Event::Hang, 1, 0, 1, true},
          {5000, Event::None, 2, 0, 1, true},
          {10000, Event::None, 3, 1, 1, true},
          {14500, Event::None, 3, 1, 1, true},
          {15000, Event::None, 4, 0, 2, true},
          {20500, Event::None, 5, 0, 2, true}}},
        {"misses one heartbeat and answers the next",
         0,
         {{5000, Event::None, 2, 0, 1, true},
          {5500, Event::Hang, 2, 0, 1, true},
          {10000, Event::None, 3, 1, 1, true},
          {10500, Event::Wake, 3, 1, 1, true},
          {15000, Event::None, 4, 0, 1, true},
          {20000, Event::None, 5, 0, 1, true}}},
        {"its process dies",
         0,
         {{2500, Event::Die, 1, 0, 1, false},
          {12000, Event::None, 1, 0, 1, false},
          {12500, Event::None, 2, 0, 2, true},
          {18000, Event::None, 3, 0, 2, true}}},
    };
    for (const auto& story : kStories) {
        SCOPED_TRACE(story.what);
        Rig rig;
        ScriptedPlugin& peer = rig.Add("p.a");
        rig.Start();
        // The record is fetched once and kept: a relaunch reuses it, so the same pointer shows the
        // state of the first and the second process.
        const std::shared_ptr<ManagedPlugin> plugin = rig.Managed("p.a");
        ASSERT_TRUE(plugin->connected.load());
        // A failure counted earlier: neither a missed heartbeat nor a death adds to it, and nobody
        // here was connected long enough to have it forgiven.
        plugin->consecutiveFailures = 1;
        for (const Row& row : story.rows) {
            SCOPED_TRACE(row.at);
            rig.RunRoundsTo(row.at - 500);
            Apply(row.event, peer);
            rig.RunRoundsTo(row.at);
            // The counter runs on across a relaunch instead of starting over: the hung story has 3
            // pings before 15000 and 4 after the second launch.
            EXPECT_EQ(plugin->pingCounter, row.pings);
            EXPECT_EQ(plugin->missedHeartbeats.load(), row.missed);
            EXPECT_EQ(peer.processes.size(), row.processes);
            EXPECT_EQ(plugin->connected.load(), row.connected);
            EXPECT_EQ(plugin->consecutiveFailures, 1u);
        }
        // Index 0 is meant here, since after a relaunch the peer's current process is the new one.
        // A hung process is still running when it is ended and counts 1; one that died by itself
        // counts 0.
        EXPECT_EQ(peer.processes[0]->terminatedWhileRunning, story.killed);
        // A stop is reported for the process that was replaced, not for the one still running,
        // hence one fewer than the processes.
        EXPECT_EQ(rig.stopped.size(), peer.processes.size() - 1);
    }
}

// Traces the back-off: a plugin that cannot start fails at 0, again at 0 + 2 s = 2000 and a third
// time at 2000 + 5 s = 7000, which disables it. The rows at 1500 and 6500 are the last rounds
// before each retry and prove that it does not come early.
TEST(PluginWatchdogFailures, ThreeFailedLaunchesInARowRetryAfterTwoThenFiveSecondsAndThenDisableThePlugin) {
    struct Row {
        std::int64_t at;
        std::size_t starts;
        std::uint32_t failures;
        bool disabled;
    };
    const struct {
        const char* what;
        bool startFails;  // else it never handshakes, and each launch takes its 5 s
        // For the plugin that never handshakes, the launch begun at 2000 ends at 7000, so the
        // third starts at 7000 + 5000 = 12000. That launch runs to its end inside its round, so
        // the row at 12000 already shows the third failure.
        std::vector<Row> rows;
    } kKinds[] = {
        {"does not start",
         true,
         {{0, 1, 1, false}, {1500, 1, 1, false}, {2000, 2, 2, false}, {6500, 2, 2, false}, {7000, 3, 3, true}, {60000, 3, 3, true}}},
        // The delays count from the end of the failed launch.
        {"never handshakes",
         false,
         {{0, 1, 1, false}, {1500, 1, 1, false}, {2000, 2, 2, false}, {11500, 2, 2, false}, {12000, 3, 3, true}, {60000, 3, 3, true}}},
    };
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        Rig rig;
        ScriptedPlugin& peer = rig.Add("p.a");
        peer.startFails = kind.startFails;
        // Only matters when the start succeeds: the process then runs but never completes its
        // handshake. When starting fails, it does not get as far as a handshake.
        peer.handshakes = kind.startFails;
        rig.Start();
        const std::shared_ptr<ManagedPlugin> plugin = rig.Managed("p.a");
        for (const Row& row : kind.rows) {
            SCOPED_TRACE(row.at);
            rig.RunRoundsTo(row.at);
            EXPECT_EQ(rig.launcher.starts.size(), row.starts);
            EXPECT_EQ(plugin->consecutiveFailures, row.failures);
            EXPECT_EQ(plugin->registration.auto_disabled_due_to_failure, row.disabled);
            // Only the disabling is saved.
            EXPECT_EQ(rig.host.posted.size(), row.disabled ? 1u : 0u);
        }
        // Posting merely queues the save; the host records nothing until the queue is run, so this
        // must come before looking at saved.
        rig.RunPosted();
        ASSERT_EQ(rig.host.saved.size(), 1u);
        // Built from the configured registration with one flag changed, so the comparison also
        // fails if the save altered anything else in it.
        config::PluginRegistration expected = rig.settings.plugins[0];
        expected.auto_disabled_due_to_failure = true;
        EXPECT_EQ(rig.host.saved[0], std::vector<config::PluginRegistration>{expected});
    }
}

// Forgiveness needs three things in the same round: a heartbeat check is due, the last ping was
// answered, and the connection is at least 300 s old. The first three cases pin the limit as
// inclusive; the last two take away one of the other conditions while the connection is 400 s old.
TEST(PluginWatchdogFailures, FailuresAreForgivenAtTheFirstAnsweredHeartbeatAfterFiveMinutesConnected) {
    const struct {
        const char* what;
        std::chrono::seconds connectedFor;  // at the round checked
        std::int64_t at;                    // the round checked
        bool hangsAfterFirstCheck;
        std::uint32_t failures;
        std::uint32_t missed;
    } kCases[] = {
        {"answered after 299 s", 299s, 5000, false, 2, 0},
        {"answered after 300 s", 300s, 5000, false, 0, 0},
        {"answered after 301 s", 301s, 5000, false, 0, 0},
        {"a round without a heartbeat check", 400s, 4500, false, 2, 0},
        {"an unanswered heartbeat", 400s, 10000, true, 2, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        ScriptedPlugin& peer = rig.Add("p.a");
        rig.Start();
        const std::shared_ptr<ManagedPlugin> plugin = rig.Managed("p.a");
        // Two is the highest count that leaves the plugin enabled, since a third failure in a row
        // disables it.
        plugin->consecutiveFailures = 2;
        // The hang has to come after the check at 5000, so that the ping sent there goes
        // unanswered and the check at 10000 counts the miss.
        if (c.hangsAfterFirstCheck) {
            rig.RunRoundsTo(5000);
            ASSERT_EQ(plugin->consecutiveFailures, 2u);  // connected for only 5 s by then
            peer.Process()->hung = true;
        }
        rig.RunRoundsTo(c.at - 500);
        // Backdates the connection instead of running five minutes of rounds. The clock stands one
        // round before the checked one, hence the added 500 ms: for 300 s at round 5000 it reads
        // 4500, and 4500 + 500 ms - 300 s makes the connection exactly 300 s old when that round
        // runs.
        plugin->connectedAt = rig.clock.Now() + 500ms - c.connectedFor;
        rig.RunRoundsTo(c.at);
        EXPECT_EQ(plugin->consecutiveFailures, c.failures);
        EXPECT_EQ(plugin->missedHeartbeats.load(), c.missed);
        EXPECT_TRUE(plugin->connected.load());
    }
}

// The notice is sent before the first round, so the round at 500 is the one that sees it and the
// two seconds run from there: a plugin that stays is ended at 500 + 2000 = 2500. One that leaves
// sooner is completed by the first round after its end, so an end at 1200 is noticed at 1500.
TEST(PluginWatchdogExit, AnAnnouncedExitIsCompletedWhenTheProcessEndsOrTwoSecondsAfterTheRoundThatSawIt) {
    const struct {
        const char* what;
        std::int64_t endsAt;  // -1: it keeps running
        std::int64_t stoppedAt;
        int killed;
    } kCases[] = {
        {"leaves with its notice", 0, 500, 0},
        {"leaves 1.2 s later", 1200, 1500, 0},
        {"stays", -1, 2500, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        ScriptedPlugin& peer = rig.Add("p.a");
        rig.Start();
        const std::shared_ptr<ManagedPlugin> plugin = rig.Managed("p.a");
        peer.Sends(Frame(K(PresentationMessageType::ExitNotice)));
        for (std::int64_t at = 500; at <= 3000; at += 500) {
            SCOPED_TRACE(at);
            // Strictly less, so the end falls before the round that is about to run: with endsAt
            // 1200 the flag is first set ahead of the round at 1500, and with 0 ahead of the one
            // at 500.
            if (c.endsAt >= 0 && c.endsAt < at) peer.Process()->ended = true;
            rig.RunRoundsTo(at);
            // The plugin still counts as connected between its notice and the completion of the
            // exit.
            EXPECT_EQ(plugin->connected.load(), at < c.stoppedAt);
        }
        EXPECT_EQ(peer.Process()->terminatedWhileRunning, c.killed);
        EXPECT_EQ(rig.stopped, std::vector<std::string>{"p.a"});
        // The announcement concerned the process that has gone, so completing the exit resets it.
        EXPECT_FALSE(plugin->exitAnnounced.load());
    }
}

// Each case stages the record as it would stand at the moment of exit, lets the plugin leave with
// notice, and checks what the following rounds make of it. A needed renderer is started again if
// it owned nothing, had gained its roles less than 2000 ms before, or was started on request;
// otherwise it goes dormant. Being the preview's target has the same effect as being needed.
TEST(PluginWatchdogExit, AfterAnAnnouncedExitAPluginSleepsStaysStoppedOrIsStartedAgainByWhatItOffersAndOwned) {
    // RendererNotNeeded names the plugin as renderer but gives it nothing to draw; the two needed
    // variants also hand message display to the plugin side, and OtherRendererNeeded names a
    // different plugin.
    enum class Demand { None, RendererNotNeeded, RendererNeeded, OtherRendererNeeded };
    // Dormant keeps the channel open without a process, Closed gives up the channel too, and
    // Restarted keeps the channel and gets a second process.
    enum class After { Dormant, Closed, Restarted };
    const struct {
        const char* what;
        std::uint32_t granted;
        const char* prefix;
        Demand demand;
        bool previewTarget;
        bool startedOnRequest;
        std::uint32_t rolesAtExit;
        std::chrono::milliseconds rolesGainedAgo;  // 0: never gained any
        After after;
    } kCases[] = {
        {"offers scripts", 0x1, "sc", Demand::RendererNeeded, false, false, 0, 0ms, After::Dormant},
        {"offers events", 0x401, "", Demand::RendererNeeded, false, false, 0, 0ms, After::Dormant},
        {"offers action-run notices", 0x801, "", Demand::RendererNeeded, false, false, 0, 0ms, After::Dormant},
        {"claims no presentation role", 0x80, "", Demand::None, false, false, 0, 0ms, After::Dormant},
        {"was started for its settings window", 0x41, "", Demand::None, false, true, 0, 0ms, After::Closed},
        {"the renderer while none is needed", 0x1, "", Demand::RendererNotNeeded, false, true, 0, 0ms, After::Closed},
        {"another plugin is the renderer needed", 0x1, "", Demand::OtherRendererNeeded, false, true, 0, 0ms, After::Closed},
        {"the needed renderer, owning nothing", 0x1, "", Demand::RendererNeeded, false, false, 0, 0ms, After::Restarted},
        {"the needed renderer, 1999 ms after gaining roles", 0x1, "", Demand::RendererNeeded, false, false, 0x1, 1999ms,
         After::Restarted},
        {"the needed renderer, 2000 ms after gaining roles", 0x1, "", Demand::RendererNeeded, false, false, 0x1, 2000ms,
         After::Dormant},
        {"the needed renderer, having drawn a while", 0x3, "", Demand::RendererNeeded, false, false, 0x3, 60000ms, After::Dormant},
        {"the needed renderer, started on request", 0x1, "", Demand::RendererNeeded, false, true, 0x1, 60000ms, After::Restarted},
        {"the preview's target, having drawn a while", 0x1, "", Demand::None, true, false, 0x1, 60000ms, After::Dormant},
        {"the preview's target, owning nothing", 0x1, "", Demand::None, true, false, 0, 0ms, After::Restarted},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        ScriptedPlugin& peer = rig.Add("p.a", c.granted);
        rig.Registration("p.a").builtin_prefix = c.prefix;
        if (c.demand != Demand::None) rig.settings.renderer_plugin = c.demand == Demand::OtherRendererNeeded ? "p.other" : "p.a";
        if (c.demand == Demand::RendererNeeded || c.demand == Demand::OtherRendererNeeded)
            rig.settings.display_message.owner = config::PresentationOwner::Plugin;
        rig.Start();  // never connected, so wanted at start-up; it claims what it was granted from then on
        const std::shared_ptr<ManagedPlugin> plugin = rig.Managed("p.a");
        ASSERT_TRUE(plugin->connected.load());
        ASSERT_EQ(plugin->registration.last_known_claims, c.granted);
        // Written after Start because these fields describe a running plugin; whatever start-up
        // put there is replaced by the case's values.
        plugin->previewTarget = c.previewTarget;
        plugin->startedOnRequest = c.startedOnRequest;
        plugin->ownedRoles.store(c.rolesAtExit);
        if (c.rolesGainedAgo != 0ms) plugin->rolesGainedAt.store(TicksAt(rig.clock.Now() - c.rolesGainedAgo));
        // Notice and end arrive together, so the exit is completed in the round at 500 rather than
        // after the two seconds' grace.
        peer.Sends(Frame(K(PresentationMessageType::ExitNotice)));
        peer.Process()->ended = true;

        rig.RunRoundsTo(500);
        EXPECT_FALSE(plugin->connected.load());
        // The request is used up by the exit, even where it was the reason for the restart.
        EXPECT_FALSE(plugin->startedOnRequest);
        EXPECT_EQ(plugin->dormant, c.after == After::Dormant);
        EXPECT_EQ(plugin->channelCreated, c.after != After::Closed);
        EXPECT_EQ(peer.channel->open, c.after != After::Closed);
        // The restart is seen one round later: at 500 the plugin is disconnected in all cases, and
        // by 1000 a restarted one has its second process.
        rig.RunRoundsTo(1000);
        const std::size_t processes = c.after == After::Restarted ? 2 : 1;
        EXPECT_EQ(peer.processes.size(), processes);
        EXPECT_EQ(plugin->connected.load(), c.after == After::Restarted);
        // Nothing changes by itself later on.
        rig.RunRoundsTo(30000);
        EXPECT_EQ(peer.processes.size(), processes);
        // An announced exit is not a failure, so neither the exit nor the restart brings the
        // plugin closer to being disabled.
        EXPECT_EQ(plugin->consecutiveFailures, 0u);
    }
}

// One plugin lives through the whole timeline and the settings changes add up. At 8000, for
// example, hints are still owned by the plugin but their window is off, so no role is left and it
// stops; at 10000 messages still need a renderer, but a different one is named.
TEST(PluginWatchdogDemand, APresentationPluginRunsWhileItIsTheRendererARoleNeeds) {
    using Change = std::function<void(config::Settings&)>;
    const struct {
        std::int64_t at;
        const char* what;
        Change change;  // null: none
        bool connected;
        std::size_t processes;
        std::size_t shutdowns;  // asked to exit so far
    } kTimeline[] = {
        {500, "not the renderer", nullptr, false, 0, 0},
        {1000, "the renderer with a styled trail", [](auto& s) { s.SetRendererPlugin("p.trail", 0x1); }, true, 1, 0},
        {6000, "still it", nullptr, true, 1, 0},
        {6500, "the trail drawn by the program again", [](auto& s) { s.gesture_trail.draw_owner = config::PresentationOwner::Internal; },
         false, 1, 1},
        {7000, "hints shown by the plugin", [](auto& s) { s.gesture_trail.hint_owner = config::PresentationOwner::Plugin; }, true, 2,
         1},
        {8000, "the hint window turned off", [](auto& s) { s.hint_window.enabled = false; }, false, 2, 2},
        {9000, "messages shown by the plugin", [](auto& s) { s.display_message.owner = config::PresentationOwner::Plugin; }, true, 3,
         2},
        {10000, "another renderer", [](auto& s) { s.renderer_plugin = "p.other"; }, false, 3, 3},
        {20000, "still another", nullptr, false, 3, 3},
    };
    Rig rig;
    ScriptedPlugin& peer = rig.Add("p.trail", 0x1);
    // Claims known from an earlier connection keep start-up from launching it just to learn them.
    // With 0 it would be wanted at once and the first row would not find zero processes.
    rig.Registration("p.trail").last_known_claims = 0x1;
    rig.Start();
    const std::shared_ptr<ManagedPlugin> plugin = rig.Managed("p.trail");
    for (const auto& row : kTimeline) {
        SCOPED_TRACE(row.what);
        rig.RunRoundsTo(row.at - 500);
        if (row.change) {
            row.change(rig.settings);
            // Editing rig.settings alone changes only the rig's copy; publishing is what lets the
            // next round see it.
            rig.host.Publish(rig.settings);
        }
        rig.RunRoundsTo(row.at);
        EXPECT_EQ(plugin->connected.load(), row.connected);
        EXPECT_EQ(peer.processes.size(), row.processes);
        // Counts over all processes so far, since the timeline's number of shutdowns keeps growing
        // across relaunches.
        EXPECT_EQ(CountOf(peer.AllReceived(), kShutdown), row.shutdowns);
        // A plugin no longer wanted gives up its channel too.
        EXPECT_EQ(peer.channel != nullptr && peer.channel->open, row.connected);
        EXPECT_EQ(plugin->consecutiveFailures, 0u);
    }
    EXPECT_EQ(rig.stopped.size(), 3u);
}

// Measures the time a single round takes: nothing when the plugin exits on the shutdown message,
// 500 ms when it ignores the message and is killed.
TEST(PluginWatchdogDemand, APluginNoLongerWantedHasHalfASecondToLeaveBeforeItIsEnded) {
    for (const bool leaves : {true, false}) {
        SCOPED_TRACE(leaves);
        Rig rig;
        ScriptedPlugin& peer = rig.Add("p.trail", 0x1);
        peer.exitsOnShutdown = leaves;
        rig.settings.SetRendererPlugin("p.trail", 0x1);
        rig.Start();
        ASSERT_TRUE(rig.Managed("p.trail")->connected.load());
        rig.settings.renderer_plugin.clear();
        rig.host.Publish(rig.settings);

        const PluginClockPoint before = rig.clock.Now();
        rig.Round();
        EXPECT_EQ(rig.clock.Now() - before, leaves ? 0ms : 500ms);
        // Both waits are made in either case. A wait on a process that has already ended takes no
        // fake time, so the second one never adds its 2000 ms, whether the plugin left by itself
        // or was killed after the first.
        EXPECT_EQ(peer.Process()->waits, (std::vector<std::chrono::milliseconds>{500ms, 2000ms}));
        EXPECT_EQ(peer.Process()->terminatedWhileRunning, leaves ? 0 : 1);
        EXPECT_EQ(peer.received.back(), BuildShutdownMessage());
        EXPECT_FALSE(peer.channel->open);
        EXPECT_FALSE(rig.Managed("p.trail")->connected.load());
    }
}

// A later handshake can widen the claims and thereby change whether the plugin is wanted. Here
// 0x80 becomes 0x81: the plugin stays connected if it is the renderer and is stopped in that same
// round if it is not.
TEST(PluginWatchdogClaims, BitsChangedByALaterHandshakeAreSavedAtTheNextRound) {
    for (const bool renderer : {true, false}) {
        SCOPED_TRACE(renderer);
        Rig rig;
        ScriptedPlugin& peer = rig.Add("p.a", 0x80);
        if (renderer) rig.settings.SetRendererPlugin("p.a", 0x1);
        rig.Start();
        rig.RunPosted();
        ASSERT_EQ(rig.host.saved.size(), 1u);  // what start-up learnt
        const std::shared_ptr<ManagedPlugin> plugin = rig.Managed("p.a");
        // Receiving the handshake only flags that a check is needed; the registration keeps 0x80
        // until a round takes over the new bits and posts the save.
        peer.Sends(HandshakeRequest(1, 2, 0x81));
        ASSERT_TRUE(rig.supervisor.ClaimsCheckNeeded());
        EXPECT_EQ(plugin->registration.last_known_claims, 0x80u);

        rig.RunRoundsTo(500);
        EXPECT_FALSE(rig.supervisor.ClaimsCheckNeeded());
        EXPECT_EQ(plugin->registration.last_known_claims, 0x81u);
        // Claiming the trail, it runs only while it is the renderer the trail needs.
        EXPECT_EQ(plugin->connected.load(), renderer);
        rig.RunPosted();
        ASSERT_EQ(rig.host.saved.size(), 2u);
        EXPECT_EQ(rig.host.saved[1].at(0).last_known_claims, 0x81u);
    }
}

// The call returns at once when the plugin is connected or cannot run, and otherwise sleeps until
// it connects or 7000 ms are up. A request for settings sets startedOnRequest and withdraws it on
// a timeout; a request for the preview sets previewTarget, which stays set even then. The 600 ms
// cases cover the round 500 ms in, which launches the plugin, plus the time until the call looks
// again.
TEST(PluginWatchdogReadiness, EnsurePluginReadyWaitsSevenSecondsForTheWatchdogUnlessThePluginCannotRun) {
    const struct {
        const char* what;
        const char* id;
        std::uint32_t claims;  // registered; 0: never connected, so it is wanted and connects at start-up
        bool enabled;
        bool autoDisabled;
        bool dormant;
        bool started;
        bool forSettings;
        bool watchdog;  // the watchdog runs while the call waits
        bool ready;
        std::chrono::milliseconds waited;
        bool onRequestWhileWaiting;
        bool onRequestAfter;
        bool previewAfter;
    } kCases[] = {
        {"before start-up", "p.a", 0x1, true, false, false, false, true, true, false, 0ms, false, false, false},
        {"no such plugin", "p.x", 0x1, true, false, false, true, true, true, false, 0ms, false, false, false},
        {"disabled", "p.a", 0x1, false, false, false, true, true, true, false, 0ms, false, false, false},
        {"auto-disabled", "p.a", 0x1, true, true, false, true, true, true, false, 0ms, false, false, false},
        {"dormant", "p.a", 0x1, true, false, true, true, false, true, false, 0ms, false, false, false},
        {"connected, for settings", "p.a", 0, true, false, false, true, true, false, true, 0ms, false, false, false},
        {"connected, for the preview", "p.a", 0, true, false, false, true, false, false, true, 0ms, false, false, true},
        {"not wanted, for settings, no watchdog", "p.a", 0x1, true, false, false, true, true, false, false, 7000ms, true, false, false},
        {"not wanted, for the preview, no watchdog", "p.a", 0x1, true, false, false, true, false, false, false, 7000ms, false, false,
         true},
        {"not wanted, for settings", "p.a", 0x1, true, false, false, true, true, true, true, 600ms, true, true, false},
        {"not wanted, for the preview", "p.a", 0x1, true, false, false, true, false, true, true, 600ms, false, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        // With no known claims the plugin is wanted and connects at start-up, and is granted 0x80
        // so that it does not need to be the renderer to keep running. Otherwise it claims what is
        // registered and, not being the renderer, stays unlaunched.
        rig.Add("p.a", c.claims == 0 ? 0x80 : c.claims);
        config::PluginRegistration& registration = rig.Registration("p.a");
        registration.last_known_claims = c.claims;
        registration.enabled = c.enabled;
        registration.auto_disabled_due_to_failure = c.autoDisabled;
        std::shared_ptr<ManagedPlugin> plugin;
        if (c.started) {
            rig.Start();
            plugin = rig.Managed("p.a");
            plugin->dormant = c.dormant;
            ASSERT_EQ(plugin->connected.load(), c.claims == 0);
        }
        rig.watchdogInSleeps = c.watchdog;
        bool onRequest = false;
        // Sampled during the sleeps because the mark may be gone when the call returns, as in the
        // settings case without a watchdog. The pointer is null in the case before start-up, which
        // relies on that call returning without sleeping.
        rig.onSleep = [&] { onRequest = onRequest || plugin->startedOnRequest; };

        const PluginClockPoint before = rig.clock.Now();
        EXPECT_EQ(rig.supervisor.EnsurePluginReady(c.id, c.forSettings), c.ready);
        EXPECT_EQ(rig.clock.Now() - before, c.waited);
        EXPECT_EQ(onRequest, c.onRequestWhileWaiting);
        if (!plugin) continue;
        EXPECT_EQ(plugin->startedOnRequest, c.onRequestAfter);
        EXPECT_EQ(plugin->previewTarget, c.previewAfter);
        EXPECT_EQ(plugin->connected.load(), c.ready);
    }
}

// The plugin has no known claims, so the watchdog wants it anyway and the request has nothing to
// add. The third failure falls at 7 s, within the wait, so the call ends with the plugin disabled.
TEST(PluginWatchdogReadiness, AWantedPluginThatCannotStartIsNotMarkedAsStartedOnRequest) {
    Rig rig;
    rig.Add("p.a").startFails = true;
    rig.Start();
    const std::shared_ptr<ManagedPlugin> plugin = rig.Managed("p.a");
    rig.watchdogInSleeps = true;
    bool onRequest = false;
    rig.onSleep = [&] { onRequest = onRequest || plugin->startedOnRequest; };
    EXPECT_FALSE(rig.supervisor.EnsurePluginReady("p.a", true));
    EXPECT_FALSE(onRequest);
    // The watchdog went on retrying meanwhile: start-up's failure, then those at 2 s and 7 s.
    EXPECT_EQ(rig.launcher.starts.size(), 3u);
    EXPECT_TRUE(plugin->registration.auto_disabled_due_to_failure);
}

// The change arrives in the middle of a launch, when the caller must not stop the process itself.
// It only updates the list; the watchdog, on getting back from the launch, finds the plugin gone
// or disabled and cleans up process and channel.
TEST(PluginWatchdogLaunch, APluginRemovedOrDisabledWhileItIsLaunchedIsAskedToExitWhenTheLaunchReturns) {
    const struct {
        const char* what;
        bool remove;  // else disabled
        bool launchSucceeds;
    } kCases[] = {
        {"removed, launch succeeds", true, true},
        {"removed, launch fails", true, false},
        {"disabled, launch succeeds", false, true},
        {"disabled, launch fails", false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        ScriptedPlugin& peer = rig.Add("p.a");
        rig.Add("p.b");
        peer.startFails = true;  // start-up's launch fails; the watchdog tries again 2 s later
        rig.settings.renderer_plugin = "p.a";
        rig.Start();
        const std::shared_ptr<ManagedPlugin> plugin = rig.Managed("p.a");
        peer.startFails = false;
        // The retry now starts a process in all cases; without a handshake the launch then fails
        // by timing out, which still leaves a process to clean up.
        peer.handshakes = c.launchSucceeds;
        rig.RunPosted();
        const std::size_t savesBefore = rig.host.saved.size();
        bool called = false;
        // A launch sleeps while it waits for the handshake, so this hook runs in the middle of it.
        // The flag limits the change to the first sleep, as later sleeps would repeat it.
        rig.onSleep = [&] {
            if (called) return;
            called = true;
            ASSERT_EQ(peer.processes.size(), 1u);  // the launch is under way
            EXPECT_TRUE(plugin->restartPending);
            EXPECT_TRUE(c.remove ? rig.supervisor.RemovePlugin("p.a") : rig.supervisor.SetPluginEnabled("p.a", false));
            EXPECT_EQ(peer.Process()->terminates, 0);  // left to the watchdog
        };

        rig.RunRoundsTo(2000);
        // Guards the rest of the test: if the launch had not slept, nothing would have been
        // removed or disabled and the checks below would mean little.
        ASSERT_TRUE(called);
        EXPECT_FALSE(plugin->restartPending);
        EXPECT_FALSE(plugin->connected.load());
        EXPECT_TRUE(peer.Process()->ended);
        EXPECT_EQ(CountOf(peer.received, kShutdown), c.launchSucceeds ? 1u : 0u);
        EXPECT_EQ(peer.Process()->terminatedWhileRunning, c.launchSucceeds ? 0 : 1);  // a failed launch is killed
        EXPECT_FALSE(peer.channel->open);
        EXPECT_FALSE(plugin->channelCreated);
        EXPECT_EQ(plugin->consecutiveFailures, 1u);  // the launch of a plugin that left is not counted
        // Removal drops the record from the supervisor's list; the pointer taken earlier keeps the
        // object alive for the checks above.
        EXPECT_EQ(rig.Managed("p.a") != nullptr, !c.remove);
        rig.RunRoundsTo(20000);
        EXPECT_EQ(peer.processes.size(), 1u);
        rig.RunPosted();
        // Disabling the plugin clears it as renderer just as removing it does.
        EXPECT_EQ(rig.host.CurrentSettings()->renderer_plugin, "");
        ASSERT_GT(rig.host.saved.size(), savesBefore);
        const std::vector<config::PluginRegistration>& saved = rig.host.saved.back();
        // After a removal only p.b is left; after a disable both are saved in their order, with
        // p.a first and not enabled.
        ASSERT_EQ(saved.size(), c.remove ? 1u : 2u);
        EXPECT_EQ(saved.back().id, "p.b");
        if (!c.remove) {
            EXPECT_FALSE(saved[0].enabled);
        }
    }
}

// Eligibility has to be tested again right before each launch, not once for the whole start-up
// list. The later rounds check that the watchdog does not make up for the skipped launch either.
TEST(PluginWatchdogEligibility, APluginDisabledBetweenTwoStartupLaunchesIsNotLaunched) {
    Rig rig;
    ScriptedPlugin& first = rig.Add("p.a");
    ScriptedPlugin& second = rig.Add("p.b");
    // The progress notice of the second launch comes after the first one let go of the list: a disable
    // from the configuration window gets in there and finds nothing running to stop.
    rig.Start([&](std::u16string_view name) {
        if (name == u"Plugin p.b") {
            EXPECT_TRUE(rig.supervisor.SetPluginEnabled("p.b", false));
        }
    });
    EXPECT_TRUE(rig.Managed("p.a")->connected.load());
    EXPECT_EQ(first.processes.size(), 1u);
    EXPECT_TRUE(second.processes.empty());
    rig.RunRoundsTo(20000);
    EXPECT_TRUE(second.processes.empty());
    EXPECT_FALSE(rig.Managed("p.b")->connected.load());
}

// The round compares what is connected with what may run, so a plugin that became ineligible
// without being stopped is still caught. It is asked to exit once, and the long run afterwards
// shows that the stop does not lead to a relaunch.
TEST(PluginWatchdogEligibility, AConnectedPluginThatIsNoLongerEnabledIsAskedToExit) {
    for (const bool dormant : {false, true}) {
        SCOPED_TRACE(dormant ? "dormant" : "disabled");
        Rig rig;
        ScriptedPlugin& peer = rig.Add("p.a");
        rig.Start();
        const std::shared_ptr<ManagedPlugin> plugin = rig.Managed("p.a");
        ASSERT_TRUE(plugin->connected.load());
        // Made ineligible by a path that did not stop it (as a disable during its launch was).
        if (dormant) plugin->dormant = true;
        else plugin->registration.enabled = false;
        rig.RunRoundsTo(1000);
        EXPECT_EQ(CountOf(peer.AllReceived(), kShutdown), 1u);
        EXPECT_FALSE(plugin->connected.load());
        EXPECT_TRUE(peer.Process()->ended);
        EXPECT_EQ(rig.stopped, std::vector<std::string>{"p.a"});
        rig.RunRoundsTo(20000);
        EXPECT_EQ(peer.processes.size(), 1u) << "not launched again";
    }
}

}  // namespace
}  // namespace vn::app
