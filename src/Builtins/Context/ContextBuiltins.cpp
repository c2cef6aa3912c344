// The Context builtins: what started the run, read from the run's own copy of the trigger context.
// A question the trigger's kind cannot answer gets a neutral value, so one script can serve several
// triggers. Only ContextGetWindow (the window tree) and ContextRelayGesture (real input) reach out.
#include <cmath>
#include <cstdint>
#include <limits>

#include "Builtins/Context/GestureRelay.h"
#include "Builtins/SynthesisedInput/InputPlatform.h"
#include "Builtins/Window/WindowSystem.h"
#include "Input/Injection/InputBuilders.h"
#include "Scripting/Builtins/AnsweredBuiltin.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

using config::TriggerKind;

// The text field when the run's trigger is of the kind, else "".
BuiltinResult TextOfKind(BuiltinId id, std::span<const Value> args, const ExecutionContext& context, TriggerKind kind,
                         const std::u16string& text) {
    // The field is passed in whatever the kind, so this test is what keeps the content of an
    // unrelated field from reaching the script.
    return Answered(id, args, [&] { return Value::Text(context.trigger.kind == kind ? text : std::u16string()); });
}

// The integer field when the run's trigger is of the kind, else 0.
BuiltinResult IntegerOfKind(BuiltinId id, std::span<const Value> args, const ExecutionContext& context,
                            TriggerKind kind, std::int64_t value) {
    // The caller works the value out before the kind is tested, so it must be computable for every
    // trigger, as a list's size or a difference of bounds is.
    return Answered(id, args, [&] { return Value::Integer(context.trigger.kind == kind ? value : 0); });
}

// The settings and the scripts each have their own WindowHandle type; the value crosses over
// through uintptr_t, the integer type that can hold a pointer.
WindowHandle ToScriptWindow(config::WindowHandle window) {
    return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

// An index argument into a list of size: the index, or nothing when it is outside.
std::optional<std::size_t> IndexInto(const Value& index, std::size_t size) {
    const std::int64_t i = index.AsInteger();
    // The sign is tested first, so the unsigned comparison sees only numbers from 0 up. With a
    // size of 3, indices 0 to 2 pass and 3 gives nothing; an empty list refuses every index.
    if (i < 0 || static_cast<std::uint64_t>(i) >= size) return std::nullopt;
    return static_cast<std::size_t>(i);
}

// Translates the stored button code into the number scripts use. -1 stands for no mouse button,
// either because the trigger carries none or because the draw key was used; codes without a case
// of their own pass through unchanged.
std::int64_t StrokeButtonConstant(const config::TriggerContext& trigger) {
    const std::optional<config::ButtonNumber> code = config::ContextStrokeButton(trigger);
    if (!code) return -1;
    switch (*code) {
    case config::kButtonLeft: return 5;   // MouseButton.Primary
    case config::kButtonRight: return 6;  // MouseButton.Secondary
    case config::kButtonKey: return -1;   // the draw key is no mouse button
    default: return *code;
    }
}

std::int64_t RoundedGestureLength(const config::TriggerContext& trigger) {
    if (trigger.kind != TriggerKind::Gesture) return 0;
    const double length = std::nearbyint(config::ContextGestureLength(trigger));  // ties to even
    // Written as a negated comparison so that NaN, which compares false with everything, ends up
    // here too. 9.2e18 lies just below 2^63 (about 9.22e18), so no length that gets past this line
    // is too large for the cast.
    if (!(length < 9.2e18)) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(length);
}

// The first window from the trigger's upwards that has a system menu and is not a child; the root
// when none has.
WindowHandle TopLevelAround(WindowHandle start) {
    // Without a target window there is nothing to walk, and the window system is not asked.
    if (start == WindowHandle::Null) return WindowHandle::Null;
    IWindowSystem& system = CurrentWindowSystem();
    for (WindowHandle window = start; window != WindowHandle::Null; window = system.Parent(window)) {
        const std::uint32_t style = system.Style(window);
        // Both tests are needed: an MDI child window has a system menu but is also a child, so the
        // walk goes on to its frame. A plain button in a dialog fails the first test and is passed
        // over as well.
        if ((style & kStyleSysMenu) != 0 && (style & kStyleChild) == 0) return window;
    }
    // The loop has run out of parents and its own variable is Null, so the root is asked for from
    // the starting window.
    return system.Root(start);
}

// The tag decides which member is read; the others are ignored. The switch has no default label,
// so a compiler can warn when a new type lacks a case, and a tag outside the list falls through to
// empty text.
Value PluginValue(const config::PluginEventValue& value) {
    using Type = config::PluginEventValue::Type;
    switch (value.type) {
    case Type::Bool: return Value::Bool(value.bool_value);
    case Type::Integer: return Value::Integer(value.integer_value);
    case Type::Real: return Value::Real(value.real_value);
    case Type::Text: return Value::Text(value.text_value);
    case Type::Window: return Value::Window(ToScriptWindow(value.window_value));
    }
    return Value::Text(std::u16string());
}

// Gives a borrowed pointer into the trigger's own list, valid only while that list is unchanged;
// the callers read it at once. Null means another kind of trigger or an index outside the list,
// which both point builtins turn into 0.
const config::ContextPoint* GesturePointAt(const Value& index, const config::TriggerContext& trigger) {
    if (trigger.kind != TriggerKind::Gesture) return nullptr;
    const auto i = IndexInto(index, trigger.gesture_points.size());
    return i ? &trigger.gesture_points[*i] : nullptr;
}

}  // namespace

