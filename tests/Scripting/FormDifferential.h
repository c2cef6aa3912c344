#pragma once
// Runs a Program through both forms of the machine (the raw per-instruction loop that is the
// reference, and the derived execution form) and expects the same run from each: the result, the run
// error, the step-limit flag, every builtin and plugin call in order (with its arguments and calling
// instruction), the mouse-move counter, and under step limits from 1 to the run's full length the
// same ending. Every builtin row and plugin call reaches a recording stand-in that answers from its
// arguments, so nothing touches the desktop; variations make the n-th call fail or request a stop.
//
// The compile-and-run helpers of the compilers' tests call ExpectBothFormsAgree on every program they
// verify, so each of those programs is a differential case too.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "Base/Text/Utf.h"
#include "Scripting/Builtins/BuiltinTable.h"
#include "Scripting/BytecodeVerifier.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/PluginBuiltinProvider.h"
#include "Scripting/VirtualMachine.h"
#include "ValuePrinting.h"

namespace vn::scripting::test {

struct DifferentialScenario {
    std::uint32_t stepLimit = 0;
    std::size_t failAtCall = SIZE_MAX;  // 0-based call that fails
    std::size_t stopAtCall = SIZE_MAX;  // 0-based call during which a stop is requested
};

struct DifferentialRun {
    bool ok = false;
    std::string error;
    Value result;
    bool stepLimitReached = false;
    std::int32_t mouseMoveCount = 0;
    std::vector<std::string> calls;
    // Reals by their bits: a NaN result is the same result in both forms.
    bool operator==(const DifferentialRun& other) const {
        const bool sameResult = result.IsReal() && other.result.IsReal()
                                    ? std::bit_cast<std::uint64_t>(result.AsReal()) ==
                                          std::bit_cast<std::uint64_t>(other.result.AsReal())
                                    : result == other.result;
        return ok == other.ok && error == other.error && sameResult && stepLimitReached == other.stepLimitReached &&
               mouseMoveCount == other.mouseMoveCount && calls == other.calls;
    }
};

struct DifferentialState {
    DifferentialScenario scenario;
    std::stop_source* stop = nullptr;
    std::vector<std::string> calls;
};

inline DifferentialState& CurrentDifferential() {
    static DifferentialState state;
    return state;
}

inline std::string DifferentialArgumentText(const Value& value) {
    static constexpr const char* kTypes[] = {"B", "I", "R", "T", "W", "?"};
    return kTypes[static_cast<int>(value.Type())] + base::Utf16ToUtf8(ValueToText(value));
}

// Records the call and answers with something made from its arguments and its position, so that what
// a program computes from the answers differs when the calls differ.
inline BuiltinResult DifferentialAnswer(std::string name, std::span<const Value> args, std::uint32_t instruction) {
    DifferentialState& state = CurrentDifferential();
    const std::size_t number = state.calls.size();
    std::string call = std::move(name) + "(";
    for (std::size_t i = 0; i < args.size(); ++i) call += (i ? "," : "") + DifferentialArgumentText(args[i]);
    call += ")@" + std::to_string(instruction);
    state.calls.push_back(std::move(call));
    if (number == state.scenario.stopAtCall && state.stop) state.stop->request_stop();
    BuiltinResult result;
    if (number == state.scenario.failAtCall) {
        result.FailWithText("stand-in failure " + std::to_string(number));
        return result;
    }
    switch (number % 4) {
        case 0: result.value = Value::Integer(static_cast<std::int64_t>(number + args.size())); break;
        case 1: result.value = args.empty() ? Value::Bool(true) : args[0]; break;
        case 2: result.value = Value::Text(u"answer" + std::u16string(number % 3, u'x')); break;
        default: result.value = Value::Bool(number % 8 == 3); break;
    }
    return result;
}

// A builtin table whose every row answers through DifferentialAnswer under its own name. Its 417 handler
// instances are compiled once, in FormDifferential.cpp, not in every test that includes this header.
const BuiltinTable& DifferentialRows();

// Answers plugin calls itself; lookups go to the provider it replaced, so that a test compiling on
// another thread meanwhile finds what it expects.
class DifferentialPluginProvider final : public IPluginBuiltinProvider {
public:
    explicit DifferentialPluginProvider(IPluginBuiltinProvider* previous) : previous_(previous) {}
    PluginBuiltinLookup LookupBuiltin(std::string_view name, PluginBuiltinRef& reference,
                                      std::string& pluginName) override {
        return previous_ ? previous_->LookupBuiltin(name, reference, pluginName) : PluginBuiltinLookup::NotFound;
    }
    BuiltinResult Invoke(const PluginBuiltinRef& reference, std::span<const Value> args, ExecutionContext&) override {
        return DifferentialAnswer("plugin:" + reference.builtinName, args, 0);
    }
    bool HasEngine(std::string_view name) override { return previous_ && previous_->HasEngine(name); }
    PluginBuiltinLookup RunEngineScript(std::string_view plugin, std::string_view script,
                                        std::optional<std::int32_t> timeout, ExecutionContext& context,
                                        BuiltinResult& result, std::string& error) override {
        return previous_ ? previous_->RunEngineScript(plugin, script, timeout, context, result, error)
                         : PluginBuiltinLookup::NotFound;
    }

private:
    IPluginBuiltinProvider* previous_;
};

// One differential at a time: the compiler tests also compile on several threads at once.
inline std::mutex& DifferentialMutex() {
    static std::mutex mutex;
    return mutex;
}

// The program must have passed VerifyProgram (for the derived form to exist).
inline DifferentialRun RunOneForm(const Program& program, bool derivedForm, const DifferentialScenario& scenario) {
    DifferentialState& state = CurrentDifferential();
    std::stop_source stop;
    state = DifferentialState{scenario, &stop, {}};
    ExecutionContext context;
    context.replacementBuiltinTable = DifferentialRows().data();
    context.stepLimit = scenario.stepLimit;
    context.stopToken = stop.get_token();
    ExecutionResult result;
    if (derivedForm)
        ExecuteProgram(result, program, context);
    else
        ExecuteProgramReference(result, program, context);
    DifferentialRun run{result.ok, result.error, result.result, context.stepLimitReached, context.mouseMoveCount,
                        std::move(state.calls)};
    state = DifferentialState{};
    return run;
}

// Adds a failure naming the scenario when the two forms differ; returns whether they agreed.
inline bool CompareForms(const Program& program, const DifferentialScenario& scenario) {
    const DifferentialRun reference = RunOneForm(program, false, scenario);
    const DifferentialRun derived = RunOneForm(program, true, scenario);
    if (reference == derived) return true;
    ADD_FAILURE() << "the derived form differs from the raw instructions with step limit " << scenario.stepLimit
                  << ", failing call " << static_cast<std::int64_t>(scenario.failAtCall) << ", stopping call "
                  << static_cast<std::int64_t>(scenario.stopAtCall) << "\n  reference: ok " << reference.ok << " \""
                  << reference.error << "\" " << testing::PrintToString(reference.result) << " calls "
                  << reference.calls.size() << "\n  derived:   ok " << derived.ok << " \"" << derived.error << "\" "
                  << testing::PrintToString(derived.result) << " calls " << derived.calls.size();
    return false;
}

// The longest run a differential case lets a program make (an endless loop ends there).
inline constexpr std::uint32_t kDifferentialStepCap = 20'000;

// How many instructions the run executes (kDifferentialStepCap + 1 when it goes on beyond the cap):
// the smallest limit that the run does not exceed.
inline std::uint32_t ExecutedInstructions(const Program& program) {
    std::uint32_t low = 1;
    std::uint32_t high = kDifferentialStepCap + 1;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (RunOneForm(program, false, {middle}).stepLimitReached)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// How thoroughly ExpectBothFormsAgree sweeps the step limits: every limit up to firstLimits, then
// spreadLimits more spread over the rest of the run and its last few. The compile-and-run helpers
// of other tests use the light sweep, and skip programs longer than maxInstructions (the tests of
// the compilers' size limits make programs of 65,535 calls).
struct DifferentialSweep {
    std::uint32_t firstLimits = 150;
    std::uint32_t spreadLimits = 50;
    std::size_t maxInstructions = SIZE_MAX;
};
inline constexpr DifferentialSweep kLightSweep{30, 10, 4000};

// Verifies a copy of the program (the caller's is left as it is) and compares the forms: without a
// limit beyond the cap, with the first calls failing or stopping, and under the step limits of the
// sweep up to the run's length.
inline void ExpectBothFormsAgree(const Program& compiled, DifferentialSweep sweep = {}) {
    if (compiled.instructions.size() > sweep.maxInstructions) return;
    Program program = compiled;
    std::vector<std::string> problems;
    if (!VerifyProgram(program, problems)) return;
    const std::lock_guard lock(DifferentialMutex());
    IPluginBuiltinProvider* const previous = GetPluginBuiltinProvider();
    DifferentialPluginProvider provider(previous);
    SetPluginBuiltinProvider(&provider);

    bool agreed = CompareForms(program, {kDifferentialStepCap});
    for (std::size_t call = 0; call < 3 && agreed; ++call) {
        agreed = CompareForms(program, {kDifferentialStepCap, call, SIZE_MAX}) &&
                 CompareForms(program, {kDifferentialStepCap, SIZE_MAX, call});
    }
    const std::uint32_t length = ExecutedInstructions(program);
    std::vector<std::uint32_t> limits;
    for (std::uint32_t limit = 1; limit <= std::min(length, sweep.firstLimits); ++limit) limits.push_back(limit);
    if (length > sweep.firstLimits) {
        for (std::uint32_t k = 1; k <= sweep.spreadLimits; ++k)
            limits.push_back(sweep.firstLimits + static_cast<std::uint32_t>((std::uint64_t{length} - sweep.firstLimits) *
                                                                         k / (sweep.spreadLimits + 1)));
        for (std::uint32_t limit = length - 2; limit <= length; ++limit) limits.push_back(limit);
    }
    limits.push_back(length + 1);
    for (const std::uint32_t limit : limits) {
        if (!agreed) break;
        agreed = CompareForms(program, {limit});
    }
    SetPluginBuiltinProvider(previous);
}

}  // namespace vn::scripting::test
