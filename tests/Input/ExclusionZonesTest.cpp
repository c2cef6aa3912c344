/*
 * Checks the geometry that decides whether a pointer position falls in a screen cell or in a zone
 * where a button or wheel is blocked. Zones are stored as rectangles with an anchor and a mode for
 * each edge and size, and are mapped onto a monitor or window before the point is tested. The
 * expected numbers are exact for ordinary rectangles, while the extreme ones check that nothing
 * overflows. Zones tied to a window take effect only through the calls that are given the window's
 * rectangle.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Input/ExclusionZones.h"
#include "Input/FakeWindowFacts.h"

namespace vn::input {
namespace {

using config::ZoneAnchor;
using config::ZoneEdgeMode;
using config::ZoneSizeMode;

TEST(RegionCellAt, CellsAndEdges) {
    // Cells count from 1, row first. In a 3 by 3 layout a cell is 640 by 360 pixels, so (1900, 10)
    // lies in row 1, column 3. Points outside are moved to the nearest cell. The last row has its
    // left and right swapped and a height that does not fit in an int.
    const ScreenRect screen{0, 0, 1920, 1080};
    const struct {
        ScreenPoint point;
        ScreenRect rect;
        config::RegionLayout layout;
        config::RegionCell expected;
    } kRows[] = {
        {{1900, 10}, screen, {true, 3, 3}, {1, 3}},
        {{-5, 500}, screen, {true, 3, 3}, {2, 1}},         // left of the rectangle: column 1
        {{5000, 5000}, screen, {true, 3, 3}, {3, 3}},
        {{100, 100}, screen, {true, 0, 0}, {1, 1}},        // 0 rows and columns count as 1
        {{1, 1}, {0, 0, 1, 1}, {true, 4, 4}, {2, 2}},      // cells below 2 pixels count as 1
        {{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN, INT_MIN, INT_MAX}, {true, 255, 255}, {255, 1}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::to_string(row.point.x) + "," + std::to_string(row.point.y));
        EXPECT_EQ(RegionCellAt(row.point, row.rect, row.layout), row.expected);
    }
}

// The left and width modes are not set here, so tests that need others assign them afterwards. The
// zone blocks the right button and the vertical wheel, which leaves the left button and the
// horizontal wheel as the cases that pass.
config::ExclusionZone Zone(ScreenRect rect, ZoneAnchor anchor, ZoneEdgeMode topMode = ZoneEdgeMode::FixedEdge,
                           ZoneSizeMode heightMode = ZoneSizeMode::Fixed) {
    config::ExclusionZone zone;
    zone.left = rect.left;
    zone.top = rect.top;
    zone.right = rect.right;
    zone.bottom = rect.bottom;
    zone.anchor = anchor;
    zone.top_mode = topMode;
    zone.height_mode = heightMode;
    zone.buttons = {config::kButtonRight};
    zone.vertical_wheel = true;
    return zone;
}

TEST(MapZoneRect, WindowZonesFollowTheWindow) {
    const ScreenRect monitor{0, 0, 1920, 1080};
    const ScreenRect halfWindow{100, 100, 1060, 640};  // half as wide and high as its monitor
    const config::ExclusionZone topBand = Zone({0, 0, 1920, 40}, ZoneAnchor::RelativeToWindow);
    config::ExclusionZone fixedEdges = topBand;
    fixedEdges.width_mode = ZoneSizeMode::FixedEdge;
    // The stored right edge touches the monitor's right edge, so it stays on the window's right
    // edge at 1060. The height keeps its 40 pixels: 100 + 40 = 140.
    EXPECT_EQ(MapZoneRect(fixedEdges, monitor, monitor, halfWindow), (ScreenRect{100, 100, 1060, 140}));
    config::ExclusionZone scaled = Zone({0, 0, 1920, 40}, ZoneAnchor::RelativeToWindow, ZoneEdgeMode::Scale, ZoneSizeMode::Scale);
    scaled.width_mode = ZoneSizeMode::Scale;
    // At half scale the width of 1920 becomes 960 and the height of 40 becomes 20, hence 1060 and
    // 120.
    EXPECT_EQ(MapZoneRect(scaled, monitor, monitor, halfWindow), (ScreenRect{100, 100, 1060, 120}));
    config::ExclusionZone lower = Zone({0, 540, 200, 600}, ZoneAnchor::RelativeToWindow, ZoneEdgeMode::Scale);
    lower.left_mode = ZoneEdgeMode::Scale;
    // The position scales but the size does not: 540 / 2 + 100 = 370 for the top, then the full
    // 200 by 60.
    EXPECT_EQ(MapZoneRect(lower, monitor, monitor, halfWindow), (ScreenRect{100, 370, 300, 430}));
    // A fixed zone is its stored rectangle.
    EXPECT_EQ(MapZoneRect(Zone({5, 6, 7, 8}, ZoneAnchor::Fixed), monitor, monitor, halfWindow), (ScreenRect{5, 6, 7, 8}));
    // A size past the target's edge is cut there; past it altogether it is empty.
    const config::ExclusionZone wide = Zone({1800, 0, 3000, 40}, ZoneAnchor::RelativeToScreen);
    EXPECT_EQ(MapZoneRect(wide, monitor, monitor, monitor), (ScreenRect{1800, 0, 1920, 40}));
}

TEST(MapZoneRect, ExtremeOffsetsDoNotOverflow) {
    config::ExclusionZone zone = Zone({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, ZoneAnchor::RelativeToWindow, ZoneEdgeMode::Scale,
                                      ZoneSizeMode::Scale);
    zone.left_mode = ZoneEdgeMode::Scale;
    zone.width_mode = ZoneSizeMode::FixedEdge;
    const ScreenRect huge{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    const ScreenRect tiny{0, 0, 1, 1};
    // Scaling from a one-pixel monitor to a target as wide as the int range goes far beyond int.
    // The exact result is left open; it must be a rectangle whose edges are in order and which
    // does not start left of the target.
    const ScreenRect result = MapZoneRect(zone, tiny, tiny, huge);
    EXPECT_LE(result.left, result.right);
    EXPECT_LE(result.top, result.bottom);
    EXPECT_GE(result.left, huge.left);
}

TEST(ZoneBlocks, EdgesAnchorsAndKinds) {
    fakes::FakeWindowFacts monitors;
    const ScreenRect first = fakes::FakeWindowFacts::kMonitor;
    const ScreenRect second{1920, 0, 3840, 1080};
    std::vector<config::ExclusionZone> zones{Zone({0, 0, 100, 100}, ZoneAnchor::Fixed),
                                             Zone({1820, 0, 1920, 50}, ZoneAnchor::RelativeToScreen),
                                             Zone({0, 0, 1920, 40}, ZoneAnchor::RelativeToWindow)};
    // The left edge belongs to a zone and the right edge does not, so x = 99 is inside a zone from
    // 0 to 100 and x = 100 is outside.
    EXPECT_TRUE(ZoneBlocksButton(zones, config::kButtonRight, {99, 50}, first, monitors));
    EXPECT_FALSE(ZoneBlocksButton(zones, config::kButtonRight, {100, 50}, first, monitors));  // right edge is outside
    EXPECT_FALSE(ZoneBlocksButton(zones, config::kButtonLeft, {50, 50}, first, monitors));
    // A screen zone keeps its offset from its monitor's corner on the other monitor.
    EXPECT_TRUE(ZoneBlocksButton(zones, config::kButtonRight, {3800, 10}, second, monitors));
    EXPECT_FALSE(ZoneBlocksButton(zones, config::kButtonRight, {3800, 60}, second, monitors));
    EXPECT_TRUE(ZoneBlocksWheel(zones, false, {10, 10}, first, monitors));
    // The flag picks the wheel: false asks about the vertical one, which the zones block, and true
    // about the other.
    EXPECT_FALSE(ZoneBlocksWheel(zones, true, {10, 10}, first, monitors));
    // Window zones are only tested against the window.
    const ScreenRect window{500, 300, 1460, 840};
    // The point lies in the window zone's stored band of 0 to 40, so this would be true if that
    // zone were tested against the monitor.
    EXPECT_FALSE(ZoneBlocksButton(zones, config::kButtonRight, {600, 20}, first, monitors));
    // The window's top is at 300 and the band keeps its height of 40, so it ends at 340: y = 320
    // and 339 are inside, 340 is not.
    EXPECT_TRUE(ZoneBlocksButtonInWindow(zones, config::kButtonRight, {600, 320}, first, window, monitors));
    EXPECT_FALSE(ZoneBlocksButtonInWindow(zones, config::kButtonRight, {600, 340}, first, window, monitors));
    EXPECT_TRUE(ZoneBlocksWheelInWindow(zones, false, {600, 339}, first, window, monitors));
    // Asks again about a point that was blocked a moment ago, so the inactive flag alone accounts
    // for the change.
    zones[2].active = false;
    EXPECT_FALSE(ZoneBlocksWheelInWindow(zones, false, {600, 339}, first, window, monitors));
}

}  // namespace
}  // namespace vn::input
