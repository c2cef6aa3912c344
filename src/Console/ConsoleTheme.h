#pragma once
// The console's colours: the dialogs' palette roles it shares, two greys and a border of its own, and
// the mixes of its toolbar buttons (toggled on, pressed, hot, disabled).
// Thread: any.
#include "Presentation/Dialogs/DialogPalette.h"

namespace vn::app {

using dialogs::ColorRef;

struct ConsolePalette {
    ColorRef background;     // window, toolbar buttons
    ColorRef card;           // card fill, text boxes
    ColorRef border;         // card border, line under the tab bar
    ColorRef text;           // text, labels of buttons not pressed
    ColorRef tabLabel;       // tab bar labels not pressed
    ColorRef arrow;          // drop-down arrow not pressed
    ColorRef grip;           // splitter grip, disabled labels
    ColorRef gripDragged;
    ColorRef toggledLabel;   // label and arrow of a toggled-on button
    ColorRef toggledFill;
    ColorRef toggledBorder;
};

const ConsolePalette& ConsolePaletteFor(bool dark);

struct ButtonLook {
    bool filled = false;
    ColorRef fill = 0;
    ColorRef label = 0;
    bool bordered = false;  // toggled on: 1-pixel border in toggledBorder
};

struct ButtonDrawState {
    bool toggled = false;
    bool pressed = false;
    bool hot = false;
    bool disabled = false;
    bool onTabBar = false;
};

ButtonLook ToolbarButtonLook(const ConsolePalette& palette, const ButtonDrawState& state);

// Per channel (a × wa + b × wb + round) / (wa + wb), the integer division of the button mixes.
ColorRef WeightedMix(ColorRef a, int weightA, ColorRef b, int weightB);

}  // namespace vn::app
