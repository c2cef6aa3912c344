// The clipboard builtins of a dry run, on the world's one-format clipboard: every change is logged,
// copies and pastes press their keys on the simulated foreground window, and the waits move the
// simulated clock (nothing else acts during a dry run, so the clipboard never changes while one waits).
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "Builtins/Clipboard/ClipboardAccess.h"
#include "Sandbox/SandboxBuiltins.h"
#include "Sandbox/SandboxCourse.h"
#include "Sandbox/SimulatedDesktop.h"

namespace vn::sandbox {
namespace {

using scripting::BuiltinResult;
using scripting::ExecutionContext;
using scripting::TypeCode;
using scripting::Value;

// The ClipboardFormat kinds scripts ask about, and the world's content codes: HTML and RTF differ.
constexpr std::int64_t kKindText = 0;
constexpr std::int64_t kKindHtml = 2;
constexpr std::int64_t kKindRtf = 3;

BuiltinResult GetContent(std::span<const Value> args, ExecutionContext& context, ClipboardContent format) {
    return OnWorld(args, context, {}, [format](SimulatedDesktop& world) {
        return Value::Text(world.ClipboardFormat() == format ? world.ClipboardText() : std::u16string());
    });
}

BuiltinResult SetContent(std::span<const Value> args, ExecutionContext& context, ClipboardContent format) {
    return OnWorld(args, context, {TypeCode::Text}, [&](SimulatedDesktop& world) {
        world.SetClipboard(format, args[0].AsText());
        return Value::Bool(true);
    });
}

}  // namespace

BuiltinResult Sb_ClipboardGetText(std::span<const Value> args, ExecutionContext& context) {
    return GetContent(args, context, ClipboardContent::Text);
}

BuiltinResult Sb_ClipboardGetRtf(std::span<const Value> args, ExecutionContext& context) {
    return GetContent(args, context, ClipboardContent::Rtf);
}

BuiltinResult Sb_ClipboardGetHtml(std::span<const Value> args, ExecutionContext& context) {
    return GetContent(args, context, ClipboardContent::Html);
}

BuiltinResult Sb_ClipboardSetText(std::span<const Value> args, ExecutionContext& context) {
    return SetContent(args, context, ClipboardContent::Text);
}

BuiltinResult Sb_ClipboardSetRtf(std::span<const Value> args, ExecutionContext& context) {
    return SetContent(args, context, ClipboardContent::Rtf);
}

BuiltinResult Sb_ClipboardSetHtml(std::span<const Value> args, ExecutionContext& context) {
    return SetContent(args, context, ClipboardContent::Html);
}

BuiltinResult Sb_ClipboardHasFormat(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Integer}, result);
    if (!world) return result;
    const std::int64_t kind = args[0].AsInteger();
    if (!scripting::CheckClipboardFormatArgument(kind, result)) return result;
    // Images and files never reach the simulated clipboard.
    const ClipboardContent held = world->ClipboardFormat();
    const bool has = (kind == kKindText && held == ClipboardContent::Text) ||
                     (kind == kKindHtml && held == ClipboardContent::Html) ||
                     (kind == kKindRtf && held == ClipboardContent::Rtf);
    return SandboxFinish(result, *world, Value::Bool(has));
}

BuiltinResult Sb_ClipboardClear(std::span<const Value> args, ExecutionContext& context) {
    return OnWorld(args, context, {}, [](SimulatedDesktop& world) {
        world.SetClipboard(ClipboardContent::Nothing, u"");
        return Value::Bool(true);
    });
}

BuiltinResult Sb_ClipboardSave(std::span<const Value> args, ExecutionContext& context) {
    return OnWorld(args, context, {}, [](SimulatedDesktop& world) {
        world.SaveClipboard();
        return Value::Bool(true);
    });
}

BuiltinResult Sb_ClipboardRestore(std::span<const Value> args, ExecutionContext& context) {
    // Always a change: with nothing saved it empties the clipboard.
    return OnWorld(args, context, {}, [](SimulatedDesktop& world) {
        const std::u16string saved = world.SavedClipboardText();
        world.SetClipboard(world.SavedClipboardFormat(), saved);
        return Value::Bool(true);
    });
}

BuiltinResult Sb_ClipboardGetSequenceNumber(std::span<const Value> args, ExecutionContext& context) {
    return OnWorld(args, context, {}, [](SimulatedDesktop& world) { return Value::Integer(world.ClipboardSequence()); });
}

BuiltinResult Sb_ClipboardWaitForChange(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Integer}, result);
    if (!world) return result;
    (void)world->AdvanceClock(args[0].AsInteger());  // a clock past its limit stops the world: failure below
    return SandboxFinish(result, *world, Value::Bool(false));
}

BuiltinResult Sb_ClipboardCopySelection(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Integer}, result);
    if (!world) return result;
    // The simulated windows have no selection: the copy keys are logged and the clipboard stays.
    world->SendKeyCombo(u"^c");
    (void)world->AdvanceClock(args[0].AsInteger());
    return SandboxFinish(result, *world, Value::Text(std::u16string()));
}

BuiltinResult Sb_ClipboardPasteReplacementText(std::span<const Value> args, ExecutionContext& context) {
    return OnWorld(args, context, {TypeCode::Text}, [&](SimulatedDesktop& world) {
        world.SetClipboard(ClipboardContent::Text, args[0].AsText());
        world.SendKeyCombo(u"^v");
        world.PasteClipboard();
        return Value::Bool(true);
    });
}

}  // namespace vn::sandbox
