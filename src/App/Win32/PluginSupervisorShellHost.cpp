/*
 * Forwards the supervisor's calls to the application controller, or to the configuration helper
 * for the program's folder. Plugin events go through the main thread's queue, and changed
 * registrations enter the settings before a save is queued.
 */
#include "App/Win32/PluginSupervisorShellHost.h"

#include "App/Win32/ApplicationController.h"
#include "Storage/Win32/ConfigLocation.h"

namespace vn::app {

std::shared_ptr<const config::Settings> PluginSupervisorShellHost::CurrentSettings() { return controller_.SharedSettingsSnapshot(); }

bool PluginSupervisorShellHost::PostToMainThread(std::function<void()> call) { return controller_.PostToMainThread(std::move(call)); }

std::u16string PluginSupervisorShellHost::ExecutableDirectory() { return config::GetExecutableDirectory(); }

std::u16string PluginSupervisorShellHost::EffectiveConfigPath() { return controller_.GetEffectiveConfigPath(); }

bool PluginSupervisorShellHost::InvokeOnMainThread(std::function<void()> call, std::chrono::milliseconds timeout) {
    return controller_.InvokeOnMainThread(std::move(call), timeout);
}

void PluginSupervisorShellHost::UpdatePresentationSettings(const std::function<void(config::Settings&)>& change) {
    controller_.UpdatePresentationSettings(change);
}

void PluginSupervisorShellHost::PostPluginEvent(std::string sourceUtf8, std::string eventUtf8,
                                                std::vector<config::PluginEventValue> values) {
    // The closure captures the controller and not this, so a queued event does not need this host
    // to stay alive, but it does need the controller. The texts and values are moved in because
    // this method returns without waiting for the event to run.
    ApplicationController& controller = controller_;
    (void)controller.PostToMainThread(
        [&controller, source = std::move(sourceUtf8), event = std::move(eventUtf8), values = std::move(values)]() mutable {
            // Moving the values out needs the mutable lambda and leaves the closure good for one
            // run.
            controller.RunPluginEvent(source, event, std::move(values));
        });
}

void PluginSupervisorShellHost::SavePluginRegistrations(std::vector<config::PluginRegistration> registrations) {
    // The list is captured by reference and moved from, so this relies on the change being applied
    // once, before UpdateSettings returns.
    controller_.UpdateSettings([&](config::Settings& settings) { settings.plugins = std::move(registrations); });
    controller_.QueueSettingsSave();
}

}  // namespace vn::app
