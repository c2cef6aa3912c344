#pragma once
// What a fired trigger hands to the run of its action: which kind of trigger fired, that kind's data,
// and the names of the action and its application group. A plain value that one thread owns at a time
// and hands on by move; only the pending expansion boundary is shared between copies.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Settings/ButtonNumber.h"
#include "Settings/ModifierBits.h"

namespace vn::input {
class PendingExpansionBoundary;
}

namespace vn::config {

// A window handle as portable code holds it (HWND on Windows); null is none.
using WindowHandle = void*;

enum class TriggerKind : std::uint8_t {
    None = 0,  // runs without a trigger: Load, Unload and other global events, timers, the console
    Gesture = 1,
    MouseButton = 2,
    Wheel = 3,
    TextExpansion = 4,
    Hotkey = 5,
    FolderWatch = 6,
    SerialMonitor = 7,
    PluginEvent = 8,
};

// The kind's name for the AutoHotkey bridge; folder watches and serial monitors are "None" there.
std::u16string_view TriggerKindText(TriggerKind kind);

struct ContextPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const ContextPoint&) const = default;
};

// One value a plugin event carries; only the field named by `type` is meaningful.
struct PluginEventValue {
    enum class Type : std::uint8_t { Bool = 0, Integer = 1, Real = 2, Text = 3, Window = 4 };
    Type type = Type::Bool;
    bool bool_value = false;
    std::int64_t integer_value = 0;
    double real_value = 0.0;
    std::u16string text_value;
    WindowHandle window_value = nullptr;
};

namespace detail {

// The fields, in their fixed order; kept apart so TriggerContext can guard its move assignment.
// Fields of another kind than `kind` keep their defaults and mean nothing for the run.
struct TriggerContextFields {
    TriggerKind kind = TriggerKind::None;
    // gesture (1)
    std::u16string gesture_name;  // the name, not the id; empty when the id names no gesture
    ButtonNumber gesture_button = kButtonRight;
    std::int32_t gesture_start_x = 0;
    std::int32_t gesture_start_y = 0;
    std::int32_t gesture_end_x = 0;
    std::int32_t gesture_end_y = 0;
    std::int32_t gesture_bounds_left = 0;
    std::int32_t gesture_bounds_top = 0;
    std::int32_t gesture_bounds_right = 0;
    std::int32_t gesture_bounds_bottom = 0;
    std::vector<ContextPoint> gesture_points;
    WindowHandle gesture_window = nullptr;
    // mouse button (2)
    ButtonNumber mouse_button = kButtonLeft;
    bool mouse_released = false;
    std::int32_t mouse_x = 0;
    std::int32_t mouse_y = 0;
    WindowHandle mouse_window = nullptr;
    ButtonNumber mouse_held_button = kButtonLeft;  // valid only while the next flag is on
    bool has_mouse_held_button = false;
    bool from_tap_sequence = false;
    // wheel (3)
    bool wheel_horizontal = false;
    std::int16_t wheel_delta = 0;
    std::int32_t wheel_x = 0;
    std::int32_t wheel_y = 0;
    WindowHandle wheel_window = nullptr;
    ButtonNumber wheel_held_button = kButtonLeft;  // valid only while the next flag is on
    bool has_wheel_held_button = false;
    std::u16string wheel_gesture_name;
    // text expansion (4)
    std::u16string expansion_pattern;
    std::u16string expansion_typed_text;
    WindowHandle expansion_window = nullptr;
    bool expansion_type_ending_key = true;
    std::uint8_t expansion_case_form = 0;  // 0 as the pattern, 1 capitalized, 2 all upper
    std::shared_ptr<input::PendingExpansionBoundary> expansion_boundary;
    // hotkey (5)
    std::uint32_t hotkey_virtual_key = 0;
    ModifierBits hotkey_modifiers = 0;
    WindowHandle hotkey_window = nullptr;
    ButtonNumber hotkey_held_button = kButtonLeft;  // valid only while the next flag is on
    bool has_hotkey_held_button = false;
    // folder watch (6)
    std::u16string watch_name;
    std::u16string watch_action;  // "created", "deleted", "modified", "renamed-old-name", ...
    std::u16string watch_path;
    // serial monitor (7)
    std::u16string serial_monitor_name;
    std::u16string serial_port_name;
    std::u16string serial_line;
    // plugin event (8)
    std::u16string plugin_event_source;
    std::u16string plugin_event_name;
    std::vector<PluginEventValue> plugin_event_values;  // 0 to 4
    WindowHandle plugin_event_window = nullptr;
    // every kind
    std::u16string action_name;
    std::u16string application_group_name;
};

}  // namespace detail

struct TriggerContext : detail::TriggerContextFields {
    TriggerContext() = default;
    TriggerContext(const TriggerContext&) = default;
    TriggerContext(TriggerContext&&) noexcept = default;
    TriggerContext& operator=(const TriggerContext&) = default;
    // Assigning a context to itself leaves it intact.
    TriggerContext& operator=(TriggerContext&& other) noexcept;
    ~TriggerContext() = default;
};

// What the readers of a context derive from it. The window the trigger aimed at (none for kinds
// without one).
WindowHandle ContextTargetWindow(const TriggerContext& context);
// Kind 2 and 3 report their pointer position; other kinds (0, 0).
ContextPoint ContextEventPosition(const TriggerContext& context);
// The button of the stroke or event, when the kind has one.
std::optional<ButtonNumber> ContextStrokeButton(const TriggerContext& context);
// The sum of the straight distances between consecutive recorded points.
double ContextGestureLength(const TriggerContext& context);
// "up" or "down" for a mouse-button event, empty for other kinds.
std::u16string_view ContextButtonState(const TriggerContext& context);
// The drawn gesture's name (kind 1) or a wheel trigger's combined gesture (kind 3).
std::u16string_view ContextGestureName(const TriggerContext& context);

}  // namespace vn::config
