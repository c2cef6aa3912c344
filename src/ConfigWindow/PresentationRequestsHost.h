#pragma once
// What the configuration window's presentation requests need of the running program: who presents the
// trail, the hints and script messages, the renderer plugin and its styles, and a plugin's preview or
// style demo. The shell implements it over the controller and the plugin supervisor.
//
// Thread: the control channel's server thread; the calls marked "main thread" are made only inside
// InvokeOnMainThread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Plugins/Supervisor/StyleCatalog.h"
#include "Settings/Settings.h"

namespace vn::app::control {

// A style demo's rectangle in screen pixels, edges as the window sent them.
struct DemoRectangle {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

class IPresentationRequestsHost {
public:
    virtual ~IPresentationRequestsHost() = default;
    // Runs the call on the main thread, waiting up to 3 s for it to start; false, and it never runs,
    // when it did not start in time.
    virtual bool InvokeOnMainThread(const std::function<void()>& call) = 0;
    virtual std::shared_ptr<const config::Settings> CurrentSettings() = 0;

    // Starts a stopped plugin and waits for it to be ready (a preview's target).
    virtual void EnsurePluginReady(std::string_view pluginIdUtf8) = 0;
    // Main thread: the preview or the style demo, with the controller's result (0 started, 1 no such
    // plugin, 2 not running, 3 no presentation role or not started, 4 busy).
    virtual std::uint32_t StartPluginPreview(const std::string& pluginIdUtf8) = 0;
    virtual std::uint32_t StartPluginStyleDemo(const std::string& pluginIdUtf8, std::int32_t style, DemoRectangle rectangle,
                                               std::uint8_t roles) = 0;
    // Main thread: whether a preview or demo ran.
    virtual bool StopPluginPreview() = 0;
    // The plugin being previewed (empty for none), read under the preview session's lock.
    virtual std::string PreviewedPluginId() = 0;
    // The supervisor's preview mark (empty clears it).
    virtual void SetPreviewPlugin(std::string_view pluginIdUtf8) = 0;

    // The roles an enabled plugin may take as renderer, read under the registrations lock: its accepted
    // capabilities, or its last known claims when those are 0, masked with trail, hints and messages.
    // None for a plugin that is not registered or not enabled.
    virtual std::optional<std::uint32_t> RendererRoles(std::string_view pluginIdUtf8) = 0;
    // The plugin's style catalogue, while it is connected with a complete one.
    virtual std::optional<std::vector<PluginStyleEntry>> StyleCatalog(std::string_view pluginIdUtf8) = 0;
    // Main thread: a changed copy of the settings published and saved, the plugins told.
    virtual void UpdatePresentationSettings(const std::function<void(config::Settings&)>& change) = 0;
    // Main thread: the plugin's selected style stored, saved and told to the plugin.
    virtual void ApplySelectedStyle(const std::string& pluginIdUtf8, std::int32_t style) = 0;
};

}  // namespace vn::app::control
