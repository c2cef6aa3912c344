/*
 * Sends single keys, key combinations and parsed key sequences as input records, and reports
 * whether the system took them. A sequence is parsed and resolved against the keyboard layout
 * first, then its steps are turned into records and sent with waits between them. When a pending
 * expansion boundary is present, a Shift the user holds is lifted around a sequence, and the
 * boundary's own records go out last. Success is judged by comparing records sent with records
 * expected, and the waits end early when the run is stopped.
 */
#include "Builtins/Keyboard/KeySending.h"

#include <chrono>

#include "Base/Text/Utf.h"
#include "Builtins/SynthesisedInput/HeldInputs.h"
#include "Builtins/SynthesisedInput/InputPlatform.h"
#include "Builtins/SynthesisedInput/KeyOutput.h"
#include "Input/Injection/HookThreadSettings.h"
#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/InputSink.h"
#include "Input/Injection/PendingExpansionBoundary.h"
#include "Input/Injection/SleepUnlessStopped.h"

namespace vn::scripting {
namespace {

using Records = std::vector<input::InputRecord>;

// By the key-name table, 33 to 40 are PGUP, PGDN, END, HOME and the arrows. SendKeySequence sends
// all repeats of such a key together.
bool IsNavigationKey(const KeySequenceStep& step) {
    return step.kind == KeyStepKind::VirtualKey && step.virtualKey >= 33 && step.virtualKey <= 40;
}

// Kind-2 steps become keys of the layout: one unit that the layout types with at most Shift.
bool ResolveCharacterSteps(std::vector<KeySequenceStep>& steps, KeySequenceError& error, IInputPlatform& platform) {
    // The layout is asked for only when a step needs it, and once, so that all characters of a
    // sequence resolve against the same one.
    bool needed = false;
    for (const KeySequenceStep& step : steps) needed |= step.kind == KeyStepKind::CharacterWithModifiers;
    if (!needed) return true;
    const std::uintptr_t layout = platform.ForegroundKeyboardLayout();
    for (KeySequenceStep& step : steps) {
        if (step.kind != KeyStepKind::CharacterWithModifiers) continue;
        // A character of two units (a surrogate pair) can't be looked up as one key and counts as
        // not found.
        const std::uint16_t scan = step.unitCount == 1 ? platform.KeyScan(step.units[0], layout) : 0xFFFF;
        // Above 511 the character needs Ctrl, Alt or a further shift state (AltGr): no plain key types it.
        if (scan == 0xFFFF || scan > 511) {
            error.kind = KeySequenceErrorKind::NoKeyForCharacter;
            error.position = step.position;
            error.name.assign(step.units, step.units + step.unitCount);
            return false;
        }
        step.kind = KeyStepKind::VirtualKey;
        // The low byte is the key and bit 0x100 asks for Shift: 0x141 becomes key 0x41 with Shift.
        step.virtualKey = scan & 0xFF;
        // When the surrounding group already holds Shift, pressing it here would also release it
        // after this step, and the rest of the group would lose it.
        if ((scan & 0x100) && !(step.heldModifiers & 0x2)) step.pressModifiers |= 0x2;
    }
    return true;
}

}  // namespace

bool IsAppCommandKey(int virtualKey) noexcept { return virtualKey >= 166 && virtualKey <= 183; }

// KeyMode::Down sends the press, KeyMode::Up the release, and any other mode both.
void SendVirtualKey(BuiltinResult& result, int virtualKey, KeyMode mode, ExecutionContext& context) {
    // Written once by the main thread when the hooks start, before any run can read it.
    if (IsAppCommandKey(virtualKey) && input::CurrentHookThreadSettings().sendKeysForAppCommands) {
        // An app command has no release half. The command went out with the press, so a release
        // succeeds without sending it a second time.
        if (mode == KeyMode::Up) {
            result.value = Value::Bool(true);
            return;
        }
        IInputPlatform& platform = CurrentInputPlatform();
        WindowHandle target = platform.LastFocusWindow();
        if (target == WindowHandle::Null) target = platform.ForegroundRootWindow();
        // Maps codes 166 to 183 onto commands 1 to 18. With no window to receive the command the
        // answer is false.
        result.value = Value::Bool(target != WindowHandle::Null &&
                                   platform.SendAppCommand(target, static_cast<std::uint32_t>(virtualKey - 165)));
        return;
    }
    const auto key = static_cast<std::uint16_t>(virtualKey);
    Records records;
    if (mode != KeyMode::Up) records.push_back(input::MakeKeyRecord(key, false));
    if (mode != KeyMode::Down) records.push_back(input::MakeKeyRecord(key, true));
    const bool sent = input::CurrentInputSink().Send(records) == records.size();
    // A press is noted as held only if it was really sent; a full press and release notes nothing.
    if (sent && mode == KeyMode::Down) NoteKeyPressed(context.heldInputs, static_cast<std::uint8_t>(key));
    if (mode == KeyMode::Up) NoteKeyReleased(context.heldInputs, static_cast<std::uint8_t>(key));
    result.value = Value::Bool(sent);
}

// Without a pace everything goes out in one call. With one, the records are spread out, the Shift
// keys return after a pause, and the boundary's records follow after another.
bool SendKeyCombo(std::uint8_t modifiers, int virtualKey, input::PendingExpansionBoundary* boundary,
                  bool releaseHeldShift, const std::stop_token& stop) {
    HeldShift shift = releaseHeldShift ? HeldShift::Read(CurrentInputPlatform()) : HeldShift();
    Records records;
    shift.AppendReleases(records);
    AppendModifierPresses(modifiers, records);
    records.push_back(input::MakeKeyRecord(static_cast<std::uint16_t>(virtualKey), false));
    records.push_back(input::MakeKeyRecord(static_cast<std::uint16_t>(virtualKey), true));
    AppendModifierReleases(modifiers, records);
    // A pace above 0 needs a boundary, which is why the paced path below uses the pointer without
    // testing it.
    const std::chrono::milliseconds pace = boundary ? input::PublishedInterCharacterDelay() : std::chrono::milliseconds(0);
    KeyOutput output(stop);
    if (pace.count() == 0) {
        // One call: the Shift keys come back in the same SendInput call that lifted them.
        shift.AppendPresses(records);
        // Counted before the boundary adds its records: if the combination has 4 and the boundary
        // adds 2, 4 sent records are enough for true.
        const std::size_t n = records.size();
        if (boundary) boundary->AppendBoundaryInputsToFirstOutput(records);
        return output.Send(records, pace) >= n;
    }
    std::uint32_t inserted = output.Send(records, pace);
    std::uint32_t expected = static_cast<std::uint32_t>(records.size());
    if (output.Stopped()) {
        shift.PressAgainIfStillHeld();
        return false;
    }
    if (shift.Any()) {
        if (!SleepUnlessStopped(pace, stop)) return false;
        // The returned Shift presses join both totals, so one that isn't inserted makes the result
        // false.
        const SendCount again = shift.PressAgainIfStillHeld();
        expected += again.expected;
        inserted += again.inserted;
    }
    // The boundary's records come after one more pause; a stop there leaves the boundary alone.
    if (!SleepUnlessStopped(pace, stop)) return false;
    Records completion;
    if (boundary->AppendBoundaryInputsToFirstOutput(completion)) output.Send(completion, pace);
    return inserted >= expected;
}

// Text goes out as Unicode records, a press and a release per unit: a surrogate pair takes four
// records per repeat. Keys press their modifiers once around all repeats, so three presses of a
// plain key make six records.
void AppendStepInputs(const KeySequenceStep& step, std::uint32_t count, Records& records) {
    if (step.kind == KeyStepKind::TextCharacter) {
        for (std::uint32_t press = 0; press < count; ++press) {
            for (std::uint8_t i = 0; i < step.unitCount; ++i) {
                records.push_back(input::MakeUnicodeRecord(step.units[i], false));
                records.push_back(input::MakeUnicodeRecord(step.units[i], true));
            }
        }
        return;
    }
    AppendModifierPresses(step.pressModifiers, records);
    for (std::uint32_t press = 0; press < count; ++press) {
        records.push_back(input::MakeKeyRecord(step.virtualKey, false));
        records.push_back(input::MakeKeyRecord(step.virtualKey, true));
    }
    AppendModifierReleases(step.pressModifiers, records);
}

void SendKeySequence(BuiltinResult& result, std::u16string_view text, ExecutionContext& context) {
    std::vector<KeySequenceStep> steps;
    KeySequenceError error;
    IInputPlatform& platform = CurrentInputPlatform();
    // Nothing has been sent yet at this point, so a syntax error or an untypable character fails
    // the builtin without half the text reaching the target.
    if (!ParseKeySequence(text, steps, error) || !ResolveCharacterSteps(steps, error, platform)) {
        result.FailWithText(base::Utf16ToUtf8(KeySequenceErrorMessage(error)));
        return;
    }
    input::PendingExpansionBoundary* boundary = context.trigger.expansion_boundary.get();
    // The delay separates steps in all cases; the pace, which spreads the records inside a step,
    // applies only with a boundary.
    const std::chrono::milliseconds delay = input::PublishedInterCharacterDelay();
    const std::chrono::milliseconds pace = boundary ? delay : std::chrono::milliseconds(0);
    const std::stop_token& stop = context.stopToken;
    KeyOutput output(stop);
    std::uint64_t expected = 0;
    std::uint64_t sent = 0;
    Records pending;

    HeldShift shift;
    if (boundary) {
        shift = HeldShift::Read(platform);
        Records releases;
        shift.AppendReleases(releases);
        expected += releases.size();
        // Sent directly and ahead of the steps, so that a held Shift doesn't alter the first key.
        if (!releases.empty()) sent += input::CurrentInputSink().Send(releases);
    }
    // A stop leaves nothing down: what the output pressed is released, the lifted Shift comes back.
    auto stopped = [&] {
        output.ReleaseAll();
        shift.PressAgainIfStillHeld();
        result.value = Value::Bool(false);
    };

    for (const KeySequenceStep& step : steps) {
        switch (step.kind) {
            case KeyStepKind::GroupOpen:
                // Nothing is sent yet: the modifier presses wait in pending and go out together
                // with the next key step, which also counts them.
                AppendModifierPresses(step.pressModifiers, pending);
                break;
            case KeyStepKind::GroupClose: {
                Records releases;
                AppendModifierReleases(step.pressModifiers, releases);
                expected += releases.size();
                if (pace.count() > 0 && !SleepUnlessStopped(pace, stop)) return stopped();
                sent += output.Send(releases, pace);
                if (output.Stopped()) return stopped();
                break;
            }
            case KeyStepKind::TextCharacter:
            case KeyStepKind::VirtualKey:
            case KeyStepKind::CharacterWithModifiers: {
                const bool navigation = IsNavigationKey(step);
                // A repeat of 5 is one pass with five presses for a navigation key, but five
                // passes, each after its own delay, for anything else.
                const std::uint32_t passes = navigation ? 1 : step.repeat;
                const std::uint32_t pressesPerPass = navigation ? step.repeat : 1;
                for (std::uint32_t pass = 0; pass < passes; ++pass) {
                    if (delay.count() > 0 && !SleepUnlessStopped(delay, stop)) return stopped();
                    if (stop.stop_requested()) return stopped();
                    Records records = std::move(pending);
                    // A moved-from vector has no guaranteed content, so it is cleared; later
                    // passes must not press the group's modifiers again.
                    pending.clear();
                    const bool groupStart = !records.empty();
                    AppendStepInputs(step, pressesPerPass, records);
                    expected += records.size();
                    // Pacing is for steps where modifiers go down, either the group's or the
                    // step's own; navigation keys go without it.
                    const bool paced = (groupStart || step.pressModifiers != 0) && !navigation && pace.count() > 0;
                    sent += output.Send(records, paced ? pace : std::chrono::milliseconds(0));
                    if (output.Stopped()) return stopped();
                }
                break;
            }
        }
    }
    const SendCount again = shift.PressAgainIfStillHeld();
    expected += again.expected;
    sent += again.inserted;
    if (boundary) {
        // A stop in this last wait answers false and leaves the boundary's records unsent.
        if (delay.count() > 0 && !SleepUnlessStopped(delay, stop)) {
            result.value = Value::Bool(false);
            return;
        }
        Records completion;
        // These records are in neither total, so the result speaks only for the sequence and the
        // Shift keys around it.
        if (boundary->AppendBoundaryInputsToFirstOutput(completion)) input::CurrentInputSink().Send(completion);
    }
    // A single record that was not inserted, Shift included, makes the answer false.
    result.value = Value::Bool(sent == expected);
}

}  // namespace vn::scripting