// The pattern the builtins here share: the id and the arguments go to Answered with a lambda that
// makes the value. The lambda captures by reference, so it must not be kept beyond this call.
BuiltinResult Bi_ContextGetGestureName(std::span<const Value> args, ExecutionContext& context) {
    return Answered(BuiltinId::ContextGetGestureName, args,
                    [&] { return Value::Text(config::ContextGestureName(context.trigger)); });
}

// Answered for every kind of trigger: the field is read without a test.
BuiltinResult Bi_ContextGetActionName(std::span<const Value> args, ExecutionContext& context) {
    return Answered(BuiltinId::ContextGetActionName, args, [&] { return Value::Text(context.trigger.action_name); });
}

// Like the action name, read whatever the trigger's kind.
BuiltinResult Bi_ContextGetApplicationName(std::span<const Value> args, ExecutionContext& context) {
    return Answered(BuiltinId::ContextGetApplicationName, args,
                    [&] { return Value::Text(context.trigger.application_group_name); });
}

// Unlike the integer builtins built on IntegerOfKind, the neutral answer here is -1 and not 0.
BuiltinResult Bi_ContextGetStrokeButton(std::span<const Value> args, ExecutionContext& context) {
    return Answered(BuiltinId::ContextGetStrokeButton, args,
                    [&] { return Value::Integer(StrokeButtonConstant(context.trigger)); });
}

// No kind is tested here; the whole trigger goes to the settings function, which chooses the text.
BuiltinResult Bi_ContextGetButtonState(std::span<const Value> args, ExecutionContext& context) {
    return Answered(BuiltinId::ContextGetButtonState, args,
                    [&] { return Value::Text(config::ContextButtonState(context.trigger)); });
}

BuiltinResult Bi_ContextGetWheelDelta(std::span<const Value> args, ExecutionContext& context) {
    // A result of 0 does not tell a script whether the trigger was a wheel at all.
    return IntegerOfKind(BuiltinId::ContextGetWheelDelta, args, context, TriggerKind::Wheel,
                         context.trigger.wheel_delta);
}

BuiltinResult Bi_ContextGetWheelHorizontal(std::span<const Value> args, ExecutionContext& context) {
    return Answered(BuiltinId::ContextGetWheelHorizontal, args, [&] {
        // The kind is tested in place because the two helpers cover only texts and integers. False
        // means either a vertical wheel or no wheel trigger.
        return Value::Bool(context.trigger.kind == TriggerKind::Wheel && context.trigger.wheel_horizontal);
    });
}

// X and Y are separate calls that each work out the position anew from the same trigger, so the
// two belong to one point as long as the trigger is unchanged.
BuiltinResult Bi_ContextGetEventX(std::span<const Value> args, ExecutionContext& context) {
    return Answered(BuiltinId::ContextGetEventX, args,
                    [&] { return Value::Integer(config::ContextEventPosition(context.trigger).x); });
}

