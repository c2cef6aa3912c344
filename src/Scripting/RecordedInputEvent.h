#pragma once
// One input event captured by a macro recording, as the input hooks saw it, and the identity of the
// top-level window it concerned. Plain data: the hooks fill it on the input thread, the recorder moves
// the list out under its own lock, and the steps writer reads it on the thread that stops the recording.
#include <cstdint>
#include <string>

namespace vn::input {

// Enough of a window to recognise it again at playback, when its handle means nothing any more.
struct WindowIdentity {
    std::u16string className;       // up to 256 characters
    std::u16string title;           // up to 1024 characters; kept, never compared
    std::u16string executableName;  // the process image path after its last backslash or slash

    bool operator==(const WindowIdentity&) const = default;
};

enum class RecordedEventKind : std::uint8_t {
    ButtonDown = 0,
    ButtonUp = 1,
    PointerMove = 2,
    KeyDown = 3,
    KeyUp = 4,
    Wheel = 5,
};

// Recorded button codes: 0 left, 1 right, 2 middle, 3 first extra, 4 second extra.
struct RecordedInputEvent {
    std::int64_t time = 0;  // steady clock, nanoseconds
    // A RecordedEventKind value; kept as the raw byte because a list may hold kinds a later
    // recorder adds, which readers skip.
    std::uint8_t kind = 0;
    std::uint8_t button = 0;
    std::int32_t x = 0;  // screen position
    std::int32_t y = 0;
    std::uint32_t virtualKey = 0;  // key events
    std::uint8_t wheelAxis = 0;    // non-zero for the horizontal wheel
    std::int16_t wheelDelta = 0;
    // For mouse events the top-level ancestor of the window at the pointer, for key events the
    // foreground window.
    WindowIdentity window;
};

}  // namespace vn::input
