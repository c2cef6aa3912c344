// The AutoHotkey builtins: hand a script to the configured AutoHotkey executable with the run's trigger as
// VN_ variables. Only a wrong argument fails the run; every other problem is reported on the System
// stream and answers -1.
#include "Scripting/AutoHotkey/AutoHotkeyRun.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {

// The exit code of the process it waits for (1 when the run was stopped), or -1.
BuiltinResult Bi_AutoHotkeyExecuteScript(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::AutoHotkeyExecuteScript, args, result)) return result;
    result.value = Value::Integer(RunAutoHotkeyText(args[0].AsText(), context));
    return result;
}

// The id of the process it started, or -1.
BuiltinResult Bi_AutoHotkeyStartScript(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::AutoHotkeyStartScript, args, result)) return result;
    result.value = Value::Integer(StartAutoHotkeyText(args[0].AsText(), context));
    return result;
}

}  // namespace vn::scripting
