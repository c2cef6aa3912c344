#pragma once
// Keyboard keys in config.toml: a named key ("enter", "left_ctrl"), one letter or digit, "f1"-"f24",
// or "0x" and the virtual-key code in hexadecimal. Key names are read in any letter case.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Settings/ModifierBits.h"

namespace vn::config {

// The canonical name of a virtual-key code: a table name, "A"-"Z" and "0"-"9", "f1"-"f24", else "0x"
// and upper-case hexadecimal digits without leading zeros ("0x0" for 0).
std::string KeyNameText(std::uint32_t virtualKey);
// Nothing for an empty or unknown text; callers decide what a rejection means.
std::optional<std::uint32_t> ParseKeyName(std::string_view text);

// "ctrl+", "shift+", "alt+", "win+" for the keyboard bits that are set, in that order, then the key's
// name; mouse and wheel bits are not shown.
std::string KeyComboText(ModifierBits modifiers, std::uint32_t virtualKey);

// general.draw_key has a table of its own: "none" (0) and 17 keys that can draw gestures. A key that
// is not in the table gives an empty text.
std::string_view DrawKeyNameText(std::uint8_t virtualKey);
// Exact, case-sensitive.
std::optional<std::uint8_t> ParseDrawKeyName(std::string_view text);

}  // namespace vn::config
