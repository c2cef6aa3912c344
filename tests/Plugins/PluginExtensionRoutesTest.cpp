// What the supervisor does with a plugin's script-extension traffic: the dispatcher hands results to
// the waiting call, and stopping the plugin's process ends every call still waiting for it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Plugins/Extension/CatalogPageBytes.h"
#include "Plugins/PluginSupervisorFakes.h"
#include "Plugins/Protocol/PluginProtocol.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using presentation::PresentationMessageType;

// Feeds messages from a scripted plugin into the supervisor and checks where they end up: a call
// result with the Invoke that waits for it, a fired event in the fake host's list. The tests
// install the builtins or events directly on the managed plugin, so the messages have something to
// refer to. Invoke blocks, so it runs on its own thread while the test plays the plugin, takes the
// call id from the outgoing message and sends it back with the result. In the other direction,
// SendExtensionMessage checks the plugin's capabilities before it sends.
constexpr std::uint32_t kScriptBuiltins = 0x10;

// The call id of the first BuiltinCall the plugin's channel holds, waiting for it to be queued.
std::uint32_t AwaitBuiltinCall(plugin_fakes::ScriptedPlugin& peer) {
    for (;;) {
        // TakeAll empties the channel, so messages of other kinds queued before the call are
        // dropped. The loop has no time limit; use it only when a call is on its way.
        for (const plugin_fakes::Message& message : peer.channel->TakeAll())
            if (message[2] == plugin_fakes::K(PresentationMessageType::BuiltinCall)) return ReadU32(message, kMessageHeaderSize);
        std::this_thread::sleep_for(1ms);
    }
}

TEST(PluginExtensionRoutes, AResultReachesItsCallAndAStoppedProcessEndsTheCallsStillWaiting) {
    plugin_fakes::FakeSupervisorRig rig;
    plugin_fakes::ScriptedPlugin& peer = rig.Add("p", kScriptBuiltins);
    peer.answersCalls = false;  // the case answers them itself
    rig.Start();
    const std::shared_ptr<PluginProcessSupervisor::ManagedPlugin> plugin = rig.Managed("p");
    ASSERT_TRUE(plugin && plugin->connected.load());
    // Invoke takes this generation along with the builtin's index, so a call names the catalogue
    // it was made against. TpSeven is index 0.
    const std::uint32_t generation =
        plugin->extension.InstallBuiltins("Tp", "", {{"TpSeven", 0, 0, {}, scripting::TypeCode::Integer}});
    const auto sender = [&](std::vector<std::uint8_t> message) {
        return SendExtensionMessage(*plugin->channel, std::move(message));
    };
    peer.AllReceived();

    scripting::BuiltinResult result;
    std::thread caller([&] { result = plugin->extension.Invoke(generation, 0, {}, {}, 5000ms, 4, sender, {}); });
    const std::uint32_t callId = AwaitBuiltinCall(peer);
    // Repeating the call id is what leads the result to the waiting Invoke. The integer 7 travels
    // as two 32-bit halves, low half first.
    peer.Sends(PluginMessageWriter(PresentationMessageType::CallResult).U32(callId).U8(1).U8(1).U32(7).U32(0).Finish());
    // The caller's thread writes result, so it must be joined before result is read.
    caller.join();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value, scripting::Value::Integer(7));

    // A time-out of 0 does not end this call at once: it is still waiting when the process stops,
    // as its error text shows.
    std::thread waiting([&] { result = plugin->extension.Invoke(generation, 0, {}, {}, 0ms, 4, sender, {}); });
    (void)AwaitBuiltinCall(peer);
    // The call has been taken from the channel by now, so the stop meets one that was sent and not
    // answered.
    rig.supervisor.StopPluginProcess(*plugin);
    waiting.join();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "the plugin disconnected before answering");
    EXPECT_TRUE(plugin->extension.Prefix().empty());  // the catalogue went with the connection
}

TEST(PluginExtensionRoutes, AFiredEventGoesToTheShellWithItsSourceAndValues) {
    plugin_fakes::FakeSupervisorRig rig;
    plugin_fakes::ScriptedPlugin& peer = rig.Add("p", 0x400);
    rig.Start();
    const std::shared_ptr<PluginProcessSupervisor::ManagedPlugin> plugin = rig.Managed("p");
    ASSERT_TRUE(plugin && plugin->connected.load());
    // The declared value types 1 and 3 are the ones the message below carries.
    plugin->events.Install("Tp", {extension::testing::Event("ping", {1, 3})});
    // Event index 0 with two values: type 1 holding 5 as two 32-bit halves, then type 3 with a
    // length of 2 and the bytes of "hi".
    peer.Sends(PluginMessageWriter(PresentationMessageType::EventFire)
                   .U16(0).U8(2).U8(1).U32(5).U32(0).U8(3).U16(2).Bytes(std::vector<std::uint8_t>{'h', 'i'})
                   .Finish());
    peer.Sends(PluginMessageWriter(PresentationMessageType::EventFire).U16(7).U8(0).Finish());  // no such event
    std::lock_guard lock(rig.host.eventsMutex);
    // Nothing waits here, so the check relies on Sends delivering before it returns. One entry
    // means that index 7, beyond the single installed event, was dropped.
    ASSERT_EQ(rig.host.firedEvents.size(), 1u);
    const auto& fired = rig.host.firedEvents[0];
    EXPECT_EQ(fired.source, "Tp");
    EXPECT_EQ(fired.event, "ping");
    ASSERT_EQ(fired.values.size(), 2u);
    EXPECT_EQ(fired.values[0].integer_value, 5);
    EXPECT_EQ(fired.values[1].type, config::PluginEventValue::Type::Text);
    EXPECT_EQ(fired.values[1].text_value, u"hi");
}

TEST(PluginExtensionRoutes, ExtensionMessagesNeedOneOfTheThreeCapabilities) {
    plugin_fakes::FakeSupervisorRig rig;
    rig.Add("styles", 0x80);
    rig.Start();
    const std::shared_ptr<PluginProcessSupervisor::ManagedPlugin> plugin = rig.Managed("styles");
    ASSERT_TRUE(plugin && plugin->connected.load());
    // The plugin is connected, so the refusal comes from its capabilities. An empty message is
    // refused as well.
    EXPECT_FALSE(SendExtensionMessage(*plugin->channel, {1, 2, 3, 4}));
    EXPECT_FALSE(SendExtensionMessage(*plugin->channel, {}));
}

}  // namespace
}  // namespace vn::app
