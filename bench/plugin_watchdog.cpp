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

#include "PluginSupervisorBench.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"
#include "Settings/Settings.h"

namespace {

using namespace vn::app;
using vn::bench::QuietHost;
using vn::bench::StillClock;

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

class InstantLauncher final : public vn::bench::InstantLauncherBase {
public:
    std::unique_ptr<IPluginChannel> MakeChannel() override { return std::make_unique<AnsweringChannel>(); }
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
