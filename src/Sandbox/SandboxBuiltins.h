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

// Keys and clicks go to the simulated foreground window and cursor; nothing is ever held down.
VN_SANDBOX_BUILTIN(KeyboardTypeText)
VN_SANDBOX_BUILTIN(KeyboardPressKey)
VN_SANDBOX_BUILTIN(KeyboardKeyDown)
VN_SANDBOX_BUILTIN(KeyboardKeyUp)
VN_SANDBOX_BUILTIN(KeyboardPressKeyCombo)
VN_SANDBOX_BUILTIN(KeyboardSendKeys)
VN_SANDBOX_BUILTIN(KeyboardGetKeyState)  // also KeyboardGetKeyStateAsync
VN_SANDBOX_BUILTIN(KeyboardIsKeyDown)  // also KeyboardIsKeyToggled
VN_SANDBOX_BUILTIN(KeyboardWaitForModifiersReleased)
VN_SANDBOX_BUILTIN(KeyboardGetLayout)
VN_SANDBOX_BUILTIN(KeyboardGetLayoutName)
VN_SANDBOX_BUILTIN(MouseClick)
VN_SANDBOX_BUILTIN(MouseDoubleClick)
VN_SANDBOX_BUILTIN(MouseButtonDown)
VN_SANDBOX_BUILTIN(MouseButtonUp)
VN_SANDBOX_BUILTIN(MouseIsButtonDown)
VN_SANDBOX_BUILTIN(MouseMoveTo)
VN_SANDBOX_BUILTIN(MouseMoveBy)
VN_SANDBOX_BUILTIN(MouseScrollVertical)
VN_SANDBOX_BUILTIN(MouseScrollHorizontal)
VN_SANDBOX_BUILTIN(MouseGetCursorX)
VN_SANDBOX_BUILTIN(MouseGetCursorY)
VN_SANDBOX_BUILTIN(MouseGetCursorShape)

// The one-format simulated clipboard; its waits move the simulated clock.
VN_SANDBOX_BUILTIN(ClipboardGetText)
VN_SANDBOX_BUILTIN(ClipboardGetRtf)
VN_SANDBOX_BUILTIN(ClipboardGetHtml)
VN_SANDBOX_BUILTIN(ClipboardSetText)  // also ClipboardSetTextPrivate
VN_SANDBOX_BUILTIN(ClipboardSetRtf)
VN_SANDBOX_BUILTIN(ClipboardSetHtml)
VN_SANDBOX_BUILTIN(ClipboardHasFormat)
VN_SANDBOX_BUILTIN(ClipboardClear)
VN_SANDBOX_BUILTIN(ClipboardSave)
VN_SANDBOX_BUILTIN(ClipboardRestore)
VN_SANDBOX_BUILTIN(ClipboardGetSequenceNumber)
VN_SANDBOX_BUILTIN(ClipboardWaitForChange)
VN_SANDBOX_BUILTIN(ClipboardCopySelection)
VN_SANDBOX_BUILTIN(ClipboardPasteReplacementText)

// Monitor queries answer from the simulated monitors.
VN_SANDBOX_BUILTIN(DisplayMonitorEnumerateAll)
VN_SANDBOX_BUILTIN(DisplayMonitorGetEnumeratedXAt)
VN_SANDBOX_BUILTIN(DisplayMonitorGetEnumeratedYAt)
VN_SANDBOX_BUILTIN(DisplayMonitorGetEnumeratedWidthAt)
VN_SANDBOX_BUILTIN(DisplayMonitorGetEnumeratedHeightAt)
VN_SANDBOX_BUILTIN(DisplayMonitorGetEnumeratedDpiAt)
VN_SANDBOX_BUILTIN(DisplayMonitorGetEnumeratedDevicePathAt)
VN_SANDBOX_BUILTIN(DisplayMonitorGetEnumeratedFriendlyNameAt)
VN_SANDBOX_BUILTIN(DisplayMonitorGetRectXFromPoint)
VN_SANDBOX_BUILTIN(DisplayMonitorGetRectYFromPoint)
VN_SANDBOX_BUILTIN(DisplayMonitorGetRectWidthFromPoint)
VN_SANDBOX_BUILTIN(DisplayMonitorGetRectHeightFromPoint)
VN_SANDBOX_BUILTIN(DisplayMonitorGetDpiFromPoint)
VN_SANDBOX_BUILTIN(DisplayMonitorGetDevicePathFromPoint)
VN_SANDBOX_BUILTIN(DisplayMonitorGetFriendlyNameFromPoint)
VN_SANDBOX_BUILTIN(DisplayMonitorExistsByName)
VN_SANDBOX_BUILTIN(DisplayMonitorGetRectXFromName)
VN_SANDBOX_BUILTIN(DisplayMonitorGetRectYFromName)
VN_SANDBOX_BUILTIN(DisplayMonitorGetRectWidthFromName)
VN_SANDBOX_BUILTIN(DisplayMonitorGetRectHeightFromName)
VN_SANDBOX_BUILTIN(WindowSendToMonitorName)

// Dialogs log what they would show and answer at once.
VN_SANDBOX_BUILTIN(UIShowMessageBox)
VN_SANDBOX_BUILTIN(UIShowMenu)
VN_SANDBOX_BUILTIN(UIShowListPicker)
VN_SANDBOX_BUILTIN(UIShowInputBox)
VN_SANDBOX_BUILTIN(UIShowInputBoxWithChoices)

#undef VN_SANDBOX_BUILTIN

}  // namespace vn::sandbox
