/*
 * Turns a trigger context into AutoHotkey assignments, one per line, that give a script the facts
 * of its trigger. BuildAutoHotkeyPrelude writes three assignments for every kind, then any that
 * belong to the kind at hand, through a PreludeWriter that collects the text. Text values are
 * escaped and quoted on the way, while lists and booleans arrive as finished expressions and go in
 * unchanged. Plugin values get their form from AutoHotkeyLiteral according to their type.
 */
#include "Scripting/AutoHotkey/AutoHotkeyPrelude.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>


namespace vn::scripting {
namespace {

// Window handles are written as the handle's bits read as a signed 64-bit number.
std::int64_t HandleNumber(config::WindowHandle window) {
    // A 64-bit handle with every bit set is written as -1.
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(window));
}

// Widens byte by byte, which is right for ASCII only; other text must come in as UTF-16.
void AppendAscii(std::u16string& out, std::string_view ascii) { out.append(ascii.begin(), ascii.end()); }

// Signed or unsigned, in decimal.
template <typename Number>
void AppendDecimal(std::u16string& out, Number value) {
    // A 64-bit integer needs at most 20 characters, sign included, so the conversion cannot run
    // out of room and its error code is not read.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    AppendAscii(out, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void AppendQuoted(std::u16string& out, std::u16string_view text) {
    out += u'"';
    out += EscapeAutoHotkeyText(text);
    out += u'"';
}

// Builds the text as lines of the form name := value, each ended by CR LF. Names are written as
// given, so they must be valid AutoHotkey identifiers.
class PreludeWriter {
public:
    template <typename Number>
    void Integer(std::string_view name, Number value) {
        Begin(name);
        AppendDecimal(text_, value);
        End();
    }
    void Window(std::string_view name, config::WindowHandle window) { Integer(name, HandleNumber(window)); }
    void Text(std::string_view name, std::u16string_view value) {
        Begin(name);
        AppendQuoted(text_, value);
        End();
    }
    // Adds the value without quotes or escapes, so the caller must pass a complete AutoHotkey
    // expression, such as true or a list.
    void Raw(std::string_view name, std::u16string_view value) {
        Begin(name);
        text_ += value;
        End();
    }
    // Moves the text out, so this is the last call on a writer.
    std::u16string Take() { return std::move(text_); }

private:
    void Begin(std::string_view name) {
        AppendAscii(text_, name);
        text_ += u" := ";
    }
    void End() { text_ += u"\r\n"; }

    std::u16string text_;
};

// Points (1, 2) and (3, 4) give [[1, 2], [3, 4]]; no points give [], still a valid array.
std::u16string PointList(const std::vector<config::ContextPoint>& points) {
    std::u16string list = u"[";
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) list += u", ";
        list += u'[';
        AppendDecimal(list, points[i].x);
        list += u", ";
        AppendDecimal(list, points[i].y);
        list += u']';
    }
    list += u']';
    return list;
}

std::u16string ValueList(const std::vector<config::PluginEventValue>& values) {
    std::u16string list = u"[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) list += u", ";
        list += AutoHotkeyLiteral(values[i]);
    }
    list += u']';
    return list;
}

}  // namespace

// Any number without a case of its own reads as "left", so a caller must check beforehand whether
// there is a button at all.
std::u16string_view AutoHotkeyButtonName(config::ButtonNumber button) {
    switch (button) {
        case config::kButtonRight: return u"right";
        case config::kButtonMiddle: return u"middle";
        case config::kButtonX1: return u"x1";
        case config::kButtonX2: return u"x2";
        case config::kButtonKey: return u"key";
        default: return u"left";
    }
}

// Works in one pass over the input, so a backtick it adds is not escaped again. The text a;"b
// becomes a`;`"b, and a line break becomes a two-character escape that keeps the assignment on one
// line.
std::u16string EscapeAutoHotkeyText(std::u16string_view text) {
    std::u16string escaped;
    escaped.reserve(text.size() + 8);
    for (const char16_t unit : text) {
        switch (unit) {
            case u'\t': escaped += u"`t"; break;
            case u'\n': escaped += u"`n"; break;
            case u'\r': escaped += u"`r"; break;
            case u'`': escaped += u"``"; break;
            case u'"': escaped += u"`\""; break;
            case u';': escaped += u"`;"; break;
            default: escaped += unit; break;
        }
    }
    return escaped;
}

// Takes the shortest decimal form that reads back as the same double and reshapes it so that the
// literal has a decimal point: 3 becomes 3.0, and 1e+20 becomes 1.0e20.
std::u16string AutoHotkeyRealLiteral(double value) {
    // Infinities and NaN have no numeric literal, so they are written as zero.
    if (!std::isfinite(value)) return u"0.0";
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const std::string_view shortest(digits, static_cast<std::size_t>(end - digits));
    const std::size_t exponentAt = shortest.find_first_of("eE");
    // Without an exponent the position is npos, and substr then yields the whole number as the
    // mantissa.
    std::string_view mantissa = shortest.substr(0, exponentAt);
    std::string_view exponent = exponentAt == std::string_view::npos ? std::string_view() : shortest.substr(exponentAt + 1);
    // Only a plus sign is dropped; a minus sign is part of the value and stays.
    if (!exponent.empty() && exponent.front() == '+') exponent.remove_prefix(1);
    std::u16string literal;
    AppendAscii(literal, mantissa);
    // The point belongs before the exponent, which is why the mantissa is tested and completed on
    // its own.
    if (mantissa.find('.') == std::string_view::npos) literal += u".0";
    if (exponentAt != std::string_view::npos) {
        literal += u'e';
        AppendAscii(literal, exponent);
    }
    return literal;
}

