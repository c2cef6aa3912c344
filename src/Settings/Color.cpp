/*
 * Converts colours between a packed 32-bit ARGB value and "#" text, four bits per hexadecimal
 * digit.
 */
#include "Settings/Color.h"

namespace vn::config {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string ColorText(ColorArgb color) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(9, '#');
    // Fills from the right: i = 0 puts the lowest four bits into text[8], i = 7 the highest into
    // text[1].
    for (int i = 0; i < 8; ++i) text[8 - i] = kDigits[(color >> (4 * i)) & 0xF];
    return text;
}

std::optional<ColorArgb> ParseColor(std::string_view text) {
    if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9)) return std::nullopt;
    ColorArgb value = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0) return std::nullopt;
        value = (value << 4) | static_cast<ColorArgb>(digit);
    }
    // Six digits leave the top byte zero: "#102030" becomes 0xFF102030.
    if (text.size() == 7) value |= 0xFF000000u;
    return value;
}

}  // namespace vn::config
