// The controller's presentation-plugin operations: a script's style selection, and the configuration
// window's preview and style demo of a plugin, with the hook state they change.
#include <windows.h>

#include "App/Win32/ApplicationController.h"
#include "Builtins/Macro/MacroSession.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Presentation/Presenters/DisplayMessagePresenter.h"

namespace vn::app {

using presentation::Bit;
using presentation::Capability;

// True means the change was posted to the main thread, not that the style was applied. The closure
// owns its copy of the id, since the caller may have returned when it runs.
bool ApplicationController::RequestSelectStyle(std::string pluginIdUtf8, std::uint32_t style) {
    return PostToMainThread([this, pluginId = std::move(pluginIdUtf8), style] { ApplySelectedStyle(pluginId, style); });
}

void ApplicationController::ApplySelectedStyle(const std::string& pluginIdUtf8, std::uint32_t style) {
    // An equal selection publishes no new record and saves nothing.
    if (!ChangesRendererStyle(*currentSettings_, pluginIdUtf8, style)) return;
    // UpdateSettings makes the new record current before it returns. The steps below depend on
    // that: the save snapshots currentSettings_, and the plugin is sent the style as published.
    const std::shared_ptr<const config::Settings> published =
        UpdateSettings([&](config::Settings& settings) { (void)SelectRendererStyle(settings, pluginIdUtf8, style); });
    QueueSettingsSave();
    pluginSupervisor_->SendToPlugin(pluginIdUtf8, Bit(Capability::Styles),
                                    BuildSelectedStyleMessageFor(published->RendererStyleFor(pluginIdUtf8)));
}

PluginPreviewCheck ApplicationController::CheckPluginPreview(std::string_view pluginIdUtf8) {
    // While a macro is recorded, a recording awaits confirmation or training runs, the check gets
    // an empty plugin list and the supervisor is not asked for one.
    PluginPreviewBusyState busy;
    busy.recording = macroRecorder_->IsRecording();
    busy.recordingPending = scripting::ProcessMacroSession().confirmationPending.load();
    busy.training = training_.Active();
    if (busy.recording || busy.recordingPending || busy.training) return CheckPluginPreviewRequest(busy, {}, pluginIdUtf8);
    return CheckPluginPreviewRequest(busy, pluginSupervisor_->ListPlugins(), pluginIdUtf8);
}

PluginPreviewCode ApplicationController::StartPluginPreview(const std::string& pluginIdUtf8,
                                                            std::optional<std::uint32_t> style) {
    const PluginPreviewCheck check = CheckPluginPreview(pluginIdUtf8);
    if (check.decided) return *check.decided;
    // One shared bit is enough to go on; a plugin with no presentation capability is refused.
    if ((check.capabilities & kPresentationCapabilities) == 0) return PluginPreviewCode::Invalid;
    const PluginPreviewSamples samples = BuildPluginPreviewSamples(*currentSettings_, pluginIdUtf8, style);
    POINT cursor{};
    (void)::GetCursorPos(&cursor);
    const auto messageId = static_cast<std::uint32_t>(TakeDisplayMessageId());
    if (!pluginPreview_->Start(pluginIdUtf8, check.capabilities, samples, {cursor.x, cursor.y}, messageId))
        return PluginPreviewCode::Invalid;
    // Asked after Start has succeeded, because the answer concerns the preview now running; a
    // failed Start leaves the hooks as they were.
    SetPreviewHooks(pluginPreview_->NeedsInputHooks());
    PublishHookState();
    return PluginPreviewCode::Started;
}

PluginPreviewCode ApplicationController::StartPluginStyleDemo(const std::string& pluginIdUtf8, std::int32_t styleValue,
                                                              RECT rectangle, std::uint8_t roles) {
    const PluginPreviewCheck check = CheckPluginPreview(pluginIdUtf8);
    if (check.decided) return *check.decided;
    // False when the rectangle touches no monitor: with a single 1920 by 1080 screen at the
    // origin, left 2000 and right 2100 give null here.
    const bool onMonitor = ::MonitorFromRect(&rectangle, MONITOR_DEFAULTTONULL) != nullptr;
    if (const std::optional<PluginPreviewCode> refusal = StyleDemoRefusal(check.capabilities, roles, onMonitor))
        return *refusal;
    const PreviewTrail trail = PreviewTrailFor(*currentSettings_);
    PluginStyleDemoParameters demo;
    demo.styleValue = styleValue;
    demo.colorArgb = trail.colorArgb;
    demo.widthPx = trail.widthPx;
    demo.left = rectangle.left;
    demo.top = rectangle.top;
    demo.right = rectangle.right;
    demo.bottom = rectangle.bottom;
    demo.roles = roles;
    pluginPreview_->StartStyleDemo(pluginIdUtf8, demo);
    // The demo runs without input capture, so capture left on by an earlier preview ends here.
    SetPreviewHooks(false);
    PublishHookState();
    return PluginPreviewCode::Started;
}

// The hooks and the supervisor's preview plugin are reset even if nothing was running; the result
// tells the caller which case it was.
bool ApplicationController::StopPluginPreview() {
    const bool wasRunning = pluginPreview_->Stop();
    SetPreviewHooks(false);
    PublishHookState();
    pluginSupervisor_->SetPreviewPlugin({});
    return wasRunning;
}

// A call for the state already set does nothing. Switching on is refused while the input is not
// started and leaves previewHooks_ unchanged, so a later call can still switch on; switching off
// does not depend on the input running.
void ApplicationController::SetPreviewHooks(bool on) {
    if (on && !input_->IsStarted()) return;
    if (on == previewHooks_) return;
    previewHooks_ = on;
    input_->SetPluginPreviewCapture(on);
}

}  // namespace vn::app
