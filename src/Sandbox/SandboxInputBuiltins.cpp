// The keyboard and mouse builtins of a dry run: typing, keys and combinations go to the simulated
// foreground window, clicks move the simulated cursor and bring the window under it forward, and a
// paste types the simulated clipboard. Keys are never translated through a keyboard layout, no time
// passes, and nothing is ever held down.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "Builtins/Keyboard/KeyCombo.h"
#include "Builtins/Keyboard/KeySequence.h"
#include "Builtins/Mouse/MouseButtons.h"
#include "Sandbox/SandboxBuiltins.h"
#include "Sandbox/SandboxCourse.h"
#include "Sandbox/SandboxPlatform.h"
#include "Sandbox/SimulatedDesktop.h"

namespace vn::sandbox {
namespace {

using scripting::BuiltinId;
using scripting::BuiltinResult;
using scripting::ExecutionContext;
using scripting::TypeCode;
using scripting::Value;

// Bits of one modifier mask. The masks from ParseKeyCombo and from the key sequence steps are
// tested against them directly, so the values must agree with what those deliver.
constexpr std::uint8_t kCtrl = 1;
constexpr std::uint8_t kShift = 2;
constexpr std::uint8_t kAlt = 4;
constexpr std::uint8_t kWin = 8;
// Windows virtual-key codes. V and Insert matter for recognizing a paste; Backspace and Enter are
// the keys Sb_KeyboardSendKeys sends as plain key presses.
constexpr int kKeyV = 0x56;
constexpr int kKeyInsert = 0x2D;
constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;

// The modes SendKey takes. They are numbered apart from the button actions below: 2 is a key
// release here but a double click there.
constexpr std::int32_t kPress = 0;
constexpr std::int32_t kDown = 1;
constexpr std::int32_t kUp = 2;

// The actions PressButton takes.
constexpr std::int32_t kClick = 1;
constexpr std::int32_t kDoubleClick = 2;
constexpr std::int32_t kButtonDown = 3;
// Buttons run from 0 up to and including this value; OnButton refuses anything else.
constexpr std::int64_t kLastMouseButton = 6;  // MouseButton.Secondary
constexpr std::int64_t kArrowCursor = 3;

// Ctrl+V, Ctrl+Shift+V and Shift+Insert paste; any other modifier held along makes it something else.
bool IsPaste(std::uint8_t modifiers, int virtualKey) {
    // The whole mask is compared, not single bits. Ctrl+Alt+V has the mask 1 | 4 = 5, which is
    // neither 1 nor 3, so it does not paste.
    if (virtualKey == kKeyV) return modifiers == kCtrl || modifiers == (kCtrl | kShift);
    return virtualKey == kKeyInsert && modifiers == kShift;
}

// The combination is sent before the paste, so the key press precedes the text it brings in.
void SendComboThenPaste(SimulatedDesktop& world, std::u16string_view text, std::uint8_t modifiers, int virtualKey) {
    world.SendKeyCombo(text);
    if (IsPaste(modifiers, virtualKey)) world.PasteClipboard();
}

// A builtin whose only argument is a virtual key.
template <typename Work>
BuiltinResult OnKey(BuiltinId id, std::span<const Value> args, ExecutionContext& context, Work work) {
    // The order is fixed: the guard checks the arguments, then the key is read, and only then does
    // the work run. A bad key therefore fails the call before the world is touched.
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Integer}, result);
    if (!world) return result;
    int virtualKey = 0;
    if (!scripting::ReadVirtualKeyArgument(id, args, result, virtualKey)) return result;
    return SandboxFinish(result, *world, work(*world, virtualKey));
}

BuiltinResult SendOneKey(BuiltinId id, std::span<const Value> args, ExecutionContext& context, std::int32_t mode) {
    return OnKey(id, args, context, [mode](SimulatedDesktop& world, int virtualKey) {
        world.SendKey(virtualKey, mode);
        return Value::Bool(true);
    });
}

// The parameters (a button among them), the button check, then the work.
template <typename Work>
BuiltinResult OnButton(std::span<const Value> args, ExecutionContext& context,
                       std::initializer_list<TypeCode> parameters, std::size_t buttonIndex, Work work) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, parameters, result);
    if (!world) return result;
    // The range is checked on the 64-bit value, before the cast. Narrowed first, 4,294,967,296
    // would turn into 0 and pass as a valid button. The caller must make buttonIndex point at an
    // Integer parameter.
    const std::int64_t button = args[buttonIndex].AsInteger();
    if (button < 0 || button > kLastMouseButton) {
        scripting::FailBadMouseButton(result);
        return result;
    }
    return SandboxFinish(result, *world, work(*world, static_cast<std::int32_t>(button)));
}

