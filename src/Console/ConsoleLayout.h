#pragma once
// Where the console's cards, text boxes, splitter and editor go for a client size and DPI, once the
// toolbars have taken their heights. Lengths are 96-DPI pixels scaled to the window's DPI.
// Thread: any.
#include <cstdint>

namespace vn::app {

struct ConsoleRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool Empty() const { return right <= left || bottom <= top; }
    bool operator==(const ConsoleRect&) const = default;
};

int ScaleConsoleLength(int length, int dpi);

// The shared numbers: margin, gap and the minimum bar height (at least 26, or 8 more than a line).
struct ConsoleMetrics {
    int margin = 8;
    int gap = 6;
    int bar = 26;
    int splitter = 6;
    int inset = 4;
};
ConsoleMetrics MeasureConsole(int dpi, int lineHeight);

// A ratio from console.toml is outside input: one that is not finite is the default; the rest is held to
// 0..1.
float UsableSplitRatio(float ratio);

struct ConsoleContentInput {
    int clientHeight = 0;
    int clientWidth = 0;
    int systemToolbarBottom = 0;
    int userToolbarBottom = 0;
    int scriptToolbarBottom = 0;
    int tabBarBottom = 0;
    float splitRatio = 0.7f;
    bool outputPaneShown = true;
};

struct ConsoleContentLayout {
    ConsoleRect systemCard, systemText;
    ConsoleRect userCard, userText;
    ConsoleRect editorCard, editor;
    ConsoleRect splitter;
    ConsoleRect outputCard, output;
    int scriptTop = 0;
    int scriptBottom = 0;
};

ConsoleContentLayout LayoutConsoleContent(const ConsoleMetrics& metrics, const ConsoleContentInput& input);

// The ratio a splitter drag at client y gives, held so that neither side goes below the bar height.
float SplitRatioForDrag(const ConsoleMetrics& metrics, int scriptTop, int scriptBottom, int y);

}  // namespace vn::app
