#pragma once
// Runs script text end to end on the runtime builtin table: compiled in call-back mode (the last
// expression statement is the result), verified, and executed with a step limit so that a wrong jump
// cannot hang a test. A text that does not compile or verify gives a failed result naming the message.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Scripting/BytecodeVerifier.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ScriptText/CompileScriptText.h"
#include "Scripting/VirtualMachine.h"

namespace vn::scripting::testing {

// The text of scripts/<name> in the folder of sourceFile (a test passes its __FILE__).
inline std::string ReadScriptBeside(const char* sourceFile, const char* name) {
    std::string folder = std::filesystem::path(sourceFile).parent_path().string();
#ifdef _WIN32
    // Built on Linux, run under Wine: the source path is a Unix one, which Wine serves as drive Z:.
    if (!folder.empty() && folder[0] == '/') folder = "Z:" + folder;
#endif
    std::ifstream file(std::filesystem::path(folder) / "scripts" / name, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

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
