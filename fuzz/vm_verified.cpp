// Random instruction sequences through the verifier and, when it accepts them, the virtual machine in
// its checked mode: every stack and index access is asserted there, so a program that the verifier
// passes but the machine could not run safely aborts the fuzzer. A verified program must also end
// with a defined outcome: ok with a result, or a failure with a text; and its derived execution form
// must do exactly what the raw instructions do one at a time (the reference loop): the same result,
// error, step-limit ending, builtin and plugin calls and stop behaviour, under the input's step limit
// and under a smaller one.
//
// The input picks a constant pool, locals, plugin-call references and instructions whose operands
// mostly fall in range. The first byte's low bit chooses raw decoding (the verifier sees anything) or
// guided decoding (instructions are mended to keep the stack sound, so most programs pass and the
// machine's paths get explored). Builtin and plugin calls reach stand-ins, never the desktop.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "Scripting/Builtins/BuiltinTable.h"
#include "Scripting/BytecodeVerifier.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/PluginBuiltinProvider.h"
#include "Scripting/VirtualMachine.h"
#include "ProgramFromBytes.h"

#ifndef VN_VM_CHECKED
#error "the fuzz target needs the machine's checked mode (VN_VM_CHECKED)"
#endif

namespace {

using namespace vn::scripting;
using vn::fuzzing::DecodeProgram;
using vn::fuzzing::Reader;

// Every call the stand-ins answered, in order, for comparing the two forms.
std::vector<std::string> g_calls;
// A call whose number is this requests a stop (when the run has a stop source).
std::size_t g_stopAtCall = SIZE_MAX;
std::stop_source* g_stop = nullptr;

void RecordCall(std::string name, std::span<const Value> args, std::uint32_t instruction) {
    for (const Value& arg : args) name += "," + std::to_string(static_cast<int>(arg.Type())) + ":" +
                                          std::string(arg.IsText() ? "T" : "") + std::to_string(arg.AsInteger());
    name += "@" + std::to_string(instruction);
    if (g_calls.size() == g_stopAtCall && g_stop != nullptr) g_stop->request_stop();
    g_calls.push_back(std::move(name));
}

// Every builtin row answers with something made from its arguments; a first argument of Integer 13
// fails the call, so the failure path runs too.
BuiltinResult StandInBuiltin(std::span<const Value> args, ExecutionContext& context) {
    RecordCall("builtin", args, context.currentCallInstruction);
    BuiltinResult result;
    if (!args.empty() && args[0].IsInteger() && args[0].AsInteger() == 13) {
        result.FailWithText("thirteen");
        return result;
    }
    if (context.lineTable != nullptr) std::abort();  // never set here
    result.value = args.size() % 2 == 0 ? Value::Integer(static_cast<std::int64_t>(args.size()))
                                        : Value::Text(std::u16string(args.size(), u'x'));
    return result;
}

class StandInProvider final : public IPluginBuiltinProvider {
public:
    PluginBuiltinLookup LookupBuiltin(std::string_view, PluginBuiltinRef&, std::string&) override {
        return PluginBuiltinLookup::NotFound;
    }
    BuiltinResult Invoke(const PluginBuiltinRef& reference, std::span<const Value> args, ExecutionContext&) override {
        RecordCall(reference.builtinName, args, 0);
        BuiltinResult result;
        if (args.size() < reference.minimumArgumentCount || args.size() > reference.maximumArgumentCount) std::abort();
        if (reference.builtinIndex % 3 == 2) {
            result.FailWithText("plugin says no");
            return result;
        }
        result.value = args.empty() ? Value::Bool(true) : args.back();
        return result;
    }
    bool HasEngine(std::string_view) override { return false; }
    PluginBuiltinLookup RunEngineScript(std::string_view, std::string_view, std::optional<std::int32_t>,
                                        ExecutionContext&, BuiltinResult&, std::string&) override {
        return PluginBuiltinLookup::NotFound;
    }
};

const BuiltinTable& StandInTable() {
    static const BuiltinTable table = [] {
        BuiltinTable rows = BuildBuiltinTable();
        for (BuiltinEntry& row : rows) row.handler = &StandInBuiltin;
        return rows;
    }();
    return table;
}

struct Outcome {
    bool ok = false;
    std::string error;
    Value result;
    bool stepLimitReached = false;
    std::int32_t mouseMoveCount = 0;
    std::vector<std::string> calls;
    // Reals by their bits: a NaN result is the same result in both forms.
    bool operator==(const Outcome& other) const {
        const bool sameResult = result.IsReal() && other.result.IsReal()
                                    ? std::bit_cast<std::uint64_t>(result.AsReal()) ==
                                          std::bit_cast<std::uint64_t>(other.result.AsReal())
                                    : result == other.result;
        return ok == other.ok && error == other.error && sameResult && stepLimitReached == other.stepLimitReached &&
               mouseMoveCount == other.mouseMoveCount && calls == other.calls;
    }
};

// One run in one form; a stop is requested before the run (mode bits 4 and 8) or during the second call
// (bits 4 and 16).
Outcome Run(const Program& program, bool derivedForm, std::uint32_t stepLimit, std::uint8_t mode) {
    ExecutionContext context;
    context.replacementBuiltinTable = StandInTable().data();
    context.stepLimit = stepLimit;
    std::stop_source stop;
    g_calls.clear();
    g_stop = nullptr;
    g_stopAtCall = SIZE_MAX;
    if ((mode & 4) != 0) {
        context.stopToken = stop.get_token();
        if ((mode & 8) != 0) stop.request_stop();
        if ((mode & 16) != 0) {
            g_stop = &stop;
            g_stopAtCall = 1;
        }
    }
    ExecutionResult result;
    if (derivedForm)
        ExecuteProgram(result, program, context);
    else
        ExecuteProgramReference(result, program, context);
    if (result.ok != result.error.empty()) {
        std::fprintf(stderr, "vm_verified: ok %d with error \"%s\"\n", result.ok, result.error.c_str());
        std::abort();
    }
    if (!result.ok && !(result.result == Value::Integer(0))) std::abort();
    if (context.stepLimitReached && result.ok) std::abort();
    g_stop = nullptr;
    return {result.ok, result.error, result.result, context.stepLimitReached, context.mouseMoveCount,
            std::move(g_calls)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static StandInProvider provider;
    SetPluginBuiltinProvider(&provider);

    Reader in(data, size);
    const std::uint8_t mode = in.Byte();
    Program program;
    const std::uint32_t stepLimit = DecodeProgram(in, mode, program, StandInTable());

    std::vector<std::string> problems;
    const bool verified = VerifyProgram(program, problems);
    if (verified != problems.empty()) std::abort();
    if (!verified) return 0;

    // A loop that keeps doubling a Text reaches the machine's join limit (256 MB) within some hundred
    // steps and could copy it onto every stack slot after that: programs that can make Texts get a
    // step limit short enough to keep their memory small (about 20 doublings of a short text).
    bool makesText = false;
    for (const Value& constant : program.constants) makesText = makesText || constant.IsText();
    for (const Instruction& instruction : program.instructions)
        makesText = makesText || instruction.opcode == static_cast<std::uint8_t>(OpCode::CallBuiltin) ||
                    instruction.opcode == static_cast<std::uint8_t>(OpCode::CallPlugin);

    const std::uint32_t limit = makesText ? 1 + stepLimit % 80 : stepLimit;
    for (const std::uint32_t runLimit : {limit, limit / 2 + 1}) {
        const Outcome reference = Run(program, false, runLimit, mode);
        const Outcome derived = Run(program, true, runLimit, mode);
        if (!(reference == derived)) {
            std::fprintf(stderr,
                         "vm_verified: the forms differ at step limit %u\n  raw:     ok %d \"%s\" limit %d calls %zu\n"
                         "  derived: ok %d \"%s\" limit %d calls %zu\n",
                         runLimit, reference.ok, reference.error.c_str(), reference.stepLimitReached,
                         reference.calls.size(), derived.ok, derived.error.c_str(), derived.stepLimitReached,
                         derived.calls.size());
            std::abort();
        }
    }
    return 0;
}
