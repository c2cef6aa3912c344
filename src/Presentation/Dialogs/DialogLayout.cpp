/*
 * Computes the rectangles of each visible dialog row and the client size around them from the row
 * models and a text measurer. LayoutRows first works out what the rows share (line heights,
 * content width, label column), then walks down the rows and hands each to the function for its
 * kind with the current y. That function has to set rowRect, because its bottom is where the next
 * row continues. Caps are read from maxHeight, so ApplyHeightCaps has to run before LayoutRows.
 * Measuring goes through the TextMeasurer alone, so the results hold only for the fonts it
 * measured with.
 */
#include "Presentation/Dialogs/DialogLayout.h"

#include <algorithm>

#include "Base/Numbers/MulDivRounded.h"

namespace vn::app::dialogs {
namespace {

using C = LayoutConstants;
// Its measured height stands for one line of a font; the two letters reach above and below the
// baseline.
constexpr std::u16string_view kLineSample = u"Ag";

// What the row functions share. LayoutRows fills it completely before the first row is laid out,
// and they only read it. It holds references, so it must not outlive the measurer and the metrics.
struct LayoutContext {
    TextMeasurer& measurer;
    const LayoutMetrics& m;
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t width = 0;  // content width
    std::int32_t bodyLine = 0;
    std::int32_t labelLine = 0;
    std::int32_t buttonHeight = 0;
    // Width of the widest visible edit label, 0 when there is none. One column for all edit rows
    // keeps their boxes aligned.
    std::int32_t labelColumn = 0;
    bool labelsStacked = false;

