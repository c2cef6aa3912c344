#pragma once
// The stand-ins the plugin supervisor's benchmarks share: a clock that stands still, plugins that start
// at once and keep running, and a host whose settings register a number of them.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Plugins/Supervisor/PluginPlatform.h"
#include "Plugins/Supervisor/PluginStartRules.h"
#include "Settings/Settings.h"

namespace vn::bench {

class StillClock final : public app::IPluginClock {
public:
    app::PluginClockPoint Now() override { return now_; }
    void Sleep(std::chrono::milliseconds duration) override { now_ += duration; }

private:
    app::PluginClockPoint now_ = app::PluginClockPoint(std::chrono::hours(1));
};

class RunningProcess final : public app::IPluginProcess {
public:
    std::uint32_t Id() const override { return 4100; }
    bool HasEnded() override { return ended_; }
    bool WaitForExit(std::chrono::milliseconds) override { return ended_; }
    void Terminate() override { ended_ = true; }

private:
    bool ended_ = false;
};

// Every start succeeds at once; the channel is the benchmark's.
class InstantLauncherBase : public app::IPluginLauncher {
public:
    std::uint16_t ReadPeSubsystem(std::u16string_view) override { return app::kConsoleSubsystem; }
    std::unique_ptr<app::IPluginProcess> Start(std::u16string_view, std::u16string_view, app::PluginWindowShow) override {
        return std::make_unique<RunningProcess>();
    }
    app::PluginFileKind FileKind(std::u16string_view) override { return app::PluginFileKind::File; }
    app::ChannelNameProbe ProbeChannelName(std::u16string_view) override { return {}; }
    std::string NewGuidText() override { return {}; }
};

// Settings that register `plugins` plugins, "plugin.0" on.
class QuietHost final : public app::IPluginSupervisorHost {
public:
    explicit QuietHost(int plugins) {
        auto settings = std::make_shared<config::Settings>();
        for (int i = 0; i < plugins; ++i) {
            config::PluginRegistration registration;
            registration.id = "plugin." + std::to_string(i);
            registration.display_name = u"Plugin";
            const std::string number = std::to_string(i);
            const std::u16string wide(number.begin(), number.end());
            registration.exe_path = u"Plugins\\p" + wide + u".exe";
            registration.channel_name = u"Vantrel.Plugin." + wide;
            settings->plugins.push_back(registration);
        }
        settings_ = std::move(settings);
    }
    std::shared_ptr<const config::Settings> CurrentSettings() override { return settings_; }
    // What start-up learnt would be saved on the main thread, which a benchmark does not have.
    bool PostToMainThread(std::function<void()>) override { return true; }
    std::u16string ExecutableDirectory() override { return u"C:\\Program Files\\Vantrel"; }
    std::u16string EffectiveConfigPath() override { return u"C:\\Users\\Ann\\AppData\\Roaming\\Vantrel\\settings.toml"; }
    bool InvokeOnMainThread(std::function<void()>, std::chrono::milliseconds) override { return false; }
    void SavePluginRegistrations(std::vector<config::PluginRegistration>) override {}
    void UpdatePresentationSettings(const std::function<void(config::Settings&)>&) override {}
    void PostPluginEvent(std::string, std::string, std::vector<config::PluginEventValue>) override {}

private:
    std::shared_ptr<const config::Settings> settings_;
};

}  // namespace vn::bench
