/*
 * Checks the dialog layout as plain arithmetic: rows and metrics go in, rectangles in pixels come
 * out, and no window is created. A fake measurer gives fixed text sizes, 7 pixels a character
 * unless a case sets a width, so each expected number can be worked out by hand. At 96 dpi the
 * content starts at 22, 20 and is 420 wide, which puts its right edge at 442. The last two cases
 * cover the row model that the layout reads.
 */
#include "Presentation/Dialogs/DialogLayout.h"

#include <gtest/gtest.h>

#include "Presentation/Dialogs/FakeTextMeasurer.h"

namespace vn::app::dialogs {
namespace {

using testing::FakeTextMeasurer;

// The width is given for 96 dpi and scaled by the layout: 420 at 144 dpi becomes 630.
LayoutMetrics At(int dpi, int width = 420) {
    LayoutMetrics metrics;
    metrics.dpi = dpi;
    metrics.width = width;
    metrics.scrollBarWidth = 17;
    return metrics;
}

DialogRow EditRow(std::u16string label) { return MakeEditRow(1, std::move(label), false); }

// The scale is dpi / 96. At 144 dpi 7 gives 10.5 and so 11, and -7 gives -11, not -10; at 120 dpi
// 3 gives 3.75 and so 4.
TEST(DialogLayout, ScalesHalfAwayFromZero) {
    const struct {
        int value, dpi, expected;
    } kRows[] = {{22, 144, 33}, {7, 144, 11}, {1, 144, 2}, {420, 144, 630}, {-1, 144, -2},
                 {-7, 144, -11}, {22, 96, 22},  {0, 144, 0},   {3, 120, 4}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::to_string(row.value) + " at " + std::to_string(row.dpi));
        EXPECT_EQ(ScaleForDpi(row.value, row.dpi), row.expected);
    }
}

TEST(DialogLayout, DefaultContentWidthAndMarginsAt144Dpi) {
    FakeTextMeasurer measurer;
    const DialogLayout layout = LayoutRows({MakeTextRow(1, u"Hello")}, measurer, At(144));
    EXPECT_EQ(layout.contentWidth, 630);
    // The margins scale by 1.5: 22 at the sides to 33, 20 at the top to 30, 18 at the bottom to
    // 27. The line height of 20 is the measurer's and is not scaled again.
    EXPECT_EQ(layout.clientWidth, 630 + 2 * 33);
    EXPECT_EQ(layout.rows[0].rowRect, (LayoutRect{33, 30, 33 + 630, 30 + 20}));
    EXPECT_EQ(layout.clientHeight, 30 + 20 + 27);
}

TEST(DialogLayout, AWideButtonRowWidensTheDialog) {
    FakeTextMeasurer measurer;
    measurer.widths = {{u"Left", 218}, {u"Right", 218}};  // 218 + 2 × 14 = 246 each, 246 + 8 + 246 = 500
    const DialogLayout layout =
        LayoutRows({MakeButtonRow(6, {{1, u"Left", true, false}, {2, u"Right", false, true}})}, measurer, At(96));
    // The buttons need 500, more than the 420 asked for, so the content grows instead of the
    // buttons shrinking; the two margins of 22 make 544.
    EXPECT_EQ(layout.contentWidth, 500);
    EXPECT_EQ(layout.clientWidth, 544);
    ASSERT_EQ(layout.rows[0].buttonRects.size(), 2u);
    // Buttons are max(32, 2 × 7 + 20) = 34 high.
    EXPECT_EQ(layout.rows[0].buttonRects[0], (LayoutRect{22, 20, 268, 54}));
    EXPECT_EQ(layout.rows[0].buttonRects[1], (LayoutRect{276, 20, 522, 54}));
}

TEST(DialogLayout, ButtonsAreRightAlignedAndAnEmptyRowKeepsItsHeight) {
    FakeTextMeasurer measurer;
    const DialogLayout layout =
        LayoutRows({MakeTextRow(1, u"Text"), MakeButtonRow(6, {{1, u"OK", true, true}}), MakeButtonRow(7, {})},
                   measurer, At(96));
    // OK measures 14 and would need 14 + 28 = 42, so the minimum width of 84 applies. The row
    // starts at 58: the text ends at 40 and the gap before buttons is 18.
    EXPECT_EQ(layout.rows[1].buttonRects[0], (LayoutRect{442 - 84, 58, 442, 92}));
    // Without buttons the row has no width and sits at the right edge, but still takes 34 pixels
    // and its gap.
    EXPECT_EQ(layout.rows[2].rowRect, (LayoutRect{442, 110, 442, 144}));
    EXPECT_EQ(layout.clientHeight, 144 + 18);
}

TEST(DialogLayout, WideLabelsAreStackedNarrowOnesStandInAColumn) {
    const struct {
        // The limit is 40 % of the content, 168 of 420. A label of exactly 168 still stands beside
        // its box, one of 170 goes above it.
        int labelWidth;
        bool stacked;
        LayoutRect box;
    } kRows[] = {
        {170, true, {22, 20 + 18 + 4, 442, 20 + 18 + 4 + 34}},  // 40 × 420 < 100 × 170
        {168, false, {22 + 168 + 12, 20, 442, 20 + 34}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.labelWidth);
        FakeTextMeasurer measurer;
        measurer.widths = {{u"Password:", row.labelWidth}};
        const DialogLayout layout = LayoutRows({EditRow(u"Password:")}, measurer, At(96));
        EXPECT_EQ(layout.rows[0].labelAbove, row.stacked);
        EXPECT_EQ(layout.rows[0].boxRect, row.box);
        // The edit sits inside the box, one body line high, centred.
        EXPECT_EQ(layout.rows[0].controlRect.left, row.box.left + 9);
        // The box is 34 high, so 7 pixels above and below leave the 20 of one line.
        EXPECT_EQ(layout.rows[0].controlRect.top, row.box.top + 7);
        EXPECT_EQ(layout.rows[0].controlRect.Height(), 20);
    }
}

TEST(DialogLayout, AnEditWithoutLabelSpansTheContent) {
    FakeTextMeasurer measurer;
    const DialogLayout layout = LayoutRows({EditRow(u"")}, measurer, At(96));
    // An empty label reserves neither a column nor the gap of 12; the box begins at the margin.
    EXPECT_EQ(layout.rows[0].boxRect, (LayoutRect{22, 20, 442, 54}));
    EXPECT_TRUE(layout.rows[0].labelRect.Empty());
}

TEST(DialogLayout, PathsBreakOnlyAfterSeparators) {
    FakeTextMeasurer measurer;  // 7 pixels a character
    const struct {
        std::u16string_view text;
        int width;
        std::u16string_view expected;
    } kRows[] = {
        {u"D:\\Data\\Reports\\2024\\summary.txt", 100, u"D:\\Data\\\nReports\\2024\\\nsummary.txt"},
        {u"D:\\Data\\Reports\\2024\\summary.txt", 1000, u"D:\\Data\\Reports\\2024\\summary.txt"},
        {u"averyveryverylongname.txt", 50, u"averyveryverylongname.txt"},
        {u"/usr/averyveryverylongname/x", 50, u"/usr/\naveryveryverylongname/\nx"},
        {u"", 50, u""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::string(row.text.begin(), row.text.end()));
        EXPECT_EQ(WrapPathAtSeparators(measurer, row.text, row.width), row.expected);
    }
}

TEST(DialogLayout, AReadOnlyBoxIsCappedByItsShareOfTheWorkArea) {
    FakeTextMeasurer measurer;
    std::vector<DialogRow> rows{MakeReadOnlyTextRow(5, std::u16string(4000, u'x'), 25),
                                MakeReadOnlyTextRow(6, u"short", 25)};
    ApplyHeightCaps(rows, 1000);
    // 25 % of a work area of 1000.
    EXPECT_EQ(rows[0].maxHeight, 250);
    const DialogLayout layout = LayoutRows(rows, measurer, At(96));
    EXPECT_EQ(layout.rows[0].boxRect.Height(), 250);
    EXPECT_TRUE(layout.rows[0].needsScrollBar);
    EXPECT_EQ(layout.rows[1].boxRect.Height(), 18 + 2 * 7);
    EXPECT_FALSE(layout.rows[1].needsScrollBar);
    rows[0].maxHeightPercent = 0;
    ApplyHeightCaps(rows, 1000);
    // A share of 0 clears the cap that the first call left, and a cap of 0 means no limit.
    EXPECT_EQ(rows[0].maxHeight, 0);
}

TEST(DialogLayout, ListLinesAreClampedByTheCap) {
    const struct {
        // Zero or fewer visible items mean the default of 10. The cap then takes off the two
        // insets of 4 and counts whole lines of 32: (100 - 8) / 32 gives 2. One line always stays,
        // so a cap of 10 still yields a box of 40.
        int visibleItems, maxHeight, lines;
    } kRows[] = {{0, 0, 10}, {3, 0, 3}, {0, 100, 2}, {0, 10, 1}, {-4, 1000, 10}, {5, 1000, 5}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::to_string(row.visibleItems) + " / " + std::to_string(row.maxHeight));
        FakeTextMeasurer measurer;
        DialogRow list;
        list.kind = DialogRowKind::ListBox;
        list.visibleItems = row.visibleItems;
        list.maxHeight = row.maxHeight;
        const DialogLayout layout = LayoutRows({list}, measurer, At(96));
        EXPECT_EQ(layout.rows[0].itemHeight, 32);
        EXPECT_EQ(layout.rows[0].itemInset, 8);
        EXPECT_EQ(layout.rows[0].boxRect.Height(), 2 * 4 + 32 * row.lines);
    }
}

