// Action runs told to the plugins that listen to them: a start with its token, trigger and names, and
// the finish with the same token. The runner calls these only while some connected plugin listens.
//
// Run threads call them at any moment, so the plugins are found in the senders' table: a launch holds
// the list mutex for seconds, and every run start would otherwise wait for it.
#include "Base/Text/Utf.h"
#include "Plugins/ActionRuns/ActionRunMessages.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"

namespace vn::app {
namespace {

using presentation::Bit;
using presentation::Capability;

}  // namespace

std::uint32_t PluginProcessSupervisor::OnActionRunStarted(const config::TriggerContext& trigger) {
    const std::uint32_t token = TakeRunToken(runTokens_);
    const std::vector<std::uint8_t> message =
        BuildActionStartedMessage(token, ClassifyActionRun(trigger), base::Utf16ToUtf8(trigger.action_name),
                                  base::Utf16ToUtf8(trigger.application_group_name));
    const std::shared_ptr<const PluginList> table = SenderTable();
    for (const std::shared_ptr<ManagedPlugin>& plugin : *table)
        (void)plugin->channel->SendIfSupported(Bit(Capability::ActionRuns), message);
    return token;
}

void PluginProcessSupervisor::OnActionRunFinished(std::uint32_t token, scripting::ActionRunOutcome outcome) {
    const std::vector<std::uint8_t> message = BuildActionFinishedMessage(token, static_cast<std::uint8_t>(outcome));
    const std::shared_ptr<const PluginList> table = SenderTable();
    for (const std::shared_ptr<ManagedPlugin>& plugin : *table)
        (void)plugin->channel->SendIfSupported(Bit(Capability::ActionRuns), message);
}

}  // namespace vn::app
