// The watchdog's cost when it has nothing to do, paid twice a second for as long as the program runs:
//   - WatchdogRoundNothingDue: one round over 64 connected plugins, none of them due for a heartbeat, a
//     launch or an exit (aim: under 20 µs).
// The plugins are stand-ins that connect at once: their channel negotiates when it is created and
// answers each ping as it is sent; time stands still, so no heartbeat ever falls due.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"
#include "Settings/Settings.h"

namespace {

using namespace vn::app;

class StillClock final : public IPluginClock {
public:
    PluginClockPoint Now() override { return now_; }
    void Sleep(std::chrono::milliseconds duration) override { now_ += duration; }

private:
    PluginClockPoint now_ = PluginClockPoint(std::chrono::hours(1));
};

class AnsweringChannel final : public IPluginChannel {
public:
    void SetMessageHandler(ChannelMessageHandler handler) override { handler_ = std::move(handler); }
    void SetCapabilityChangeCallback(CapabilityChangeCallback) override {}
    bool Create(std::u16string_view) override {
        version_ = 2;
        return true;
    }
    void Close() override { version_ = 0; }
    void Reset() override { version_ = 0; }
    void Send(std::uint32_t, std::vector<std::uint8_t>) override {}
    bool SendIfSupported(std::uint32_t, std::vector<std::uint8_t>) override { return false; }
    void SendRaw(std::vector<std::uint8_t> message) override {
        // A ping comes back at once as a pong with the same sequence.
        if (message.size() == kMessageHeaderSize + 4 && message[2] == static_cast<std::uint8_t>(vn::presentation::PresentationMessageType::Ping))
            handler_(static_cast<std::uint8_t>(vn::presentation::PresentationMessageType::Pong),
                     std::span<const std::uint8_t>(message).subspan(kMessageHeaderSize));
    }
    std::uint16_t NegotiatedVersion() const override { return version_; }
    std::uint32_t AcceptedCapabilities() const override { return version_ != 0 ? 0x80u : 0u; }

private:
    ChannelMessageHandler handler_;
    std::uint16_t version_ = 0;
};

class RunningProcess final : public IPluginProcess {
public:
    std::uint32_t Id() const override { return 4100; }
    bool HasEnded() override { return ended_; }
    bool WaitForExit(std::chrono::milliseconds) override { return ended_; }
    void Terminate() override { ended_ = true; }

private:
    bool ended_ = false;
};

class InstantLauncher final : public IPluginLauncher {
public:
    std::unique_ptr<IPluginChannel> MakeChannel() override { return std::make_unique<AnsweringChannel>(); }
    std::uint16_t ReadPeSubsystem(std::u16string_view) override { return kConsoleSubsystem; }
    std::unique_ptr<IPluginProcess> Start(std::u16string_view, std::u16string_view, PluginWindowShow) override {
        return std::make_unique<RunningProcess>();
    }
    PluginFileKind FileKind(std::u16string_view) override { return PluginFileKind::File; }
    ChannelNameProbe ProbeChannelName(std::u16string_view) override { return {}; }
    std::string NewGuidText() override { return {}; }
};

class QuietHost final : public IPluginSupervisorHost {
public:
    explicit QuietHost(int plugins) {
        auto settings = std::make_shared<vn::config::Settings>();
        for (int i = 0; i < plugins; ++i) {
            vn::config::PluginRegistration registration;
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
    std::shared_ptr<const vn::config::Settings> CurrentSettings() override { return settings_; }
    // What start-up learnt would be saved on the main thread, which this program does not have.
    bool PostToMainThread(std::function<void()>) override { return true; }
    std::u16string ExecutableDirectory() override { return u"C:\\Program Files\\Vantrel"; }
    std::u16string EffectiveConfigPath() override { return u"C:\\Users\\Ann\\AppData\\Roaming\\Vantrel\\settings.toml"; }
    bool InvokeOnMainThread(std::function<void()>, std::chrono::milliseconds) override { return false; }
    void SavePluginRegistrations(std::vector<vn::config::PluginRegistration>) override {}
    void UpdatePresentationSettings(const std::function<void(vn::config::Settings&)>&) override {}

private:
    std::shared_ptr<const vn::config::Settings> settings_;
};

void BM_WatchdogRoundNothingDue(benchmark::State& state) {
    constexpr int kPlugins = 64;
    StillClock clock;
    QuietHost host(kPlugins);
    InstantLauncher launcher;
    PluginProcessSupervisor supervisor(host, launcher, clock, PluginProcessSupervisor::WatchdogThread::None);
    supervisor.StartRegisteredPlugins({});
    for (const auto& plugin : supervisor.Plugins()) {
        if (!plugin->connected.load()) {
            state.SkipWithError("a stand-in plugin did not connect");
            return;
        }
    }
    const std::stop_token none;
    for (auto _ : state) supervisor.RunWatchdogRound(none);
    state.SetItemsProcessed(state.iterations() * kPlugins);
}
BENCHMARK(BM_WatchdogRoundNothingDue);

}  // namespace
