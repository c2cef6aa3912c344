// The Context builtins over trigger contexts of every kind, and the gesture relay on a recording sink.
#include <gtest/gtest.h>

#include <limits>

#include "Builtins/Context/GestureRelay.h"
#include "Builtins/ContextCallRows.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Builtins/SynthesisedInput/RecordText.h"
#include "Builtins/SynthesisedInput/RecordingInputPlatform.h"
#include "Builtins/Window/FakeDesktop.h"
#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/PhysicalInputLeaseTable.h"

namespace vn::scripting {
namespace {

using namespace testing;
using config::TriggerKind;
// Checks the builtins that tell a script what triggered it, and the relay that replays a drawn
// gesture as mouse input. A test fills the trigger of an ExecutionContext, calls handlers on that
// context and compares their values; the trigger's kind decides which of its fields they read.
// Window lookups run on a fake desktop. The relay is tested twice: first the plan made from a
// trigger, then the builtin that sends such a plan to a recording sink, so no real input is
// produced.
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
// Together the two extremes span 4294967295, which no 32-bit result can hold, so they show whether
// differences are computed in 64 bits.
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

// Makes the handle type that a trigger stores, while W makes the script value expected back. The
// same number in both stands for the same window, and no real window is needed.
config::WindowHandle Native(std::uintptr_t n) { return reinterpret_cast<config::WindowHandle>(n); }
Value W(std::uintptr_t n) { return Value::Window(static_cast<WindowHandle>(n)); }

// A full gesture trigger that tests use as it is or change in one field, so that a differing
// result can be traced to that field.
config::TriggerContext GestureTrigger() {
    config::TriggerContext t;
    t.kind = TriggerKind::Gesture;
    t.gesture_name = u"up";
    t.gesture_button = config::kButtonRight;
    t.gesture_bounds_left = kMin32;
    t.gesture_bounds_top = -10;
    t.gesture_bounds_right = kMax32;
    t.gesture_bounds_bottom = 30;
    // Two segments of length 5 with a repeated point between them. The repeat still counts as a
    // point but adds no length, giving 4 points and 5 + 0 + 5 = 10.
    t.gesture_points = {{0, 0}, {3, 4}, {3, 4}, {6, 8}};
    t.gesture_window = Native(0x51);
    t.action_name = u"Up action";
    t.application_group_name = u"Editors";
    return t;
}

// Sets only the type. The caller must then fill the field that belongs to it, since the type
// decides which field is read.
config::PluginEventValue PluginValueOf(config::PluginEventValue::Type type) {
    config::PluginEventValue value;
    value.type = type;
    return value;
}

TEST(ContextBuiltins, AGestureRunAnswersItsOwnQuestionsAndNeutralOnes) {
    ExecutionContext context;
    context.trigger = GestureTrigger();
    // Fields of other trigger kinds give neutral answers: empty text, 0 or false. A point index
    // outside 0 to 3 gives 0 and lets the run go on, whereas a wrong argument type or count,
    // marked by nullopt, makes it fail. The box is 2147483647 + 2147483648 = 4294967295 wide and
    // 30 + 10 = 40 high.
    RunContextCallRows(
        {
            {"name", Bi_ContextGetGestureName, {}, T(u"up")},
            {"action", Bi_ContextGetActionName, {}, T(u"Up action")},
            {"group", Bi_ContextGetApplicationName, {}, T(u"Editors")},
            {"stroke", Bi_ContextGetStrokeButton, {}, I(6)},
            {"state", Bi_ContextGetButtonState, {}, T(u"")},
            {"delta", Bi_ContextGetWheelDelta, {}, I(0)},
            {"horizontal", Bi_ContextGetWheelHorizontal, {}, B(false)},
            {"event x", Bi_ContextGetEventX, {}, I(0)},
            {"event y", Bi_ContextGetEventY, {}, I(0)},
            {"count", Bi_ContextGetPointCount, {}, I(4)},
            {"x 1", Bi_ContextGetPointX, {I(1)}, I(3)},
            {"y 3", Bi_ContextGetPointY, {I(3)}, I(8)},
            {"x -1", Bi_ContextGetPointX, {I(-1)}, I(0)},
            {"y count", Bi_ContextGetPointY, {I(4)}, I(0)},
            {"x 2^32", Bi_ContextGetPointX, {I(std::int64_t{1} << 32)}, I(0)},
            {"x text", Bi_ContextGetPointX, {T(u"1")}, std::nullopt},
            {"x two", Bi_ContextGetPointX, {I(1), I(2)}, std::nullopt},
            {"count one", Bi_ContextGetPointCount, {I(1)}, std::nullopt},
            {"length", Bi_ContextGetGestureLength, {}, I(10)},
            {"control", Bi_ContextGetControl, {}, W(0x51)},
            {"box x", Bi_ContextGetBoundingBoxX, {}, I(kMin32)},
            {"box y", Bi_ContextGetBoundingBoxY, {}, I(-10)},
            {"box width", Bi_ContextGetBoundingBoxWidth, {}, I(std::int64_t{kMax32} - kMin32)},
            {"box height", Bi_ContextGetBoundingBoxHeight, {}, I(40)},
            {"watch", Bi_ContextGetWatchName, {}, T(u"")},
            {"serial", Bi_ContextGetSerialTextLine, {}, T(u"")},
            {"plugin count", Bi_ContextGetPluginEventValueCount, {}, I(0)},
            {"plugin value", Bi_ContextGetPluginEventValue, {I(0)}, T(u"")},
        },
        context);
    // Arguments are numbered from 1 in the message, although point indexes start at 0.
    EXPECT_EQ(CallBuiltin(Bi_ContextGetPointX, {T(u"1")}, context).error, "argument 1 has the wrong type");
    EXPECT_EQ(CallBuiltin(Bi_ContextGetPointY, {I(1), I(2)}, context).error, "argument count: expected 1, got 2");
}

TEST(ContextBuiltins, OtherKindsCarryTheirOwnFields) {
    ExecutionContext mouse;
    mouse.trigger.kind = TriggerKind::MouseButton;
    mouse.trigger.mouse_button = config::kButtonMiddle;
    mouse.trigger.mouse_released = true;
    mouse.trigger.mouse_x = -7;
    mouse.trigger.mouse_y = kMax32;
    mouse.trigger.mouse_window = Native(0x61);
    // Middle is reported as 2, and the released flag gives the state "up". Coordinates keep their
    // sign. A mouse trigger has no points, so count and length are 0.
    RunContextCallRows({{"middle", Bi_ContextGetStrokeButton, {}, I(2)},
                        {"up", Bi_ContextGetButtonState, {}, T(u"up")},
                        {"x", Bi_ContextGetEventX, {}, I(-7)},
                        {"y", Bi_ContextGetEventY, {}, I(kMax32)},
                        {"control", Bi_ContextGetControl, {}, W(0x61)},
                        {"no points", Bi_ContextGetPointCount, {}, I(0)},
                        {"no length", Bi_ContextGetGestureLength, {}, I(0)}},
                       mouse);
    // A held button takes the place of the clicked one: the answer changes from 2 for middle to 5
    // for left. The state still follows the released flag, which is cleared here to get "down".
    mouse.trigger.has_mouse_held_button = true;
    mouse.trigger.mouse_held_button = config::kButtonLeft;
    mouse.trigger.mouse_released = false;
    RunContextCallRows({{"held", Bi_ContextGetStrokeButton, {}, I(5)}, {"down", Bi_ContextGetButtonState, {}, T(u"down")}},
                       mouse);

    ExecutionContext wheel;
    wheel.trigger.kind = TriggerKind::Wheel;
    wheel.trigger.wheel_gesture_name = u"left";
    wheel.trigger.wheel_horizontal = true;
    wheel.trigger.wheel_delta = -32768;
    wheel.trigger.wheel_x = 11;
    wheel.trigger.wheel_y = 12;
    // The name comes from the wheel's own gesture field, and the delta keeps its sign down to the
    // lowest 16-bit value. With no button held the stroke button is -1, not 0.
    RunContextCallRows({{"gesture", Bi_ContextGetGestureName, {}, T(u"left")},
                        {"delta", Bi_ContextGetWheelDelta, {}, I(-32768)},
                        {"horizontal", Bi_ContextGetWheelHorizontal, {}, B(true)},
                        {"x", Bi_ContextGetEventX, {}, I(11)},
                        {"no held", Bi_ContextGetStrokeButton, {}, I(-1)}},
                       wheel);
    // The flag has to be set along with the button; it is what tells a held button from none.
    wheel.trigger.has_wheel_held_button = true;
    wheel.trigger.wheel_held_button = config::kButtonX2;
    EXPECT_EQ(CallBuiltin(Bi_ContextGetStrokeButton, {}, wheel).value, I(4));

    ExecutionContext hotkey;
    hotkey.trigger.kind = TriggerKind::Hotkey;
    hotkey.trigger.hotkey_window = Native(0x71);
    // A hotkey run has no gesture, so name, count and width are neutral, while the control comes
    // from hotkey_window.
    RunContextCallRows({{"name", Bi_ContextGetGestureName, {}, T(u"")},
                        {"count", Bi_ContextGetPointCount, {}, I(0)},
                        {"width", Bi_ContextGetBoundingBoxWidth, {}, I(0)},
                        {"control", Bi_ContextGetControl, {}, W(0x71)},
                        {"stroke", Bi_ContextGetStrokeButton, {}, I(-1)}},
                       hotkey);
    hotkey.trigger.has_hotkey_held_button = true;
    hotkey.trigger.hotkey_held_button = config::kButtonX1;
    EXPECT_EQ(CallBuiltin(Bi_ContextGetStrokeButton, {}, hotkey).value, I(3));

    ExecutionContext watch;
    watch.trigger.kind = TriggerKind::FolderWatch;
    watch.trigger.watch_name = u"Inbox";
    watch.trigger.watch_action = u"renamed-new-name";
    watch.trigger.watch_path = u"C:\\in\\b.txt";
    // A folder watch has no window, so both window queries answer with the null handle instead of
    // failing.
    RunContextCallRows({{"name", Bi_ContextGetWatchName, {}, T(u"Inbox")},
                        {"action", Bi_ContextGetWatchAction, {}, T(u"renamed-new-name")},
                        {"path", Bi_ContextGetWatchPath, {}, T(u"C:\\in\\b.txt")},
                        {"control", Bi_ContextGetControl, {}, W(0)},
                        {"window", Bi_ContextGetWindow, {}, W(0)}},
                       watch);

    ExecutionContext serial;
    serial.trigger.kind = TriggerKind::SerialMonitor;
    serial.trigger.serial_monitor_name = u"Scale";
    serial.trigger.serial_port_name = u"COM3";
    serial.trigger.serial_line = u"12.5 kg";
    // The watch name stays empty although this run has a monitor name, so the two name builtins do
    // not stand in for each other.
    RunContextCallRows({{"line", Bi_ContextGetSerialTextLine, {}, T(u"12.5 kg")},
                        {"monitor", Bi_ContextGetSerialMonitorName, {}, T(u"Scale")},
                        {"port", Bi_ContextGetSerialPortName, {}, T(u"COM3")},
                        {"watch", Bi_ContextGetWatchName, {}, T(u"")}},
                       serial);

    ExecutionContext plugin;
    plugin.trigger.kind = TriggerKind::PluginEvent;
    plugin.trigger.plugin_event_source = u"Lights";
    plugin.trigger.plugin_event_name = u"changed";
    using Type = config::PluginEventValue::Type;
    // A reference to the trigger's own vector, so the edits below reach the context that the
    // handlers read.
    std::vector<config::PluginEventValue>& values = plugin.trigger.plugin_event_values;
    values = {PluginValueOf(Type::Bool), PluginValueOf(Type::Integer), PluginValueOf(Type::Real),
              PluginValueOf(Type::Text), PluginValueOf(Type::Window)};
    values[0].bool_value = true;
    values[1].integer_value = -9;
    values[2].real_value = 2.5;
    values[3].text_value = u"on";
    values[4].window_value = Native(0x81);
    // Each answer has the type of the stored value, so one builtin can return five types. Index 5,
    // equal to the count, and index -1 both give empty text, which a script can tell from a
    // failure.
    RunContextCallRows({{"source", Bi_ContextGetPluginEventSource, {}, T(u"Lights")},
                        {"name", Bi_ContextGetPluginEventName, {}, T(u"changed")},
                        {"count", Bi_ContextGetPluginEventValueCount, {}, I(5)},
                        {"bool", Bi_ContextGetPluginEventValue, {I(0)}, B(true)},
                        {"integer", Bi_ContextGetPluginEventValue, {I(1)}, I(-9)},
                        {"real", Bi_ContextGetPluginEventValue, {I(2)}, R(2.5)},
                        {"text", Bi_ContextGetPluginEventValue, {I(3)}, T(u"on")},
                        {"window", Bi_ContextGetPluginEventValue, {I(4)}, W(0x81)},
                        {"count index", Bi_ContextGetPluginEventValue, {I(5)}, T(u"")},
                        {"negative", Bi_ContextGetPluginEventValue, {I(-1)}, T(u"")}},
                       plugin);
}

TEST(ContextBuiltins, StrokeButtonsAndLengthsFollowTheStoredCodes) {
    // Stored codes and script constants are two numberings. Codes 2, 3 and 4 pass through
    // unchanged, 0 becomes 5, both 1 and 6 become 6, and 5 becomes -1 because it has no constant.
    const struct {
        config::ButtonNumber code;
        std::int64_t constant;
    } kButtons[] = {{0, 5}, {1, 6}, {2, 2}, {3, 3}, {4, 4}, {5, -1}, {6, 6}};
    for (const auto& row : kButtons) {
        SCOPED_TRACE(row.code);
        ExecutionContext context;
    context.trigger = GestureTrigger();
        context.trigger.gesture_button = row.code;
        EXPECT_EQ(CallBuiltin(Bi_ContextGetStrokeButton, {}, context).value, I(row.constant));
    }
    // Segment lengths are added as real numbers and rounded once at the end. Rounding each
    // diagonal step would turn the three-point row into 1 + 1 = 2 instead of 3. No point or a
    // single point gives 0. The last row is 4294967295 times the square root of 2, about
    // 6074000998.5, so the sum needs more than 32 bits.
    const struct {
        std::vector<config::ContextPoint> points;
        std::int64_t length;
    } kLengths[] = {
        {{}, 0},
        {{{5, 5}}, 0},
        {{{0, 0}, {3, 4}}, 5},
        {{{0, 0}, {1, 0}, {1, 0}, {1, 1}}, 2},
        {{{0, 0}, {1, 1}}, 1},                   // 1.414 rounds down
        {{{0, 0}, {1, 1}, {2, 2}}, 3},           // 2.83 rounds up
        {{{kMin32, kMin32}, {kMax32, kMax32}}, 6074000999},
    };
    for (const auto& row : kLengths) {
        SCOPED_TRACE(row.length);
        ExecutionContext context;
    context.trigger = GestureTrigger();
        context.trigger.gesture_points = row.points;
        EXPECT_EQ(CallBuiltin(Bi_ContextGetGestureLength, {}, context).value, I(row.length));
    }
}

TEST(ContextBuiltins, TheWindowIsTheFirstTopLevelOneAroundTheControl) {
    FakeDesktop desktop;
    ScopedWindowSystemOverride scope(desktop);
    const WindowHandle dialog = desktop.Add(FakeWindow{});
    FakeWindow group;
    group.parent = dialog;
    group.style = kStyleChild | kStyleSysMenu;  // a child with a system menu does not count
    const WindowHandle box = desktop.Add(group);
    FakeWindow edit;
    // Builds the chain edit, group box, dialog, so the walk has to pass two children before it
    // reaches a window that counts.
    edit.parent = box;
    edit.style = kStyleChild;
    const WindowHandle control = desktop.Add(edit);
    FakeWindow bare;
    bare.style = 0;  // no system menu anywhere: the root
    const WindowHandle plain = desktop.Add(bare);

    ExecutionContext context;
    // The kind selects expansion_window as the starting point for both builtins.
    context.trigger.kind = TriggerKind::TextExpansion;
    for (const auto& [start, expected] : {std::pair{control, dialog}, {box, dialog}, {dialog, dialog}, {plain, plain}}) {
        context.trigger.expansion_window = Native(static_cast<std::uintptr_t>(start));
        EXPECT_EQ(CallBuiltin(Bi_ContextGetWindow, {}, context).value, Value::Window(expected));
        // The control is the starting window itself, whatever the walk for the top-level window
        // finds.
        EXPECT_EQ(CallBuiltin(Bi_ContextGetControl, {}, context).value, Value::Window(start));
    }
}

// Puts the recording sink and platform in place for one block. Members are built in declaration
// order and destroyed in reverse, so the two overrides must stay below the objects they refer to;
// otherwise they would outlive them.
struct RelayScope {
    RelayScope() : sinkScope(sink), platformScope(platform) {}
    input::RecordingInputSink sink;
    RecordingInputPlatform platform;
    input::ScopedInputSink sinkScope;
    ScopedInputPlatformOverride platformScope;
};

TEST(GestureRelay, PressesMovesAndReleasesTheDrawingButton) {
    const input::ScreenRect screen{0, 0, 1921, 1081};  // 65535 / 1920: points map to exact multiples
    // Swapping exchanges the left and right records only: code 0 swapped sends what code 1 sends
    // unswapped, and the reverse. Code 2 is unaffected. Codes 3 and 4 share the same flags and
    // differ in the number after the slash.
    const struct {
        config::ButtonNumber code;
        bool swapped;
        std::string press, release;
    } kButtons[] = {
        {0, false, "m0002/0", "m0004/0"}, {0, true, "m0008/0", "m0010/0"}, {1, false, "m0008/0", "m0010/0"},
        {1, true, "m0002/0", "m0004/0"},  {6, false, "m0008/0", "m0010/0"}, {2, true, "m0020/0", "m0040/0"},
        {3, false, "m0080/1", "m0100/1"}, {4, false, "m0080/2", "m0100/2"},
    };
    for (const auto& row : kButtons) {
        // Packs both inputs into one number, so code 1 with swapped buttons shows as 11.
        SCOPED_TRACE(int(row.code) * 10 + row.swapped);
        ExecutionContext context;
    context.trigger = GestureTrigger();
        context.trigger.gesture_button = row.code;
        context.trigger.gesture_points = {{0, 0}, {1920, 0}, {960, 1080}};
        const auto plan = PlanGestureRelay(context.trigger, row.swapped, screen);
        ASSERT_TRUE(plan);
        EXPECT_EQ(RecordText(plan->firstMove), "mC001@0,0");
        // The first point goes into firstMove, so the pointer is in place before the press. The
        // batch is then the press and the two remaining points, and the release stays separate so
        // that it can be sent on its own.
        ASSERT_EQ(plan->batch.size(), 3u);
        EXPECT_EQ(RecordText(plan->batch[0]), row.press);
        EXPECT_EQ(RecordText(plan->batch[1]), "mC001@65535,0");
        // 960 * 65535 / 1920 is 32767.5, which is cut to 32767. The bottom row, 1080, maps to the
        // full 65535.
        EXPECT_EQ(RecordText(plan->batch[2]), "mC001@32767,65535");
        EXPECT_EQ(RecordText(plan->release), row.release);
    }
    ExecutionContext none;
    none.trigger = GestureTrigger();
    // No plan is made when the code names no mouse button to press, or when there is no point to
    // start from.
    none.trigger.gesture_button = config::kButtonKey;
    EXPECT_FALSE(PlanGestureRelay(none.trigger, false, screen));
    none.trigger.gesture_button = 7;
    EXPECT_FALSE(PlanGestureRelay(none.trigger, false, screen));
    none.trigger.gesture_button = config::kButtonLeft;
    none.trigger.gesture_points.clear();
    EXPECT_FALSE(PlanGestureRelay(none.trigger, false, screen));
}

TEST(GestureRelay, TheBuiltinSendsThreeCallsAndLetsGoOfACutBatch) {
    {
        RelayScope scope;
        ExecutionContext context;
    context.trigger = GestureTrigger();
        // Taken before the call, so the later comparison shows that the lease count is back where
        // it started once the button is released.
        const std::size_t leases = input::PhysicalInputLeases().LeaseCount();
        EXPECT_EQ(CallBuiltin(Bi_ContextRelayGesture, {}, context).value, B(true));
        const auto calls = CallTexts(scope.sink);
        // One call each for the first move, the batch that opens with the press, and the release.
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[1].substr(0, 7), "m0008/0");
        EXPECT_EQ(calls[2], "m0010/0");
        EXPECT_EQ(input::PhysicalInputLeases().LeaseCount(), leases);
        std::size_t pauses = 0;
        // The sink logs pauses among its input calls, in one list of variants, so pauses are
        // picked out by their type. Three calls come with two pauses.
        for (const auto& entry : scope.sink.Entries())
            pauses += std::holds_alternative<std::chrono::milliseconds>(entry) ? 1 : 0;
        EXPECT_EQ(pauses, 2u);
    }
    {
        // Each call inserts one record fewer: the batch is cut, the release still goes (and is cut too).
        RelayScope scope;
        scope.sink.SetRefusedPerCall(1);
        ExecutionContext context;
    context.trigger = GestureTrigger();
        EXPECT_EQ(CallBuiltin(Bi_ContextRelayGesture, {}, context).value, B(false));
        // The release is still attempted after the batch was cut, since the press may have gone
        // through and the button would otherwise stay down.
        EXPECT_EQ(CallTexts(scope.sink).size(), 3u);
    }
    // The gesture fields are filled in, yet nothing is sent: the kind decides, not the presence of
    // points.
    for (const TriggerKind kind : {TriggerKind::Hotkey, TriggerKind::None}) {
        RelayScope scope;
        ExecutionContext context;
    context.trigger = GestureTrigger();
        context.trigger.kind = kind;
        EXPECT_EQ(CallBuiltin(Bi_ContextRelayGesture, {}, context).value, B(false));
        EXPECT_TRUE(scope.sink.Entries().empty());
    }
    RelayScope scope;
    ExecutionContext drawKey;
    drawKey.trigger = GestureTrigger();
    // Here the kind is right but the drawing button is not a mouse button, so the builtin refuses
    // before sending a first move.
    drawKey.trigger.gesture_button = config::kButtonKey;
    EXPECT_EQ(CallBuiltin(Bi_ContextRelayGesture, {}, drawKey).value, B(false));
    EXPECT_TRUE(scope.sink.Entries().empty());
}

}  // namespace
}  // namespace vn::scripting
