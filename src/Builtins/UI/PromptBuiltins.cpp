// The builtins that stop a run to ask the user: a message box, a popup menu, an input box, an input box
// with suggestions and a list picker. One prompt is on screen at a time (process-wide); a run waits for
// its turn, and a stop request ends the wait or closes its prompt as cancelled.
#include <string_view>

#include "Base/Strings/StringId.h"
#include "Builtins/UI/ScriptPromptItems.h"
#include "Presentation/Dialogs/MessageBox.h"
#include "Presentation/Dialogs/ScriptPromptGate.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

// Runs the prompt in its turn, with a stop closing it; `cancelled` when the run stopped while waiting.
template <typename Prompt, typename Answer>
Answer InTurn(ExecutionContext& context, Answer cancelled, Prompt&& prompt) {
    const auto turn = app::WaitForScriptPromptTurn(context.stopToken);
    if (!turn) return cancelled;
    const app::ScriptPromptStopWatch watch(context.stopToken);
    return prompt();
}

}  // namespace

BuiltinResult Bi_UIShowMessageBox(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UIShowMessageBox, args, result)) return result;
    const auto set = MessageBoxButtonSetOf(args[2].AsText());
    if (!set) {
        result.Fail(base::StringId::UnrecognizedMessageBoxButtons);
        return result;
    }
    const auto icon = MessageBoxIconOf(args[3].AsText());
    if (!icon) {
        result.Fail(base::StringId::UnrecognizedMessageBoxIcon);
        return result;
    }
    app::MessageBoxOptions options;
    options.bringToFront = true;
    const int answer = InTurn(context, 0, [&] {
        return app::ShowMessageBox(args[1].AsText(), args[0].AsText(), static_cast<app::MessageBoxButtonSet>(*set),
                                   static_cast<app::MessageBoxIcon>(*icon), options);
    });
    result.value = Value::Text(MessageBoxResultText(answer));
    return result;
}

BuiltinResult Bi_UIShowMenu(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UIShowMenu, args, result)) return result;
    std::vector<ScriptMenuItem> items;
    switch (ParseMenuItems(args[0].AsText(), items)) {
        case ItemsOutcome::Read: break;
        case ItemsOutcome::NoItem: result.Fail(base::StringId::MenuItemsEmpty); return result;
        case ItemsOutcome::TooMany: result.Fail(base::StringId::MenuItemsTooMany); return result;
    }
    result.value = Value::Integer(InTurn(context, -1, [&] { return app::ShowScriptPopupMenu(items); }));
    return result;
}

BuiltinResult Bi_UIShowInputBox(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UIShowInputBox, args, result)) return result;
    auto text = InTurn(context, std::optional<std::u16string>(), [&] {
        return app::ShowScriptInputBox(args[0].AsText(), args[1].AsText(), args[2].AsText());
    });
    result.value = Value::Text(text.value_or(std::u16string()));
    return result;
}

BuiltinResult Bi_UIShowInputBoxWithChoices(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UIShowInputBoxWithChoices, args, result)) return result;
    std::vector<std::u16string> items;
    if (!ReadListPickerItems(args[2], false, items, result)) return result;
    auto text = InTurn(context, std::optional<std::u16string>(), [&] {
        return app::ShowScriptInputBoxWithChoices(args[0].AsText(), args[1].AsText(), std::move(items), args[3].AsText());
    });
    result.value = Value::Text(text.value_or(std::u16string()));
    return result;
}

BuiltinResult Bi_UIShowListPicker(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UIShowListPicker, args, result)) return result;
    std::vector<std::u16string> items;
    if (!ReadListPickerItems(args[2], true, items, result)) return result;
    const int chosen = InTurn(context, -1, [&] {
        return app::ShowScriptListPicker(args[0].AsText(), args[1].AsText(), std::move(items));
    });
    result.value = Value::Integer(chosen);
    return result;
}

}  // namespace vn::scripting
