#pragma once
// The shell's side of what scripts reach of a presentation plugin: the renderer's style catalogue and
// the style change for the Style builtins, and the plugin's presentation sync before a screen capture
// (with the plugin that draws the trail, else the one that shows the hints).
//
// Thread: any run thread. They reach the supervisor's lock-free lookups and the controller's post only;
// both are unregistered at shutdown before the supervisor goes.
#include "Builtins/Capture/OwnWindowsForCapture.h"
#include "Builtins/Style/StyleBuiltinHost.h"

namespace vn::app {

class ApplicationController;
class PluginProcessSupervisor;

class StyleBuiltinShellHost final : public scripting::IStyleBuiltinHost {
public:
    StyleBuiltinShellHost(ApplicationController& controller, PluginProcessSupervisor& supervisor)
        : controller_(controller), supervisor_(supervisor) {}

    std::optional<std::vector<scripting::RendererStyleEntry>> StyleCatalog(std::string_view pluginIdUtf8) override;
    bool RequestSelectStyle(std::string pluginIdUtf8, std::int32_t styleId) override;

private:
    ApplicationController& controller_;
    PluginProcessSupervisor& supervisor_;
};

class CapturePresentationSyncShellHost final : public scripting::ICapturePresentationSync {
public:
    explicit CapturePresentationSyncShellHost(PluginProcessSupervisor& supervisor) : supervisor_(supervisor) {}

    std::optional<bool> WaitForPresentationSync(std::chrono::milliseconds timeLeft) override;

private:
    PluginProcessSupervisor& supervisor_;
};

}  // namespace vn::app
