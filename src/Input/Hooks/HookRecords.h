#pragma once
// The low-level hook records as the portable hook core takes them, with the system's message numbers and
// flag bits, and the two small classifications every procedure call needs.
#include <cstdint>

#include "Input/ScreenGeometry.h"

namespace vn::input {

enum class HookVerdict : std::uint8_t { Pass, Swallow };

inline constexpr std::uint32_t kWmKeyDown = 0x0100;
inline constexpr std::uint32_t kWmKeyUp = 0x0101;
inline constexpr std::uint32_t kWmSysKeyDown = 0x0104;
inline constexpr std::uint32_t kWmSysKeyUp = 0x0105;
inline constexpr std::uint32_t kWmMouseMove = 0x0200;
inline constexpr std::uint32_t kWmLButtonDown = 0x0201;
inline constexpr std::uint32_t kWmLButtonUp = 0x0202;
inline constexpr std::uint32_t kWmRButtonDown = 0x0204;
inline constexpr std::uint32_t kWmRButtonUp = 0x0205;
inline constexpr std::uint32_t kWmMButtonDown = 0x0207;
inline constexpr std::uint32_t kWmMButtonUp = 0x0208;
inline constexpr std::uint32_t kWmMouseWheel = 0x020A;
inline constexpr std::uint32_t kWmXButtonDown = 0x020B;
inline constexpr std::uint32_t kWmXButtonUp = 0x020C;
inline constexpr std::uint32_t kWmMouseHWheel = 0x020E;

// LLMHF_INJECTED, LLMHF_LOWER_IL_INJECTED.
inline constexpr std::uint32_t kMouseHookInjected = 0x01;
inline constexpr std::uint32_t kMouseHookLowerIlInjected = 0x02;
// LLKHF_EXTENDED, LLKHF_LOWER_IL_INJECTED, LLKHF_INJECTED, LLKHF_UP.
inline constexpr std::uint32_t kKeyHookExtended = 0x01;
inline constexpr std::uint32_t kKeyHookLowerIlInjected = 0x02;
inline constexpr std::uint32_t kKeyHookInjected = 0x10;
inline constexpr std::uint32_t kKeyHookUp = 0x80;

struct MouseHookRecord {
    std::uint32_t message = 0;
    ScreenPoint point;
    std::uint32_t mouseData = 0;
    std::uint32_t flags = 0;
    std::uint32_t time = 0;
    std::uint64_t extraInfo = 0;
};

struct KeyboardHookRecord {
    std::uint32_t message = 0;
    std::uint32_t virtualKey = 0;
    std::uint32_t scanCode = 0;
    std::uint32_t flags = 0;
    std::uint32_t time = 0;
    std::uint64_t extraInfo = 0;
};

struct MouseButtonMessage {
    bool isButton = false;
    std::uint8_t button = 0;  // 0 left, 1 right, 2 middle, 3 X1, 4 X2
    bool isRelease = false;

    bool operator==(const MouseButtonMessage&) const = default;
};

// The X buttons by the high word of the mouse data: 1 (XBUTTON1) is button 3, anything else 4.
constexpr MouseButtonMessage ClassifyMouseMessage(std::uint32_t message, std::uint32_t mouseData) {
    switch (message) {
        case kWmLButtonDown: return {true, 0, false};
        case kWmLButtonUp: return {true, 0, true};
        case kWmRButtonDown: return {true, 1, false};
        case kWmRButtonUp: return {true, 1, true};
        case kWmMButtonDown: return {true, 2, false};
        case kWmMButtonUp: return {true, 2, true};
        case kWmXButtonDown: return {true, static_cast<std::uint8_t>((mouseData >> 16) == 1 ? 3 : 4), false};
        case kWmXButtonUp: return {true, static_cast<std::uint8_t>((mouseData >> 16) == 1 ? 3 : 4), true};
        default: return {};
    }
}

// The side-specific key of a generic Shift, Ctrl or Alt: Windows always reports the left or right key to
// a low-level hook, but Wine passes on the generic code another program gave SendInput. Every picture the
// hook keeps (held keys, suppressed repeats, what the modifier release lifts) is of side-specific keys,
// so a generic one is mapped as the system maps it for the key state: the right Shift by its scan code,
// the right Ctrl and Alt by the extended flag.
constexpr std::uint32_t SideSpecificKey(std::uint32_t virtualKey, std::uint32_t scanCode, bool extended) {
    switch (virtualKey) {
        case 0x10: return scanCode == 0x36 ? 0xA1 : 0xA0;  // VK_SHIFT
        case 0x11: return extended ? 0xA3 : 0xA2;          // VK_CONTROL
        case 0x12: return extended ? 0xA5 : 0xA4;          // VK_MENU
        default: return virtualKey;
    }
}

// The eight modifier-held flags: left and right Ctrl, Shift, Alt and Win; the generic Ctrl, Shift and
// Alt count as the left ones. -1 for every other key.
constexpr int ModifierSlot(std::uint32_t virtualKey) {
    switch (virtualKey) {
        case 0xA2: case 0x11: return 0;  // VK_LCONTROL, VK_CONTROL
        case 0xA3: return 1;             // VK_RCONTROL
        case 0xA0: case 0x10: return 2;  // VK_LSHIFT, VK_SHIFT
        case 0xA1: return 3;             // VK_RSHIFT
        case 0xA4: case 0x12: return 4;  // VK_LMENU, VK_MENU
        case 0xA5: return 5;             // VK_RMENU
        case 0x5B: return 6;             // VK_LWIN
        case 0x5C: return 7;             // VK_RWIN
        default: return -1;
    }
}

// The own key of each slot, and the modifier bit the slot adds to CurrentModifiers.
inline constexpr std::uint32_t kModifierSlotKeys[8] = {0xA2, 0xA3, 0xA0, 0xA1, 0xA4, 0xA5, 0x5B, 0x5C};

}  // namespace vn::input