BuiltinResult Bi_ContextGetEventY(std::span<const Value> args, ExecutionContext& context) {
    return Answered(BuiltinId::ContextGetEventY, args,
                    [&] { return Value::Integer(config::ContextEventPosition(context.trigger).y); });
}

// Bounds the index of ContextGetPointX and ContextGetPointY: a count of 3 allows 0 to 2, and a
// count of 0 allows none.
BuiltinResult Bi_ContextGetPointCount(std::span<const Value> args, ExecutionContext& context) {
    return IntegerOfKind(BuiltinId::ContextGetPointCount, args, context, TriggerKind::Gesture,
                         static_cast<std::int64_t>(context.trigger.gesture_points.size()));
}

BuiltinResult Bi_ContextGetPointX(std::span<const Value> args, ExecutionContext& context) {
    return Answered(BuiltinId::ContextGetPointX, args, [&] {
        // Relies on an index having been passed: args[0] is read here without a look at the number
        // of arguments.
        const config::ContextPoint* point = GesturePointAt(args[0], context.trigger);
        // 0 can also be a real coordinate, so a script has to compare its index with the point
        // count to tell the two apart.
        return Value::Integer(point ? point->x : 0);
    });
}

BuiltinResult Bi_ContextGetPointY(std::span<const Value> args, ExecutionContext& context) {
    return Answered(BuiltinId::ContextGetPointY, args, [&] {
        const config::ContextPoint* point = GesturePointAt(args[0], context.trigger);
        return Value::Integer(point ? point->y : 0);
    });
}

// A whole number: a length of 2.5 comes out as 2 and 3.5 as 4 under the default rounding mode.
// Other triggers give 0.
BuiltinResult Bi_ContextGetGestureLength(std::span<const Value> args, ExecutionContext& context) {
    return Answered(BuiltinId::ContextGetGestureLength, args,
                    [&] { return Value::Integer(RoundedGestureLength(context.trigger)); });
}

// The target window itself, with no walk to its parents; ContextGetWindow starts from the same
// handle.
BuiltinResult Bi_ContextGetControl(std::span<const Value> args, ExecutionContext& context) {
    return Answered(BuiltinId::ContextGetControl, args,
                    [&] { return Value::Window(ToScriptWindow(config::ContextTargetWindow(context.trigger))); });
}

BuiltinResult Bi_ContextGetWindow(std::span<const Value> args, ExecutionContext& context) {
    return Answered(BuiltinId::ContextGetWindow, args, [&] {
        // The window tree is read at the time of the call, so two calls in one run can differ if
        // the window changed in between.
        return Value::Window(TopLevelAround(ToScriptWindow(config::ContextTargetWindow(context.trigger))));
    });
}

BuiltinResult Bi_ContextGetBoundingBoxX(std::span<const Value> args, ExecutionContext& context) {
    return IntegerOfKind(BuiltinId::ContextGetBoundingBoxX, args, context, TriggerKind::Gesture,
                         context.trigger.gesture_bounds_left);
}

BuiltinResult Bi_ContextGetBoundingBoxY(std::span<const Value> args, ExecutionContext& context) {
    return IntegerOfKind(BuiltinId::ContextGetBoundingBoxY, args, context, TriggerKind::Gesture,
                         context.trigger.gesture_bounds_top);
}

// Right minus left, so X plus the width gives back the right bound: bounds of 100 and 340 give
// 240.
BuiltinResult Bi_ContextGetBoundingBoxWidth(std::span<const Value> args, ExecutionContext& context) {
    // In 64 bits: bounds anywhere in the 32-bit range give a width that does not fit 32 bits.
    return IntegerOfKind(BuiltinId::ContextGetBoundingBoxWidth, args, context, TriggerKind::Gesture,
                         std::int64_t{context.trigger.gesture_bounds_right} - context.trigger.gesture_bounds_left);
}

// Widening the first operand is enough to make the whole subtraction 64-bit. Equal bounds give 0,
// the same answer as for a trigger that is no gesture.
BuiltinResult Bi_ContextGetBoundingBoxHeight(std::span<const Value> args, ExecutionContext& context) {
    return IntegerOfKind(BuiltinId::ContextGetBoundingBoxHeight, args, context, TriggerKind::Gesture,
                         std::int64_t{context.trigger.gesture_bounds_bottom} - context.trigger.gesture_bounds_top);
}

