// The builtins that this build does not have yet. Each one checks its arguments as every handler
// does and then fails the run with "not available in this build", so a script that calls one is
// told plainly instead of getting a made-up result.
//
// When a category is built, its lines leave this list and its real Bi_ handlers are defined with
// the category. The linker keeps the two in step: a builtin defined in both places, or in neither,
// does not link.
#include "Scripting/Builtins/InterimBuiltins.h"

#include <string>

#include "Scripting/Builtins/BuiltinHandlers.h"

namespace vn::scripting {

BuiltinResult NotAvailableInThisBuild(BuiltinId id, std::span<const Value> args) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(id, args, result)) return result;
    result.FailWithText(std::string(kNotAvailableText));
    return result;
}

#define VN_INTERIM(name)                                                                  \
    BuiltinResult Bi_##name(std::span<const Value> args, ExecutionContext& /*context*/) { \
        return NotAvailableInThisBuild(BuiltinId::name, args);                             \
    }

// Capture
VN_INTERIM(CaptureCopyRegionToClipboard)
VN_INTERIM(CaptureSaveRegion)
VN_INTERIM(CaptureShowImage)
VN_INTERIM(CaptureShowRegion)

// Context
VN_INTERIM(ContextGetActionName)
VN_INTERIM(ContextGetApplicationName)
VN_INTERIM(ContextGetBoundingBoxHeight)
VN_INTERIM(ContextGetBoundingBoxWidth)
VN_INTERIM(ContextGetBoundingBoxX)
VN_INTERIM(ContextGetBoundingBoxY)
VN_INTERIM(ContextGetButtonState)
VN_INTERIM(ContextGetControl)
VN_INTERIM(ContextGetEventX)
VN_INTERIM(ContextGetEventY)
VN_INTERIM(ContextGetGestureLength)
VN_INTERIM(ContextGetGestureName)
VN_INTERIM(ContextGetPluginEventName)
VN_INTERIM(ContextGetPluginEventSource)
VN_INTERIM(ContextGetPluginEventValue)
VN_INTERIM(ContextGetPluginEventValueCount)
VN_INTERIM(ContextGetPointCount)
VN_INTERIM(ContextGetPointX)
VN_INTERIM(ContextGetPointY)
VN_INTERIM(ContextGetSerialMonitorName)
VN_INTERIM(ContextGetSerialPortName)
VN_INTERIM(ContextGetSerialTextLine)
VN_INTERIM(ContextGetStrokeButton)
VN_INTERIM(ContextGetWatchAction)
VN_INTERIM(ContextGetWatchName)
VN_INTERIM(ContextGetWatchPath)
VN_INTERIM(ContextGetWheelDelta)
VN_INTERIM(ContextGetWheelHorizontal)
VN_INTERIM(ContextGetWindow)
VN_INTERIM(ContextRelayGesture)

// Display
VN_INTERIM(DisplayMonitorGetDpiFromPoint)
VN_INTERIM(DisplayGetPixelColorFromPoint)
VN_INTERIM(DisplayMonitorEnumerateAll)
VN_INTERIM(DisplayMonitorExistsByName)
VN_INTERIM(DisplayMonitorGetDevicePathFromPoint)
VN_INTERIM(DisplayMonitorGetEnumeratedDevicePathAt)
VN_INTERIM(DisplayMonitorGetEnumeratedDpiAt)
VN_INTERIM(DisplayMonitorGetEnumeratedFriendlyNameAt)
VN_INTERIM(DisplayMonitorGetEnumeratedHeightAt)
VN_INTERIM(DisplayMonitorGetEnumeratedWidthAt)
VN_INTERIM(DisplayMonitorGetEnumeratedXAt)
VN_INTERIM(DisplayMonitorGetEnumeratedYAt)
VN_INTERIM(DisplayMonitorGetFriendlyNameFromPoint)
VN_INTERIM(DisplayMonitorGetRectHeightFromName)
VN_INTERIM(DisplayMonitorGetRectHeightFromPoint)
VN_INTERIM(DisplayMonitorGetRectWidthFromName)
VN_INTERIM(DisplayMonitorGetRectWidthFromPoint)
VN_INTERIM(DisplayMonitorGetRectXFromName)
VN_INTERIM(DisplayMonitorGetRectXFromPoint)
VN_INTERIM(DisplayMonitorGetRectYFromName)
VN_INTERIM(DisplayMonitorGetRectYFromPoint)
VN_INTERIM(DisplayMonitorChangeBrightnessFromName)
VN_INTERIM(DisplayMonitorChangeBrightnessFromPoint)
VN_INTERIM(DisplayMonitorGetBrightnessFromName)
VN_INTERIM(DisplayMonitorGetBrightnessFromPoint)
VN_INTERIM(DisplayMonitorSetBrightnessFromName)
VN_INTERIM(DisplayMonitorSetBrightnessFromPoint)

// Engine
VN_INTERIM(EngineConsumePhysicalInput)
VN_INTERIM(EngineDisable)
VN_INTERIM(EngineDisableNextGesture)
VN_INTERIM(EngineEnable)
VN_INTERIM(EngineExit)
VN_INTERIM(EngineGetConfigFolder)
VN_INTERIM(EngineGetVersion)
VN_INTERIM(EngineIsDisabled)
VN_INTERIM(EngineIsElevated)
VN_INTERIM(EngineIsPortable)
VN_INTERIM(EngineIsSafeMode)
VN_INTERIM(EngineReload)
VN_INTERIM(EngineStopAllActions)

// GestureProfile
VN_INTERIM(GestureProfileEnumerateAll)
VN_INTERIM(GestureProfileGetActiveId)
VN_INTERIM(GestureProfileGetActiveName)
VN_INTERIM(GestureProfileGetEnumeratedIdAt)
VN_INTERIM(GestureProfileGetEnumeratedNameAt)
VN_INTERIM(GestureProfileSwitch)

// Macro
VN_INTERIM(MacroClearTemporary)
VN_INTERIM(MacroExpectFocusedWindow)
VN_INTERIM(MacroExpectWindowAt)
VN_INTERIM(MacroGetTemporaryScript)
VN_INTERIM(MacroPlayTemporary)
VN_INTERIM(MacroRecordTemporary)

// Plugin
VN_INTERIM(PluginSendMessage)

// Style
VN_INTERIM(StyleGetCurrent)
VN_INTERIM(StyleNext)
VN_INTERIM(StyleSet)


// Tray
VN_INTERIM(TrayMinimizeWindow)
VN_INTERIM(TrayRestoreAllWindows)

#undef VN_INTERIM

}  // namespace vn::scripting