BuiltinResult Click(std::span<const Value> args, ExecutionContext& context, std::int32_t action) {
    return OnButton(args, context, {TypeCode::Integer, TypeCode::Integer, TypeCode::Integer}, 2,
                    [&](SimulatedDesktop& world, std::int32_t button) {
                        // The cursor moves first because PressButton is given no position of its
                        // own. OnButton has checked the button by now, so a bad one leaves the
                        // cursor where it was. Coordinates keep their low 32 bits here, whereas
                        // Sb_MouseMoveBy saturates.
                        world.MoveCursor(Low32Of(args[0]), Low32Of(args[1]));
                        world.PressButton(button, action);
                        return Value::Bool(true);
                    });
}

// Acts wherever the cursor already is, so a script that wants another place has to move the cursor
// first.
BuiltinResult PressOrRelease(std::span<const Value> args, ExecutionContext& context, std::int32_t action) {
    return OnButton(args, context, {TypeCode::Integer}, 0, [action](SimulatedDesktop& world, std::int32_t button) {
        world.PressButton(button, action);
        return Value::Bool(true);
    });
}

// Appends the wheel effect itself instead of calling an input method of the world. The effect
// names the window under the cursor, not the foreground window.
BuiltinResult Scroll(std::span<const Value> args, ExecutionContext& context, std::int32_t axis) {
    return OnWorld(args, context, {TypeCode::Integer}, [&](SimulatedDesktop& world) {
        SandboxEffect effect;
        effect.kind = SandboxEffectKind::MouseWheel;
        effect.windowId = world.WindowAtPoint(world.CursorX(), world.CursorY());
        // The effect's coordinate fields are reused: x holds the scroll amount, saturated to 32
        // bits, and y holds the axis, 0 for vertical and 1 for horizontal.
        effect.x = Saturate32(args[0].AsInteger());
        effect.y = axis;
        world.AppendEffect(std::move(effect));
        return Value::Bool(true);
    });
}

// The language id of the dry run's own keyboard layout when the window is live; 0 otherwise.
std::uint16_t LayoutLanguageOf(SimulatedDesktop& world, const Value& window) {
    const std::int32_t id = WindowIdOf(window);
    if (id == 0 || !world.FindWindow(id)) return 0;
    // The low word of a Windows keyboard layout handle is its language id: 0x04090409 & 0xFFFF is
    // 0x0409. Reading through CurrentSandboxPlatform lets a test's override take effect.
    return static_cast<std::uint16_t>(CurrentSandboxPlatform().CallingThreadKeyboardLayout() & 0xFFFF);
}

// Shared by the two layout queries. The answer function receives 0 for a window that is not live
// and has to deal with it.
template <typename Answer>
BuiltinResult OnLayout(std::span<const Value> args, ExecutionContext& context, Answer answer) {
    return OnWorld(args, context, {TypeCode::Window},
                   [&](SimulatedDesktop& world) { return answer(LayoutLanguageOf(world, args[0])); });
}

// The character of a step: one unit or a surrogate pair.
std::u16string CharacterOf(const scripting::KeySequenceStep& step) {
    std::u16string character;
    // The second bound keeps the loop within two units, whatever unitCount says.
    for (std::uint8_t i = 0; i < step.unitCount && i < 2; ++i) character += static_cast<char16_t>(step.units[i]);
    return character;
}

// The combination text KeyboardSendKeys logs for one step: the modifiers in the fixed order, then the
// character as written or the key's name.
std::u16string ComboText(const scripting::KeySequenceStep& step, std::uint8_t modifiers) {
    // Ctrl and Alt with the character a give "^%a". The order is always Ctrl, Shift, Alt, Win, so
    // the same combination is logged alike however the script ordered its modifiers.
    std::u16string text;
    if (modifiers & kCtrl) text += u'^';
    if (modifiers & kShift) text += u'+';
    if (modifiers & kAlt) text += u'%';
    if (modifiers & kWin) text += u'@';
    if (step.kind == scripting::KeyStepKind::CharacterWithModifiers) return text + CharacterOf(step);
    std::u16string name;
    // A key without a name is written as its decimal code in braces, so code 255 with Ctrl would
    // read "^{255}".
    if (!scripting::KeyComboNameOfVirtualKey(step.virtualKey, name)) {
        const std::string code = std::to_string(step.virtualKey);
        name = u"{" + std::u16string(code.begin(), code.end()) + u"}";
    }
    return text + name;
}

// Text typed since the last key goes to the foreground window as one change, ahead of that key.
void FlushPending(SimulatedDesktop& world, std::u16string& pending) {
    // Nothing pending means no call, so two keys in a row do not put an empty change between them.
    // The caller's text is emptied and can be filled again at once.
    if (!pending.empty()) world.TypeText(pending);
    pending.clear();
}

}  // namespace

