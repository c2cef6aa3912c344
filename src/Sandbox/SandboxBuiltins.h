#pragma once
// The simulated builtins a dry run calls in place of the real ones: the same names, parameters and
// results, but they act on the run's SimulatedDesktop only. Each runs the sandbox course
// (SandboxGuard, its work, SandboxFinish).
//
// Thread: the dry run's.
#include <span>

#include "Scripting/BuiltinResult.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/Value.h"

namespace vn::sandbox {

#define VN_SANDBOX_BUILTIN(name) \
    scripting::BuiltinResult Sb_##name(std::span<const scripting::Value> args, scripting::ExecutionContext& context);

// Waits move the simulated clock; time reads it; printing logs; the context answers from the request.
VN_SANDBOX_BUILTIN(UtilityWait)
VN_SANDBOX_BUILTIN(WindowWaitFor)
VN_SANDBOX_BUILTIN(WindowWaitClose)
VN_SANDBOX_BUILTIN(UtilityGetTickCount)
VN_SANDBOX_BUILTIN(DateTimeGetNow)
VN_SANDBOX_BUILTIN(UtilityPrint)
VN_SANDBOX_BUILTIN(ContextGetWindow)
VN_SANDBOX_BUILTIN(ContextGetControl)
VN_SANDBOX_BUILTIN(ContextGetActionName)  // also ContextGetApplicationName
VN_SANDBOX_BUILTIN(EngineGetVersion)

#undef VN_SANDBOX_BUILTIN

}  // namespace vn::sandbox
