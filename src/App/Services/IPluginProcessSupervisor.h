#pragma once
// Plugin processes: launch, handshake, heartbeat, restart and their channels.
// Thread: any; guarded by its own lock.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Console/PluginDocEntry.h"

namespace vn::app {

// One plugin's builtins with their documentation texts in the asked culture, each under the prefix.
struct PluginBuiltinDocs {
    std::string prefix;
    std::vector<PluginDocEntry> entries;
};

class IPluginProcessSupervisor {
public:
    virtual ~IPluginProcessSupervisor() = default;
    // Main thread, during start-up; progress receives each plugin's display name before its launch.
    virtual void StartRegisteredPlugins(const std::function<void(std::u16string_view displayName)>& progress) = 0;
    virtual void SetUiLanguage(std::u16string_view cultureName) = 0;
    // False when the plugin is not found, not connected or did not accept the capability.
    virtual bool SendToPlugin(std::string_view pluginIdUtf8, std::uint32_t messageKind,
                              std::span<const std::uint8_t> payload) = 0;
    // Called on the supervisor's own thread with the id of a plugin whose process stopped.
    virtual void SetPluginStoppedCallback(std::function<void(std::string pluginIdUtf8)> callback) = 0;
    // Asks each running plugin with an installed catalogue for its builtins documented in the culture,
    // one after the other (up to 5 seconds each); late or invalid answers are left out. Not on a thread
    // that must stay responsive.
    virtual std::vector<PluginBuiltinDocs> FetchPluginBuiltinDocs(std::string_view cultureUtf8) = 0;
    // Asks every plugin to exit, waits a bounded time, stops the rest and closes the channels.
    virtual void Shutdown() = 0;
};

class NullPluginProcessSupervisor final : public IPluginProcessSupervisor {
public:
    void StartRegisteredPlugins(const std::function<void(std::u16string_view)>&) override {}
    void SetUiLanguage(std::u16string_view) override {}
    bool SendToPlugin(std::string_view, std::uint32_t, std::span<const std::uint8_t>) override { return false; }
    void SetPluginStoppedCallback(std::function<void(std::string)>) override {}
    std::vector<PluginBuiltinDocs> FetchPluginBuiltinDocs(std::string_view) override { return {}; }
    void Shutdown() override {}
};

}  // namespace vn::app
