// The console's layout at 96 and 144 DPI with ratios from console.toml, the splitter drag, and the
// button colour mixes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Console/ConsoleLayout.h"
#include "Console/ConsoleTheme.h"

namespace vn::app {
namespace {

// Checks the console's geometry and colours as computed values, without creating a window. Input
// builds a client area 900 wide whose tab bar ends at 38 and whose three toolbars end at 74, each
// scaled to the DPI. The layout tests pass it to LayoutConsoleContent with the metrics of
// MeasureConsole and compare the edges of the returned rectangles. Metrics and input must be made
// for the same DPI, or the expected sums no longer fit. The drag and colour tests call their
// functions directly.
ConsoleContentInput Input(int dpi, float ratio, int height = 700) {
    ConsoleContentInput input;
    input.clientWidth = ScaleConsoleLength(900, dpi);
    input.clientHeight = ScaleConsoleLength(height, dpi);
    input.tabBarBottom = ScaleConsoleLength(8 + 30, dpi);
    input.systemToolbarBottom = input.userToolbarBottom = input.scriptToolbarBottom = ScaleConsoleLength(8 + 30 + 6 + 30, dpi);
    input.splitRatio = ratio;
    return input;
}

TEST(ConsoleLayout, PaneAndEditorKeepTheMinimumForAnyRatio) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const int dpi : {96, 144}) {
        const ConsoleMetrics metrics = MeasureConsole(dpi, dpi == 96 ? 16 : 24);
        // Besides the plain 0.7, the list holds both ends of the range, values far outside it, NaN
        // and infinity. Each must still leave both cards at least one bar high.
        for (const float ratio : {0.0f, 1.0f, 1e30f, -5.0f, nan, inf, 0.7f}) {
            SCOPED_TRACE(testing::Message() << dpi << " " << ratio);
            const ConsoleContentLayout layout = LayoutConsoleContent(metrics, Input(dpi, ratio));
            const int editorHeight = layout.editorCard.bottom - layout.editorCard.top;
            const int paneHeight = layout.outputCard.bottom - layout.outputCard.top;
            EXPECT_GE(editorHeight, metrics.bar);
            EXPECT_GE(paneHeight, metrics.bar);
            // Editor card, splitter and output card stack without gap or overlap, and the last one
            // ends a margin above the client's bottom edge.
            EXPECT_EQ(layout.splitter.top, layout.editorCard.bottom);
            EXPECT_EQ(layout.splitter.bottom - layout.splitter.top, metrics.splitter);
            EXPECT_EQ(layout.outputCard.top, layout.splitter.bottom);
            EXPECT_EQ(layout.outputCard.bottom, ScaleConsoleLength(700, dpi) - metrics.margin);
        }
    }
}

TEST(ConsoleLayout, ScalesWithDpi) {
    const ConsoleMetrics at96 = MeasureConsole(96, 16);
    const ConsoleMetrics at144 = MeasureConsole(144, 16);
    EXPECT_EQ(at96.margin, 8);
    EXPECT_EQ(at144.margin, 12);
    EXPECT_EQ(at144.gap, 9);
    EXPECT_EQ(at144.inset, 6);
    EXPECT_EQ(at96.bar, 26);
    // The bar depends on the second argument as well as on the DPI: 16 gives 26 and 20 gives 28.
    EXPECT_EQ(MeasureConsole(96, 20).bar, 28);
    const ConsoleContentLayout layout = LayoutConsoleContent(at144, Input(144, 0.5f));
    EXPECT_EQ(layout.systemCard.left, 12);
    EXPECT_EQ(layout.systemText.left, 18);
    // The toolbars end at 74 * 1.5 = 111 and the gap adds 9, so the card starts at 120.
    EXPECT_EQ(layout.systemCard.top, ScaleConsoleLength(74, 144) + 9);
    EXPECT_EQ(layout.scriptTop, layout.systemCard.top);
}

TEST(ConsoleLayout, HiddenPaneGivesTheEditorEverything) {
    const ConsoleMetrics metrics = MeasureConsole(96, 16);
    ConsoleContentInput input = Input(96, 0.7f);
    input.outputPaneShown = false;
    const ConsoleContentLayout layout = LayoutConsoleContent(metrics, input);
    // Without the output pane there is nothing to drag, so the splitter vanishes too and the
    // editor runs down to the margin at 692.
    EXPECT_TRUE(layout.splitter.Empty());
    EXPECT_TRUE(layout.outputCard.Empty());
    EXPECT_EQ(layout.editorCard.bottom, 700 - 8);
}

