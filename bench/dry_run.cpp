// A dry run as the configuration window asks for one: compile, verify, run and reply for a script of
// about 10,000 instructions of queries with a few effects (aim: under 3 ms), for an action of about
// 1,000 instructions that moves, types and pastes (aim: under 1 ms), and the reply of a full effects
// log of 2,000 records (aim: under 200 us).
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

// Compile, verify, run and reply on the sample desktop; a run that does not finish with at least the
// effects planned is no measure.
void DryRunAndReply(benchmark::State& state, const std::string& script, std::size_t effects) {
    for (auto _ : state) {
        SimulatedDesktop world = SampleDesktop();
        const SandboxRunResult result = RunSandboxDryRun(script, kScriptTextForm, world, 100);
        if (result.status != DryRunStatus::Finished || world.Effects().size() < effects) {
            state.SkipWithError(("the script did not finish as planned: " + result.errorText).c_str());
            return;
        }
        benchmark::DoNotOptimize(WriteDryRunReply(result, world));
    }
}

void BM_DryRunOfQueries(benchmark::State& state) { DryRunAndReply(state, QueryScript(), 4); }
BENCHMARK(BM_DryRunOfQueries)->Unit(benchmark::kMicrosecond);

// About 24 instructions a round, 42 rounds: a cursor move, typed text, a key sequence and a paste, each
// changing the focused window's text; 7 effects a round.
const std::string& TypingScript() {
    static const std::string script =
        "w = WindowFindByTitle(\"Notepad\");\n"
        "WindowSetActive(w);\n"
        "for (i = 0; i < 42; i = i + 1) {\n"
        "    MouseMoveTo(100 + i, 200);\n"
        "    KeyboardTypeText(\"line \");\n"
        "    KeyboardSendKeys(\"ab{ENTER}\");\n"
        "    KeyboardPressKeyCombo(\"^v\");\n"
        "}\n";
    return script;
}

void BM_DryRunThatMovesTypesAndPastes(benchmark::State& state) { DryRunAndReply(state, TypingScript(), 42 * 7); }
BENCHMARK(BM_DryRunThatMovesTypesAndPastes)->Unit(benchmark::kMicrosecond);

void BM_ReplyOfAFullLog(benchmark::State& state) {
    SimulatedDesktop world = SampleDesktop();
    for (int i = 0; i < 2000; ++i) world.MoveCursor(i, 2 * i);
    const SandboxRunResult result;
    for (auto _ : state) benchmark::DoNotOptimize(WriteDryRunReply(result, world));
}
BENCHMARK(BM_ReplyOfAFullLog)->Unit(benchmark::kMicrosecond);

}  // namespace
