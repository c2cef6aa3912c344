// UIShowDisplayMessage, UIUpdateDisplayMessage, UICloseDisplayMessage and UIClearPrintLog. The panels
// are drawn by whichever presenter the shell hands out; these handlers never wait for them.
#include <cstdint>

#include "Builtins/UI/DisplayMessageArguments.h"
#include "Builtins/UI/UiBuiltinHost.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

// UIShowDisplayMessage hands the presenter's id out as its unsigned 32-bit value, so the id arguments
// take the low 32 bits back: a saturated id above 2,147,483,647 would name no message.
std::int32_t MessageId(const Value& argument) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(argument.AsInteger()));
}

}  // namespace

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
    UiBuiltinHost().DisplayMessages()->UpdateMessage(MessageId(args[0]), options);
    result.value = Value::Bool(true);
    return result;
}

BuiltinResult Bi_UICloseDisplayMessage(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UICloseDisplayMessage, args, result)) return result;
    UiBuiltinHost().DisplayMessages()->CloseMessage(MessageId(args[0]));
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
