// The Mouse builtins that send events: clicks (at a screen point or a window's client point), button
// transitions, moves and wheel turns. Each builds its records first and sends them in one call; a
// button value outside the MouseButton set fails before anything moves.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Builtins/Mouse/MouseButtons.h"
#include "Builtins/SynthesisedInput/HeldInputs.h"
#include "Builtins/SynthesisedInput/InputPlatform.h"
#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/InputSink.h"
#include "Input/MonitorGeometry.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

using Records = std::vector<input::InputRecord>;

// True only when the sink reports as many records as it was given. A partial send answers false,
// and nothing here takes back the events that did go out.
bool SendAll(const Records& records) { return input::CurrentInputSink().Send(records) == records.size(); }

// Moves the cursor there and clicks n times without moving again (the clicks happen where the cursor
// now is); all 2n records in one call, with no pause: the system's double-click time decides.
void ClickMouseAt(BuiltinResult& result, input::ScreenPoint point, std::int64_t buttonValue, int clicks) {
    IInputPlatform& platform = CurrentInputPlatform();
    const std::optional<ResolvedMouseButton> button = ResolveMouseButton(buttonValue, platform.ButtonsSwapped());
    if (!button) {
        FailBadMouseButton(result);
        return;
    }
    // The move has to come first because the click records built below carry no position. When it
    // fails the answer is false and no click is sent, since it would land wherever the cursor
    // happened to be.
    if (!platform.SetCursorPosition(point)) {
        result.value = Value::Bool(false);
        return;
    }
    const input::ButtonFlags flags = input::ButtonInputFlags(button->button, false);
    Records records;
    // Each pass adds a press and then its release, so clicks = 2 gives press, release, press,
    // release: four records. Both halves carry the same mouseData.
    for (int i = 0; i < clicks; ++i) {
        records.push_back(input::MakeMouseRecord(flags.press, flags.mouseData));
        records.push_back(input::MakeMouseRecord(flags.release, flags.mouseData));
    }
    result.value = Value::Bool(SendAll(records));
}

// Shared body of the two screen-point clicks, whose arguments are x, y and button. The casts keep
// the low 32 bits of a coordinate, so 4294967396 becomes 100. When the argument check fails, the
// result goes back as the check left it and no argument is read.
BuiltinResult Click(BuiltinId id, std::span<const Value> args, int clicks) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(id, args, result)) return result;
    const input::ScreenPoint point{static_cast<std::int32_t>(args[0].AsInteger()), static_cast<std::int32_t>(args[1].AsInteger())};
    ClickMouseAt(result, point, args[2].AsInteger(), clicks);
    return result;
}

// Sends one half of a click and keeps context.heldInputs in step with it. A bad button value
// returns before anything is sent or recorded.
void SendMouseButtonTransition(BuiltinResult& result, std::int64_t buttonValue, bool down, ExecutionContext& context) {
    const std::optional<ResolvedMouseButton> button =
        ResolveMouseButton(buttonValue, CurrentInputPlatform().ButtonsSwapped());
    if (!button) {
        FailBadMouseButton(result);
        return;
    }
    const input::ButtonFlags flags = input::ButtonInputFlags(button->button, false);
    const bool sent = SendAll({input::MakeMouseRecord(down ? flags.press : flags.release, flags.mouseData)});
    // The held-input entry is keyed by the resolved button, the one whose flags were sent, not by
    // the script's raw value.
    const auto held = static_cast<std::uint8_t>(button->button);
    // A press is noted only after it was sent, so a failed press leaves no entry. A release drops
    // the entry whether or not its event went out; the script still sees the failure in the
    // returned value.
    if (down && sent) NoteButtonPressed(context.heldInputs, held);
    if (!down) NoteButtonReleased(context.heldInputs, held);
    result.value = Value::Bool(sent);
}

BuiltinResult SendMouseWheel(BuiltinId id, std::span<const Value> args, bool horizontal) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(id, args, result)) return result;
    // Raw wheel units, passed on unchanged: the low 32 bits of the script's Integer.
    const auto amount = static_cast<std::int32_t>(static_cast<std::uint32_t>(args[0].AsInteger()));
    result.value = Value::Bool(SendAll({input::MakeWheelRecord(horizontal, amount)}));
    return result;
}

}  // namespace

BuiltinResult Bi_MouseClick(std::span<const Value> args, ExecutionContext&) {
    return Click(BuiltinId::MouseClick, args, 1);
}

BuiltinResult Bi_MouseDoubleClick(std::span<const Value> args, ExecutionContext&) {
    return Click(BuiltinId::MouseDoubleClick, args, 2);
}