    std::int32_t S(std::int32_t v) const { return m.S(v); }
    std::int32_t Height(DialogFontKind font, std::u16string_view text, std::int32_t maxWidth) const {
        return measurer.Measure(font, text, maxWidth).height;
    }
};

// Gaps lie only between buttons, so three buttons have two gaps and an empty row has width 0.
std::int32_t ButtonRowWidth(TextMeasurer& measurer, const LayoutMetrics& m, const DialogRow& row) {
    std::int32_t width = 0;
    for (std::size_t i = 0; i < row.buttons.size(); ++i) {
        if (i > 0) width += m.S(C::kButtonGap);
        width += MeasureButtonWidth(measurer, m, row.buttons[i].text);
    }
    return width;
}

// The gap before a row, by its kind and the kind of the previous visible row: first match wins.
std::int32_t GapBefore(DialogRowKind previous, DialogRowKind current) {
    using K = DialogRowKind;
    // Tested first, so buttons directly below a heading get this gap and not the one after a
    // heading.
    if (current == K::ButtonRow) return C::kGapBeforeButtons;
    if (previous == K::Heading) return C::kGapAfterHeading;
    if (previous == K::Choice && current == K::Choice) return C::kGapBetweenChoices;
    if (previous == K::Choice) return C::kRowGap;
    if (previous == K::LabeledEdit && current == K::ListBox) return C::kEditToListGap;
    return C::kRowGap;
}

void LayoutTextRow(const LayoutContext& c, const DialogRow& row, DialogFontKind font, std::int32_t y, RowLayout& out) {
    std::int32_t height = c.Height(font, row.text, c.width);
    if (row.maxHeight > 0 && row.maxHeight < height) height = row.maxHeight;  // clipped, not scrolled
    out.rowRect = out.controlRect = {c.left, y, c.right, y + height};
}

void LayoutValueRow(const LayoutContext& c, const DialogRow& row, std::int32_t y, RowLayout& out) {
    // The height is measured from the wrapped text, so displayText, not row.text, is what fits the
    // rectangle.
    out.displayText = WrapPathAtSeparators(c.measurer, row.text, c.width);
    const std::int32_t height = c.Height(DialogFontKind::Value, out.displayText, c.width);
    out.rowRect = out.controlRect = {c.left, y, c.right, y + height};
}

void LayoutEditRow(const LayoutContext& c, const DialogRow& row, std::int32_t y, RowLayout& out) {
    const std::int32_t border = c.S(C::kBorderWidth);
    // The box grows with the font: with a border of 1, an inset of 5 and a line of 20 it needs 2 *
    // (1 + 5) + 20 = 32, unless the minimum is larger.
    const std::int32_t boxHeight =
        std::max(c.S(C::kEditBoxMinHeight), 2 * (border + c.S(C::kBoxInsetY)) + c.bodyLine);
    std::int32_t boxLeft = c.left;
    // A row without a label gives its box the whole content width, even when other rows have a
    // label column.
    if (!row.text.empty()) {
        if (c.labelsStacked) {
            const std::int32_t labelHeight = c.Height(DialogFontKind::Small, row.text, c.width);
            out.labelRect = {c.left, y, c.right, y + labelHeight};
            out.labelAbove = true;
            // Moves the box below the label; everything after this uses the new y.
            y += labelHeight + c.S(C::kStackedLabelGap);
        } else {
            const std::int32_t top = y + (boxHeight - c.labelLine) / 2;
            out.labelRect = {c.left, top, c.left + c.labelColumn, top + c.labelLine};
            boxLeft = c.left + c.labelColumn + c.S(C::kLabelColumnGap);
        }
    }
    out.boxRect = {boxLeft, y, c.right, y + boxHeight};
    const std::int32_t inset = border + c.S(C::kBoxInsetX);
    // Centers one line in the box: a height of 32 and a line of 20 leave 6 above it.
    const std::int32_t top = y + (boxHeight - c.bodyLine) / 2;
    out.controlRect = {boxLeft + inset, top, c.right - inset, top + c.bodyLine};
    out.rowRect = out.boxRect;
    // The row covers label and box together. A label beside the box that is taller than it sticks
    // out above and below, and without this the next row could overlap it.
    if (!out.labelRect.Empty()) {
        out.rowRect.left = std::min(out.rowRect.left, out.labelRect.left);
        out.rowRect.top = std::min(out.rowRect.top, out.labelRect.top);
        out.rowRect.right = std::max(out.rowRect.right, out.labelRect.right);
        out.rowRect.bottom = std::max(out.rowRect.bottom, out.labelRect.bottom);
    }
}

void LayoutReadOnlyRow(const LayoutContext& c, const DialogRow& row, std::int32_t y, RowLayout& out) {
    const std::int32_t insetX = c.S(C::kBorderWidth) + c.S(C::kBoxInsetX);
    const std::int32_t insetY = c.S(C::kBorderWidth) + c.S(C::kBoxInsetY);
    // Room for the scroll bar is taken off even when none is needed, so the line breaks, and with
    // them the height, do not depend on whether one appears. The lower bound keeps the wrap width
    // positive.
    const std::int32_t inner = std::max(1, c.width - 2 * insetX - c.m.scrollBarWidth);
    // An empty text still gets the height of one line.
    const std::int32_t natural =
        std::max(c.Height(DialogFontKind::Small, row.text, inner), c.labelLine) + 2 * insetY;
    std::int32_t height = natural;
    if (row.maxHeight > 0 && row.maxHeight < natural) {
        height = row.maxHeight;
        out.needsScrollBar = true;
    }
    out.boxRect = out.rowRect = {c.left, y, c.right, y + height};
    // Spans the full inner width, including the room left for the scroll bar.
    out.controlRect = {c.left + insetX, y + insetY, c.right - insetX, y + height - insetY};
}

void LayoutIconRow(const LayoutContext& c, const DialogRow& row, std::int32_t y, RowLayout& out) {
    const std::int32_t iconSize = std::max(c.S(C::kIconMinSize), c.bodyLine * C::kIconSizePercent / 100);
    const std::int32_t iconLeft = c.left + c.S(C::kCalloutStripWidth) + c.S(C::kCalloutInsetX);
    const std::int32_t textLeft = iconLeft + iconSize + c.S(C::kIconTextGap);
    const std::int32_t textRight = c.right - c.S(C::kCalloutInsetX);
    const std::int32_t textHeight = c.Height(DialogFontKind::Body, row.text, std::max(1, textRight - textLeft));
    const std::int32_t insetY = c.S(C::kCalloutInsetY);
    // The taller of text and icon decides the height.
    out.boxRect = out.rowRect = {c.left, y, c.right, y + std::max(textHeight, iconSize) + 2 * insetY};
    out.controlRect = {textLeft, y + insetY, textRight, y + insetY + textHeight};
    // Centered on the first line of text, not on the whole block: a line of 20 and an icon of 16
    // move it down by 2. An icon taller than the line starts level with the text.
    const std::int32_t iconTop = y + insetY + std::max(0, (c.bodyLine - iconSize) / 2);
    out.iconRect = {iconLeft, iconTop, iconLeft + iconSize, iconTop + iconSize};
}

void LayoutChoiceRow(const LayoutContext& c, const DialogRow& row, std::int32_t y, RowLayout& out) {
    const std::int32_t insetX = c.S(C::kChoiceInsetX);
    const std::int32_t insetY = c.S(C::kChoiceInsetY);
    const std::int32_t textWidth = std::max(1, c.width - 2 * insetX);
    const std::int32_t titleHeight = c.Height(DialogFontKind::Emphasis, row.text, textWidth);
    const std::int32_t detailHeight = row.detail.empty() ? 0 : c.Height(DialogFontKind::Small, row.detail, textWidth);
    // The gap is added only when the detail has a height, so a choice without one is no taller
    // than its title needs.
    const std::int32_t extra = detailHeight >= 1 ? c.S(C::kChoiceDetailGap) + detailHeight : 0;
    out.boxRect = out.rowRect = {c.left, y, c.right, y + 2 * insetY + titleHeight + extra};
    // Covers the title only; the detail has its own rectangle, and boxRect encloses both.
    out.controlRect = {c.left + insetX, y + insetY, c.right - insetX, y + insetY + titleHeight};
    if (!row.detail.empty()) {
        const std::int32_t top = out.controlRect.bottom + c.S(C::kChoiceDetailGap);
        out.detailRect = {c.left + insetX, top, c.right - insetX, top + detailHeight};
    }
}

void LayoutCheckBoxRow(const LayoutContext& c, const DialogRow& row, std::int32_t y, RowLayout& out) {
    const std::int32_t box = c.S(C::kCheckBoxSize);
    const std::int32_t gap = c.S(C::kCheckBoxGap);
    const std::int32_t textHeight = c.Height(DialogFontKind::Body, row.text, std::max(1, c.width - gap - box));
    const std::int32_t lineWidth = c.measurer.Measure(DialogFontKind::Body, row.text, 0).width;
    // Only as wide as the box and the text with a gap on each side of it, so the space to the
    // right is not part of the control. A box of 16, gaps of 8 and a text of 100 give 132; a long
    // text stops at the content width.
    out.controlRect = out.rowRect = {c.left, y, c.left + std::min(box + gap + gap + lineWidth, c.width),
                                     y + std::max(box, textHeight)};
}

void LayoutButtonRow(const LayoutContext& c, const DialogRow& row, std::int32_t y, RowLayout& out) {
    const std::int32_t rowWidth = ButtonRowWidth(c.measurer, c.m, row);
    // Aligned to the right, which works because ButtonRowWidth adds up the same widths and gaps as
    // this loop. With widths 80 and 90, a gap of 8 and a right edge of 400 the row is 178 wide:
    // the buttons take 222 to 302 and 310 to 400.
    std::int32_t x = c.right - rowWidth;
    for (const DialogButton& button : row.buttons) {
        const std::int32_t width = MeasureButtonWidth(c.measurer, c.m, button.text);
        out.buttonRects.push_back({x, y, x + width, y + c.buttonHeight});
        x += width + c.S(C::kButtonGap);
    }
    out.rowRect = {c.right - rowWidth, y, c.right, y + c.buttonHeight};
}

void LayoutListRow(const LayoutContext& c, const DialogRow& row, std::int32_t y, RowLayout& out) {
    const std::int32_t itemHeight = c.bodyLine + 2 * c.S(C::kListItemInsetY);
    std::int32_t lines = row.visibleItems < 1 ? C::kDefaultListLines : row.visibleItems;
    const std::int32_t inset = c.S(C::kBorderWidth) + c.S(C::kListInnerInset);
    // The cap is rounded down to whole lines: a maxHeight of 100, an inset of 3 and items of 20
    // give 94 / 20 = 4 lines. One line is kept in any case, so the box can be higher than a very
    // small cap.
    if (row.maxHeight >= 1)
        lines = std::max(1, std::min(lines, (row.maxHeight - 2 * inset) / std::max(1, itemHeight)));
    out.boxRect = out.rowRect = {c.left, y, c.right, y + 2 * inset + itemHeight * lines};
    out.controlRect = {c.left + inset, y + inset, c.right - inset, out.boxRect.bottom - inset};
    out.itemHeight = itemHeight;
    out.itemInset = c.S(C::kListItemInsetX);
}

}  // namespace

// 96 DPI is the unscaled size: 10 at 144 DPI becomes 15.
std::int32_t ScaleForDpi(std::int32_t value, std::int32_t dpi) { return base::MulDivRounded(value, dpi, 96); }

// Used both for the width of a button row and for its rectangles, so the two agree.
std::int32_t MeasureButtonWidth(TextMeasurer& measurer, const LayoutMetrics& metrics, std::u16string_view text) {
    const std::int32_t textWidth = measurer.Measure(DialogFontKind::Emphasis, text, 0).width;
    return std::max(metrics.S(C::kButtonMinWidth), textWidth + 2 * metrics.S(C::kButtonInsetX));
}

std::u16string WrapPathAtSeparators(TextMeasurer& measurer, std::u16string_view text, std::int32_t maxWidth) {
    std::vector<std::u16string_view> segments;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'\\' || text[i] == u'/') {
            segments.push_back(text.substr(start, i + 1 - start));
            start = i + 1;
        }
    // Skipped when the text ends in a separator, which would otherwise add an empty segment.
    if (start < text.size()) segments.push_back(text.substr(start));
    if (segments.empty()) return {};

