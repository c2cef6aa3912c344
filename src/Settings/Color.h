#pragma once
// Colours in config.toml: "#" and eight hexadecimal digits AARRGGBB; six digits RRGGBB are read as opaque.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vn::config {

using ColorArgb = std::uint32_t;

// "#" and exactly eight upper-case hexadecimal digits, zero-padded: 0x0000FF gives "#000000FF".
std::string ColorText(ColorArgb color);
// "#RRGGBB" (alpha 0xFF) or "#AARRGGBB", either letter case; nothing for any other text.
std::optional<ColorArgb> ParseColor(std::string_view text);

}  // namespace vn::config