TEST(ConsoleLayout, TinyWindowRaisesTheSpan) {
    const ConsoleMetrics metrics = MeasureConsole(96, 16);
    const ConsoleContentLayout layout = LayoutConsoleContent(metrics, Input(96, 0.7f, 100));
    EXPECT_EQ(layout.editorCard.bottom - layout.editorCard.top, metrics.bar);
    // With a height of 100 the script area starts at 80 and has 12 left above the margin. Two bars
    // of 26 and the splitter of 6 need 58, so the output card ends at 138, below the client area,
    // rather than shrinking under its minimum.
    EXPECT_EQ(layout.outputCard.bottom, layout.scriptTop + 2 * metrics.bar + metrics.splitter);
    EXPECT_GE(layout.systemText.right, layout.systemText.left);
}

TEST(ConsoleLayout, DragStopsAtEitherEnd) {
    const ConsoleMetrics metrics = MeasureConsole(96, 16);
    const int top = 100;
    const int bottom = 606;  // span 500
    // The span is 606 - 100 less the splitter's 6. A drag to 350 gives (350 - 100) / 500 = 0.5,
    // and the far drags stop where one card has only its bar of 26 left.
    EXPECT_FLOAT_EQ(SplitRatioForDrag(metrics, top, bottom, -30000), 26.0f / 500.0f);
    EXPECT_FLOAT_EQ(SplitRatioForDrag(metrics, top, bottom, 30000), 474.0f / 500.0f);
    EXPECT_FLOAT_EQ(SplitRatioForDrag(metrics, top, bottom, 350), 0.5f);
    // NaN has no nearer end to clamp to, so it becomes the default 0.7, while numbers outside the
    // range go to the nearer end.
    EXPECT_EQ(UsableSplitRatio(std::numeric_limits<float>::quiet_NaN()), 0.7f);
    EXPECT_EQ(UsableSplitRatio(1e30f), 1.0f);
    EXPECT_EQ(UsableSplitRatio(-1.0f), 0.0f);
}

TEST(ConsoleTheme, ButtonMixes) {
    const ConsolePalette& light = ConsolePaletteFor(false);
    EXPECT_EQ(light.background, dialogs::HexColor(0xF4F2EF));
    EXPECT_EQ(light.grip, dialogs::HexColor(0x9A9287));
    EXPECT_EQ(ConsolePaletteFor(true).toggledBorder, dialogs::HexColor(0x3A5188));
    EXPECT_EQ(ConsolePaletteFor(true).card, dialogs::HexColor(0x1E1D22));
    // The rows fix which state wins: pressed beats hot on a toggled button, and a disabled button
    // keeps the hot fill but takes the grip colour for its label.
    const struct {
        ButtonDrawState state;
        bool filled;
        ColorRef fill;
        ColorRef label;
    } cases[] = {
        {{}, false, 0, light.text},
        {{.onTabBar = true}, false, 0, light.tabLabel},
        {{.toggled = true}, true, light.toggledFill, light.toggledLabel},
        {{.toggled = true, .pressed = true, .hot = true}, true, WeightedMix(light.toggledLabel, 7, light.toggledFill, 43),
         light.toggledLabel},
        {{.toggled = true, .hot = true}, true, WeightedMix(light.toggledLabel, 7, light.toggledFill, 93), light.toggledLabel},
        {{.hot = true}, true, WeightedMix(light.text, 7, light.background, 93), light.text},
        {{.hot = true, .disabled = true}, true, WeightedMix(light.text, 7, light.background, 93), light.grip},
    };
    for (const auto& c : cases) {
        const ButtonLook look = ToolbarButtonLook(light, c.state);
        EXPECT_EQ(look.filled, c.filled);
        // An unfilled look has no meaningful fill colour; the 0 in those rows only fills the field
        // and is not compared.
        if (c.filled) {
            EXPECT_EQ(look.fill, c.fill);
        }
        EXPECT_EQ(look.label, c.label);
    }
    // Pressed, not toggled: red and green in fiftieths, blue in hundredths.
    const ButtonLook pressed = ToolbarButtonLook(light, {.pressed = true});
    const ColorRef text = light.text;
    const ColorRef back = light.background;
    auto channel = [](ColorRef c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    // Both formulas give the text 14 percent and add half the divisor, which rounds to the nearest
    // value instead of down.
    EXPECT_EQ(channel(pressed.fill, 0), (7 * channel(text, 0) + 43 * channel(back, 0) + 25) / 50);
    EXPECT_EQ(channel(pressed.fill, 16), (14 * channel(text, 16) + 86 * channel(back, 16) + 50) / 100);
    // Equal parts of 0 and 255 make 127.5, and the expected 0x80 is 128, so a half rounds up.
    EXPECT_EQ(WeightedMix(dialogs::HexColor(0x000000), 1, dialogs::HexColor(0xFFFFFF), 1), dialogs::HexColor(0x808080));
}

}  // namespace
}  // namespace vn::app
