// Arbitrary bytes as a steps document: the compiler either lists problems (each message the
// formatted form of its diagnostic) or produces a program that the verifier accepts, ends with Halt
// and has one step-index entry per instruction. Plugin builtins resolve through a stand-in, some of
// them declaring more parameters than the machine's stack holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Scripting/BytecodeVerifier.h"
#include "Scripting/PluginBuiltinProvider.h"
#include "Scripting/Steps/StepsCompiler.h"

namespace {

using namespace vn::scripting;

[[noreturn]] void Fail(const char* what, std::string_view document, const std::vector<std::string>& messages) {
    std::fprintf(stderr, "steps: %s\n--- document ---\n%.*s\n---\n", what, static_cast<int>(document.size()),
                 document.data());
    for (const std::string& message : messages) std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

// "P.<anything>" is a running plugin's builtin whose counts come from the name's length (the maximum
// up to 1,000); "Q.<anything>" belongs to a plugin that is not running.
class StandInPlugins final : public IPluginBuiltinProvider {
public:
    PluginBuiltinLookup LookupBuiltin(std::string_view name, PluginBuiltinRef& reference,
                                      std::string& pluginDisplayName) override {
        if (name.starts_with("P.")) {
            const auto minimum = static_cast<std::uint16_t>(name.size() % 3);
            const auto maximum = static_cast<std::uint16_t>(minimum + name.size() * 97 % 1000);
            reference = {"p", 1, 0, minimum, maximum, std::string(name)};
            return PluginBuiltinLookup::Found;
        }
        if (name.starts_with("Q.")) {
            pluginDisplayName = "Q";
            return PluginBuiltinLookup::Unavailable;
        }
        return PluginBuiltinLookup::NotFound;
    }
    BuiltinResult Invoke(const PluginBuiltinRef&, std::span<const Value>, ExecutionContext&) override { return {}; }
    bool HasEngine(std::string_view) override { return false; }
    PluginBuiltinLookup RunEngineScript(std::string_view, std::string_view, std::optional<std::int32_t>,
                                        ExecutionContext&, BuiltinResult&, std::string&) override {
        return PluginBuiltinLookup::NotFound;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static StandInPlugins plugins;
    SetPluginBuiltinProvider(&plugins);

    const std::string_view document(reinterpret_cast<const char*>(data), size);
    Program program;
    std::vector<std::string> messages;
    std::vector<Diagnostic> diagnostics;
    LineTable stepIndex;
    const bool compiled = CompileSteps(document, program, messages, &diagnostics, &stepIndex);

    if (!compiled) {
        if (messages.empty()) Fail("refused without a message", document, messages);
        if (messages.size() != diagnostics.size()) Fail("messages and diagnostics differ in number", document, messages);
        for (std::size_t i = 0; i < messages.size(); ++i)
            if (messages[i] != FormatDiagnosticWithLine(diagnostics[i]))
                Fail("a message is not its diagnostic's text", document, messages);
        return 0;
    }
    if (!messages.empty() || !diagnostics.empty()) Fail("compiled with messages", document, messages);
    if (program.instructions.empty() || program.instructions.back().Op() != OpCode::Halt)
        Fail("compiled program does not end with Halt", document, messages);
    if (stepIndex.size() != program.instructions.size()) Fail("step-index table out of step", document, messages);
    std::vector<std::string> problems;
    if (!VerifyProgram(program, problems)) Fail("the verifier refused a compiled program", document, problems);
    return 0;
}
