/*
 * Checks the arithmetic behind message panels: the panel size and line rectangles that follow from
 * measured text, and the spot a panel gets in a work area. Text sizes go in as plain numbers, so
 * no window or font is involved.
 */
#include "Presentation/Messages/DisplayMessageLayout.h"

#include <gtest/gtest.h>

namespace vn::app {
namespace {

TEST(DisplayMessageLayout, PanelSizesAndLineRectangles) {
    DisplayMessageOptions options;
    // At 96 dpi the default margin is 15 and the gap 4, so both lines give 150 + 2 * 15 = 180 wide
    // and 15 + 20 + 4 + 30 + 15 = 84 high. At 144 dpi the margin of 22.5 becomes 23 and the gap 6,
    // while the text sizes are taken as already measured.
    const struct {
        const char* name;
        std::uint32_t dpi;
        MessageTextSize title;
        MessageTextSize message;
        std::int32_t width, height;
        input::ScreenRect titleRect, messageRect;
    } kCases[] = {
        {"both lines", 96, {100, 20, true}, {150, 30, true}, 180, 84, {15, 15, 165, 35}, {15, 39, 165, 69}},
        {"no title: no gap", 96, {}, {150, 30, true}, 180, 60, {}, {15, 15, 165, 45}},
        {"no message", 96, {100, 20, true}, {}, 130, 50, {15, 15, 115, 35}, {}},
        {"both empty: 2m by 2m", 96, {}, {}, 30, 30, {}, {}},
        {"144 dpi scales margin and gap", 144, {100, 20, true}, {150, 30, true}, 196, 102, {23, 23, 173, 43}, {23, 49, 173, 79}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        const MessageLayout layout = LayoutMessagePanel(options, row.dpi, row.title, row.message);
        EXPECT_EQ(layout.width, row.width);
        EXPECT_EQ(layout.height, row.height);
        EXPECT_EQ(layout.titleRect, row.titleRect);
        EXPECT_EQ(layout.messageRect, row.messageRect);
    }
}

TEST(DisplayMessageLayout, MarginIsCappedAndAZeroMarginEmptyPanelIsOnePixel) {
    DisplayMessageOptions options;
    options.innerMargin = 2'000'000'000;
    // Twice a margin capped at 1000; doubling the raw value would not fit in 32 bits.
    EXPECT_EQ(LayoutMessagePanel(options, 96, {}, {}).width, 2000);
    options.innerMargin = 0;
    const MessageLayout empty = LayoutMessagePanel(options, 96, {}, {});
    EXPECT_EQ(empty.width, 1);
    EXPECT_EQ(empty.height, 1);
}

TEST(DisplayMessageLayout, PlacesOnTheNinePlacesOrAtThePoint) {
    const input::ScreenRect work{0, 0, 1280, 760};
    // Places 0 to 8 run row by row, 16 pixels from the edges: the right column is 1280 - 200 - 16
    // = 1064 and the middle row (760 - 50) / 2 = 355. Place 9 takes the point as it is.
    const struct {
        std::int32_t location;
        input::ScreenPoint expected;
    } kCases[] = {
        {0, {16, 16}},    {1, {540, 16}},   {2, {1064, 16}},  {3, {16, 355}},   {4, {540, 355}},
        {5, {1064, 355}}, {6, {16, 694}},   {7, {540, 694}},  {8, {1064, 694}}, {9, {100, 200}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.location);
        DisplayMessageOptions options;
        options.location = row.location;
        options.pointX = 100;
        options.pointY = 200;
        EXPECT_EQ(PlaceMessage(options, 200, 50, work), row.expected);
    }
}

}  // namespace
}  // namespace vn::app
