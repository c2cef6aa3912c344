#pragma once
// PluginSendMessage's host: the plugin supervisor, which finds the plugin, queues the command and
// waits for its reply.
//
// Thread: any run thread.
#include "Builtins/Plugin/PluginCommandHost.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"

namespace vn::app {

class PluginCommandShellHost final : public scripting::IPluginCommandHost {
public:
    explicit PluginCommandShellHost(PluginProcessSupervisor& supervisor) : supervisor_(supervisor) {}

    scripting::PluginCommandOutcome SendPluginCommand(std::u16string_view displayName, std::string_view messageUtf8,
                                                      std::int32_t timeoutMs, std::stop_token stop) override {
        PluginCommandResult result = supervisor_.SendPluginCommand(displayName, messageUtf8, timeoutMs, std::move(stop));
        return {result.completed, std::move(result.reply), std::move(result.error)};
    }

private:
    PluginProcessSupervisor& supervisor_;
};

}  // namespace vn::app
