// The dialog builtins of a dry run show nothing: each checks its arguments as the real one does, logs
// what would have been shown and answers at once. A message box takes the request's scripted answers
// in order; menus and list pickers answer as dismissed; input boxes answer their default text.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "Builtins/UI/ScriptPromptItems.h"
#include "Sandbox/SandboxBuiltins.h"
#include "Sandbox/SandboxCourse.h"
#include "Sandbox/SimulatedDesktop.h"

namespace vn::sandbox {
namespace {

using scripting::BuiltinResult;
using scripting::ExecutionContext;
using scripting::TypeCode;
using scripting::Value;

// The items of a list picker (required) or of an input box's suggestions (may be none); false with the
// result failed.
bool CheckListItems(const Value& items, bool required, BuiltinResult& result) {
    std::vector<std::u16string> parsed;
    return scripting::ReadListPickerItems(items, required, parsed, result);
}

BuiltinResult InputBox(std::span<const Value> args, ExecutionContext& context, std::initializer_list<TypeCode> parameters,
                       bool withChoices) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, parameters, result);
    if (!world) return result;
    // The suggestions are checked but never logged.
    if (withChoices && !CheckListItems(args[2], false, result)) return result;
    const std::u16string_view defaultText = args[args.size() - 1].AsText();
    return SandboxFinish(result, *world, Value::Text(world->ShowInputBox(args[1].AsText(), args[0].AsText(), defaultText)));
}

}  // namespace

BuiltinResult Sb_UIShowMessageBox(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Text, TypeCode::Text, TypeCode::Text, TypeCode::Text}, result);
    if (!world) return result;
    // The buttons are checked before the icon, as the real box checks them.
    const auto buttons = scripting::MessageBoxButtonSetOf(args[2].AsText());
    if (!buttons) {
        result.Fail(base::StringId::UnrecognizedMessageBoxButtons);
        return result;
    }
    const auto icon = scripting::MessageBoxIconOf(args[3].AsText());
    if (!icon) {
        result.Fail(base::StringId::UnrecognizedMessageBoxIcon);
        return result;
    }
    const std::uint8_t answer = world->ShowMessageBox(args[1].AsText(), args[0].AsText(), static_cast<std::uint8_t>(*buttons),
                                                      static_cast<std::uint8_t>(*icon));
    return SandboxFinish(result, *world, Value::Text(scripting::MessageBoxResultText(answer)));
}

BuiltinResult Sb_UIShowMenu(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Text}, result);
    if (!world) return result;
    std::vector<scripting::ScriptMenuItem> items;
    switch (scripting::ParseMenuItems(args[0].AsText(), items)) {
    case scripting::ItemsOutcome::Read: break;
    case scripting::ItemsOutcome::NoItem: result.Fail(base::StringId::MenuItemsEmpty); return result;
    case scripting::ItemsOutcome::TooMany: result.Fail(base::StringId::MenuItemsTooMany); return result;
    }
    // The items as the script wrote them, not as parsed: the log shows what the script asked for.
    return SandboxFinish(result, *world, Value::Integer(world->ShowChoiceList(args[0].AsText())));
}

BuiltinResult Sb_UIShowListPicker(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Text, TypeCode::Text, TypeCode::Text}, result);
    if (!world) return result;
    if (!CheckListItems(args[2], true, result)) return result;
    return SandboxFinish(result, *world, Value::Integer(world->ShowChoiceList(args[2].AsText())));
}

BuiltinResult Sb_UIShowInputBox(std::span<const Value> args, ExecutionContext& context) {
    return InputBox(args, context, {TypeCode::Text, TypeCode::Text, TypeCode::Text}, false);
}

BuiltinResult Sb_UIShowInputBoxWithChoices(std::span<const Value> args, ExecutionContext& context) {
    return InputBox(args, context, {TypeCode::Text, TypeCode::Text, TypeCode::Text, TypeCode::Text}, true);
}

}  // namespace vn::sandbox
