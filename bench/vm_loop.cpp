// The virtual machine on hand-built loop programs. Each benchmark reports, besides the time per run,
// "per_instruction": the time per executed instruction (seconds, shown with an SI prefix).
// Release build without the checked mode (scripts/build-bench.sh).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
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

constexpr std::int64_t kIterations = 100000;

struct LoopProgram {
    Program program;
    std::int64_t executedInstructions;
};

// i = 0; while (i < n) { body; i = i + 1 }  with the body's instructions spliced in (every one of
// them executed on each pass). The loop costs
// 9 instructions a pass, 2 before it and 5 at its end (the last test, the final load and Halt).
LoopProgram CountingLoop(std::vector<Instruction> body, std::vector<Value> extraConstants, std::size_t extraLocals) {
    Program program;
    program.constants = {Value::Integer(0), Value::Integer(kIterations), Value::Integer(1)};
    program.constants.insert(program.constants.end(), extraConstants.begin(), extraConstants.end());
    program.localNames.push_back(u"i");
    for (std::size_t k = 0; k < extraLocals; ++k) program.localNames.push_back(u"v" + std::u16string(1, u'0' + k));
    auto& code = program.instructions;
    code = {{OpCode::PushConst, 0}, {OpCode::StoreLocal, 0}};
    const auto head = static_cast<std::uint32_t>(code.size());
    code.insert(code.end(), {{OpCode::LoadLocal, 0}, {OpCode::PushConst, 1}, {OpCode::Less}, {OpCode::JumpIfFalse, 0}});
    const std::size_t exitJump = code.size() - 1;
    const auto bodyStart = static_cast<std::uint32_t>(code.size());
    for (Instruction instruction : body) {
        // Jumps in a body count from the body's first instruction.
        if (instruction.Op() == OpCode::Jump || instruction.Op() == OpCode::JumpIfFalse) instruction.operand += bodyStart;
        code.push_back(instruction);
    }
    code.insert(code.end(), {{OpCode::LoadLocal, 0}, {OpCode::PushConst, 2}, {OpCode::Add}, {OpCode::StoreLocal, 0},
                             {OpCode::Jump, head}});
    code[exitJump].operand = static_cast<std::uint32_t>(code.size());
    code.insert(code.end(), {{OpCode::LoadLocal, 0}, {OpCode::Halt}});
    const auto perPass = static_cast<std::int64_t>(9 + body.size());
    return {std::move(program), 2 + perPass * kIterations + 4 + 2};
}

BuiltinResult Identity(std::span<const Value> args, ExecutionContext&) {
    return BuiltinResult{args.empty() ? Value() : args[0], true, {}};
}

void RunLoop(benchmark::State& state, const LoopProgram& loop, const BuiltinEntry* table = nullptr) {
    std::vector<std::string> problems;
    if (!VerifyProgram(loop.program, problems)) {
        state.SkipWithError(problems.front().c_str());
        return;
    }
    for (auto _ : state) {
        ExecutionContext context;
        context.replacementBuiltinTable = table;
        ExecutionResult result;
        ExecuteProgram(result, loop.program, context);
        benchmark::DoNotOptimize(result.result);
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
            return;
        }
    }
    state.counters["per_instruction"] = benchmark::Counter(static_cast<double>(loop.executedInstructions),
                                                           benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}

// Only the loop's own counting: Integer compare, add, locals, jumps.
void BM_EmptyLoop(benchmark::State& state) { RunLoop(state, CountingLoop({}, {}, 0)); }

// sum = sum + (i * 3 ^ i >> 1): Integer arithmetic on the inline path.
void BM_IntegerArithmetic(benchmark::State& state) {
    RunLoop(state, CountingLoop({{OpCode::LoadLocal, 1}, {OpCode::LoadLocal, 0}, {OpCode::PushConst, 3}, {OpCode::Mul},
                                 {OpCode::LoadLocal, 0}, {OpCode::PushConst, 2}, {OpCode::ShiftRight}, {OpCode::BitXor},
                                 {OpCode::Add}, {OpCode::StoreLocal, 1}},
                                {Value::Integer(3)}, 1));
}

