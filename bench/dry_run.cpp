// A dry run as the configuration window asks for one: compile, verify, run and reply for a script of
// about 10,000 instructions of queries with a few effects (aim: under 3 ms), and the reply of a full
// effects log of 2,000 records (aim: under 200 us).
#include <benchmark/benchmark.h>

#include <string>

#include "Sandbox/DryRun.h"
#include "Sandbox/DryRunRequest.h"
#include "Sandbox/SimulatedDesktop.h"

#include "../tests/Sandbox/SampleDesktop.h"

namespace {

using namespace vn::sandbox;

// About 12 instructions a round: 800 rounds of queries, then a wait and three prints.
const std::string& QueryScript() {
    static const std::string script =
        "n = 0;\n"
        "for (i = 0; i < 800; i = i + 1) {\n"
        "    n = n + UtilityGetTickCount() + StringGetLength(\"abc\");\n"
        "}\n"
        "UtilityWait(250);\n"
        "UtilityPrint(\"done\");\n"
        "UtilityPrint(StringFromNumber(n, -1, true));\n"
        "w = WindowWaitFor(\"notepad\", 100);\n"
        "UtilityPrint(StringFromNumber(UtilityGetTickCount(), -1, true));\n";
    return script;
}

void BM_DryRunOfQueries(benchmark::State& state) {
    for (auto _ : state) {
        SimulatedDesktop world = SampleDesktop();
        const SandboxRunResult result = RunSandboxDryRun(QueryScript(), kScriptTextForm, world, 100);
        if (result.status != DryRunStatus::Finished || world.Effects().size() != 4) {
            state.SkipWithError(("the script did not finish: " + result.errorText).c_str());
            return;
        }
        benchmark::DoNotOptimize(WriteDryRunReply(result, world));
    }
}
BENCHMARK(BM_DryRunOfQueries)->Unit(benchmark::kMicrosecond);

void BM_ReplyOfAFullLog(benchmark::State& state) {
    SimulatedDesktop world = SampleDesktop();
    for (int i = 0; i < 2000; ++i) world.MoveCursor(i, 2 * i);
    const SandboxRunResult result;
    for (auto _ : state) benchmark::DoNotOptimize(WriteDryRunReply(result, world));
}
BENCHMARK(BM_ReplyOfAFullLog)->Unit(benchmark::kMicrosecond);

}  // namespace
