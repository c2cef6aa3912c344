#pragma once
// The names scripts give keys in braces, in key combinations ("^{F5}") and key sequences ("{LEFT 5}"),
// and the modifier prefix characters both syntaxes share. The table's order is part of the syntax:
// a reverse lookup gives the first row's name, so 27 prints as {ESC}, never {ESCAPE}.
// Plain data and pure functions: safe on any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vn::scripting {

// Modifier bits of key combinations and sequences: the input layer's modifier set, in 8 bits.
inline constexpr std::uint8_t kKeyModifierCtrl = 0x1;
inline constexpr std::uint8_t kKeyModifierShift = 0x2;
inline constexpr std::uint8_t kKeyModifierAlt = 0x4;
inline constexpr std::uint8_t kKeyModifierWin = 0x8;

struct KeyNameRow {
    std::u16string_view name;
    std::uint8_t virtualKey;
};

inline constexpr std::size_t kKeyNameCount = 67;

// All rows in their fixed order.
std::span<const KeyNameRow> KeyNameTable() noexcept;

// The code of the first row whose name equals `name`, ignoring case as the system's ordinal
// comparison does; nothing when no row has it.
std::optional<std::uint8_t> LookUpKeyName(std::u16string_view name) noexcept;

// The name of the first row with this code; empty when no row has it.
std::u16string_view KeyNameOfVirtualKey(int virtualKey) noexcept;

// "^" Ctrl, "+" Shift, "%" Alt, "@" Win; 0 for any other character.
std::uint8_t ModifierOfPrefix(char16_t unit) noexcept;

// A digit "0" to "9" or a letter "A" to "Z" (its code is also its virtual-key code); ASCII only, so no
// locale's case rules can turn another character into a key.
bool IsAsciiDigit(char16_t unit) noexcept;
bool IsAsciiLetter(char16_t unit) noexcept;
char16_t AsciiUpper(char16_t unit) noexcept;

}  // namespace vn::scripting
