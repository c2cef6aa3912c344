// ShellShowToast: a toast through the program's toast service.
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/Toasts/ToastService.h"

namespace vn::scripting {

// The toast service's false becomes the builtin's answer and not a failure. Arguments that do not
// pass the check end the call before the service is asked.
BuiltinResult Bi_ShellShowToast(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ShellShowToast, args, result)) return result;
    result.value = Value::Bool(ShowToastIfEnabled(args[0].AsText(), args[1].AsText(), context.stopToken));
    return result;
}

}  // namespace vn::scripting
