/*
 * Checks the arithmetic behind the hint box with plain numbers and no window: its place in a work
 * area, border colour, font height, DPI scaling, and alpha when steady and while fading. The tests
 * share only a constant work area and can run in any order. Their expected values pin the
 * rounding, which is not the same for all of these functions.
 */
#include "Presentation/Hint/HintPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vn::app {
namespace {

const input::ScreenRect kWork{0, 0, 1280, 760};

TEST(HintPlacement, PlacesOnTheGridAtCustomPointsAndAroundTheCursor) {
    // The box is 200 by 50. It stands 12 pixels from the cursor and switches side on each axis
    // separately: 1270 + 12 + 200 passes 1280, so x becomes 1270 - 200 - 12 = 1058. The grid
    // margin is 16, so the right column starts at 1280 - 200 - 16 = 1064.
    const struct {
        const char* name;
        config::HintPosition position;
        input::ScreenPoint anchor;
        input::ScreenPoint expected;
    } kCases[] = {
        {"below right", config::HintPosition::FollowCursor, {100, 100}, {112, 112}},
        {"near the bottom right: above left", config::HintPosition::FollowCursor, {1270, 750}, {1270 - 200 - 12, 750 - 50 - 12}},
        {"near the right edge: below left", config::HintPosition::FollowCursor, {1270, 100}, {1058, 112}},
        {"near the bottom: above right", config::HintPosition::FollowCursor, {100, 750}, {112, 688}},
        {"outside every work area: below right", config::HintPosition::FollowCursor, {5000, 5000}, {5012, 5012}},
        {"top left", config::HintPosition::TopLeft, {}, {16, 16}},
        {"top centre", config::HintPosition::TopCenter, {}, {540, 16}},
        {"top right", config::HintPosition::TopRight, {}, {1064, 16}},
        {"middle centre", config::HintPosition::MiddleCenter, {}, {540, 355}},
        {"bottom left", config::HintPosition::BottomLeft, {}, {16, 694}},
        {"bottom right", config::HintPosition::BottomRight, {}, {1064, 694}},
        {"custom, unclamped", config::HintPosition::Custom, {}, {-3000, 9000}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        config::HintWindowSettings settings;
        settings.position = row.position;
        // Set for every row, so the rows other than Custom also show that these offsets are
        // ignored there.
        settings.custom_offset_x = -3000;
        settings.custom_offset_y = 9000;
        EXPECT_EQ(PlaceHint(row.anchor, 200, 50, settings, kWork), row.expected);
    }
}

TEST(HintPlacement, GridTruncatesTowardZeroOnOddWorkAreas) {
    // Half the free space is truncated before the edge is added: (100 - 11) / 2 gives 44, and -100
    // + 44 = -56. Halving the sum of the edges would give -55.
    EXPECT_EQ(PlaceOnGrid(1, 1, 11, 11, input::ScreenRect{-100, -100, 0, 0}), (input::ScreenPoint{-56, -56}));
    EXPECT_EQ(PlaceOnGrid(2, 2, 10, 10, input::ScreenRect{1280, 0, 2560, 1024}), (input::ScreenPoint{2534, 998}));
}

TEST(HintPlacement, BorderLeansAwayFromTheBackground) {
    // The shift is truncated per channel before it is applied: 15% of 0xF5 (245) is 36.75, and 245
    // - 36 = 209, or 0xD1.
    const struct {
        std::uint32_t background;
        std::uint32_t border;
    } kCases[] = {
        {0xFFF7F7F5, 0xD2D2D1},  // light: 15% towards black
        {0xFF202020, 0x414141},  // dark: 15% towards white
        {0x00000000, 0x262626},  // alpha ignored
        {0xFFFFFFFF, 0xD9D9D9},
        {0xFF7F7F7F, 0x929292},  // luminance 127,000: still dark
        {0xFF808080, 0x6D6D6D},  // 128,000: light
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.background);
        EXPECT_EQ(HintBorderColor(row.background), row.border);
    }
}

TEST(HintPlacement, FontHeightsAndScalesRoundHalfAwayAndStayBounded) {
    EXPECT_EQ(FontHeightForPoints(14, 96), -19);  // 18.67
    EXPECT_EQ(FontHeightForPoints(14, 144), -28);
    EXPECT_EQ(FontHeightForPoints(12, 96), -16);
    EXPECT_EQ(FontHeightForPoints(3, 12), -1);  // 0.5 rounds away from zero
    EXPECT_EQ(FontHeightForPoints(0, 96), 0);
    EXPECT_EQ(FontHeightForPoints(std::numeric_limits<std::uint32_t>::max(), 96), -1333);  // capped at 1,000 pt
    // The base is 96 dpi, so 1 at 144 dpi is 1.5 and becomes 2. A result beyond the 32-bit range
    // stays at the maximum.
    EXPECT_EQ(ScaleForDpi(10, 144), 15);
    EXPECT_EQ(ScaleForDpi(1, 144), 2);
    EXPECT_EQ(ScaleForDpi(-1, 144), -2);
    EXPECT_EQ(ScaleForDpi(std::numeric_limits<std::int32_t>::max(), 960), std::numeric_limits<std::int32_t>::max());
}

TEST(HintPlacement, AlphaFromOpacityTruncatesAndTamesNaN) {
    // 0.85 * 255 = 216.75 becomes 216. NaN gives an opaque hint, and values outside 0 to 1 are
    // clamped.
    EXPECT_EQ(AlphaFromOpacity(0.85), 216);
    EXPECT_EQ(AlphaFromOpacity(1.0), 255);
    EXPECT_EQ(AlphaFromOpacity(0.05), 12);
    EXPECT_EQ(AlphaFromOpacity(std::nan("")), 255);
    EXPECT_EQ(AlphaFromOpacity(7.0), 255);
    EXPECT_EQ(AlphaFromOpacity(-1.0), 0);
}

TEST(HintPlacement, FadeLowersTheAlphaUntilTheFadeTimeIsOver) {
    std::uint8_t alpha = 0;
    ASSERT_TRUE(FadeAlpha(216, 0, 300, alpha));
    EXPECT_EQ(alpha, 216);
    ASSERT_TRUE(FadeAlpha(216, 150, 300, alpha));
    EXPECT_EQ(alpha, 108);
    // 216 * 1 / 300 = 0.72 still gives 1; at 300 ms the false return, not an alpha of 0, marks the
    // end.
    ASSERT_TRUE(FadeAlpha(216, 299, 300, alpha));
    EXPECT_EQ(alpha, 1);
    EXPECT_FALSE(FadeAlpha(216, 300, 300, alpha));
    EXPECT_FALSE(FadeAlpha(216, 0, 0, alpha));
}

}  // namespace
}  // namespace vn::app
