#pragma once
// One input the hooks saw, as the input event worker receives it. The payload's alternatives are in
// a fixed order (their index is the event kind); kinds 7 and 8 own a heap record, every other kind is
// a plain value. An event is moved into the queue and out of it, never shared.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "Input/ScreenGeometry.h"
#include "Input/WindowHandle.h"
#include "Settings/ApplicationGroup.h"
#include "Settings/ButtonNumber.h"
#include "Settings/ModifierBits.h"

namespace vn::input {

using InputClock = std::chrono::steady_clock;
using InputTime = InputClock::time_point;

class AutocorrectList;  // the loaded autocorrect list; its record is built by the autocorrect side

// 0: a key while a capture is active.
struct CaptureKeyEvent {
    std::uint32_t virtualKey = 0;
    std::uint32_t scanCode = 0;
    bool isUp = false;
    bool isRepeat = false;  // the key was already down
    config::ModifierBits modifiers = 0;
};

// 1: the start of a capture, the release of its button or draw key, or another button during it.
struct CaptureButtonEvent {
    config::ButtonNumber button = 0;  // 0-5
    bool isUp = false;
    bool isStart = false;
    ScreenPoint point;
    WindowHandle window = nullptr;                     // at a start: the window under the point
    const config::ApplicationGroup* group = nullptr;  // at a start: its group in the current settings
    config::ModifierBits modifiers = 0;
    std::int32_t captureSequence = 0;
};

// 2: the pointer moved during a capture.
struct CaptureMoveEvent {
    ScreenPoint point;
};

// 3: a wheel turn during a capture; the delta is positive away from the user or to the right.
struct CaptureWheelEvent {
    std::int16_t delta = 0;
    bool isHorizontal = false;
    ScreenPoint point;
};

// 4: a capture ended other than by its release.
struct CaptureEndedEvent {
    std::int32_t captureSequence = 0;
};

// A mouse button or wheel turn at a point over a window: the fields of the global (5, 6) and the
// recorded (10, 12) kinds, which stay distinct kinds for their different consumers.
struct ButtonAtPoint {
    config::ButtonNumber button = 0;  // 0-4
    bool isUp = false;
    ScreenPoint point;
    WindowHandle window = nullptr;  // under the point
};
struct WheelAtPoint {
    bool isHorizontal = false;
    std::int16_t delta = 0;
    ScreenPoint point;
    WindowHandle window = nullptr;  // under the point
};

// 5 and 6: for the global events.
struct GlobalButtonEvent : ButtonAtPoint {};
struct GlobalWheelEvent : WheelAtPoint {};

// 7: a typed abbreviation ended by a boundary key.
struct TextExpansionMatchEvent {
    struct Record {
        std::u16string abbreviation;
        std::int32_t codePoints = 0;  // a surrogate pair counts once
        std::uint8_t boundaryKind = 0;  // 0 space, 1 tab, 2 enter, 3 character
        char16_t boundaryCharacter = 0;
        WindowHandle foregroundWindow = nullptr;
    };
    std::unique_ptr<Record> record;
};

// 8: a word the autocorrect list knows, or the undo of the last correction.
struct AutocorrectMatchEvent {
    static constexpr std::size_t kMaxWordUnits = 64;
    struct Payload {
        std::shared_ptr<const AutocorrectList> list;
        std::uint32_t entry = 0;
        std::uint8_t caseForm = 0;  // 0 as stored, 1 capitalized, 2 upper case
        bool undo = false;
        char16_t trailingApostrophe = 0;
        std::uint8_t boundaryKind = 0;  // 0 space, 1 tab, 2 enter, 3 character
        char16_t boundaryCharacter = 0;
        WindowHandle window = nullptr;
        std::uint8_t wordLength = 0;
        char16_t word[kMaxWordUnits] = {};
    };
    std::unique_ptr<Payload> payload;
};

// 9: a hotkey in "unregistered" mode.
struct HotkeyEvent {
    std::uint32_t virtualKey = 0;
    config::ModifierBits modifiers = 0;
    WindowHandle foregroundWindow = nullptr;
};

// 10 to 13: input while a macro is recorded.
struct RecordedButtonEvent : ButtonAtPoint {};
struct RecordedKeyEvent {
    std::uint32_t virtualKey = 0;
    bool isUp = false;
    WindowHandle foregroundWindow = nullptr;
};
struct RecordedWheelEvent : WheelAtPoint {};
struct RecordedMoveEvent {
    ScreenPoint point;
    WindowHandle window = nullptr;
};

// 14: input during a plugin preview.
enum class PluginPreviewAction : std::uint8_t { PointerMoved = 0, RightButtonPressed = 1, EscapePressed = 2 };
struct PluginPreviewEvent {
    PluginPreviewAction action = PluginPreviewAction::PointerMoved;
    ScreenPoint point;  // zero for Escape
};

using InputEventPayload =
    std::variant<CaptureKeyEvent, CaptureButtonEvent, CaptureMoveEvent, CaptureWheelEvent, CaptureEndedEvent,
                 GlobalButtonEvent, GlobalWheelEvent, TextExpansionMatchEvent, AutocorrectMatchEvent, HotkeyEvent,
                 RecordedButtonEvent, RecordedKeyEvent, RecordedWheelEvent, RecordedMoveEvent, PluginPreviewEvent>;
static_assert(std::variant_size_v<InputEventPayload> == 15);

struct InputEvent {
    InputTime time;  // read from the steady clock in the hook, not the hook structure's time stamp
    InputEventPayload payload;
};

// The kinds the queue drops under overload: the only ones produced at a high rate.
bool IsPointerMove(const InputEvent& event);

}  // namespace vn::input
