#pragma once
// What the plugin supervisor reaches of the shell: the published settings, the main thread, the
// program's folder, the configuration in effect, and the save of changed registrations.
// Thread: any, except SavePluginRegistrations (main).
#include "Plugins/Supervisor/PluginPlatform.h"

namespace vn::app {

class ApplicationController;

class PluginSupervisorShellHost final : public IPluginSupervisorHost {
public:
    explicit PluginSupervisorShellHost(ApplicationController& controller) : controller_(controller) {}
    std::shared_ptr<const config::Settings> CurrentSettings() override;
    bool PostToMainThread(std::function<void()> call) override;
    std::u16string ExecutableDirectory() override;
    std::u16string EffectiveConfigPath() override;
    bool InvokeOnMainThread(std::function<void()> call, std::chrono::milliseconds timeout) override;
    void SavePluginRegistrations(std::vector<config::PluginRegistration> registrations) override;
    void UpdatePresentationSettings(const std::function<void(config::Settings&)>& change) override;
    void PostPluginEvent(std::string sourceUtf8, std::string eventUtf8, std::vector<config::PluginEventValue> values) override;

private:
    ApplicationController& controller_;
};

}  // namespace vn::app