// Clicks a point given relative to a window's client area; the arguments are window, x, y and
// button. The point is scaled for DPI, added to the client origin and handed to ClickMouseAt as a
// screen point.
BuiltinResult Bi_MouseClickAtClientPoint(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MouseClickAtClientPoint, args, result)) return result;
    IInputPlatform& platform = CurrentInputPlatform();
    const std::int64_t buttonValue = args[3].AsInteger();
    // The button is checked before the window, so a wrong value fails even for a closed window.
    if (!ResolveMouseButton(buttonValue, platform.ButtonsSwapped())) {
        FailBadMouseButton(result);
        return result;
    }
    const WindowHandle window = args[0].AsWindow();
    // A null handle, a handle that is not a window and an origin that cannot be read all end as
    // nullopt, and so as false below. The null test short-circuits, so the platform is not asked
    // about a null handle.
    const std::optional<app::ClientOrigin> origin =
        window != WindowHandle::Null && platform.IsWindow(window) ? platform.ClientOriginWithDpi(window) : std::nullopt;
    if (!origin) {
        result.value = Value::Bool(false);
        return result;
    }
    // Only the offset inside the client area is scaled; the origin is added afterwards as it is.
    // In the sum below x is also multiplied by direction, while y is added directly.
    const input::ScreenPoint scaled = app::UnpackPoint(app::ScaleByDpi(
        app::PackPoint(static_cast<std::int32_t>(args[1].AsInteger()), static_cast<std::int32_t>(args[2].AsInteger())),
        origin->windowDpi, origin->monitorDpi));
    // In 64 bits, then held within the coordinate range: a sum past the edge stays at the edge.
    const input::ScreenPoint point{SaturateToInt32(std::int64_t{origin->origin.x} + std::int64_t{scaled.x} * origin->direction),
                                   SaturateToInt32(std::int64_t{origin->origin.y} + scaled.y)};
    // ClickMouseAt resolves the button again for itself; the earlier check only settles which
    // failure is reported first.
    ClickMouseAt(result, point, buttonValue, 1);
    return result;
}

BuiltinResult Bi_MouseButtonDown(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MouseButtonDown, args, result)) return result;
    SendMouseButtonTransition(result, args[0].AsInteger(), true, context);
    return result;
}

BuiltinResult Bi_MouseButtonUp(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MouseButtonUp, args, result)) return result;
    SendMouseButtonTransition(result, args[0].AsInteger(), false, context);
    return result;
}

// Moves by sending an event, unlike the click builtins, which place the cursor through
// SetCursorPosition. The coordinates are cut to their low 32 bits, not clamped.
BuiltinResult Bi_MouseMoveTo(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MouseMoveTo, args, result)) return result;
    const input::ScreenPoint point{static_cast<std::int32_t>(args[0].AsInteger()), static_cast<std::int32_t>(args[1].AsInteger())};
    result.value = Value::Bool(SendAll({input::MakeAbsoluteMouseMove(point)}));
    return result;
}

// Turns the relative step into an absolute target by adding it to the current cursor position, so
// without a readable position there is nothing to add to and the answer is false.
BuiltinResult Bi_MouseMoveBy(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MouseMoveBy, args, result)) return result;
    const std::optional<input::ScreenPoint> cursor = CurrentInputPlatform().CursorPosition();
    if (!cursor) {
        result.value = Value::Bool(false);
        return result;
    }
    // This is the distance between the two ends of the 32-bit range: -2147483648 + 4294967295 =
    // 2147483647. A step that long reaches the edge from any position, so clamping to it never
    // changes the target, and it keeps the 64-bit sums below from overflowing on extreme script
    // values.
    constexpr std::int64_t kLongestStep = 4'294'967'295;
    const std::int64_t dx = std::clamp(args[0].AsInteger(), -kLongestStep, kLongestStep);
    const std::int64_t dy = std::clamp(args[1].AsInteger(), -kLongestStep, kLongestStep);
    const input::ScreenPoint target{SaturateToInt32(cursor->x + dx), SaturateToInt32(cursor->y + dy)};
    result.value = Value::Bool(SendAll({input::MakeAbsoluteMouseMove(target)}));
    return result;
}

BuiltinResult Bi_MouseScrollVertical(std::span<const Value> args, ExecutionContext&) {
    return SendMouseWheel(BuiltinId::MouseScrollVertical, args, false);
}

BuiltinResult Bi_MouseScrollHorizontal(std::span<const Value> args, ExecutionContext&) {
    return SendMouseWheel(BuiltinId::MouseScrollHorizontal, args, true);
}

}  // namespace vn::scripting
