/*
 * Gives compiler tests one call to compile a source and one to turn the resulting program into
 * comparable text. CompileText also runs the check from FormDifferential.h on each program that
 * compiles, so a test gets that check without asking for it. FakePluginHost makes itself the
 * process's plugin provider for as long as it lives, so a test creates it before compiling a
 * script that names a plugin builtin and keeps it until the last run.
 */
#pragma once
// Helpers for the script text compiler's tests: compile a source and keep everything the compiler
// produced, print a program as a short listing, and stand in for the plugin host.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Scripting/Builtins/BuiltinTable.h"
#include "Scripting/Diagnostic.h"
#include "Scripting/PluginBuiltinProvider.h"
#include "Scripting/Program.h"
#include "Scripting/ScriptText/CompileScriptText.h"
#include "FormDifferential.h"

namespace vn::scripting::test {

// Everything one compilation gave. Look at ok before relying on program, as the other fields are
// also returned when compiling fails.
struct Compiled {
    bool ok = false;
    Program program;
    std::vector<std::string> messages;
    std::vector<Diagnostic> diagnostics;
    LineTable lines;
};

inline Compiled CompileText(std::string_view source, int mode = kScriptTextNormalMode) {
    Compiled compiled;
    compiled.ok = CompileScriptText(source, compiled.program, compiled.messages, &compiled.diagnostics, mode,
                                    &compiled.lines);
    if (compiled.ok) ExpectBothFormsAgree(compiled.program, kLightSweep);  // on a verified copy; the program stays as compiled
    return compiled;
}

// "PushConst 0; StoreLocal 0; Halt": one entry per instruction, builtin calls by name and count
// ("CallBuiltin MathMax/2"), plugin calls by entry and count ("CallPlugin 0/1").
inline std::string Listing(const Program& program) {
    std::string text;
    for (const Instruction& instruction : program.instructions) {
        // The separator goes before each entry but the first, so the text has none at its end.
        if (!text.empty()) text += "; ";
        text += OpCodeName(instruction.opcode);
        // kOpInfo is indexed by opcode, so an unknown opcode must not reach it; such an
        // instruction is listed by OpCodeName alone.
        switch (IsKnownOpCode(instruction.opcode) ? kOpInfo[instruction.opcode].operand : OperandKind::None) {
            case OperandKind::None: break;
            case OperandKind::BuiltinCall: {
                // One operand holds both the builtin's index and the argument count; CallIndex and
                // CallArgumentCount take them apart.
                const auto index = CallIndex(instruction.operand);
                text += ' ';
                // An index past the table prints as "?", so a malformed program can still be
                // listed instead of reading out of bounds.
                text += index < GetBuiltinTable().size() ? std::string(GetBuiltinTable()[index].name) : "?";
                text += '/' + std::to_string(CallArgumentCount(instruction.operand));
                break;
            }
            case OperandKind::PluginCall:
                text += ' ' + std::to_string(CallIndex(instruction.operand)) + '/' +
                        std::to_string(CallArgumentCount(instruction.operand));
                break;
            default: text += ' ' + std::to_string(instruction.operand); break;
        }
    }
    return text;
}

// A plugin host that knows a fixed set of plugin builtins by name; installed for one scope.
class FakePluginHost final : public IPluginBuiltinProvider {
public:
    struct Entry {
        PluginBuiltinLookup answer = PluginBuiltinLookup::Found;
        std::uint16_t minimum = 0;
        std::uint16_t maximum = 0;
        std::string pluginName;  // for Unavailable
    };
    // There is one provider slot, and the destructor sets it to null instead of restoring an
    // earlier provider. Keep only one host alive at a time.
    explicit FakePluginHost(std::map<std::string, Entry, std::less<>> entries) : entries_(std::move(entries)) {
        SetPluginBuiltinProvider(this);
    }
    ~FakePluginHost() override { SetPluginBuiltinProvider(nullptr); }
    // A copy's destructor would clear the slot while the original still expects to be installed.
    FakePluginHost(const FakePluginHost&) = delete;
    FakePluginHost& operator=(const FakePluginHost&) = delete;

    PluginBuiltinLookup LookupBuiltin(std::string_view name, PluginBuiltinRef& reference,
                                      std::string& pluginDisplayName) override {
        ++lookups;
        // std::less<> lets the map search by string_view without building a string.
        const auto it = entries_.find(name);
        if (it == entries_.end()) return PluginBuiltinLookup::NotFound;
        if (it->second.answer == PluginBuiltinLookup::Unavailable) pluginDisplayName = it->second.pluginName;
        // The reference is filled in only for Found; with other answers it stays as the caller
        // passed it.
        if (it->second.answer == PluginBuiltinLookup::Found) {
            reference.pluginId = "test.plugin";
            reference.catalogueGeneration = 7;
            // The index is the place in the map's sorted order, not in the test's list: entries
            // given as "B", "A" get A = 0 and B = 1.
            reference.builtinIndex = static_cast<std::uint16_t>(std::distance(entries_.begin(), it));
            reference.minimumArgumentCount = it->second.minimum;
            reference.maximumArgumentCount = it->second.maximum;
            reference.builtinName = std::string(name);
        }
        return it->second.answer;
    }
    // The reference is ignored: whichever builtin is called, the value is the number of arguments,
    // which shows that they all arrived.
    BuiltinResult Invoke(const PluginBuiltinRef&, std::span<const Value> args, ExecutionContext&) override {
        BuiltinResult result;
        result.value = Value::Integer(static_cast<std::int64_t>(args.size()));
        return result;
    }
    bool HasEngine(std::string_view) override { return false; }
    PluginBuiltinLookup RunEngineScript(std::string_view, std::string_view, std::optional<std::int32_t>,
                                        ExecutionContext&, BuiltinResult&, std::string&) override {
        return PluginBuiltinLookup::NotFound;
    }

    // Counts each LookupBuiltin call, including those that find nothing.
    int lookups = 0;

private:
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace vn::scripting::test
