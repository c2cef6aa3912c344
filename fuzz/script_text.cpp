// Arbitrary bytes as script text. Each input either fails with exactly one message and one diagnostic
// of the text compiler's codes, placed on a real line and column, or compiles to a program that has a
// line entry per instruction, ends with Halt, passes VerifyProgram, and runs in the machine's checked
// mode (the sanitizer build asserts every stack and index access) without a fault. Programs that could
// build a huge Text are verified but not run (see TextGrowthIsBounded).
//
// The first byte picks the mode (its low bit: call-back or normal). Builtins run through a replacement
// table whose handlers only return a value, so a fuzzed script never touches the desktop, and a small
// plugin host answers for names starting "Plug" so plugin calls are compiled and run too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Scripting/Builtins/BuiltinTable.h"
#include "Scripting/BytecodeVerifier.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/PluginBuiltinProvider.h"
#include "Scripting/ScriptText/CompileScriptText.h"
#include "Scripting/VirtualMachine.h"

namespace {

using namespace vn::scripting;

[[noreturn]] void Fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "script_text: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

BuiltinResult Harmless(std::span<const Value> args, ExecutionContext&) {
    return BuiltinResult{Value::Integer(static_cast<std::int64_t>(args.size())), true, {}};
}

const BuiltinTable& HarmlessBuiltins() {
    static const BuiltinTable table = [] {
        BuiltinTable rows = BuildBuiltinTable();
        for (BuiltinEntry& row : rows) row.handler = &Harmless;
        return rows;
    }();
    return table;
}

class FuzzPluginHost final : public IPluginBuiltinProvider {
public:
    PluginBuiltinLookup LookupBuiltin(std::string_view name, PluginBuiltinRef& reference,
                                      std::string& pluginDisplayName) override {
        if (!name.starts_with("Plug")) return PluginBuiltinLookup::NotFound;
        if (name.ends_with("Away")) {
            pluginDisplayName = "Away";
            return PluginBuiltinLookup::Unavailable;
        }
        reference.pluginId = "fuzz";
        reference.minimumArgumentCount = 0;
        reference.maximumArgumentCount = 3;
        reference.builtinName = std::string(name);
        return PluginBuiltinLookup::Found;
    }
    BuiltinResult Invoke(const PluginBuiltinRef&, std::span<const Value> args, ExecutionContext& context) override {
        return Harmless(args, context);
    }
    bool HasEngine(std::string_view) override { return false; }
    PluginBuiltinLookup RunEngineScript(std::string_view, std::string_view, std::optional<std::int32_t>,
                                        ExecutionContext&, BuiltinResult&, std::string&) override {
        return PluginBuiltinLookup::NotFound;
    }
};

bool IsTextCompilerCode(std::uint16_t code) { return (code >= 1 && code <= 9) || code == 42 || code == 43; }

// Whether running the program stays small. `for (...) t = t + t;` doubles a text on every pass; the
// machine ends such a run only when a joined text passes kMaxJoinedTextLength (2^27 units), after
// copying hundreds of megabytes, which would make fuzzing crawl. Here Texts come only from constants (the
// harmless builtins and the plugin host return Integers), so a program is run when it has no Text
// constant or no Add, or when it is straight-line code whose Adds cannot exceed about 16 million units
// even if each one doubled the longest text.
bool TextGrowthIsBounded(const Program& program) {
    std::size_t textUnits = 0;
    for (const Value& constant : program.constants)
        if (constant.IsText()) textUnits += constant.AsText().size() + 1;
    std::size_t adds = 0;
    bool loops = false;
    for (std::size_t i = 0; i < program.instructions.size(); ++i) {
        const Instruction& instruction = program.instructions[i];
        if (instruction.Op() == OpCode::Add) ++adds;
        if ((instruction.Op() == OpCode::Jump || instruction.Op() == OpCode::JumpIfFalse) && instruction.operand <= i)
            loops = true;
    }
    if (textUnits == 0 || adds == 0) return true;
    if (loops || adds > 24) return false;
    return (textUnits << adds) <= (std::size_t{1} << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzPluginHost host;
    SetPluginBuiltinProvider(&host);
    if (size == 0) return 0;
    const int mode = (data[0] & 1) != 0 ? kScriptTextCallbackMode : kScriptTextNormalMode;
    const std::string_view source(reinterpret_cast<const char*>(data + 1), size - 1);

    Program program;
    std::vector<std::string> messages;
    std::vector<Diagnostic> diagnostics;
    LineTable lines;
    if (!CompileScriptText(source, program, messages, &diagnostics, mode, &lines)) {
        if (messages.size() != 1 || diagnostics.size() != 1) Fail("a failure needs one message and one diagnostic", source);
        const Diagnostic& diagnostic = diagnostics[0];
        if (!IsTextCompilerCode(diagnostic.code)) Fail("unexpected diagnostic code", messages[0]);
        if (diagnostic.line == 0 || diagnostic.column == 0) Fail("diagnostic without a position", messages[0]);
        if (messages[0] != FormatDiagnosticWithLine(diagnostic)) Fail("message differs from its diagnostic", messages[0]);
        return 0;
    }
    if (!messages.empty() || !diagnostics.empty()) Fail("success with a message", messages.empty() ? "" : messages[0]);
    if (lines.size() != program.instructions.size()) Fail("line table out of step", source);
    if (program.instructions.empty() || program.instructions.back().Op() != OpCode::Halt) Fail("no final Halt", source);
    if (lines.back() != kNoSourcePosition) Fail("final Halt has a line", source);

    std::vector<std::string> problems;
    if (!VerifyProgram(program, problems)) Fail("verifier refused a compiled program", problems.front());

    if (!TextGrowthIsBounded(program)) return 0;
    ExecutionContext context;
    context.replacementBuiltinTable = HarmlessBuiltins().data();
    context.stepLimit = 100'000;
    ExecutionResult result;
    ExecuteProgram(result, program, context);
    if (!result.ok && !context.stepLimitReached) Fail("a harmless run failed", result.error);
    return 0;
}
