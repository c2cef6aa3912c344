#pragma once
// Waiting until the user has let go of Ctrl, Shift, Alt and both Windows keys, so that keys sent next
// are not combined with a modifier still held from the hotkey. Used by
// KeyboardWaitForModifiersReleased and by the clipboard's copy of the selection.
// Thread: the run's.
#include <cstdint>
#include <stop_token>

namespace vn::scripting {

class IInputPlatform;

// True as soon as no modifier is held (checked at least once, also when the deadline has passed);
// false at the deadline (a tick count) or on a stop request. Looks every 10 ms.
bool WaitForModifiersReleased(std::uint64_t deadlineTick, const std::stop_token& stop, IInputPlatform& platform);
bool WaitForModifiersReleased(std::uint64_t deadlineTick, const std::stop_token& stop);

}  // namespace vn::scripting