// x = x * 0.5 + i: Real arithmetic through the general operator path.
void BM_RealArithmetic(benchmark::State& state) {
    RunLoop(state, CountingLoop({{OpCode::LoadLocal, 1}, {OpCode::PushConst, 3}, {OpCode::Mul}, {OpCode::LoadLocal, 0},
                                 {OpCode::Add}, {OpCode::StoreLocal, 1}},
                                {Value::Real(0.5)}, 1));
}

// if (name < "zeta") count = count + 1: Text copies and an ordinal comparison.
void BM_TextCompare(benchmark::State& state) {
    RunLoop(state, CountingLoop({{OpCode::PushConst, 3}, {OpCode::PushConst, 4}, {OpCode::Less}, {OpCode::JumpIfFalse, 8},
                                 {OpCode::LoadLocal, 1}, {OpCode::PushConst, 2}, {OpCode::Add}, {OpCode::StoreLocal, 1}},
                                {Value::Text(u"alpha-beta-gamma"), Value::Text(u"zeta")}, 1));
}

// v = MathAbs(i): one builtin call a pass (an identity handler), the out-of-line call path.
void BM_BuiltinCall(benchmark::State& state) {
    static const BuiltinTable table = [] {
        BuiltinTable rows = BuildBuiltinTable();
        for (BuiltinEntry& row : rows) row.handler = &Identity;
        return rows;
    }();
    const auto abs = static_cast<std::uint16_t>(BuiltinId::MathAbs);
    RunLoop(state,
            CountingLoop({{OpCode::LoadLocal, 0}, {OpCode::CallBuiltin, MakeCallOperand(abs, 1)}, {OpCode::StoreLocal, 1}},
                         {}, 1),
            table.data());
}

// ---------------------------------------------------------------------------------------------------
// The raw per-instruction loop ("old", ExecuteProgramReference) and the derived execution form
// ("new", ExecuteProgram) side by side on compiled script text. "per_iter" is the time per pass of
// the script's loop.

using vn::bench::CompileOrDie;

void RunForms(benchmark::State& state, bool derivedForm, const std::string& body) {
    const std::int64_t n = state.range(0);
    const Program program = CompileOrDie("n = " + std::to_string(n) + ";\n" + body);
    ExecutionResult result;
    for (auto _ : state) {
        ExecutionContext context;
        context.replacementBuiltinTable = vn::bench::CheapAbsBuiltins().data();
        if (derivedForm)
            ExecuteProgram(result, program, context);
        else
            ExecuteProgramReference(result, program, context);
        if (!result.ok) state.SkipWithError(result.error.c_str());
        benchmark::DoNotOptimize(result.result);
    }
    state.counters["per_iter"] = benchmark::Counter(static_cast<double>(n),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_FormSumLoop(benchmark::State& state, bool derivedForm) {
    RunForms(state, derivedForm, "s = 0; for (i = 0; i < n; i = i + 1) s = s + i; s;");
}
void BM_FormRotation(benchmark::State& state, bool derivedForm) {
    RunForms(state, derivedForm,
             "a = 1; b = 2; c = 3; for (i = 0; i < n; i = i + 1) { t = a; a = b; b = c; c = t + i; } c;");
}
void BM_FormTextBuild(benchmark::State& state, bool derivedForm) {
    RunForms(state, derivedForm, "t = \"\"; for (i = 0; i < n; i = i + 1) t = t + \"x\"; t;");
}
void BM_FormCallLoop(benchmark::State& state, bool derivedForm) {
    RunForms(state, derivedForm, "s = 0; for (i = 0; i < n; i = i + 1) s = MathAbs(i); s;");
}

}  // namespace

BENCHMARK_CAPTURE(BM_FormSumLoop, old, false)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormSumLoop, new, true)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormRotation, old, false)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormRotation, new, true)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormTextBuild, old, false)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FormTextBuild, new, true)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FormCallLoop, old, false)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormCallLoop, new, true)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegerArithmetic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealArithmetic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextCompare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuiltinCall)->Unit(benchmark::kMillisecond);
