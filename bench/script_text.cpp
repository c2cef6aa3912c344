// Compiling and running representative script text. The "per_iter" counter divides the run's time by
// the script's own loop count, so it reads as the cost of one pass of the loop.
//
// MathAbs is still an interim builtin in this build (it fails the run), so the builtin loop runs
// against a replacement table whose MathAbs handler is a real, cheap absolute value: the figure is the
// machine's cost of a builtin call, not of a particular builtin.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Scripting/Builtins/BuiltinTable.h"
#include "Scripting/BytecodeVerifier.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ScriptText/CompileScriptText.h"
#include "Scripting/VirtualMachine.h"
#include "BenchScripts.h"

namespace {

using namespace vn::scripting;

using vn::bench::CompileOrDie;

void RunLoop(benchmark::State& state, const std::string& body) {
    const std::int64_t n = state.range(0);
    const Program program = CompileOrDie("n = " + std::to_string(n) + ";\n" + body);
    ExecutionContext context;
    context.replacementBuiltinTable = vn::bench::CheapAbsBuiltins().data();
    ExecutionResult result;
    for (auto _ : state) {
        ExecuteProgram(result, program, context);
        if (!result.ok) state.SkipWithError(result.error.c_str());
        benchmark::DoNotOptimize(result.result);
    }
    // Seconds per pass of the script's loop, printed with an SI prefix ("9.8n" is 9.8 ns).
    state.counters["per_iter"] = benchmark::Counter(static_cast<double>(n),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_IntegerLoop(benchmark::State& state) {
    RunLoop(state, "s = 0; for (i = 0; i < n; i = i + 1) s = s + i; s;");
}
BENCHMARK(BM_IntegerLoop)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_TextJoinLoop(benchmark::State& state) {
    RunLoop(state, "t = \"\"; for (i = 0; i < n; i = i + 1) t = t + \"x\"; t;");
}
BENCHMARK(BM_TextJoinLoop)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void BM_BuiltinCallLoop(benchmark::State& state) {
    RunLoop(state, "s = 0; for (i = 0; i < n; i = i + 1) s = MathAbs(i); s;");
}
BENCHMARK(BM_BuiltinCallLoop)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Compilation alone: a small script of every statement kind, repeated to a few kilobytes.
void BM_Compile(benchmark::State& state) {
    std::string source;
    for (int k = 0; k < state.range(0); ++k)
        source +=
            "sum = 0;\n"
            "for (n = 2; n < 100; n = n + 1) {\n"
            "    prime = true;\n"
            "    for (d = 2; d * d <= n; d = d + 1) if (n - n / d * d == 0) prime = false;\n"
            "    if (prime) sum = sum + n; else if (n > 50) sum = sum - 1; else { x = MathAbs(-n) << 2; }\n"
            "}\n"
            "t = \"text \\\"quoted\\\"\" + \"more\"; // a comment\n"
            "/* and a block comment */ sum;\n";
    for (auto _ : state) {
        Program program;
        std::vector<std::string> messages;
        benchmark::DoNotOptimize(CompileScriptText(source, program, messages, nullptr, kScriptTextCallbackMode));
        benchmark::DoNotOptimize(program.instructions.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(source.size()) * state.iterations());
}
BENCHMARK(BM_Compile)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
