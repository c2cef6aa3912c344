// The Keyboard builtins that send: single keys, key combinations, key sequences, typed text and the
// lock keys. Every record is tagged as the program's own; the three that type take part in a text
// expansion (held Shift lifted, the boundary completed once per run, the capitalization applied once).
#include <chrono>
#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "Builtins/Keyboard/KeyCombo.h"
#include "Builtins/Keyboard/KeySending.h"
#include "Builtins/SynthesisedInput/InputPlatform.h"
#include "Input/Injection/HookThreadSettings.h"
#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/InputSink.h"
#include "Input/Injection/PendingExpansionBoundary.h"
#include "Input/Injection/SleepUnlessStopped.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"
#include "Settings/TextExpansionCaseForms.h"

namespace vn::scripting {
namespace {

// Shared body of the three single-key builtins, which differ only in id and mode. When the
// argument is refused, the result goes back as ReadVirtualKeyArgument left it and nothing is sent.
BuiltinResult SingleKey(BuiltinId id, std::span<const Value> args, ExecutionContext& context, KeyMode mode) {
    BuiltinResult result;
    int key = 0;
    if (!ReadVirtualKeyArgument(id, args, result, key)) return result;
    SendVirtualKey(result, key, mode, context);
    return result;
}

// Ctrl+V, Ctrl+Shift+V and Shift+Insert paste: their output is the expansion's text.
bool IsPasteCombination(std::uint8_t modifiers, int key) {
    // The modifiers must match exactly: V with any further modifier bit is not taken for a paste,
    // and neither is Insert with more than Shift.
    return (key == 86 && (modifiers == 0x1 || modifiers == 0x3)) || (key == 45 && modifiers == 0x2);
}

// Any form other than 1 and 2, including the 0 used outside an expansion, leaves the text as it
// is.
std::u16string ApplyCaseForm(std::u16string text, std::uint8_t caseForm) {
    if (caseForm == 1) return config::CapitalizeFirstCased(text);
    if (caseForm == 2) return config::ToUpperLinguistic(text);
    return text;
}

}  // namespace

BuiltinResult Bi_KeyboardPressKey(std::span<const Value> args, ExecutionContext& context) {
    return SingleKey(BuiltinId::KeyboardPressKey, args, context, KeyMode::Press);
}

BuiltinResult Bi_KeyboardKeyDown(std::span<const Value> args, ExecutionContext& context) {
    return SingleKey(BuiltinId::KeyboardKeyDown, args, context, KeyMode::Down);
}

BuiltinResult Bi_KeyboardKeyUp(std::span<const Value> args, ExecutionContext& context) {
    return SingleKey(BuiltinId::KeyboardKeyUp, args, context, KeyMode::Up);
}

// A text that is not a combination fails the call with a message; a combination that could not be
// inserted gives false instead.
BuiltinResult Bi_KeyboardPressKeyCombo(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::KeyboardPressKeyCombo, args, result)) return result;
    const std::u16string& text = args[0].AsText();
    std::uint8_t modifiers = 0;
    int key = 0;
    if (!ParseKeyCombo(text, modifiers, key)) {
        result.FailWithText(base::Utf16ToUtf8(UnrecognizedKeyComboMessage(text)));
        return result;
    }
    // Null when the run was not started by a text expansion. The pointer is only borrowed from the
    // trigger in the context.
    input::PendingExpansionBoundary* boundary = context.trigger.expansion_boundary.get();
    // Only a paste gets the boundary, because only its output counts as the expansion's text;
    // another combination leaves the boundary for a later output. Held Shift keys are lifted for
    // any combination sent within an expansion.
    result.value = Value::Bool(SendKeyCombo(modifiers, key, IsPasteCombination(modifiers, key) ? boundary : nullptr,
                                            boundary != nullptr, context.stopToken));
    return result;
}

BuiltinResult Bi_KeyboardSendKeys(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::KeyboardSendKeys, args, result)) return result;
    SendKeySequence(result, args[0].AsText(), context);
    return result;
}

// Sends the text as Unicode input, one group of records at a time, then completes the expansion
// boundary if there is one. The result is true only when every text record was inserted and no
// stop came in between.
BuiltinResult Bi_KeyboardTypeText(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::KeyboardTypeText, args, result)) return result;
    input::PendingExpansionBoundary* boundary = context.trigger.expansion_boundary.get();
    // Only the run's first typing takes the expansion's capitalization.
    const std::u16string text = ApplyCaseForm(args[0].AsText(), boundary ? boundary->TakeCaseForm() : 0);
    // Read once, so the whole text is typed at one pace even if the setting changes meanwhile.
    const std::chrono::milliseconds delay = input::PublishedInterCharacterDelay();
    input::IInputSink& sink = input::CurrentInputSink();
    // With no text there is no group to send, but the boundary must still be completed. The result
    // is true without regard to that send.
    if (text.empty()) {
        std::vector<input::InputRecord> completion;
        if (boundary && boundary->AppendBoundaryInputsToFirstOutput(completion)) sink.Send(completion);
        result.value = Value::Bool(true);
        return result;
    }
    // A send that inserts fewer records does not end the loop; it only shows in the comparison at
    // the end.
    std::uint64_t sum = 0;
    std::uint64_t expected = 0;
    // With a delay, the wait comes before each group, the first included. With none, the stop
    // request is still checked before each group.
    for (const InputGroup& group : BuildUnicodeTextInput(text)) {
        // A stop ends the typing between characters; the rest and the boundary are not sent. Each
        // group is a press and its release in one call, so nothing is left down.
        if ((delay.count() > 0 && !SleepUnlessStopped(delay, context.stopToken)) || context.stopToken.stop_requested()) {
            result.value = Value::Bool(false);
            return result;
        }
        sum += sink.Send(group);
        expected += group.size();
    }
    // The boundary follows one more delay after the last character, so it keeps the typing pace.
    // Its records are not counted in sum or expected, so they do not change the result.
    if (boundary) {
        if (delay.count() > 0 && !SleepUnlessStopped(delay, context.stopToken)) {
            result.value = Value::Bool(false);
            return result;
        }
        std::vector<input::InputRecord> completion;
        if (boundary->AppendBoundaryInputsToFirstOutput(completion)) sink.Send(completion);
    }
    result.value = Value::Bool(sum == expected);
    return result;
}

// Sets a lock key to the wanted state by pressing it only if needed, since a press can only flip
// the state.
BuiltinResult Bi_KeyboardSetLockState(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    int key = 0;
    if (!ReadVirtualKeyArgument(BuiltinId::KeyboardSetLockState, args, result, key)) return result;
    // Caps Lock, Num Lock and Scroll Lock. Other keys are refused because the toggle logic below
    // is meant for these three.
    if (key != 20 && key != 144 && key != 145) {
        result.Fail(base::StringId::LockKeyInvalid);
        return result;
    }
    const bool on = args[1].AsBool();
    // The low bit of the key state is the toggle. If it already matches, a press would turn the
    // lock the wrong way, so nothing is sent.
    if (((CurrentInputPlatform().KeyState(key) & 1) != 0) == on) {
        result.value = Value::Bool(true);
        return result;
    }
    const std::vector<input::InputRecord> records{input::MakeKeyRecord(static_cast<std::uint16_t>(key), false),
                                                  input::MakeKeyRecord(static_cast<std::uint16_t>(key), true)};
    // True means that both records were inserted; the lock state is not read again afterwards.
    result.value = Value::Bool(input::CurrentInputSink().Send(records) == records.size());
    return result;
}

}  // namespace vn::scripting
