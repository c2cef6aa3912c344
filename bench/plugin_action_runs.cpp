// What every action run pays while a connected plugin listens to runs: the start (a token, the trigger's
// event code, both names converted and the message queued for the listener through the supervisor's
// sender table) and the finish, each taken out again as the writer would (the take is in the figure).
//   - ActionRunStartedOneListener: the start alone (aim: under 2 µs).
//   - ActionRunStartedAndFinished: both.
#include <benchmark/benchmark.h>

#include <optional>
#include <stop_token>
#include <vector>

#include "PluginSupervisorBench.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"

namespace {

using namespace vn::app;

constexpr std::uint32_t kActionRunsAndStyles = 0x880;

struct Bench {
    vn::bench::StillClock clock;
    vn::bench::QuietHost host{1};
    vn::bench::QueueChannelLauncher launcher{kActionRunsAndStyles};
    PluginProcessSupervisor supervisor{host, launcher, clock, PluginProcessSupervisor::WatchdogThread::None};
    std::stop_source stopped;
    vn::config::TriggerContext trigger;

    Bench() {
        stopped.request_stop();
        supervisor.StartRegisteredPlugins({});
        trigger.kind = vn::config::TriggerKind::Hotkey;
        trigger.action_name = u"Paste as plain text";
        trigger.application_group_name = u"Text editors";
        Drain();
    }
    bool Ready() const { return launcher.core != nullptr && supervisor.Plugins().back()->connected.load(); }
    std::optional<std::vector<std::uint8_t>> Take() { return launcher.core->TakeOutgoing(stopped.get_token()); }
    void Drain() {
        while (launcher.core && Take()) {
        }
    }
};

void ActionRunStartedOneListener(benchmark::State& state) {
    Bench bench;
    if (!bench.Ready()) return state.SkipWithError("the stand-in plugin did not connect");
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench.supervisor.OnActionRunStarted(bench.trigger));
        if (!bench.Take()) state.SkipWithError("no ActionStarted queued");
    }
}
BENCHMARK(ActionRunStartedOneListener);

void ActionRunStartedAndFinished(benchmark::State& state) {
    Bench bench;
    if (!bench.Ready()) return state.SkipWithError("the stand-in plugin did not connect");
    for (auto _ : state) {
        const std::uint32_t token = bench.supervisor.OnActionRunStarted(bench.trigger);
        bench.supervisor.OnActionRunFinished(token, vn::scripting::ActionRunOutcome::Succeeded);
        std::optional<std::vector<std::uint8_t>> started = bench.Take();
        std::optional<std::vector<std::uint8_t>> finished = bench.Take();
        if (!started || !finished) state.SkipWithError("a message was not queued");
        benchmark::DoNotOptimize(finished);
    }
}
BENCHMARK(ActionRunStartedAndFinished);

}  // namespace
