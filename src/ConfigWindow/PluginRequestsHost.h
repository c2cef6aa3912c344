#pragma once
// What the configuration window's plugin-management requests (10 to 18, 84, 86, 90, 106 and 126) need of
// the running program: the plugin supervisor's registration changes, its list, its catalogue pages and
// its settings exchange, and the published settings for the renderer and the presentation owners that
// reply 11 carries. The shell forwards each call to the supervisor unchanged; the tests have a fake.
//
// Ids go in as UTF-8, already converted from the window's UTF-16.
// Thread: the control channel's server thread. None of these runs on the main thread: several wait
// seconds for a plugin, and the supervisor's own work may wait for the main thread.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Plugins/SettingsExchange/PluginSettingsWire.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"
#include "Settings/Settings.h"

namespace vn::app::control {

class IPluginRequestsHost {
public:
    virtual ~IPluginRequestsHost() = default;

    // The published settings; a reader keeps the pointer for the whole of its work. May be null before
    // the first settings are published (reply 11 then names no renderer and internal owners).
    virtual std::shared_ptr<const config::Settings> CurrentSettings() = 0;

    // Every registered plugin with its run state, in registration order (PluginProcessSupervisor::ListPlugins).
    virtual std::vector<PluginListEntry> ListPlugins() = 0;
    // Probes the executable, checks it against the registered plugins, launches it once (10 s for its
    // handshake) and persists the registration (PluginProcessSupervisor::TryAddPlugin).
    virtual AddPluginResult TryAddPlugin(std::u16string_view exePath) = 0;
    // Each false when no plugin has that id (PluginProcessSupervisor's calls of the same names).
    virtual bool RemovePlugin(std::string_view pluginIdUtf8) = 0;
    virtual bool SetPluginEnabled(std::string_view pluginIdUtf8, bool enabled) = 0;
    // Clears the watchdog's disabling and the dormant flag and forgets the failures.
    virtual bool RearmPlugin(std::string_view pluginIdUtf8) = 0;
    virtual bool SetAllowEngineCallbacks(std::string_view pluginIdUtf8, bool allowed) = 0;
    // Starts the plugin on request when it is not running and asks it to open its settings window.
    virtual bool OpenPluginSettings(std::string_view pluginIdUtf8) = 0;

    // One page of the plugin's builtins or events with their documentation in the culture, from the
    // first index on; waits up to 5 s for the plugin.
    virtual PluginCatalogQueryResult QueryPluginCatalog(std::string_view pluginIdUtf8, std::string_view cultureUtf8,
                                                        std::uint16_t first) = 0;
    virtual PluginEventQueryResult QueryPluginEvents(std::string_view pluginIdUtf8, std::string_view cultureUtf8,
                                                     std::uint16_t first) = 0;
    // Forwards a checked settings request to the plugin and waits up to 3 s for its checked reply, whose
    // bytes after the sequence come back unchanged.
    virtual PluginSettingReply ExchangePluginSettings(std::string_view pluginIdUtf8,
                                                      settings_exchange::PluginSettingRequest request) = 0;
};

}  // namespace vn::app::control
