#pragma once
// Turns the input events of a macro recording into a steps document whose replay reproduces them:
// pointer moves, button presses and releases, wheel turns and key presses and releases, with waits for
// the recorded pauses, and a window expectation whenever the input goes to a window of another program
// or class than before. Every step is a "call"; the document carries generator = "macro_recorder",
// which turns on the playback throttle of the virtual machine.
//
// Thread: the one that stops the recording. A writer lives for one conversion.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Settings/Toml.h"

#include "Scripting/RecordedInputEvent.h"
#include "Scripting/Steps/StepsFormat.h"

namespace vn::scripting {

// The document as UTF-8 text, or the empty text when the events gave no step at all.
std::string WriteRecordingAsSteps(std::span<const input::RecordedInputEvent> events);

// The button value a step passes for a recorded button code (MouseButton.Primary, Secondary, Middle,
// X1, X2 for 0 to 4; -1 for the draw key 5; any other code unchanged).
std::int64_t RecordedButtonValue(std::uint8_t recordedButton) noexcept;

// Stores `next` in `stored` and returns true when it counts as another window: something is known
// of it (an executable or class name) and nothing is stored yet, or the stored executable or class
// name differs ignoring case. The title goes along but is never compared.
bool ReplaceIfDifferent(std::optional<input::WindowIdentity>& stored, const input::WindowIdentity& next);

StepKeyInsert SetStepFnExpectWindowAt(toml::table& step);
StepKeyInsert SetStepFnExpectFocusedWindow(toml::table& step);

class RecordingStepsWriter {
public:
    // Writes "UtilityWait" for the pause since the last timed event, rounded to the nearest 10 ms
    // (halves up), when that is 20 ms or more; the first timed event writes none. Either way this
    // time becomes the last one.
    void AddWaitStep(std::int64_t timeNanoseconds);
    void AddCallStep(std::string_view builtinName, std::int64_t argument);
    void AddMouseMoveStep(std::int32_t x, std::int32_t y);
    void AddKeyUpStep(std::uint32_t virtualKey);
    void AddExpectWindowAtStep(std::int32_t x, std::int32_t y, const input::WindowIdentity& window);
    void AddExpectFocusedWindowStep(const input::WindowIdentity& window);

    // One event, as the recording's table says; events of unknown kinds write nothing.
    void AddEvent(const input::RecordedInputEvent& event);

    bool Empty() const noexcept { return steps_.empty(); }
    // The printed document; the empty text when no step was written. Leaves the writer empty.
    std::string TakeDocumentText();

private:
    struct Position {
        std::int32_t x;
        std::int32_t y;
        bool operator==(const Position&) const = default;
    };

    toml::table& NewCallStep(std::string_view builtinName);
    void AddPointerPrelude(const input::RecordedInputEvent& event);

    toml::array steps_;
    std::int64_t nextId_ = 1;
    std::optional<std::int64_t> lastTime_;
    std::optional<Position> lastPosition_;
    std::optional<input::WindowIdentity> pointWindow_;
    std::optional<input::WindowIdentity> focusedWindow_;
};

}  // namespace vn::scripting
