#pragma once
// What PluginSendMessage needs of the program: a command to a running plugin, chosen by its display
// name, and its reply, which the plugin host waits for. The null host stands in until the shell registers
// its own: no plugin is there to answer.
//
// Thread: any run thread.
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

namespace vn::scripting {

// Completed with the reply (empty when none came in time), or not sent with a localized reason.
struct PluginCommandOutcome {
    bool completed = false;
    std::string reply;  // UTF-8
    std::string error;  // UTF-8
};

class IPluginCommandHost {
public:
    virtual ~IPluginCommandHost() = default;
    // Blocks for at most the time-out (0 to 10,000 ms), and gives up soon after the run is stopped.
    virtual PluginCommandOutcome SendPluginCommand(std::u16string_view displayName, std::string_view messageUtf8,
                                                   std::int32_t timeoutMs, std::stop_token stop) = 0;
};

// The registered host must outlive every run; null restores the null host.
void SetPluginCommandHost(IPluginCommandHost* host) noexcept;
IPluginCommandHost& PluginCommandHost() noexcept;

}  // namespace vn::scripting
