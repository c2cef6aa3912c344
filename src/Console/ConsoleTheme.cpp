/*
 * Builds the two console palettes from the dialogs' palettes and derives each toolbar button's
 * colours from them. ToolbarButtonLook picks one look by state and gets its pressed and hot fills
 * from WeightedMix, which blends two colours channel by channel in integers.
 */
#include "Console/ConsoleTheme.h"

namespace vn::app {
namespace {

using dialogs::HexColor;

ConsolePalette Make(const dialogs::DialogPalette& p, ColorRef grip, ColorRef toggledBorder) {
    // Filled by position, so the order must match the fields of ConsolePalette. Every member is a
    // ColorRef, and a swapped pair would still compile.
    return {p.background, p.field, p.border, p.text, p.valueText, p.secondaryText, grip, p.accent, p.choiceTitle,
            p.listSelection, toggledBorder};
}

std::uint32_t Channel(ColorRef colour, int shift) { return (colour >> shift) & 0xFF; }

}  // namespace

// Both palettes are built on the first call and live until exit, so the returned reference may be
// kept.
const ConsolePalette& ConsolePaletteFor(bool dark) {
    static const ConsolePalette light = Make(dialogs::LightPalette(), HexColor(0x9A9287), HexColor(0xCBD9FB));
    static const ConsolePalette darkPalette = Make(dialogs::DarkPalette(), HexColor(0x7E7A73), HexColor(0x3A5188));
    return dark ? darkPalette : light;
}

ColorRef WeightedMix(ColorRef a, int weightA, ColorRef b, int weightB) {
    const std::uint32_t total = static_cast<std::uint32_t>(weightA + weightB);
    ColorRef result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        // Adding half the total rounds to the nearest value: channels 0 and 60 with weights 7 and
        // 43 give (0 + 2580 + 25) / 50 = 52, for an exact 51.6. The weights must not add up to 0.
        const std::uint32_t value = (Channel(a, shift) * static_cast<std::uint32_t>(weightA) +
                                     Channel(b, shift) * static_cast<std::uint32_t>(weightB) + total / 2) / total;
        result |= value << shift;
    }
    return result;
}

ButtonLook ToolbarButtonLook(const ConsolePalette& p, const ButtonDrawState& s) {
    ButtonLook look;
    // The order sets the priority: toggled comes before pressed, and pressed before hot.
    if (s.toggled) {
        look.filled = true;
        look.bordered = true;
        look.label = p.toggledLabel;
        if (s.pressed) look.fill = WeightedMix(p.toggledLabel, 7, p.toggledFill, 43);
        else if (s.hot) look.fill = WeightedMix(p.toggledLabel, 7, p.toggledFill, 93);
        else look.fill = p.toggledFill;
    } else if (s.pressed) {
        // 14 % of the text colour over the background; red and green in fiftieths, as the blue in hundredths.
        look.filled = true;
        const ColorRef redGreen = WeightedMix(p.text, 7, p.background, 43);
        const ColorRef blue = WeightedMix(p.text, 14, p.background, 86);
        // The low two bytes hold red and green, the third holds blue.
        look.fill = (redGreen & 0x00FFFF) | (blue & 0xFF0000);
        look.label = p.text;
    } else if (s.hot) {
        look.filled = true;
        look.fill = WeightedMix(p.text, 7, p.background, 93);
        look.label = p.text;
    } else {
        look.label = s.onTabBar ? p.tabLabel : p.text;
    }
    // Comes last so that it replaces the label colour of every state; a toggled button keeps its
    // fill and border.
    if (s.disabled) look.label = p.grip;
    return look;
}

}  // namespace vn::app
