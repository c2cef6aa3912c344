// UIShowConsole, UIShowSettings, UIGetCulture and UISetCulture: the program's own windows and the
// language of its texts.
#include "Base/Strings/LocalizedStrings.h"
#include "Builtins/UI/UiBuiltinHost.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {

BuiltinResult Bi_UIShowConsole(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UIShowConsole, args, result)) return result;
    // The handler blocks its run thread here. It passes the run's stop token along so that the
    // wait can notice a stop request.
    result.value = Value::Bool(UiBuiltinHost().OpenConsoleAndWait(context.stopToken));
    return result;
}

BuiltinResult Bi_UIShowSettings(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UIShowSettings, args, result)) return result;
    // Unlike the console call, this one is given no stop token; its Bool is handed to the script
    // as it comes.
    result.value = Value::Bool(UiBuiltinHost().OpenConfigWindow());
    return result;
}

BuiltinResult Bi_UIGetCulture(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UIGetCulture, args, result)) return result;
    result.value = Value::Text(base::GetUiLocaleName());
    return result;
}

BuiltinResult Bi_UISetCulture(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UISetCulture, args, result)) return result;
    // The text is passed on as the script wrote it, without trimming. A language that cannot be
    // selected gives the script false rather than failing the builtin, so a script has to look at
    // the result.
    result.value = Value::Bool(base::TrySelectUiLanguage(args[0].AsText()));
    return result;
}

}  // namespace vn::scripting
