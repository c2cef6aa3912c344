// What a plugin that draws costs the input event worker per mouse move, from the presenter call to the
// message in the channel's queue (found through the supervisor's sender table) and taken out again by
// the writer:
//   - ForwarderAddSegment: one trail point (aim: under 1 µs).
//   - ForwarderRepeatedHint: a hint refreshed with the texts it shows, which travels as a move (aim:
//     under 1 µs).
// The plugin is a stand-in whose channel negotiates version 2 with every drawing bit when it is created
// and answers each ping as it is sent; time stands still.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "PluginSupervisorBench.h"
#include "Plugins/Presentation/PluginPresentationForwarder.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"
#include "Settings/Settings.h"

namespace {

using namespace vn::app;
using vn::bench::QuietHost;
using vn::bench::StillClock;
using vn::presentation::PresentationMessageType;

constexpr std::uint32_t kDrawingBits = 0x87;  // trail, hints, display messages, styles

using InstantLauncher = vn::bench::QueueChannelLauncher;

struct Bench {
    StillClock clock;
    QuietHost host{8};  // so the sender table is searched as with a few installed; the drawing one last
    InstantLauncher launcher{kDrawingBits};
    PluginProcessSupervisor supervisor{host, launcher, clock, PluginProcessSupervisor::WatchdogThread::None};
    std::stop_source stopped;

    Bench() {
        stopped.request_stop();
        supervisor.StartRegisteredPlugins({});
    }
    bool Ready() const { return launcher.core != nullptr && supervisor.Plugins().back()->connected.load(); }
    // What the writer would take: one message, or none.
    std::optional<std::vector<std::uint8_t>> Take() { return launcher.core->TakeOutgoing(stopped.get_token()); }
    void Drain() {
        while (Take()) {
        }
    }
};

void BM_ForwarderAddSegment(benchmark::State& state) {
    Bench bench;
    if (!bench.Ready()) {
        state.SkipWithError("the stand-in plugin did not connect");
        return;
    }
    PluginPresentationForwarder forwarder(bench.supervisor, "plugin.7");
    forwarder.BeginTrail(1, 1, {100, 100}, 0xFFFF0000, 4, 0);
    bench.Drain();
    vn::input::ScreenPoint from{100, 100};
    for (auto _ : state) {
        const vn::input::ScreenPoint to{from.x + 1, from.y + ((from.x & 1) != 0 ? 1 : -1)};
        forwarder.AddSegment(from, to);
        from = to.x < 2000 ? to : vn::input::ScreenPoint{100, 100};
        std::optional<std::vector<std::uint8_t>> taken = bench.Take();
        if (!taken) state.SkipWithError("no trail point queued");
        benchmark::DoNotOptimize(taken);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ForwarderAddSegment);

void BM_ForwarderRepeatedHint(benchmark::State& state) {
    Bench bench;
    if (!bench.Ready()) {
        state.SkipWithError("the stand-in plugin did not connect");
        return;
    }
    PluginPresentationForwarder forwarder(bench.supervisor, "plugin.7");
    const std::u16string heading = u"Browser";
    const std::u16string action = u"Back";
    const std::u16string detail = u"Go back one page in the active browser window";
    forwarder.ShowHint(1, true, heading, action, detail, {640, 480}, nullptr, 10);
    bench.Drain();
    std::int32_t x = 640;
    for (auto _ : state) {
        x = x < 2000 ? x + 1 : 640;
        forwarder.ShowHint(1, true, heading, action, detail, {x, 480}, nullptr, x);
        std::optional<std::vector<std::uint8_t>> taken = bench.Take();
        if (!taken || (*taken)[2] != static_cast<std::uint8_t>(PresentationMessageType::HintMove))
            state.SkipWithError("the refresh was not queued as a move");
        benchmark::DoNotOptimize(taken);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ForwarderRepeatedHint);

}  // namespace
