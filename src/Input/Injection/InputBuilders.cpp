/*
 * Builds the keyboard and mouse records for injected input; sending them is left to the caller.
 * Each record gets a tag in dwExtraInfo, the own-input tag unless the caller passes another, so
 * that the program's hooks can recognise it. Text becomes groups of a press and its release, while
 * the mouse builders translate screen points and button numbers into the system's coordinates and
 * flags.
 */
#include "Input/Injection/InputBuilders.h"

#include "Input/Injection/InjectedInputTags.h"

namespace vn::scripting {

bool IsExtendedKey(std::uint32_t virtualKey) {
    switch (virtualKey) {
        case 3:                                             // Cancel / Break
        case 33: case 34: case 35: case 36:                 // PageUp, PageDown, End, Home
        case 37: case 38: case 39: case 40:                 // arrows
        case 44: case 45: case 46:                          // PrintScreen, Insert, Delete
        case 91: case 92: case 93:                          // left and right Windows, Apps
        case 111: case 144:                                 // numeric-pad Divide, NumLock
        case 163: case 165:                                 // right Control, right Alt
            return true;
        default:
            return false;
    }
}

std::vector<InputGroup> BuildUnicodeTextInput(std::u16string_view text) {
    constexpr std::uint16_t kEnter = 13;
    std::vector<InputGroup> groups;
    groups.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit == u'\r' || unit == u'\n') {
            // A CR LF pair is one line break and gives one Enter, so "a\r\nb" yields three groups;
            // a lone CR or LF gives an Enter too.
            if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            groups.push_back({input::MakeKeyRecord(kEnter, false), input::MakeKeyRecord(kEnter, true)});
        } else {
            // One group per UTF-16 unit: a character outside the basic plane is sent as two
            // groups, its high surrogate first.
            groups.push_back({input::MakeUnicodeRecord(unit, false), input::MakeUnicodeRecord(unit, true)});
        }
    }
    return groups;
}

}  // namespace vn::scripting

namespace vn::input {

InputRecord MakeKeyRecord(std::uint16_t virtualKey, bool release, std::uint64_t tag) {
    InputRecord record;
    record.type = InputRecordType::Keyboard;
    record.ki.wVk = virtualKey;
    // The extended flag tells keys apart that share a scan code, such as the arrow keys and their
    // numeric-pad twins.
    record.ki.dwFlags = (scripting::IsExtendedKey(virtualKey) ? kKeyEventExtendedKey : 0u) |
                        (release ? kKeyEventKeyUp : 0u);
    record.ki.dwExtraInfo = tag;
    return record;
}

InputRecord MakeKeyRecord(std::uint16_t virtualKey, bool release) {
    return MakeKeyRecord(virtualKey, release, kOwnInputTag);
}

InputRecord MakeUnicodeRecord(char16_t unit, bool release) {
    InputRecord record;
    record.type = InputRecordType::Keyboard;
    // With the Unicode flag the system takes the character from wScan instead of a virtual key.
    record.ki.wScan = static_cast<std::uint16_t>(unit);
    record.ki.dwFlags = kKeyEventUnicode | (release ? kKeyEventKeyUp : 0u);
    record.ki.dwExtraInfo = kOwnInputTag;
    return record;
}

InputRecord MakeMarkerRecord(std::uint64_t tag) {
    InputRecord record;
    record.type = InputRecordType::Keyboard;
    record.ki.wVk = kMarkerVirtualKey;
    // A release without a press, so the marker leaves no key held down.
    record.ki.dwFlags = kKeyEventKeyUp;
    record.ki.dwExtraInfo = tag;
    return record;
}

InputRecord MakeMouseRecord(std::uint32_t flags, std::uint32_t mouseData) {
    InputRecord record;
    record.type = InputRecordType::Mouse;
    record.mi.dwFlags = flags;
    record.mi.mouseData = mouseData;
    record.mi.dwExtraInfo = kOwnInputTag;
    return record;
}

InputRecord MakeWheelRecord(bool horizontal, std::int32_t amount) {
    // The cast keeps the bits of a negative amount: -120 becomes 0xFFFFFF88, which the system
    // reads as signed again.
    return MakeMouseRecord(horizontal ? kMouseEventHWheel : kMouseEventWheel, static_cast<std::uint32_t>(amount));
}

namespace {

std::int32_t ScaleToAbsolute(std::int64_t offset, std::int64_t extent) {
    // An extent of 1 would divide by zero below.
    if (extent < 2) return 0;
    // The last pixel maps to 65535, hence extent - 1: at a width of 1920, offset 1919 gives 65535
    // and offset 960 gives 32784, the fraction being cut off.
    return static_cast<std::int32_t>(static_cast<double>(offset) * 65535.0 / static_cast<double>(extent - 1));
}

}  // namespace

InputRecord MakeAbsoluteMouseMove(ScreenPoint point, const ScreenRect& virtualScreen) {
    InputRecord record = MakeMouseRecord(kMouseEventMove | kMouseEventAbsolute | kMouseEventVirtualDesk, 0);
    // The virtual screen can start left of zero: x -100 with left -1920 is offset 1820. Widening
    // to 64 bits first keeps the subtraction from overflowing.
    record.mi.dx = ScaleToAbsolute(std::int64_t{point.x} - virtualScreen.left, virtualScreen.Width());
    record.mi.dy = ScaleToAbsolute(std::int64_t{point.y} - virtualScreen.top, virtualScreen.Height());
    return record;
}

InputRecord MakeAbsoluteMouseMove(ScreenPoint point) { return MakeAbsoluteMouseMove(point, CurrentVirtualScreen()); }

ButtonFlags ButtonInputFlags(std::uint32_t button, bool buttonsSwapped) {
    // Only 0 and 1 trade places; with swapped buttons, 0 becomes 1 and ends in the default case
    // with the right-button flags.
    if (buttonsSwapped && button <= 1) button ^= 1u;
    switch (button) {
        case 0: return {kMouseEventLeftDown, kMouseEventLeftUp, 0};
        case 2: return {kMouseEventMiddleDown, kMouseEventMiddleUp, 0};
        case 3: return {kMouseEventXDown, kMouseEventXUp, kXButton1};
        case 4: return {kMouseEventXDown, kMouseEventXUp, kXButton2};
        // Button 1 lands here, and so does any number above 4.
        default: return {kMouseEventRightDown, kMouseEventRightUp, 0};
    }
}

ButtonFlags ButtonInputFlags(std::uint32_t button) { return ButtonInputFlags(button, MouseButtonsSwapped()); }

}  // namespace vn::input
