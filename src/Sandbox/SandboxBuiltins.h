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

// The window builtins act on the simulated windows, their stacking and the focus.
VN_SANDBOX_BUILTIN(WindowBringToFront)
VN_SANDBOX_BUILTIN(WindowCenterToScreen)
VN_SANDBOX_BUILTIN(WindowClipToScreen)
VN_SANDBOX_BUILTIN(WindowClose)
VN_SANDBOX_BUILTIN(WindowEnsureVisible)
VN_SANDBOX_BUILTIN(WindowFindAllByExecutableRegex)
VN_SANDBOX_BUILTIN(WindowFindAllByTitleRegex)
VN_SANDBOX_BUILTIN(WindowFindByClassName)
VN_SANDBOX_BUILTIN(WindowFindByTitle)
VN_SANDBOX_BUILTIN(WindowFitToScreen)
VN_SANDBOX_BUILTIN(WindowFromPoint)
VN_SANDBOX_BUILTIN(WindowGetActive)
VN_SANDBOX_BUILTIN(WindowGetAllTopLevel)
VN_SANDBOX_BUILTIN(WindowGetClassName)
VN_SANDBOX_BUILTIN(WindowGetClientHeight)
VN_SANDBOX_BUILTIN(WindowGetClientWidth)
VN_SANDBOX_BUILTIN(WindowGetControlText)
VN_SANDBOX_BUILTIN(WindowGetEnumeratedAt)
VN_SANDBOX_BUILTIN(WindowGetExecutableName)
VN_SANDBOX_BUILTIN(WindowGetHeight)
VN_SANDBOX_BUILTIN(WindowGetMovableAncestor)  // also WindowGetRoot
VN_SANDBOX_BUILTIN(WindowGetOwner)
VN_SANDBOX_BUILTIN(WindowGetTitle)
VN_SANDBOX_BUILTIN(WindowGetWidth)
VN_SANDBOX_BUILTIN(WindowGetX)
VN_SANDBOX_BUILTIN(WindowGetY)
VN_SANDBOX_BUILTIN(WindowHide)
VN_SANDBOX_BUILTIN(WindowIsElevated)
VN_SANDBOX_BUILTIN(WindowIsFullScreen)
VN_SANDBOX_BUILTIN(WindowIsMaximized)
VN_SANDBOX_BUILTIN(WindowIsMinimized)
VN_SANDBOX_BUILTIN(WindowIsTopmost)
VN_SANDBOX_BUILTIN(WindowIsVisible)
VN_SANDBOX_BUILTIN(WindowMaximize)
VN_SANDBOX_BUILTIN(WindowMinimize)
VN_SANDBOX_BUILTIN(WindowMoveTo)
VN_SANDBOX_BUILTIN(WindowResizeTo)
VN_SANDBOX_BUILTIN(WindowRestore)
VN_SANDBOX_BUILTIN(WindowSendToBottom)
VN_SANDBOX_BUILTIN(WindowSendToNextMonitor)
VN_SANDBOX_BUILTIN(WindowSendToPreviousMonitor)
VN_SANDBOX_BUILTIN(WindowSetActive)
VN_SANDBOX_BUILTIN(WindowSetBounds)
VN_SANDBOX_BUILTIN(WindowSetTitle)
VN_SANDBOX_BUILTIN(WindowSetTopmost)
VN_SANDBOX_BUILTIN(WindowShow)
VN_SANDBOX_BUILTIN(WindowSnap)
VN_SANDBOX_BUILTIN(WindowTitleContains)
VN_SANDBOX_BUILTIN(WindowToggleTopmost)

#undef VN_SANDBOX_BUILTIN

}  // namespace vn::sandbox
