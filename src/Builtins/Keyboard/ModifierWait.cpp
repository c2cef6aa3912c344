/*
 * Polls the modifier keys until none is held, the deadline has passed or a stop is requested. The
 * overload without a platform runs the same loop on the current one.
 */
#include "Builtins/Keyboard/ModifierWait.h"

#include <chrono>

#include "Builtins/SynthesisedInput/InputPlatform.h"

namespace vn::scripting {
namespace {

// Ctrl, Shift, Alt, left and right Windows.
constexpr int kModifierWaitList[] = {17, 16, 18, 91, 92};

bool AnyModifierHeld(IInputPlatform& platform) {
    for (const int key : kModifierWaitList)
        if (platform.AsyncKeyState(key) < 0) return true;
    return false;
}

}  // namespace

bool WaitForModifiersReleased(std::uint64_t deadlineTick, const std::stop_token& stop, IInputPlatform& platform) {
    for (;;) {
        if (!AnyModifierHeld(platform)) return true;
        // Tested after the keys, so a release seen in this pass wins over a stop or an expired
        // deadline.
        if (stop.stop_requested() || platform.TickCount() >= deadlineTick) return false;
        platform.Sleep(std::chrono::milliseconds(10));
    }
}

bool WaitForModifiersReleased(std::uint64_t deadlineTick, const std::stop_token& stop) {
    return WaitForModifiersReleased(deadlineTick, stop, CurrentInputPlatform());
}

}  // namespace vn::scripting