BuiltinResult Sb_KeyboardTypeText(std::span<const Value> args, ExecutionContext& context) {
    return OnWorld(args, context, {TypeCode::Text}, [&](SimulatedDesktop& world) {
        world.TypeText(args[0].AsText());
        return Value::Bool(true);
    });
}

BuiltinResult Sb_KeyboardPressKey(std::span<const Value> args, ExecutionContext& context) {
    return SendOneKey(BuiltinId::KeyboardPressKey, args, context, kPress);
}

BuiltinResult Sb_KeyboardKeyDown(std::span<const Value> args, ExecutionContext& context) {
    return SendOneKey(BuiltinId::KeyboardKeyDown, args, context, kDown);
}

BuiltinResult Sb_KeyboardKeyUp(std::span<const Value> args, ExecutionContext& context) {
    return SendOneKey(BuiltinId::KeyboardKeyUp, args, context, kUp);
}

BuiltinResult Sb_KeyboardPressKeyCombo(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Text}, result);
    if (!world) return result;
    const std::u16string_view combo = args[0].AsText();
    std::uint8_t modifiers = 0;
    int virtualKey = 0;
    // Parsed before the world is touched, so a combination that is not understood fails the call
    // and leaves no effect behind.
    if (!scripting::ParseKeyCombo(combo, modifiers, virtualKey)) {
        result.FailWithText(base::Utf16ToUtf8(scripting::UnrecognizedKeyComboMessage(combo)));
        return result;
    }
    // Logged as written (a lower-case ^v stays lower case); the effect keeps what the reply can carry.
    SendComboThenPaste(*world, combo, modifiers, virtualKey);
    return SandboxFinish(result, *world, Value::Bool(true));
}

BuiltinResult Sb_KeyboardSendKeys(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Text}, result);
    if (!world) return result;
    std::vector<scripting::KeySequenceStep> steps;
    scripting::KeySequenceError error;
    // The whole sequence is parsed before the first step runs. A mistake near its end therefore
    // fails the call with nothing typed, not with half of the text sent.
    if (!scripting::ParseKeySequence(args[0].AsText(), steps, error)) {
        result.FailWithText(base::Utf16ToUtf8(scripting::KeySequenceErrorMessage(error)));
        return result;
    }
    // Collects consecutive characters so that they arrive as one change. For the steps a, b,
    // Enter, c the world gets the text "ab", the key Enter and then the text "c".
    std::u16string pending;
    for (const scripting::KeySequenceStep& step : steps) {
        // Looked at between steps, not between the repeats of a single step.
        if (world->Stopped()) break;
        switch (step.kind) {
        case scripting::KeyStepKind::TextCharacter:
            // At most 10,000 keystrokes parse, so the pending text stays small.
            for (std::uint16_t i = 0; i < step.repeat; ++i) pending += CharacterOf(step);
            break;
        // The group marks need no work of their own: the modifiers a group holds are read from
        // each step's heldModifiers.
        case scripting::KeyStepKind::GroupOpen:
        case scripting::KeyStepKind::GroupClose: break;
        case scripting::KeyStepKind::VirtualKey:
        case scripting::KeyStepKind::CharacterWithModifiers: {
            // Must come before the key, or the text written ahead of it would land after it.
            FlushPending(*world, pending);
            // Modifiers written on the step and those held around it count alike, so both ways of
            // writing Ctrl+V give the same mask.
            const auto modifiers = static_cast<std::uint8_t>(step.pressModifiers | step.heldModifiers);
            // Enter and Backspace without modifiers go through SendKey as ordinary key presses.
            // With a modifier they are treated as combinations like any other key.
            const bool editKey = step.kind == scripting::KeyStepKind::VirtualKey &&
                                 (step.virtualKey == kKeyEnter || step.virtualKey == kKeyBackspace);
            if (modifiers == 0 && editKey) {
                for (std::uint16_t i = 0; i < step.repeat; ++i) world->SendKey(step.virtualKey, kPress);
                break;
            }
            const std::u16string text = ComboText(step, modifiers);
            // Only a VirtualKey step can paste; a step of kind CharacterWithModifiers is sent as a
            // combination and nothing more.
            const bool isKey = step.kind == scripting::KeyStepKind::VirtualKey;
            // Each repeat is a full press, so a paste repeated three times gives three
            // combinations, each followed by its own paste.
            for (std::uint16_t i = 0; i < step.repeat; ++i) {
                world->SendKeyCombo(text);
                if (isKey && IsPaste(modifiers, step.virtualKey)) world->PasteClipboard();
            }
            break;
        }
        }
    }
    // Sends the text after the last key; a sequence made only of characters is typed entirely
    // here.
    FlushPending(*world, pending);
    return SandboxFinish(result, *world, Value::Bool(true));
}

