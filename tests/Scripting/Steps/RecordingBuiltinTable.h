#pragma once
// A replacement builtin table whose every row records its call ("Name(arg, arg)") and answers with
// the next value scripted for that name (Integer 0 when none is left), so that a test can run a
// compiled program and compare the calls it made. One table per test; not thread-safe.
#include <cstddef>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Base/Text/Utf.h"
#include "Scripting/Builtins/BuiltinTable.h"
#include "Scripting/BytecodeVerifier.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/Steps/StepsCompiler.h"
#include "Scripting/VirtualMachine.h"
#include "Scripting/FormDifferential.h"

namespace vn::scripting {

inline std::string CallArgumentText(const Value& value) {
    switch (value.Type()) {
        case TypeCode::Bool: return value.AsBool() ? "true" : "false";
        case TypeCode::Integer: return std::to_string(value.AsInteger());
        case TypeCode::Real: return base::Utf16ToUtf8(ValueToText(value)) + "r";
        case TypeCode::Text: return "'" + base::Utf16ToUtf8(value.AsText()) + "'";
        case TypeCode::Window: return "W" + std::to_string(static_cast<std::uintptr_t>(value.AsWindow()));
        case TypeCode::Any: break;
    }
    return "?";
}

struct BuiltinCallLog {
    std::vector<std::string> calls;
    std::map<std::string, std::deque<Value>, std::less<>> answers;
};

inline BuiltinCallLog& CallLog() {
    static BuiltinCallLog log;
    return log;
}

// The table whose every row records its call and answers as above. Its 417 handler instances are
// compiled once, in RecordingBuiltinTable.cpp, not in every test that includes this header.
const BuiltinTable& RecordingBuiltinRows();

struct StepsRun {
    bool compiled = false;
    bool verified = false;
    std::vector<std::string> messages;  // the compiler's, then the verifier's
    ExecutionResult result;
    std::vector<std::string> calls;
    bool generatedByMacroRecorder = false;
};

// Compiles, verifies and (when both passed) runs the document against the recording table.
inline StepsRun RunStepsDocument(std::string_view document,
                                 std::map<std::string, std::deque<Value>, std::less<>> answers = {}) {
    StepsRun run;
    Program program;
    run.compiled = CompileSteps(document, program, run.messages);
    run.generatedByMacroRecorder = program.generatedByMacroRecorder;
    if (!run.compiled) return run;
    run.verified = VerifyProgram(program, run.messages);
    if (!run.verified) return run;
    test::ExpectBothFormsAgree(program, test::kLightSweep);
    CallLog() = BuiltinCallLog{{}, std::move(answers)};
    ExecutionContext context;
    context.replacementBuiltinTable = RecordingBuiltinRows().data();
    ExecuteProgram(run.result, program, context);
    run.calls = std::move(CallLog().calls);
    return run;
}

}  // namespace vn::scripting
