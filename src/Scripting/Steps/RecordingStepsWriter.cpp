/*
 * Builds the steps document event by event. AddEvent picks the steps for an event and compares it
 * with what was written before: the last time, the last pointer position, and the last known
 * window for the pointer and for the keyboard. Steps collect in steps_ with rising ids until
 * TakeDocumentText wraps them in a root table and prints them. Events must come in the order they
 * were recorded, since every wait, move and window expectation depends on the ones before.
 */
#include "Scripting/Steps/RecordingStepsWriter.h"

#include "Base/Text/OrdinalCase.h"
#include "Scripting/ScriptConstants.h"

namespace vn::scripting {
namespace {

constexpr std::string_view kUtilityWait = "UtilityWait";
constexpr std::string_view kMouseMoveTo = "MouseMoveTo";
constexpr std::string_view kExpectWindowAt = "MacroExpectWindowAt";
constexpr std::string_view kExpectFocusedWindow = "MacroExpectFocusedWindow";
constexpr std::string_view kKeyDown = "KeyboardKeyDown";
constexpr std::string_view kKeyUp = "KeyboardKeyUp";
constexpr std::string_view kButtonDown = "MouseButtonDown";
constexpr std::string_view kButtonUp = "MouseButtonUp";
constexpr std::string_view kScrollVertical = "MouseScrollVertical";
constexpr std::string_view kScrollHorizontal = "MouseScrollHorizontal";

// Pauses shorter than this (after rounding to 10 ms) are noise of the recording, not intent.
constexpr std::int64_t kShortestWaitMs = 20;

}  // namespace

std::int64_t RecordedButtonValue(std::uint8_t recordedButton) noexcept {
    switch (recordedButton) {
        case 0: return ScriptConstantValue("MouseButton.Primary");
        case 1: return ScriptConstantValue("MouseButton.Secondary");
        case 2: return ScriptConstantValue("MouseButton.Middle");
        case 3: return ScriptConstantValue("MouseButton.X1");
        case 4: return ScriptConstantValue("MouseButton.X2");
        case 5: return -1;  // the draw key is no mouse button
        default: return recordedButton;
    }
}

bool ReplaceIfDifferent(std::optional<input::WindowIdentity>& stored, const input::WindowIdentity& next) {
    // An event with no known window leaves the stored one alone, so the next known window is still
    // compared with the last known one.
    if (next.executableName.empty() && next.className.empty()) return false;
    if (stored && base::EqualsOrdinalIgnoreCase(stored->executableName, next.executableName) &&
        base::EqualsOrdinalIgnoreCase(stored->className, next.className))
        return false;
    stored = next;
    return true;
}

StepKeyInsert SetStepFnExpectWindowAt(toml::table& step) { return SetStepFn(step, kExpectWindowAt); }
StepKeyInsert SetStepFnExpectFocusedWindow(toml::table& step) { return SetStepFn(step, kExpectFocusedWindow); }

// Returns the table that now lives in steps_, not the local it was moved from, so arguments the
// caller adds end up in the document. Ids start at 1 and follow the order of writing.
toml::table& RecordingStepsWriter::NewCallStep(std::string_view builtinName) {
    toml::table step;
    SetStepId(step, nextId_++);
    SetStepOpCall(step);
    SetStepFn(step, builtinName);
    steps_.push_back(std::move(step));
    return *steps_.back().as_table();
}

void RecordingStepsWriter::AddWaitStep(std::int64_t timeNanoseconds) {
    if (lastTime_ && timeNanoseconds > *lastTime_) {
        // Unsigned difference: exact for any two times in order, where the signed one could overflow.
        const std::uint64_t gapNs = static_cast<std::uint64_t>(timeNanoseconds) - static_cast<std::uint64_t>(*lastTime_);
        const auto gapMs = static_cast<std::int64_t>(gapNs / 1'000'000u);
        // Adding 5 before the whole-number division rounds halves up: a gap of 14 ms gives 10 and
        // no wait, 15 ms gives 20 and a wait, 1234 ms gives 1230.
        const std::int64_t rounded = gapMs > 0 ? (gapMs + 5) / 10 * 10 : 0;
        if (rounded >= kShortestWaitMs) AddCallStep(kUtilityWait, rounded);
    }
    // Moves on even when no wait was written, so short pauses are not added up: five events 10 ms
    // apart give no wait at all.
    lastTime_ = timeNanoseconds;
}

void RecordingStepsWriter::AddCallStep(std::string_view builtinName, std::int64_t argument) {
    toml::table& step = NewCallStep(builtinName);
    toml::array args;
    args.push_back(argument);
    SetStepArgs(step, std::move(args));
}

void RecordingStepsWriter::AddMouseMoveStep(std::int32_t x, std::int32_t y) {
    toml::table& step = NewCallStep(kMouseMoveTo);
    toml::array args;
    args.push_back(std::int64_t{x});
    args.push_back(std::int64_t{y});
    SetStepArgs(step, std::move(args));
    // Records what replay will have done, not what was seen: later events compare with the last
    // move written.
    lastPosition_ = Position{x, y};
}

void RecordingStepsWriter::AddKeyUpStep(std::uint32_t virtualKey) { AddCallStep(kKeyUp, virtualKey); }

void RecordingStepsWriter::AddExpectWindowAtStep(std::int32_t x, std::int32_t y, const input::WindowIdentity& window) {
    toml::table step;
    SetStepId(step, nextId_++);
    SetStepOpCall(step);
    SetStepFnExpectWindowAt(step);
    toml::array args;
    args.push_back(std::int64_t{x});
    args.push_back(std::int64_t{y});
    // Names are the recorded programs' own: one that begins with "$" is still a text, not a local.
    AppendStepText(args, window.executableName);
    AppendStepText(args, window.className);
    SetStepArgs(step, std::move(args));
    steps_.push_back(std::move(step));
}

void RecordingStepsWriter::AddExpectFocusedWindowStep(const input::WindowIdentity& window) {
    toml::table step;
    SetStepId(step, nextId_++);
    SetStepOpCall(step);
    SetStepFnExpectFocusedWindow(step);
    toml::array args;
    AppendStepText(args, window.executableName);
    AppendStepText(args, window.className);
    SetStepArgs(step, std::move(args));
    steps_.push_back(std::move(step));
}

// The steps before a button or wheel step: the wait, the move when the pointer is elsewhere, and the
// expectation when it is over another window.
void RecordingStepsWriter::AddPointerPrelude(const input::RecordedInputEvent& event) {
    // The order matters for replay: the pause passes, the pointer arrives, and the window is
    // checked before the button or wheel step that the caller adds.
    AddWaitStep(event.time);
    if (!lastPosition_ || *lastPosition_ != Position{event.x, event.y}) AddMouseMoveStep(event.x, event.y);
    // The pointer and the keyboard each keep their own window, so clicks in one program mixed with
    // typing in another do not repeat the expectations at every switch.
    if (ReplaceIfDifferent(pointWindow_, event.window)) AddExpectWindowAtStep(event.x, event.y, event.window);
}

void RecordingStepsWriter::AddEvent(const input::RecordedInputEvent& event) {
    using Kind = input::RecordedEventKind;
    // The kind is stored as a plain number, so one outside the enum matches no case and changes
    // nothing, the last time included. A first press at a known window gives a move, an
    // expectation and a button-down, ids 1 to 3; a release 80 ms later at the same spot and window
    // adds a wait of 80 and a button-up, ids 4 and 5.
    switch (static_cast<Kind>(event.kind)) {
        case Kind::ButtonDown:
        case Kind::ButtonUp:
            AddPointerPrelude(event);
            AddCallStep(event.kind == static_cast<std::uint8_t>(Kind::ButtonDown) ? kButtonDown : kButtonUp,
                        RecordedButtonValue(event.button));
            return;
        case Kind::PointerMove:
            // A move to where the pointer already is is not even timed: the next pause spans it.
            if (lastPosition_ && *lastPosition_ == Position{event.x, event.y}) return;
            // A plain move writes no window expectation and leaves pointWindow_ alone; the next
            // button or wheel event does the comparing.
            AddWaitStep(event.time);
            AddMouseMoveStep(event.x, event.y);
            return;
        case Kind::KeyDown:
        case Kind::KeyUp:
            AddWaitStep(event.time);
            if (ReplaceIfDifferent(focusedWindow_, event.window)) AddExpectFocusedWindowStep(event.window);
            if (event.kind == static_cast<std::uint8_t>(Kind::KeyDown))
                AddCallStep(kKeyDown, event.virtualKey);
            else
                AddKeyUpStep(event.virtualKey);
            return;
        case Kind::Wheel:
            AddPointerPrelude(event);
            // Any axis code other than 0 counts as horizontal; the delta goes through with its
            // sign.
            AddCallStep(event.wheelAxis != 0 ? kScrollHorizontal : kScrollVertical, event.wheelDelta);
            return;
    }
    // Any other kind: skipped.
}

std::string RecordingStepsWriter::TakeDocumentText() {
    if (steps_.empty()) return {};
    toml::table root;
    SetGeneratorMacroRecorder(root);
    SetStepsArray(root, std::move(steps_));
    // A moved-from array has no promised content, so it is replaced to make Empty() true again.
    // The ids, last time, position and windows are not reset.
    steps_ = toml::array{};
    return PrintStepsDocument(std::move(root));
}

std::string WriteRecordingAsSteps(std::span<const input::RecordedInputEvent> events) {
    RecordingStepsWriter writer;
    for (const input::RecordedInputEvent& event : events) writer.AddEvent(event);
    return writer.TakeDocumentText();
}

}  // namespace vn::scripting
