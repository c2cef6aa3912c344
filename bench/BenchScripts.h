#pragma once
// What the script benchmarks share: compiling script text into a verified Program (or stopping the
// benchmark program), and a builtin table whose MathAbs is a real, cheap absolute value, so that a
// builtin loop measures the machine's cost of a call rather than a particular builtin.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "Scripting/Builtins/BuiltinTable.h"
#include "Scripting/BytecodeVerifier.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ScriptText/CompileScriptText.h"

namespace vn::bench {

inline scripting::Program CompileOrDie(const std::string& source) {
    scripting::Program program;
    std::vector<std::string> messages;
    if (!scripting::CompileScriptText(source, program, messages, nullptr, scripting::kScriptTextCallbackMode) ||
        !scripting::VerifyProgram(program, messages)) {
        std::fprintf(stderr, "bench: %s\n", messages.empty() ? "?" : messages[0].c_str());
        std::abort();
    }
    return program;
}

inline scripting::BuiltinResult CheapAbs(std::span<const scripting::Value> args, scripting::ExecutionContext&) {
    const std::int64_t v = args[0].AsInteger();
    return scripting::BuiltinResult{scripting::Value::Integer(v < 0 ? -v : v), true, {}};
}

inline const scripting::BuiltinTable& CheapAbsBuiltins() {
    static const scripting::BuiltinTable table = [] {
        scripting::BuiltinTable rows = scripting::BuildBuiltinTable();
        rows[static_cast<std::size_t>(scripting::BuiltinId::MathAbs)].handler = &CheapAbs;
        return rows;
    }();
    return table;
}

}  // namespace vn::bench
