#pragma once
// Virtual-key codes of the modifier keys. A key chord or a swallowed key-up is about the key that
// completes a combination, never about the modifiers held for it.
#include <cstdint>

namespace vn::input {

// True for Shift, Ctrl and Alt (16, 17, 18), the left and right Windows keys (91, 92) and the left and
// right forms of Shift, Ctrl and Alt (160 to 165).
constexpr bool IsModifierVirtualKey(std::uint32_t virtualKey) {
    return (virtualKey >= 0x10 && virtualKey <= 0x12) || virtualKey == 0x5B || virtualKey == 0x5C ||
           (virtualKey >= 0xA0 && virtualKey <= 0xA5);
}

}  // namespace vn::input
