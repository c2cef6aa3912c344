/*
 * Computes the console's rectangles from plain numbers, without touching a window. MeasureConsole
 * scales the fixed lengths to the dpi, LayoutConsoleContent places the cards with them, and
 * SplitRatioForDrag turns a pointer position back into the ratio that the layout takes. Layout and
 * drag must work out the same span, or the splitter would not stay under the pointer.
 */
#include "Console/ConsoleLayout.h"

#include <algorithm>
#include <cmath>

#include "Base/Numbers/MulDivRounded.h"
#include "Console/ConsoleState.h"

namespace vn::app {
namespace {

// A card too small for its inset gives an empty rectangle, not a reversed one: 0 to 6 with inset 4
// would give 4 to 2, so right is raised to 4.
ConsoleRect Inside(const ConsoleRect& card, int inset) {
    ConsoleRect rect{card.left + inset, card.top + inset, card.right - inset, card.bottom - inset};
    rect.right = std::max(rect.right, rect.left);
    rect.bottom = std::max(rect.bottom, rect.top);
    return rect;
}

}  // namespace

int ScaleConsoleLength(int length, int dpi) { return base::MulDivRounded(length, dpi, 96); }

ConsoleMetrics MeasureConsole(int dpi, int lineHeight) {
    ConsoleMetrics metrics;
    metrics.margin = ScaleConsoleLength(8, dpi);
    metrics.gap = ScaleConsoleLength(6, dpi);
    // Grows with the font: at 96 dpi a line of 20 gives 28 instead of 26.
    metrics.bar = std::max(ScaleConsoleLength(26, dpi), ScaleConsoleLength(8, dpi) + lineHeight);
    metrics.splitter = ScaleConsoleLength(6, dpi);
    metrics.inset = ScaleConsoleLength(4, dpi);
    return metrics;
}

float UsableSplitRatio(float ratio) {
    // Tested before the clamp, which would let a NaN through.
    if (!std::isfinite(ratio)) return kDefaultScriptSplitRatio;
    return std::clamp(ratio, 0.0f, 1.0f);
}

ConsoleContentLayout LayoutConsoleContent(const ConsoleMetrics& m, const ConsoleContentInput& in) {
    ConsoleContentLayout out;
    const int width = std::max(0, in.clientWidth - 2 * m.margin);
    const int bottom = std::max(in.tabBarBottom + m.gap, in.clientHeight - m.margin);
    auto card = [&](int toolbarBottom) {
        const int top = toolbarBottom + m.gap;
        return ConsoleRect{m.margin, top, m.margin + width, top + std::max(m.bar, bottom - top)};
    };
    out.systemCard = card(in.systemToolbarBottom);
    out.systemText = Inside(out.systemCard, m.inset);
    out.userCard = card(in.userToolbarBottom);
    out.userText = Inside(out.userCard, m.inset);
    out.scriptTop = in.scriptToolbarBottom + m.gap;
    out.scriptBottom = bottom;
    if (in.outputPaneShown) {
        // 64-bit arithmetic: the client size comes from the placement console.toml gave.
        std::int64_t span = static_cast<std::int64_t>(bottom) - m.splitter - out.scriptTop;
        const bool raised = span < 2 * m.bar;
        // Room for one bar on each side keeps the clamp's limits below in order. The cards may
        // then reach past the bottom of the client area.
        if (raised) span = 2 * m.bar;
        const double wanted = static_cast<double>(UsableSplitRatio(in.splitRatio)) * static_cast<double>(span) + 0.5;
        // With a span of 400 and a bar of 26, a ratio of 0.5 gives 200, while 0.98 gives 392 and
        // is held at 374, which leaves the output one bar.
        const std::int64_t editorHeight = std::clamp<std::int64_t>(static_cast<std::int64_t>(wanted), m.bar, span - m.bar);
        out.editorCard = {m.margin, out.scriptTop, m.margin + width, static_cast<int>(out.scriptTop + editorHeight)};
        out.splitter = {m.margin, out.editorCard.bottom, m.margin + width, out.editorCard.bottom + m.splitter};
        const int paneBottom = raised ? out.scriptTop + 2 * m.bar + m.splitter : bottom;
        out.outputCard = {m.margin, out.splitter.bottom, m.margin + width, paneBottom};
        out.output = Inside(out.outputCard, m.inset);
    } else {
        out.editorCard = {m.margin, out.scriptTop, m.margin + width, out.scriptTop + std::max(m.bar, bottom - out.scriptTop)};
    }
    out.editor = Inside(out.editorCard, m.inset);
    return out;
}

float SplitRatioForDrag(const ConsoleMetrics& m, int scriptTop, int scriptBottom, int y) {
    std::int64_t span = static_cast<std::int64_t>(scriptBottom) - m.splitter - scriptTop;
    if (span < 2 * m.bar) span = 2 * m.bar;
    // With scriptTop 100 and a span of 400, y 300 is offset 200 and gives 0.5.
    const std::int64_t offset = std::clamp<std::int64_t>(static_cast<std::int64_t>(y) - scriptTop, m.bar, span - m.bar);
    return static_cast<float>(static_cast<double>(offset) / static_cast<double>(span));
}

}  // namespace vn::app
