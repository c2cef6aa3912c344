/*
 * Compiles, verifies and runs a short script inside the context of the run that asked for it. Each
 * stage returns early with a failed result, so a program executes only after it has passed both
 * the compiler and the verifier. The nesting count lives in the shared context, which is how a
 * script started from within another one sees the depth already reached.
 */
#include "Scripting/Actions/NestedCallback.h"

#include <vector>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Scripting/BytecodeVerifier.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ScriptText/CompileScriptText.h"
#include "Scripting/VirtualMachine.h"

namespace vn::scripting {
namespace {

using base::StringId;

std::string LocalizedUtf8(StringId id) { return base::Utf16ToUtf8(base::LoadLocalizedString(id)); }

// Lowers the depth again however the run ends.
class DepthRaise {
public:
    explicit DepthRaise(std::uint8_t& depth) : depth_(depth) { ++depth_; }
    ~DepthRaise() { --depth_; }
    DepthRaise(const DepthRaise&) = delete;
    DepthRaise& operator=(const DepthRaise&) = delete;

private:
    std::uint8_t& depth_;
};

}  // namespace

NestedRunResult MakeFailedNestedRunResult(std::string utf8Error) {
    return NestedRunResult::FromError(std::move(utf8Error));
}

NestedRunResult RunNestedCallbackScript(std::string_view scriptUtf8, ExecutionContext& context) {
    // The count covers call-backs already running, so depths 0 to 3 pass and a call at 4 is
    // refused before anything is compiled.
    if (context.callbackDepth >= kMaxCallbackDepth)
        return MakeFailedNestedRunResult(LocalizedUtf8(StringId::CallbackNestedTooDeeply));
    Program program;
    std::vector<std::string> messages;
    if (!CompileScriptText(scriptUtf8, program, messages, nullptr, kScriptTextCallbackMode)) {
        std::string error = LocalizedUtf8(StringId::CallbackCompileFailed);
        // Each compiler message goes on its own line below the general text.
        for (const std::string& message : messages) {
            error += '\n';
            error += message;
        }
        return MakeFailedNestedRunResult(std::move(error));
    }
    std::vector<std::string> problems;
    if (!VerifyProgram(program, problems)) return MakeFailedNestedRunResult(LocalizedUtf8(StringId::ScriptFailedSafetyCheck));
    ExecutionResult result;
    {
        // The inner block ends the raise as soon as execution does, also when it ends by an
        // exception.
        const DepthRaise raise(context.callbackDepth);
        ExecuteProgram(result, program, context);
    }
    if (result.ok) return NestedRunResult::Success(std::move(result.result));
    return MakeFailedNestedRunResult(std::move(result.error));
}

}  // namespace vn::scripting
