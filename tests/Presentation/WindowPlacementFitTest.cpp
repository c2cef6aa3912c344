// Saved rectangles on the monitors of now: kept, centred on the primary, or moved into the best area.
#include <gtest/gtest.h>

#include "Presentation/WindowPlacementFit.h"

namespace vn::app {
namespace {

TEST(FitRectToMonitors, KeepsCentresOrMovesWithoutResizing) {
    const input::ScreenRect primary{0, 0, 1920, 1040};
    const input::ScreenRect second{1920, 0, 3200, 1024};
    const std::vector<input::ScreenRect> areas{primary, second};
    const struct {
        input::ScreenRect saved;
        input::ScreenRect expected;
    } cases[] = {
        {{100, 100, 1000, 800}, {100, 100, 1000, 800}},          // fully visible
        {{-180, 100, 720, 800}, {-180, 100, 720, 800}},          // 80 % visible: kept
        {{-630, 100, 270, 800}, {0, 100, 900, 800}},              // 30 % visible: pulled inside
        {{-3000, 100, 1000, 300}, {0, 100, 4000, 300}},           // wider than every area: at its left edge
        {{1500, 100, 2300, 700}, {1500, 100, 2300, 700}},        // split over two areas, all visible
        {{-10000, -10000, -9100, -9300}, {510, 170, 1410, 870}},  // nowhere: centred on the primary
        {{-600, 100, 300, 800}, {0, 100, 900, 800}},              // a third visible: moved in
        {{3000, 900, 3900, 1600}, {2300, 324, 3200, 1024}},       // mostly off the second monitor
        {{0, 0, 4000, 2000}, {0, 0, 4000, 2000}},                 // larger than any area, visible half
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, INT32_MAX, INT32_MAX}},  // held in 32 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved.left);
        const SavedPlacement fitted = FitRectToMonitors({c.saved, true}, areas, primary);
        EXPECT_EQ(fitted.rect.left, c.expected.left);
        EXPECT_EQ(fitted.rect.top, c.expected.top);
        EXPECT_EQ(fitted.rect.right, c.expected.right);
        EXPECT_EQ(fitted.rect.bottom, c.expected.bottom);
        EXPECT_TRUE(fitted.maximized);
    }
}

TEST(FitRectToMonitors, ATieGoesToTheFirstArea) {
    const std::vector<input::ScreenRect> areas{{0, 0, 1000, 1000}, {1000, 0, 2000, 1000}};
    const SavedPlacement fitted = FitRectToMonitors({{900, 900, 1100, 1300}, false}, areas, areas[1]);
    EXPECT_EQ(fitted.rect.left, 800);
    EXPECT_EQ(fitted.rect.top, 600);
    EXPECT_EQ(fitted.rect.right, 1000);
    EXPECT_EQ(fitted.rect.bottom, 1000);
    EXPECT_FALSE(fitted.maximized);
}

TEST(FitRectToMonitors, OverlapOfEmptyOrDisjointIsZero) {
    EXPECT_EQ(OverlapPercent({5, 5, 5, 10}, {0, 0, 100, 100}), 0.0);
    EXPECT_EQ(OverlapPercent({200, 0, 300, 10}, {0, 0, 100, 100}), 0.0);
    EXPECT_EQ(OverlapPercent({50, 0, 150, 100}, {0, 0, 100, 100}), 50.0);
}

}  // namespace
}  // namespace vn::app