std::u16string AutoHotkeyLiteral(const config::PluginEventValue& value) {
    using Type = config::PluginEventValue::Type;
    std::u16string literal;
    switch (value.type) {
        case Type::Bool: return value.bool_value ? u"true" : u"false";
        case Type::Integer:
            // AutoHotkey reads -9223372036854775808 as a negated literal that does not fit.
            if (value.integer_value == std::numeric_limits<std::int64_t>::min()) return u"(-9223372036854775807 - 1)";
            AppendDecimal(literal, value.integer_value);
            return literal;
        case Type::Real: return AutoHotkeyRealLiteral(value.real_value);
        case Type::Text: AppendQuoted(literal, value.text_value); return literal;
        case Type::Window: AppendDecimal(literal, HandleNumber(value.window_value)); return literal;
    }
    // Reached only when the type matches no case; an empty quoted text keeps the surrounding list
    // well formed.
    return u"\"\"";
}

// The kind decides which variables exist: a script started by a hotkey finds no VN_MouseX
// assignment, for example.
std::u16string BuildAutoHotkeyPrelude(const config::TriggerContext& trigger) {
    using config::TriggerKind;
    PreludeWriter out;
    out.Text("VN_ActionName", trigger.action_name);
    out.Text("VN_AppGroupName", trigger.application_group_name);
    out.Text("VN_TriggerKind", config::TriggerKindText(trigger.kind));
    switch (trigger.kind) {
        case TriggerKind::Gesture:
            out.Text("VN_GestureButton", AutoHotkeyButtonName(trigger.gesture_button));
            out.Integer("VN_GestureStartX", trigger.gesture_start_x);
            out.Integer("VN_GestureStartY", trigger.gesture_start_y);
            out.Integer("VN_GestureEndX", trigger.gesture_end_x);
            out.Integer("VN_GestureEndY", trigger.gesture_end_y);
            out.Integer("VN_GestureBoundsLeft", trigger.gesture_bounds_left);
            out.Integer("VN_GestureBoundsTop", trigger.gesture_bounds_top);
            out.Integer("VN_GestureBoundsRight", trigger.gesture_bounds_right);
            out.Integer("VN_GestureBoundsBottom", trigger.gesture_bounds_bottom);
            out.Window("VN_GestureWindow", trigger.gesture_window);
            out.Raw("VN_GesturePoints", PointList(trigger.gesture_points));
            break;
        case TriggerKind::MouseButton:
            out.Text("VN_MouseButton", AutoHotkeyButtonName(trigger.mouse_button));
            out.Integer("VN_MouseX", trigger.mouse_x);
            out.Integer("VN_MouseY", trigger.mouse_y);
            out.Window("VN_MouseWindow", trigger.mouse_window);
            break;
        case TriggerKind::Wheel:
            out.Raw("VN_WheelHorizontal", trigger.wheel_horizontal ? u"true" : u"false");
            out.Integer("VN_WheelDelta", trigger.wheel_delta);
            out.Integer("VN_WheelX", trigger.wheel_x);
            out.Integer("VN_WheelY", trigger.wheel_y);
            out.Window("VN_WheelWindow", trigger.wheel_window);
            // The variable is assigned even when no button is held, as empty text, because
            // AutoHotkeyButtonName has no answer for "none".
            out.Text("VN_WheelButton", trigger.has_wheel_held_button ? AutoHotkeyButtonName(trigger.wheel_held_button)
                                                                    : std::u16string_view());
            break;
        case TriggerKind::TextExpansion:
            out.Text("VN_TextExpansionPattern", trigger.expansion_pattern);
            out.Window("VN_TextExpansionWindow", trigger.expansion_window);
            break;
        case TriggerKind::Hotkey:
            // Widening to 64 bits makes the value print as a number, and the braces let the
            // compiler reject a source type that could lose bits.
            out.Integer("VN_HotkeyVkCode", std::uint64_t{trigger.hotkey_virtual_key});
            out.Integer("VN_HotkeyModifiers", std::uint64_t{trigger.hotkey_modifiers});
            out.Window("VN_HotkeyWindow", trigger.hotkey_window);
            break;
        case TriggerKind::PluginEvent:
            out.Text("VN_PluginEventSource", trigger.plugin_event_source);
            out.Text("VN_PluginEventName", trigger.plugin_event_name);
            out.Window("VN_PluginEventWindow", trigger.plugin_event_window);
            out.Raw("VN_PluginEventValues", ValueList(trigger.plugin_event_values));
            break;
        // These kinds add nothing to the three common assignments.
        case TriggerKind::None:
        case TriggerKind::FolderWatch:
        case TriggerKind::SerialMonitor: break;
    }
    return out.Take();
}

}  // namespace vn::scripting
