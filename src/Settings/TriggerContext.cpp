/*
 * Answers questions about a fired trigger from its context: kind name, target window, pointer
 * position, button, path length, button state and gesture name. Apart from the path length, the
 * queries look at `kind` first and read only that kind's fields, because the others hold defaults
 * that would pass for real data. Nothing is stored between calls, and the returned text views
 * point to literals or into the context.
 */
#include "Settings/TriggerContext.h"

#include <cmath>

namespace vn::config {

std::u16string_view TriggerKindText(TriggerKind kind) {
    switch (kind) {
        case TriggerKind::Gesture: return u"Gesture";
        case TriggerKind::MouseButton: return u"MouseButton";
        case TriggerKind::Wheel: return u"Wheel";
        case TriggerKind::TextExpansion: return u"TextExpansion";
        case TriggerKind::Hotkey: return u"Hotkey";
        case TriggerKind::PluginEvent: return u"PluginEvent";
        case TriggerKind::None:
        case TriggerKind::FolderWatch:
        case TriggerKind::SerialMonitor: break;
    }
    return u"None";
}

// TriggerContext adds no fields of its own, so moving the base part moves everything; a field
// declared in the derived struct would be left behind here.
TriggerContext& TriggerContext::operator=(TriggerContext&& other) noexcept {
    // A self-move of the points list could empty it.
    if (this != &other) detail::TriggerContextFields::operator=(std::move(other));
    return *this;
}

WindowHandle ContextTargetWindow(const TriggerContext& context) {
    switch (context.kind) {
        case TriggerKind::Gesture: return context.gesture_window;
        case TriggerKind::MouseButton: return context.mouse_window;
        case TriggerKind::Wheel: return context.wheel_window;
        case TriggerKind::TextExpansion: return context.expansion_window;
        case TriggerKind::Hotkey: return context.hotkey_window;
        case TriggerKind::PluginEvent: return context.plugin_event_window;
        case TriggerKind::None:
        case TriggerKind::FolderWatch:
        case TriggerKind::SerialMonitor: break;
    }
    return nullptr;
}

ContextPoint ContextEventPosition(const TriggerContext& context) {
    if (context.kind == TriggerKind::MouseButton) return {context.mouse_x, context.mouse_y};
    if (context.kind == TriggerKind::Wheel) return {context.wheel_x, context.wheel_y};
    return {};
}

// For a mouse event a held button wins over the one that fired: right held and left pressed gives
// right. The held fields default to left, so their flags have to be tested before the value is
// used.
std::optional<ButtonNumber> ContextStrokeButton(const TriggerContext& context) {
    switch (context.kind) {
        case TriggerKind::Gesture: return context.gesture_button;
        case TriggerKind::MouseButton:
            return context.has_mouse_held_button ? context.mouse_held_button : context.mouse_button;
        case TriggerKind::Wheel:
            if (context.has_wheel_held_button) return context.wheel_held_button;
            break;
        case TriggerKind::Hotkey:
            if (context.has_hotkey_held_button) return context.hotkey_held_button;
            break;
        case TriggerKind::None:
        case TriggerKind::TextExpansion:
        case TriggerKind::FolderWatch:
        case TriggerKind::SerialMonitor:
        case TriggerKind::PluginEvent: break;
    }
    return std::nullopt;
}

// With fewer than two points the loop never runs and the result is 0. Points (0,0), (3,4), (3,10)
// give 5 + 6 = 11.
double ContextGestureLength(const TriggerContext& context) {
    double length = 0.0;
    for (std::size_t i = 1; i < context.gesture_points.size(); ++i) {
        // The cast makes the subtraction run in double; going from -2000000000 to 2000000000 would
        // overflow 32 bits.
        const double dx = static_cast<double>(context.gesture_points[i].x) - context.gesture_points[i - 1].x;
        const double dy = static_cast<double>(context.gesture_points[i].y) - context.gesture_points[i - 1].y;
        length += std::hypot(dx, dy);
    }
    return length;
}

std::u16string_view ContextButtonState(const TriggerContext& context) {
    if (context.kind != TriggerKind::MouseButton) return {};
    return context.mouse_released ? u"up" : u"down";
}

// The view refers to the context's own string, so it must not outlive the context or a change to
// that name.
std::u16string_view ContextGestureName(const TriggerContext& context) {
    if (context.kind == TriggerKind::Gesture) return context.gesture_name;
    if (context.kind == TriggerKind::Wheel) return context.wheel_gesture_name;
    return {};
}

}  // namespace vn::config
