/*
 * Holds the light and dark colour tables and derives from them the colours of callouts and
 * buttons. Callouts pick table entries directly by icon, while button states are blended from the
 * table's entries with MixColor, so they follow whichever palette the caller passes in.
 */
#include "Presentation/Dialogs/DialogPalette.h"

#include <algorithm>

namespace vn::app::dialogs {
namespace {

// The values are positional and must follow the field order of DialogPalette. A field inserted in
// the middle shifts the later colours, and an entry left off the end becomes 0, black, without a
// compile error.
constexpr DialogPalette kLight{
    HexColor(0xF4F2EF), HexColor(0xFFFFFF), HexColor(0xFAF8F5), HexColor(0xE5E0D8), HexColor(0x1C1A17),
    HexColor(0x3F3A33), HexColor(0x6E6962), HexColor(0x215EED), HexColor(0x1842A5), HexColor(0xECF1FD),
    HexColor(0xFFFFFF), HexColor(0x15803D), HexColor(0xDCFCE7), HexColor(0x166534), HexColor(0x155E75),
    HexColor(0xCFFAFE), HexColor(0xB45309), HexColor(0xFEF3C7), HexColor(0x78350F), HexColor(0xB91C1C),
    HexColor(0xFEE2E2)};

constexpr DialogPalette kDark{
    HexColor(0x17161A), HexColor(0x1E1D22), HexColor(0x1C1B20), HexColor(0x2E2C33), HexColor(0xECEAE6),
    HexColor(0xCFCBC4), HexColor(0xA8A39A), HexColor(0x5B8CFF), HexColor(0xC2D4FF), HexColor(0x23345C),
    HexColor(0x17161A), HexColor(0x4ADE80), HexColor(0x12301F), HexColor(0x86EFAC), HexColor(0x22D3EE),
    HexColor(0x102A30), HexColor(0xFBBF24), HexColor(0x2A1E08), HexColor(0xFDE68A), HexColor(0xF87171),
    HexColor(0x2A1520)};

// Shift 0 reads red, 8 green and 16 blue, as in a COLORREF.
int Channel(ColorRef color, int shift) { return static_cast<int>((color >> shift) & 0xFF); }

}  // namespace

const DialogPalette& LightPalette() { return kLight; }
const DialogPalette& DarkPalette() { return kDark; }

ColorRef MixColor(ColorRef a, ColorRef b, int percent) {
    const int p = std::clamp(percent, 0, 100);
    ColorRef mixed = 0;
    for (int shift : {0, 8, 16}) {
        // Adding 50 rounds to the nearest value. White mixed 7% towards 0x1C1A17 has red (255 × 93
        // + 28 × 7 + 50) / 100 = 239. The top byte is never written and stays 0.
        const int value = (Channel(a, shift) * (100 - p) + Channel(b, shift) * p + 50) / 100;
        mixed |= static_cast<ColorRef>(value) << shift;
    }
    return mixed;
}

CalloutColors CalloutColorsOf(const DialogPalette& palette, DialogIcon icon) {
    switch (icon) {
        case DialogIcon::Information: return {palette.informationStrip, palette.informationBackground, palette.text};
        case DialogIcon::Warning: return {palette.warningStrip, palette.warningBackground, palette.warningText};
        case DialogIcon::Error: return {palette.errorStrip, palette.errorBackground, palette.text};
        case DialogIcon::Success: return {palette.successStrip, palette.successBackground, palette.successText};
        case DialogIcon::Neutral: break;
    }
    // Reached by Neutral and by values outside the enumeration alike.
    return {palette.secondaryText, palette.neutralCalloutBackground, palette.text};
}

std::uint16_t DefaultGlyphOf(DialogIcon icon) {
    switch (icon) {
        case DialogIcon::Warning: return 0xE7BA;
        case DialogIcon::Error: return 0xEA39;
        case DialogIcon::Success: return 0xE73E;
        case DialogIcon::Information:
        case DialogIcon::Neutral: break;
    }
    return 0xE946;
}

// Choice buttons share the secondary colours. Mixing towards the text colour darkens a light fill
// but lightens a dark one, so the same percentages serve both palettes.
ButtonColors ButtonColorsOf(const DialogPalette& palette, ButtonKind kind, ButtonState state) {
    ButtonColors colors = kind == ButtonKind::Primary
                              ? ButtonColors{palette.accent, palette.textOnAccent, palette.accent}
                              : ButtonColors{palette.field, palette.text, palette.border};
    // Pressed wins over hovered, so the two tints never add up.
    if (state.pressed)
        colors.fill = MixColor(colors.fill, colors.text, 14);
    else if (state.hovered && !state.disabled)
        colors.fill = MixColor(colors.fill, colors.text, 7);
    if (state.disabled) {
        // The fill must fade before the text, which is mixed with the faded fill. For a light
        // secondary button the red of the fill goes from 255 to 250 and that of the text from 28
        // to 139.
        colors.fill = MixColor(colors.fill, palette.background, 50);
        colors.border = MixColor(colors.border, palette.background, 50);
        colors.text = MixColor(colors.text, colors.fill, 50);
    }
    return colors;
}

}  // namespace vn::app::dialogs
