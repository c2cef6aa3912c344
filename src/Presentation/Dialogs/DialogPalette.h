#pragma once
// The dialogs' two colour tables and the colour arithmetic of the painters. Colours are Win32
// COLORREF values (0x00BBGGRR) so the painters pass them on unchanged.
#include <cstdint>

#include "Presentation/Dialogs/DialogModel.h"

namespace vn::app::dialogs {

using ColorRef = std::uint32_t;

constexpr ColorRef RgbColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<ColorRef>(red) | (static_cast<ColorRef>(green) << 8) | (static_cast<ColorRef>(blue) << 16);
}
// From #RRGGBB notation.
constexpr ColorRef HexColor(std::uint32_t rrggbb) {
    return RgbColor(static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
                    static_cast<std::uint8_t>(rrggbb));
}

struct DialogPalette {
    ColorRef background;
    ColorRef field;
    ColorRef neutralCalloutBackground;
    ColorRef border;
    ColorRef text;
    ColorRef valueText;
    ColorRef secondaryText;
    ColorRef accent;
    ColorRef choiceTitle;
    ColorRef listSelection;
    ColorRef textOnAccent;
    ColorRef successStrip;
    ColorRef successBackground;
    ColorRef successText;
    ColorRef informationStrip;
    ColorRef informationBackground;
    ColorRef warningStrip;
    ColorRef warningBackground;
    ColorRef warningText;
    ColorRef errorStrip;
    ColorRef errorBackground;
};

const DialogPalette& LightPalette();
const DialogPalette& DarkPalette();

// Each of red, green and blue = (a × (100 − p) + b × p + 50) / 100, p clamped to 0..100.
ColorRef MixColor(ColorRef a, ColorRef b, int percent);

// The colours of a callout by its icon: strip (edge and glyph), background and text.
struct CalloutColors {
    ColorRef strip;
    ColorRef background;
    ColorRef text;
};
CalloutColors CalloutColorsOf(const DialogPalette& palette, DialogIcon icon);

// The default glyph of a callout icon (Segoe MDL2 Assets).
std::uint16_t DefaultGlyphOf(DialogIcon icon);
inline constexpr std::uint16_t kQuestionGlyph = 0xE9CE;

enum class ButtonKind : std::int32_t { Primary = 0, Secondary = 1, Choice = 2 };

struct ButtonState {
    bool pressed = false;
    bool hovered = false;
    bool disabled = false;
};

struct ButtonColors {
    ColorRef fill;
    ColorRef text;
    ColorRef border;
};
// The fill, text and border of an owner-drawn button in a state: the accent for a primary one, the
// field colour otherwise; pressed and hovered darken towards the text, disabled fades into the
// background.
ButtonColors ButtonColorsOf(const DialogPalette& palette, ButtonKind kind, ButtonState state);

}  // namespace vn::app::dialogs
