// The supervisor as the runner's observer: it counts the connected plugins that listen to action runs,
// tells only them, and is gone from the runner once it shuts down.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Plugins/ActionRuns/ActionRunMessages.h"
#include "Plugins/PluginSupervisorFakes.h"
#include "Scripting/Actions/ActionRunObserver.h"

namespace vn::app {
namespace {

// The listener differs from p.other by the bit 0x800 alone, since both have 0x80. That bit is
// therefore what gets a plugin counted and told.
constexpr std::uint32_t kActionRunsAndStyles = 0x880;

TEST(PluginActionRuns, OnlyConnectedListenersAreCountedAndTold) {
    scripting::ActionRunObserverSlot& slot = scripting::ProcessActionRunObserver();
    // The slot belongs to the whole process, so the counts are compared with what was there before
    // and not with zero.
    const std::int32_t before = slot.subscribers.load();
    {
        // The rig lives in a block of its own so that its destruction can be checked: after it,
        // the count is back and the observer is gone.
        plugin_fakes::FakeSupervisorRig rig;
        plugin_fakes::ScriptedPlugin& listener = rig.Add("p.listener", kActionRunsAndStyles);
        plugin_fakes::ScriptedPlugin& other = rig.Add("p.other", 0x80);
        rig.Start();
        EXPECT_EQ(slot.observer.load(), &rig.supervisor);
        EXPECT_EQ(slot.subscribers.load(), before + 1);

        config::TriggerContext trigger;
        trigger.kind = config::TriggerKind::Hotkey;
        trigger.action_name = u"Copy";
        trigger.application_group_name = u"Global";
        const std::uint32_t token = rig.supervisor.OnActionRunStarted(trigger);
        // The supervisor numbers the runs from 1, and the finish message repeats the number so
        // that a listener can pair the two.
        EXPECT_EQ(token, 1u);
        rig.supervisor.OnActionRunFinished(token, scripting::ActionRunOutcome::Failed);
        const std::vector<plugin_fakes::Message> told = listener.AllReceived();
        ASSERT_GE(told.size(), 2u);
        // Messages from the start of the connection come first, so only the last two are compared.
        EXPECT_EQ(told[told.size() - 2], BuildActionStartedMessage(1, {ActionRunEventCode::Hotkey, 0}, "Copy", "Global"));
        EXPECT_EQ(told.back(), BuildActionFinishedMessage(1, 1));
        const std::vector<plugin_fakes::Message> notTold = other.AllReceived();
        EXPECT_EQ(plugin_fakes::CountOf(notTold, 0x6E) + plugin_fakes::CountOf(notTold, 0x6F), 0u);

        rig.supervisor.StopPluginProcess(*rig.Managed("p.listener"));
        EXPECT_EQ(slot.subscribers.load(), before);
        rig.RunRoundsTo(3000);  // relaunched by the watchdog: counted again
        ASSERT_TRUE(rig.Managed("p.listener")->connected.load());
        EXPECT_EQ(slot.subscribers.load(), before + 1);
    }
    EXPECT_EQ(slot.subscribers.load(), before);
    EXPECT_EQ(slot.observer.load(), nullptr);
}

// Four threads report runs without pause while the supervisor shuts down. Shutdown has to take the
// observer out of the slot and wait for calls already under way, or a thread could still be inside
// a supervisor that is being taken apart.
TEST(PluginActionRuns, RunsThatTellTheSupervisorWhileItShutsDownAreWaitedFor) {
    scripting::ActionRunObserverSlot& slot = scripting::ProcessActionRunObserver();
    plugin_fakes::FakeSupervisorRig rig;
    rig.Add("p.listener", kActionRunsAndStyles);
    rig.Start();
    std::atomic<bool> stop{false};
    std::vector<std::jthread> runs;
    config::TriggerContext trigger;
    trigger.action_name = u"Tick";
    // As the runner does it: counted in use around each call, so a detach waits for the call to end.
    for (int i = 0; i < 4; ++i)
        runs.emplace_back([&] {
            while (!stop.load()) {
                // Raised before the pointer is read. The other way round, a thread could hold the
                // pointer while the count still read zero, and the shutdown would not wait for it.
                slot.inUse.fetch_add(1);
                if (scripting::IActionRunObserver* observer = slot.observer.load())
                    observer->OnActionRunFinished(observer->OnActionRunStarted(trigger), scripting::ActionRunOutcome::Succeeded);
                slot.inUse.fetch_sub(1);
            }
        });
    // Gives the threads time to be in mid-call when the shutdown begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    rig.supervisor.Shutdown();
    EXPECT_EQ(slot.observer.load(), nullptr);
    // The threads loop until this is set, and a jthread joins when destroyed, so leaving it out
    // would hang the test at the closing brace.
    stop.store(true);
}

}  // namespace
}  // namespace vn::app