TEST(DialogLayout, GapsFollowTheKindsOfNeighbours) {
    FakeTextMeasurer measurer;
    DialogRow heading;
    heading.kind = DialogRowKind::Heading;
    heading.text = u"H";
    DialogRow hidden = MakeTextRow(9, u"hidden");
    hidden.visible = false;
    DialogRow list;
    list.kind = DialogRowKind::ListBox;
    const std::vector<DialogRow> rows{heading, hidden, MakeChoiceRow(1, u"A", u""), MakeChoiceRow(2, u"B", u"d"),
                                      MakeTextRow(3, u"T"), EditRow(u""), list, MakeButtonRow(6, {{1, u"OK", true, true}})};
    const DialogLayout layout = LayoutRows(rows, measurer, At(96));
    // Measured from the bottom of one row to the top of another, so it can also span the hidden
    // row.
    const auto gap = [&](int previous, int current) {
        return layout.rows[current].rowRect.top - layout.rows[previous].rowRect.bottom;
    };
    EXPECT_FALSE(layout.rows[1].visible);
    // Rows 0 and 2 have the hidden row between them, and the gap is still 8: a hidden row adds
    // neither height nor a gap of its own.
    EXPECT_EQ(gap(0, 2), 8);   // after a heading
    EXPECT_EQ(gap(2, 3), 6);   // between choices
    EXPECT_EQ(gap(3, 4), 12);  // after a choice
    EXPECT_EQ(gap(4, 5), 12);
    EXPECT_EQ(gap(5, 6), 6);   // edit to list
    EXPECT_EQ(gap(6, 7), 18);  // before buttons
    // A choice with a description: title, gap, description inside the insets.
    EXPECT_EQ(layout.rows[3].boxRect.Height(), 2 * 10 + 20 + 2 + 18);
    EXPECT_EQ(layout.rows[3].detailRect.top, layout.rows[3].controlRect.bottom + 2);
}