BuiltinResult Sb_KeyboardGetKeyState(std::span<const Value> args, ExecutionContext& context) {
    // The key is still validated by OnKey, so a bad key code fails here as it does when pressing;
    // only the answer is constant.
    return OnKey(BuiltinId::KeyboardGetKeyState, args, context, [](SimulatedDesktop&, int) { return Value::Integer(0); });
}

BuiltinResult Sb_KeyboardIsKeyDown(std::span<const Value> args, ExecutionContext& context) {
    return OnKey(BuiltinId::KeyboardIsKeyDown, args, context, [](SimulatedDesktop&, int) { return Value::Bool(false); });
}

// The integer is checked for its type and has no influence on the answer.
BuiltinResult Sb_KeyboardWaitForModifiersReleased(std::span<const Value> args, ExecutionContext& context) {
    // Nothing is ever held down in the world, so there is nothing to wait for.
    return OnWorld(args, context, {TypeCode::Integer}, [](SimulatedDesktop&) { return Value::Bool(true); });
}

BuiltinResult Sb_KeyboardGetLayout(std::span<const Value> args, ExecutionContext& context) {
    return OnLayout(args, context, [](std::uint16_t language) { return Value::Integer(language); });
}

BuiltinResult Sb_KeyboardGetLayoutName(std::span<const Value> args, ExecutionContext& context) {
    return OnLayout(args, context, [](std::uint16_t language) {
        // Language 0 stands for a window that is not live and must not reach
        // CultureNameOfLanguage, which expects an id other than 0.
        return Value::Text(language == 0 ? std::u16string() : CurrentSandboxPlatform().CultureNameOfLanguage(language));
    });
}

BuiltinResult Sb_MouseClick(std::span<const Value> args, ExecutionContext& context) { return Click(args, context, kClick); }

BuiltinResult Sb_MouseDoubleClick(std::span<const Value> args, ExecutionContext& context) {
    return Click(args, context, kDoubleClick);
}

BuiltinResult Sb_MouseButtonDown(std::span<const Value> args, ExecutionContext& context) {
    return PressOrRelease(args, context, kButtonDown);
}

BuiltinResult Sb_MouseButtonUp(std::span<const Value> args, ExecutionContext& context) {
    return PressOrRelease(args, context, kButtonUp);
}

BuiltinResult Sb_MouseIsButtonDown(std::span<const Value> args, ExecutionContext& context) {
    // The button is range-checked before the constant answer, so a bad button fails the call and
    // is not reported as up.
    return OnButton(args, context, {TypeCode::Integer}, 0, [](SimulatedDesktop&, std::int32_t) { return Value::Bool(false); });
}

BuiltinResult Sb_MouseMoveTo(std::span<const Value> args, ExecutionContext& context) {
    return OnWorld(args, context, {TypeCode::Integer, TypeCode::Integer}, [&](SimulatedDesktop& world) {
        world.MoveCursor(Low32Of(args[0]), Low32Of(args[1]));
        return Value::Bool(true);
    });
}

BuiltinResult Sb_MouseMoveBy(std::span<const Value> args, ExecutionContext& context) {
    return OnWorld(args, context, {TypeCode::Integer, TypeCode::Integer}, [&](SimulatedDesktop& world) {
        // Both offsets are saturated before the addition, so the 64-bit sum cannot overflow even
        // for extreme arguments. The sum is saturated once more, which stops the cursor at the end
        // of the 32-bit range instead of wrapping to the other side.
        const std::int64_t dx = Saturate32(args[0].AsInteger());
        const std::int64_t dy = Saturate32(args[1].AsInteger());
        world.MoveCursor(Saturate32(world.CursorX() + dx), Saturate32(world.CursorY() + dy));
        return Value::Bool(true);
    });
}

BuiltinResult Sb_MouseScrollVertical(std::span<const Value> args, ExecutionContext& context) { return Scroll(args, context, 0); }

BuiltinResult Sb_MouseScrollHorizontal(std::span<const Value> args, ExecutionContext& context) {
    return Scroll(args, context, 1);
}

BuiltinResult Sb_MouseGetCursorX(std::span<const Value> args, ExecutionContext& context) {
    return OnWorld(args, context, {}, [](SimulatedDesktop& world) { return Value::Integer(world.CursorX()); });
}

BuiltinResult Sb_MouseGetCursorY(std::span<const Value> args, ExecutionContext& context) {
    return OnWorld(args, context, {}, [](SimulatedDesktop& world) { return Value::Integer(world.CursorY()); });
}

BuiltinResult Sb_MouseGetCursorShape(std::span<const Value> args, ExecutionContext& context) {
    // The shape does not depend on the window or the position under the cursor.
    return OnWorld(args, context, {}, [](SimulatedDesktop&) { return Value::Integer(kArrowCursor); });
}

}  // namespace vn::sandbox