    std::u16string result;
    std::u16string line(segments.front());
    // Fills each line until the next segment would pass maxWidth. A single segment wider than that
    // stays whole on its own line, since it has no separator to break at.
    for (std::size_t i = 1; i < segments.size(); ++i) {
        std::u16string candidate = line;
        candidate += segments[i];
        if (measurer.Measure(DialogFontKind::Value, candidate, 0).width > maxWidth) {
            result += line;
            result += u'\n';
            line.assign(segments[i]);
        } else {
            line = std::move(candidate);
        }
    }
    result += line;
    return result;
}

// A maxHeight of 0 means no cap. 50 percent of a work area of 1040 gives 520; the product is taken
// in 64 bits so that it cannot overflow.
void ApplyHeightCaps(std::vector<DialogRow>& rows, std::int32_t workAreaHeight) {
    for (DialogRow& row : rows)
        row.maxHeight = row.maxHeightPercent > 0
                            ? static_cast<std::int32_t>(static_cast<std::int64_t>(row.maxHeightPercent) * workAreaHeight / 100)
                            : 0;
}

DialogLayout LayoutRows(const std::vector<DialogRow>& rows, TextMeasurer& measurer, const LayoutMetrics& metrics) {
    LayoutContext c{measurer, metrics};
    c.bodyLine = measurer.Measure(DialogFontKind::Body, kLineSample, 0).height;
    c.labelLine = measurer.Measure(DialogFontKind::Small, kLineSample, 0).height;
    const std::int32_t buttonTextHeight = measurer.Measure(DialogFontKind::Emphasis, kLineSample, 0).height;
    c.buttonHeight = std::max(c.S(C::kButtonMinHeight), 2 * c.S(C::kButtonInsetY) + buttonTextHeight);

    // The width can only grow from here: a button row that is wider than the configured width
    // widens the whole dialog. It has to be final before labelsStacked and the right edge are
    // worked out from it.
    c.width = c.S(metrics.width);
    for (const DialogRow& row : rows)
        if (row.visible && row.kind == DialogRowKind::ButtonRow && !row.buttons.empty())
            c.width = std::max(c.width, ButtonRowWidth(measurer, metrics, row));

    // Hidden rows are left out here and above, so showing or hiding one can change the widths of
    // the others and calls for a new layout of all rows.
    for (const DialogRow& row : rows)
        if (row.visible && row.kind == DialogRowKind::LabeledEdit && !row.text.empty())
            c.labelColumn = std::max(c.labelColumn, measurer.Measure(DialogFontKind::Small, row.text, 0).width);
    // Compares the label column with a percentage of the content width by multiplying across,
    // which avoids rounding. If the threshold were 40 and the width 400, a column of 160 would
    // stay beside the boxes (16000 < 16000 is false) and one of 161 would stack. The choice holds
    // for all edit rows together.
    c.labelsStacked = static_cast<std::int64_t>(C::kStackedLabelThresholdPercent) * c.width <
                      static_cast<std::int64_t>(100) * c.labelColumn;

    c.left = c.S(C::kSideMargin);
    c.right = c.left + c.width;

    DialogLayout layout;
    layout.contentWidth = c.width;
    // One entry per input row, hidden ones included, so that an index means the same row in both
    // lists.
    layout.rows.resize(rows.size());
    std::int32_t y = c.S(C::kTopMargin);
    bool first = true;
    // This start value is not used: the first visible row skips GapBefore.
    DialogRowKind previous = DialogRowKind::Heading;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DialogRow& row = rows[i];
        RowLayout& out = layout.rows[i];
        if (!row.visible) continue;
        out.visible = true;
        // Gaps separate visible rows only; previous skips hidden ones, so these leave no space
        // behind.
        if (!first) y += c.S(GapBefore(previous, row.kind));
        switch (row.kind) {
            case DialogRowKind::Heading: LayoutTextRow(c, row, DialogFontKind::Heading, y, out); break;
            case DialogRowKind::Text: LayoutTextRow(c, row, DialogFontKind::Body, y, out); break;
            case DialogRowKind::ValueText: LayoutValueRow(c, row, y, out); break;
            case DialogRowKind::LabeledEdit: LayoutEditRow(c, row, y, out); break;
            case DialogRowKind::ReadOnlyBox: LayoutReadOnlyRow(c, row, y, out); break;
            case DialogRowKind::IconText: LayoutIconRow(c, row, y, out); break;
            case DialogRowKind::Choice: LayoutChoiceRow(c, row, y, out); break;
            case DialogRowKind::CheckBox: LayoutCheckBoxRow(c, row, y, out); break;
            case DialogRowKind::ButtonRow: LayoutButtonRow(c, row, y, out); break;
            case DialogRowKind::ListBox: LayoutListRow(c, row, y, out); break;
        }
        y = out.rowRect.bottom;
        previous = row.kind;
        first = false;
    }
    // The left margin is repeated on the right.
    layout.clientWidth = c.width + 2 * c.left;
    layout.clientHeight = y + c.S(C::kBottomMargin);
    return layout;
}

}  // namespace vn::app::dialogs