// Name, action and path are read from one trigger and so describe the same folder event; each is
// empty for other kinds.
BuiltinResult Bi_ContextGetWatchName(std::span<const Value> args, ExecutionContext& context) {
    return TextOfKind(BuiltinId::ContextGetWatchName, args, context, TriggerKind::FolderWatch,
                      context.trigger.watch_name);
}

BuiltinResult Bi_ContextGetWatchAction(std::span<const Value> args, ExecutionContext& context) {
    return TextOfKind(BuiltinId::ContextGetWatchAction, args, context, TriggerKind::FolderWatch,
                      context.trigger.watch_action);
}

BuiltinResult Bi_ContextGetWatchPath(std::span<const Value> args, ExecutionContext& context) {
    return TextOfKind(BuiltinId::ContextGetWatchPath, args, context, TriggerKind::FolderWatch,
                      context.trigger.watch_path);
}

// The line, the monitor name and the port name all depend on the SerialMonitor kind, so an empty
// line may also mean another trigger.
BuiltinResult Bi_ContextGetSerialTextLine(std::span<const Value> args, ExecutionContext& context) {
    return TextOfKind(BuiltinId::ContextGetSerialTextLine, args, context, TriggerKind::SerialMonitor,
                      context.trigger.serial_line);
}

BuiltinResult Bi_ContextGetSerialMonitorName(std::span<const Value> args, ExecutionContext& context) {
    return TextOfKind(BuiltinId::ContextGetSerialMonitorName, args, context, TriggerKind::SerialMonitor,
                      context.trigger.serial_monitor_name);
}

BuiltinResult Bi_ContextGetSerialPortName(std::span<const Value> args, ExecutionContext& context) {
    return TextOfKind(BuiltinId::ContextGetSerialPortName, args, context, TriggerKind::SerialMonitor,
                      context.trigger.serial_port_name);
}

BuiltinResult Bi_ContextGetPluginEventSource(std::span<const Value> args, ExecutionContext& context) {
    return TextOfKind(BuiltinId::ContextGetPluginEventSource, args, context, TriggerKind::PluginEvent,
                      context.trigger.plugin_event_source);
}

BuiltinResult Bi_ContextGetPluginEventName(std::span<const Value> args, ExecutionContext& context) {
    return TextOfKind(BuiltinId::ContextGetPluginEventName, args, context, TriggerKind::PluginEvent,
                      context.trigger.plugin_event_name);
}

// The upper limit for the index of ContextGetPluginEventValue, which counts from 0.
BuiltinResult Bi_ContextGetPluginEventValueCount(std::span<const Value> args, ExecutionContext& context) {
    return IntegerOfKind(BuiltinId::ContextGetPluginEventValueCount, args, context, TriggerKind::PluginEvent,
                         static_cast<std::int64_t>(context.trigger.plugin_event_values.size()));
}

BuiltinResult Bi_ContextGetPluginEventValue(std::span<const Value> args, ExecutionContext& context) {
    return Answered(BuiltinId::ContextGetPluginEventValue, args, [&] {
        const config::TriggerContext& trigger = context.trigger;
        if (trigger.kind != TriggerKind::PluginEvent) return Value::Text(std::u16string());
        const auto i = IndexInto(args[0], trigger.plugin_event_values.size());
        // The type of the answer follows the value's tag, so neighbouring indices can give
        // different types. An index outside the list gives empty text, which a real text value may
        // also be.
        return i ? PluginValue(trigger.plugin_event_values[*i]) : Value::Text(std::u16string());
    });
}

BuiltinResult Bi_ContextRelayGesture(std::span<const Value> args, ExecutionContext& context) {
    return Answered(BuiltinId::ContextRelayGesture, args, [&] {
        // Button swapping and screen bounds are taken at the moment of the replay, not from the
        // time the gesture was drawn.
        const std::optional<GestureRelayPlan> plan =
            PlanGestureRelay(context.trigger, CurrentInputPlatform().ButtonsSwapped(), input::CurrentVirtualScreen());
        // Without a plan nothing is sent. False therefore covers both a gesture that cannot be
        // replayed and one that went in only partly.
        return Value::Bool(plan && SendGestureRelay(*plan));
    });
}

}  // namespace vn::scripting
