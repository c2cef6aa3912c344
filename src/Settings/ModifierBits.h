#pragma once
// The modifier set shared by triggers, hotkeys and the input hooks. The four low bits are keyboard
// modifiers; the seven above them are mouse buttons held and wheel turns counted as modifiers.
#include <cstdint>
#include <string_view>

namespace vn::config {

using ModifierBits = std::uint16_t;

inline constexpr ModifierBits kModifierCtrl = 0x1;
inline constexpr ModifierBits kModifierShift = 0x2;
inline constexpr ModifierBits kModifierAlt = 0x4;
inline constexpr ModifierBits kModifierWin = 0x8;
inline constexpr ModifierBits kModifierWheelUp = 0x10;
inline constexpr ModifierBits kModifierWheelDown = 0x20;
inline constexpr ModifierBits kModifierMouseLeft = 0x40;
inline constexpr ModifierBits kModifierMouseMiddle = 0x80;
inline constexpr ModifierBits kModifierMouseRight = 0x100;
inline constexpr ModifierBits kModifierMouseX1 = 0x200;
inline constexpr ModifierBits kModifierMouseX2 = 0x400;

inline constexpr ModifierBits kKeyboardModifiers = kModifierCtrl | kModifierShift | kModifierAlt | kModifierWin;

struct ModifierName {
    std::string_view name;
    ModifierBits bit;
};

// The names in config.toml; a list is always written in this order.
inline constexpr ModifierName kModifierNames[] = {
    {"ctrl", kModifierCtrl},           {"shift", kModifierShift},
    {"alt", kModifierAlt},             {"win", kModifierWin},
    {"wheelup", kModifierWheelUp},     {"wheeldown", kModifierWheelDown},
    {"mouseleft", kModifierMouseLeft}, {"mousemiddle", kModifierMouseMiddle},
    {"mouseright", kModifierMouseRight}, {"mousex1", kModifierMouseX1},
    {"mousex2", kModifierMouseX2},
};

}  // namespace vn::config
