// The Mouse builtins that read or confine the cursor and change the pointer speed; the ones that
// send events are in MouseOutputBuiltins.cpp.
#include <algorithm>
#include <cstdint>

#include "Builtins/Mouse/MouseButtons.h"
#include "Builtins/Mouse/MouseSpeedRestore.h"
#include "Builtins/SynthesisedInput/InputPlatform.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

// GetCursorPos's x or y; 0 when the position cannot be read.
BuiltinResult CursorCoordinate(BuiltinId id, std::span<const Value> args, bool wantX) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(id, args, result)) return result;
    const std::optional<input::ScreenPoint> cursor = CurrentInputPlatform().CursorPosition();
    // An unreadable position gives 0, which a script cannot tell from a real coordinate of 0.
    result.value = Value::Integer(!cursor ? 0 : wantX ? cursor->x : cursor->y);
    return result;
}

}  // namespace

BuiltinResult Bi_MouseGetCursorX(std::span<const Value> args, ExecutionContext&) {
    return CursorCoordinate(BuiltinId::MouseGetCursorX, args, true);
}

BuiltinResult Bi_MouseGetCursorY(std::span<const Value> args, ExecutionContext&) {
    return CursorCoordinate(BuiltinId::MouseGetCursorY, args, false);
}

BuiltinResult Bi_MouseGetCursorShape(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MouseGetCursorShape, args, result)) return result;
    result.value = Value::Integer(CurrentInputPlatform().CursorShape());
    return result;
}

// Reads the button's state at the moment of the call. The script's value goes through the same
// resolution as in the sending builtins, with the swap setting taken into account, before its
// virtual key is queried.
BuiltinResult Bi_MouseIsButtonDown(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MouseIsButtonDown, args, result)) return result;
    IInputPlatform& platform = CurrentInputPlatform();
    const std::optional<ResolvedMouseButton> button = ResolveMouseButton(args[0].AsInteger(), platform.ButtonsSwapped());
    if (!button) {
        FailBadMouseButton(result);
        return result;
    }
    // As with GetAsyncKeyState, the top bit of the state means "down now" and makes the value
    // negative. A plain comparison with non-zero would also accept the low bit, which does not
    // mean that the button is down.
    result.value = Value::Bool(platform.AsyncKeyState(button->virtualKey) < 0);
    return result;
}

BuiltinResult Bi_MouseLockToRect(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MouseLockToRect, args, result)) return result;
    // Coordinates and sizes are used through their low 32 bits; the far edges are summed in 64 bits
    // and stop at the edge of the coordinate range instead of wrapping round to the other side.
    const auto x = static_cast<std::int32_t>(args[0].AsInteger());
    const auto y = static_cast<std::int32_t>(args[1].AsInteger());
    const auto width = static_cast<std::int32_t>(args[2].AsInteger());
    const auto height = static_cast<std::int32_t>(args[3].AsInteger());
    // The test runs on the truncated sizes, so a width of 4294967296 counts as 0 and is refused.
    // Returning here leaves any confinement already in force as it was.
    if (width <= 0 || height <= 0) {
        result.value = Value::Bool(false);
        return result;
    }
    // The last two members are the right and bottom edges, not the size. With x = 2147483600 and
    // width = 100 the sum 2147483700 is held at 2147483647.
    const input::ScreenRect rect{x, y, SaturateToInt32(std::int64_t{x} + width), SaturateToInt32(std::int64_t{y} + height)};
    result.value = Value::Bool(CurrentInputPlatform().ClipCursor(rect));
    return result;
}

// An empty rectangle argument lifts the confinement that MouseLockToRect set up.
BuiltinResult Bi_MouseUnlock(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MouseUnlock, args, result)) return result;
    result.value = Value::Bool(CurrentInputPlatform().ClipCursor(std::nullopt));
    return result;
}

BuiltinResult Bi_MouseGetSpeed(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MouseGetSpeed, args, result)) return result;
    // Speeds set here run from 1 to 20, so 0 marks a speed that could not be read.
    result.value = Value::Integer(CurrentInputPlatform().MouseSpeed().value_or(0));
    return result;
}

// Goes through the process-wide record instead of calling the platform directly; otherwise the
// restore at exit would not know of the change.
BuiltinResult Bi_MouseSetSpeed(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MouseSetSpeed, args, result)) return result;
    // Clamped while still 64 bits wide, before the cast to int: 4294967301 becomes 20, whereas
    // casting first would have cut it to 5.
    const std::int64_t speed = std::clamp<std::int64_t>(args[0].AsInteger(), 1, 20);
    result.value = Value::Bool(ProcessMouseSpeedRestore().SetSpeed(CurrentInputPlatform(), static_cast<int>(speed)));
    return result;
}

}  // namespace vn::scripting
