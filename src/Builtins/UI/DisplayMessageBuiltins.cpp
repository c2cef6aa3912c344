// UIShowDisplayMessage, UIUpdateDisplayMessage, UICloseDisplayMessage and UIClearPrintLog. The panels
// are drawn by whichever presenter the shell hands out; these handlers never wait for them.
#include "Builtins/UI/DisplayMessageArguments.h"
#include "Builtins/UI/UiBuiltinHost.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {

BuiltinResult Bi_UIShowDisplayMessage(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UIShowDisplayMessage, args, result)) return result;
    app::DisplayMessageOptions options;
    if (!ParseDisplayMessageOptions(args, 0, options, result)) return result;
    const std::int32_t id = UiBuiltinHost().DisplayMessages()->ShowMessage(options);
    result.value = Value::Integer(static_cast<std::int64_t>(static_cast<std::uint32_t>(id)));
    return result;
}

BuiltinResult Bi_UIUpdateDisplayMessage(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UIUpdateDisplayMessage, args, result)) return result;
    app::DisplayMessageOptions options;
    if (!ParseDisplayMessageOptions(args, 1, options, result)) return result;
    UiBuiltinHost().DisplayMessages()->UpdateMessage(SaturateToInt32(args[0].AsInteger()), options);
    result.value = Value::Bool(true);
    return result;
}

BuiltinResult Bi_UICloseDisplayMessage(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UICloseDisplayMessage, args, result)) return result;
    UiBuiltinHost().DisplayMessages()->CloseMessage(SaturateToInt32(args[0].AsInteger()));
    result.value = Value::Bool(true);
    return result;
}

BuiltinResult Bi_UIClearPrintLog(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UIClearPrintLog, args, result)) return result;
    UiBuiltinHost().ClearPrintLog();
    result.value = Value::Bool(true);
    return result;
}

}  // namespace vn::scripting
