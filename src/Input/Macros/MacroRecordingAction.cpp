/*
 * Turns input events into flat records, stores them under a mutex and tidies the end of a finished
 * recording. OnEvent appends while TakeRecordedEvents and Replace exchange the whole list, each
 * holding the lock. The two free functions take no lock, since they work on a list the caller
 * owns. Both replay events through Held to learn what is down at a given point:
 * TrimTrailingEventsOfExecutable keeps the releases that earlier presses still wait for, and
 * EndRecordingCleanly appends those that are missing at the end.
 */
#include "Input/Macros/MacroRecordingAction.h"

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <set>
#include <utility>

namespace vn::input {
namespace {

constexpr std::uint8_t Kind(RecordedEventKind kind) { return static_cast<std::uint8_t>(kind); }

constexpr std::uint32_t kCancelKey = 0x03;  // VK_CANCEL, the Break of Ctrl+Break
constexpr std::uint32_t kControlKeys[] = {0x11, 0xA2, 0xA3};

bool IsControlKey(std::uint32_t key) { return std::find(std::begin(kControlKeys), std::end(kControlKeys), key) != std::end(kControlKeys); }

bool SameExecutable(std::u16string_view a, std::u16string_view b) {
    // Equal sizes are required first because the loop indexes b by the length of a.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
    return true;
}

std::int64_t Nanoseconds(InputTime time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

// What is held after replaying `events`: buttons and keys pressed and not released, in press order.
struct Held {
    std::vector<std::uint8_t> buttons;
    std::vector<std::uint32_t> keys;
    void Apply(const RecordedInputEvent& e) {
        // A press drops the value before adding it again, so a key repeated while held is listed
        // once and later gets one release. Presses of A, B, A leave B, A.
        const auto drop = [](auto& list, auto value) { list.erase(std::remove(list.begin(), list.end(), value), list.end()); };
        switch (e.kind) {
            case Kind(RecordedEventKind::ButtonDown): drop(buttons, e.button), buttons.push_back(e.button); break;
            case Kind(RecordedEventKind::ButtonUp): drop(buttons, e.button); break;
            case Kind(RecordedEventKind::KeyDown): drop(keys, e.virtualKey), keys.push_back(e.virtualKey); break;
            case Kind(RecordedEventKind::KeyUp): drop(keys, e.virtualKey); break;
            default: break;
        }
    }
};

}  // namespace

HandleResult MacroRecordingAction::OnEvent(const InputEvent& event) {
    RecordedInputEvent record;
    WindowHandle window = nullptr;
    if (const auto* button = std::get_if<RecordedButtonEvent>(&event.payload)) {
        record.kind = button->isUp ? Kind(RecordedEventKind::ButtonUp) : Kind(RecordedEventKind::ButtonDown);
        record.button = button->button;
        record.x = button->point.x;
        record.y = button->point.y;
        window = button->window;
    } else if (const auto* key = std::get_if<RecordedKeyEvent>(&event.payload)) {
        record.kind = key->isUp ? Kind(RecordedEventKind::KeyUp) : Kind(RecordedEventKind::KeyDown);
        record.virtualKey = key->virtualKey;
        window = key->foregroundWindow;
    } else if (const auto* wheel = std::get_if<RecordedWheelEvent>(&event.payload)) {
        record.kind = Kind(RecordedEventKind::Wheel);
        record.wheelAxis = wheel->isHorizontal ? 1 : 0;
        record.wheelDelta = wheel->delta;
        record.x = wheel->point.x;
        record.y = wheel->point.y;
        window = wheel->window;
    } else if (const auto* move = std::get_if<RecordedMoveEvent>(&event.payload)) {
        record.kind = Kind(RecordedEventKind::PointerMove);
        record.x = move->point.x;
        record.y = move->point.y;
        window = move->window;
    } else {
        // A payload of none of the four recorded kinds leaves no record and is reported as not
        // handled.
        return HandleResult::NotHandled;
    }
    record.time = Nanoseconds(event.time);
    // Without a callback or a window the record keeps its default identity.
    if (identity_ && window) {
        // Read before the lock: the window queries may wait for other programs.
        WindowIdentity identity = identity_(window);
        record.window = std::move(identity);
    }
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(record));
    return HandleResult::Handled;
}

std::vector<RecordedInputEvent> MacroRecordingAction::TakeRecordedEvents() {
    std::lock_guard lock(mutex_);
    // The exchange puts a new empty vector in place, so later events start a fresh list.
    return std::exchange(events_, {});
}

void MacroRecordingAction::Replace(std::vector<RecordedInputEvent> events) {
    std::lock_guard lock(mutex_);
    events_ = std::move(events);
}

void TrimTrailingEventsOfExecutable(std::vector<RecordedInputEvent>& events, std::u16string_view executable) {
    // An empty name would match events whose executable name is empty and trim them.
    if (executable.empty()) return;
    // Ends as the index of the first event of the trailing run; when it stays at the size, the
    // last event belongs to another program and nothing is trimmed.
    std::size_t start = events.size();
    while (start > 0 && SameExecutable(events[start - 1].window.executableName, executable)) --start;
    if (start == events.size()) return;
    Held held;
    // Replays only the part that stays, to find the presses in it that still lack a release.
    for (std::size_t i = 0; i < start; ++i) held.Apply(events[i]);
    std::vector<RecordedInputEvent> kept;
    // Applying each kept release to held makes sure one press keeps one release. With a button
    // down before the run and up, down, up of that button inside it, the first up is kept and
    // clears the button; the down and the second up are then dropped together.
    for (std::size_t i = start; i < events.size(); ++i) {
        RecordedInputEvent& e = events[i];
        if (e.kind == Kind(RecordedEventKind::ButtonUp) &&
            std::find(held.buttons.begin(), held.buttons.end(), e.button) != held.buttons.end()) {
            held.Apply(e);
            kept.push_back(std::move(e));
        } else if (e.kind == Kind(RecordedEventKind::KeyUp) &&
                   std::find(held.keys.begin(), held.keys.end(), e.virtualKey) != held.keys.end()) {
            held.Apply(e);
            kept.push_back(std::move(e));
        }
    }
    // Shrinking destroys the whole run, so the releases to keep were moved out beforehand.
    events.resize(start);
    for (auto& e : kept) events.push_back(std::move(e));
}

void EndRecordingCleanly(std::vector<RecordedInputEvent>& events) {
    const auto isKey = [](const RecordedInputEvent& e) {
        return e.kind == Kind(RecordedEventKind::KeyDown) || e.kind == Kind(RecordedEventKind::KeyUp);
    };
    // The stop chord is the last press of Break with nothing after it but Ctrl and Break events, in
    // whatever order the hands let go, and the Ctrl presses just before it.
    const auto isChordKey = [&](const RecordedInputEvent& e) {
        return isKey(e) && (e.virtualKey == kCancelKey || IsControlKey(e.virtualKey));
    };
    // The size means that no stop chord was found. The backward scan ends at the first event that
    // is not Ctrl or Break, so a Break pressed earlier in the recording stays in it.
    std::size_t breakPress = events.size();
    for (std::size_t i = events.size(); i > 0 && isChordKey(events[i - 1]); --i) {
        const RecordedInputEvent& e = events[i - 1];
        if (e.kind == Kind(RecordedEventKind::KeyDown) && e.virtualKey == kCancelKey) {
            breakPress = i - 1;
            break;
        }
    }
    if (breakPress != events.size()) {
        // For A down, A up, Ctrl down, Break down, Break up, Ctrl up, breakPress is 3 and end
        // moves back to 2, which leaves only the two events of A.
        std::size_t end = breakPress;
        // Only presses are cut here. A Ctrl release in this place belongs to an earlier press, and
        // without it that Ctrl would count as held.
        while (end > 0 && events[end - 1].kind == Kind(RecordedEventKind::KeyDown) && IsControlKey(events[end - 1].virtualKey))
            --end;
        events.resize(end);
    }
    Held held;
    // A button is let go where the pointer last was: a release at (0, 0) would move it to the corner
    // of the screen when the recording is played.
    const RecordedInputEvent* lastPointer = nullptr;
    for (const auto& e : events) {
        held.Apply(e);
        // Button, wheel and move records all carry a point, so whatever is not a key event will
        // do.
        if (!isKey(e)) lastPointer = &e;
    }
    // Added releases share the time of the last event, so they keep the list in time order and do
    // not lengthen it. With no events nothing is held, and the 0 goes unused.
    const std::int64_t time = events.empty() ? 0 : events.back().time;
    // Collected apart from events because lastPointer points into that vector, and appending to it
    // could reallocate and leave the pointer dangling.
    std::vector<RecordedInputEvent> releases;
    const auto release = [&](std::uint8_t kind, std::uint32_t key, std::uint8_t button) {
        RecordedInputEvent record;
        record.time = time;
        record.kind = kind;
        record.virtualKey = key;
        record.button = button;
        // A held button means that a button event came before, so lastPointer is set whenever a
        // button is released here.
        if (kind == Kind(RecordedEventKind::ButtonUp) && lastPointer) {
            record.x = lastPointer->x;
            record.y = lastPointer->y;
            record.window = lastPointer->window;
        }
        releases.push_back(std::move(record));
    };
    // Keys go up before buttons, each group in the order of its presses.
    for (const std::uint32_t key : held.keys) release(Kind(RecordedEventKind::KeyUp), key, 0);
    for (const std::uint8_t button : held.buttons) release(Kind(RecordedEventKind::ButtonUp), 0, button);
    for (auto& e : releases) events.push_back(std::move(e));
}

}  // namespace vn::input
