// A one-statement script run through the action runner, from the launch to its completion: the thread,
// the compile, the verify and the run. Release build (scripts/build-bench.sh).
#include <benchmark/benchmark.h>

#include "Scripting/Actions/ActionRunner.h"

namespace {

using namespace vn::scripting;

void BM_ActionRunnerOneStatementScript(benchmark::State& state) {
    ActionRunner runner;
    const vn::config::ActionBody body = vn::config::MakeActionBody("script", "x = 1;");
    for (auto _ : state) {
        ActionRun run = runner.StartAction(body, {}, {}, std::nullopt);
        benchmark::DoNotOptimize(run.completion.get());
    }
}
BENCHMARK(BM_ActionRunnerOneStatementScript)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The same body on the calling thread: what the run costs besides its thread.
void BM_RunActionScriptOneStatementScript(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(RunActionScript("x = 1;", "script", std::nullopt, true, {}, {}, {}));
}
BENCHMARK(BM_RunActionScriptOneStatementScript)->Unit(benchmark::kMicrosecond);

}  // namespace
