#pragma once
// The records the program sends, built in one place so that every one carries the program's tag and
// the same flags: keys, Unicode units, markers, mouse buttons, wheel turns and absolute moves.
//
// Thread: any; pure except MakeAbsoluteMouseMove(point) and ButtonInputFlags(button), which read the
// system's virtual screen and button swap.
#include <cstdint>
#include <string_view>
#include <vector>

#include "Input/Injection/InputRecord.h"
#include "Input/ScreenGeometry.h"

namespace vn::scripting {

// Keys sent with KEYEVENTF_EXTENDEDKEY: Cancel/Break, PageUp..Down, PrintScreen, Insert, Delete, both
// Windows keys, Apps, numeric-pad Divide, NumLock, right Control and right Alt. Enter is not one.
bool IsExtendedKey(std::uint32_t virtualKey);

// One group per line break (CR LF, a lone CR or a lone LF: an Enter press and release) or per other
// UTF-16 unit (a KEYEVENTF_UNICODE press and release; a surrogate pair is two groups, high first).
using InputGroup = std::vector<input::InputRecord>;
std::vector<InputGroup> BuildUnicodeTextInput(std::u16string_view text);

}  // namespace vn::scripting

namespace vn::input {

// A virtual-key press or release, extended as IsExtendedKey says, tagged as the program's own.
InputRecord MakeKeyRecord(std::uint16_t virtualKey, bool release, std::uint64_t tag);
InputRecord MakeKeyRecord(std::uint16_t virtualKey, bool release);
// A KEYEVENTF_UNICODE press or release of one UTF-16 unit.
InputRecord MakeUnicodeRecord(char16_t unit, bool release);
// A release of the marker key carrying a marker tag.
InputRecord MakeMarkerRecord(std::uint64_t tag);
// A mouse record with the given flags and mouse data at the current cursor position.
InputRecord MakeMouseRecord(std::uint32_t flags, std::uint32_t mouseData);
// A wheel turn by amount (positive away from the user or to the right).
InputRecord MakeWheelRecord(bool horizontal, std::int32_t amount);

// Absolute move over the virtual desktop: dx = (x - left) * 65535 / (width - 1), dy likewise,
// computed in floating point and truncated; 0 when the width or height is below 2.
InputRecord MakeAbsoluteMouseMove(ScreenPoint point, const ScreenRect& virtualScreen);
// The same against the system's current virtual screen.
InputRecord MakeAbsoluteMouseMove(ScreenPoint point);

struct ButtonFlags {
    std::uint32_t press = 0;
    std::uint32_t release = 0;
    std::uint32_t mouseData = 0;
};
// Button 0 left, 1 right (also any unknown value), 2 middle, 3 X1, 4 X2; with swapped buttons 0 and 1
// are exchanged first, so that button 0 is always the user's primary button.
ButtonFlags ButtonInputFlags(std::uint32_t button, bool buttonsSwapped);
ButtonFlags ButtonInputFlags(std::uint32_t button);

// What the builders read of the system (Win32: GetSystemMetrics; native: a fixed 1920x1080 screen,
// never swapped).
ScreenRect CurrentVirtualScreen();
bool MouseButtonsSwapped();

}  // namespace vn::input