TEST(DialogLayout, CalloutsPlaceTheIconAfterTheStrip) {
    FakeTextMeasurer measurer;
    const DialogLayout layout = LayoutRows({MakeIconRow(1, DialogIcon::Warning, u"Careful", true)}, measurer, At(96));
    const RowLayout& row = layout.rows[0];
    // From the left: margin 22, strip 3, inset 12. From the top: margin 20, inset 10, and 2 more
    // to centre the icon of 16 on a text line of 20.
    EXPECT_EQ(row.iconRect, (LayoutRect{22 + 3 + 12, 20 + 10 + 2, 22 + 3 + 12 + 16, 20 + 10 + 2 + 16}));
    EXPECT_EQ(row.controlRect.left, 22 + 3 + 12 + 16 + 8);
    EXPECT_EQ(row.controlRect.right, 442 - 12);
    EXPECT_EQ(row.boxRect.Height(), 20 + 2 * 10);
}

TEST(DialogLayout, ACheckBoxIsAsWideAsItsText) {
    FakeTextMeasurer measurer;
    DialogRow check;
    check.kind = DialogRowKind::CheckBox;
    check.text = u"Remember";  // 56 pixels
    const DialogLayout layout = LayoutRows({check}, measurer, At(96));
    // The control ends at 106 instead of stretching to 442.
    EXPECT_EQ(layout.rows[0].controlRect, (LayoutRect{22, 20, 22 + 16 + 6 + 6 + 56, 20 + 20}));
}

TEST(DialogModel, AMovedFromRowKeepsNumbersAndLosesTexts) {
    DialogRow row = MakeChoiceRow(2001, u"Title", u"Description");
    // The button and the length are set so that the checks below mean something; an empty button
    // list would be empty after the move in any case.
    row.buttons.push_back({1, u"OK", true, true});
    row.maxLength = 9;
    DialogRow moved = std::move(row);
    EXPECT_EQ(moved.text, u"Title");
    EXPECT_EQ(row.id, 2001);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(row.kind, DialogRowKind::Choice);
    EXPECT_EQ(row.maxLength, 9);
    EXPECT_TRUE(row.visible);
    // The standard leaves a moved-from string in a valid but unspecified state, so the emptiness
    // checked here is a promise of the row type itself.
    EXPECT_TRUE(row.text.empty());
    EXPECT_TRUE(row.detail.empty());
    EXPECT_TRUE(row.buttons.empty());
}

TEST(DialogModel, OperationsFindTheFirstRowWithAnId) {
    const std::vector<DialogRow> rows{MakeTextRow(4, u"a"), MakeTextRow(7, u"b"), MakeTextRow(7, u"c")};
    // Two rows share id 7, and the lower index is returned. With no match the result is -1, which
    // must be checked before it is used as an index.
    EXPECT_EQ(FindRowIndex(rows, 7), 1);
    EXPECT_EQ(FindRowIndex(rows, 8), -1);
}

}  // namespace
}  // namespace vn::app::dialogs
