#pragma once
// Runs script text end to end on the runtime builtin table: compiled in call-back mode (the last
// expression statement is the result), verified, and executed with a step limit so that a wrong jump
// cannot hang a test. A text that does not compile or verify gives a failed result naming the message.
#include <string>
#include <string_view>
#include <vector>

#include "Scripting/BytecodeVerifier.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ScriptText/CompileScriptText.h"
#include "Scripting/VirtualMachine.h"

namespace vn::scripting::testing {

inline ExecutionResult RunScript(std::string_view source) {
    Program program;
    std::vector<std::string> messages;
    ExecutionResult result;
    if (!CompileScriptText(source, program, messages, nullptr, kScriptTextCallbackMode) ||
        !VerifyProgram(program, messages)) {
        result.ok = false;
        result.error = "does not compile: " + (messages.empty() ? std::string() : messages.front());
        return result;
    }
    ExecutionContext context;
    context.stepLimit = 10'000'000;
    return ExecuteProgram(result, program, context);
}

}  // namespace vn::scripting::testing
