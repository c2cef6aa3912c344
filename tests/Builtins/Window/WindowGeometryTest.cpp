/*
 * Checks the window arithmetic on literal numbers, without any desktop or window. Rectangles are
 * written as left, top, right and bottom, while a FrameRequest holds x, y, width and height, so
 * the same four numbers mean different things in the two. The placement tests run from snapping,
 * clipping and centring to the measured error and the conversion into a window's own DPI space;
 * point mapping and path cutting stand apart. Rows at the int32 limits recur throughout, because
 * differences of two such coordinates need 64 bits.
 */
#include "Builtins/Window/WindowGeometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace vn::scripting {
namespace {

// With both limits in one rectangle the width is 4294967295, which does not fit in 32 bits. Any
// step that subtracts in 32 bits shows up in the rows that use them.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Positions 0 to 3 are halves, 4 to 7 quarters, 8 to 10 vertical thirds and 11 the centre. Only
// the last expected value depends on the 800 by 600 size: (1920 - 800) / 2 = 560 and (1040 - 600)
// / 2 = 220.
TEST(WindowGeometry, SnapRectanglesOfEveryPosition) {
    const ScreenRect area{0, 0, 1920, 1040};
    const struct {
        std::uint64_t position;
        ScreenRect expected;
    } rows[] = {
        {0, {0, 0, 960, 1040}},      {1, {960, 0, 1920, 1040}},   {2, {0, 0, 1920, 520}},
        {3, {0, 520, 1920, 1040}},   {4, {0, 0, 960, 520}},       {5, {960, 0, 1920, 520}},
        {6, {0, 520, 960, 1040}},    {7, {960, 520, 1920, 1040}}, {8, {0, 0, 640, 1040}},
        {9, {640, 0, 1280, 1040}},   {10, {1280, 0, 1920, 1040}}, {11, {560, 220, 1360, 820}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.position);
        const std::optional<ScreenRect> snapped = SnapRectangle(row.position, area, 800, 600);
        ASSERT_TRUE(snapped);
        EXPECT_EQ(*snapped, row.expected);
    }
}

TEST(WindowGeometry, SnapPositionsOutsideTheTableGiveNothing) {
    // The position is 64 bits wide and must be checked before any narrowing: 1 << 32 cut to 32
    // bits would be 0 and snap to the left half. A script's -1 arrives as the largest unsigned
    // value.
    for (const std::uint64_t position : {std::uint64_t{12}, static_cast<std::uint64_t>(-1), std::uint64_t{1} << 32}) {
        SCOPED_TRACE(position);
        EXPECT_FALSE(SnapRectangle(position, {0, 0, 100, 100}, 1, 1));
    }
}

TEST(WindowGeometry, SnapHalvesTruncateAndExtremeAreasSaturate) {
    EXPECT_EQ(SnapRectangle(0, {0, 0, 1001, 999}, 0, 0)->right, 500);
    EXPECT_EQ(SnapRectangle(2, {0, 0, 1001, 999}, 0, 0)->bottom, 499);
    // A negative width truncates toward zero too.
    EXPECT_EQ(SnapRectangle(0, {0, 0, -5, 10}, 0, 0)->right, -2);
    // The whole int32 range: W does not fit 32 bits, yet the thirds are exact.
    const ScreenRect whole{kMin, kMin, kMax, kMax};
    // Half of 4294967295 is 2147483647, and kMin plus that is -1.
    EXPECT_EQ(*SnapRectangle(0, whole, 0, 0), (ScreenRect{kMin, kMin, -1, kMax}));
    // Two thirds of the width are 2863311530, and kMin plus that is 715827882. Multiplying before
    // dividing needs the 64-bit width.
    EXPECT_EQ(SnapRectangle(10, whole, 0, 0)->left, 715827882);
    // A centred window far larger than the area: its edges saturate instead of wrapping.
    EXPECT_EQ(*SnapRectangle(11, {kMax - 10, 0, kMax, 10}, kMax, 4), (ScreenRect{1073741819, 3, kMax, 7}));
}

// A rectangle that overlaps the area is only cut: 1800 to 2000 keeps its left edge and becomes 120
// wide. One wholly outside is first moved in at full size, so 3000 to 3400 lands at 1920 - 400 =
// 1520. If it is also larger than the area, it is cut after the move. An empty rectangle inside
// stays where it is with size 0.
TEST(WindowGeometry, ClipSlidesInThenCuts) {
    const ScreenRect area{0, 0, 1920, 1040};
    const struct {
        const char* name;
        ScreenRect bounds;
        FrameRequest expected;
    } rows[] = {
        {"inside", {100, 100, 500, 400}, {100, 100, 400, 300}},
        {"over the right edge", {1800, 100, 2000, 300}, {1800, 100, 120, 200}},
        {"wholly off to the right", {3000, 100, 3400, 300}, {1520, 100, 400, 200}},
        {"wholly off and larger", {-5000, -5000, -2000, -1000}, {0, 0, 1920, 1040}},
        {"empty", {10, 10, 10, 10}, {10, 10, 0, 0}},
        {"int32 limits", {kMin, kMin, kMax, kMax}, {0, 0, 1920, 1040}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const FrameRequest clipped = ClipToArea(row.bounds, area);
        EXPECT_EQ(clipped.x, row.expected.x);
        EXPECT_EQ(clipped.y, row.expected.y);
        EXPECT_EQ(clipped.width, row.expected.width);
        EXPECT_EQ(clipped.height, row.expected.height);
    }
}

// Both functions give only a position, so the size cannot change. For the 200 by 200 window off
// the right and bottom, the visible position is 1920 - 200 = 1720 and 1040 - 200 = 840. A window
// wider than the area starts at the low edge when made visible, but centring lets it stick out on
// both sides: (1920 - 3000) / 2 = -540.
TEST(WindowGeometry, EnsureVisibleAndCentreKeepTheSize) {
    const ScreenRect area{0, 0, 1920, 1040};
    const struct {
        const char* name;
        ScreenRect bounds;
        ScreenPoint visible;
        ScreenPoint centred;
    } rows[] = {
        {"inside", {100, 100, 500, 400}, {100, 100}, {760, 370}},
        {"off right and bottom", {1800, 1000, 2000, 1200}, {1720, 840}, {860, 420}},
        {"off left and top", {-50, -60, 50, 40}, {0, 0}, {910, 470}},
        {"wider than the area", {100, 0, 3100, 100}, {0, 0}, {-540, 470}},
        {"odd remainder truncates", {0, 0, 101, 101}, {0, 0}, {909, 469}},
        {"int32 limits", {kMin, kMin, kMax, kMax}, {0, 0}, {-2147482687, -2147483127}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EnsureVisiblePosition(row.bounds, area), row.visible);
        EXPECT_EQ(CenterPosition(row.bounds, area), row.centred);
    }
}

TEST(WindowGeometry, ClampIntoSpanPutsLargeWindowsAtTheLowEdge) {
    // The arguments are position, low edge, high edge and size. A size of 3000 would put the last
    // fitting position at 1920 - 3000 = -1080, so the low edge has to win over the high one.
    EXPECT_EQ(ClampIntoSpan(500, 0, 1920, 3000), 0);
    EXPECT_EQ(ClampIntoSpan(1800, 0, 1920, 400), 1520);
    EXPECT_EQ(ClampIntoSpan(-10, 0, 1920, 400), 0);
    EXPECT_EQ(ClampIntoSpan(700, 0, 1920, 400), 700);
}

// The two flags say whether the position and the size were asked for; what was not asked for does
// not count. The result is the largest single distance, not a sum.
TEST(WindowGeometry, PlacementErrorIsTheLargestAskedDistance) {
    const ScreenRect visible{100, 100, 500, 400};
    EXPECT_EQ(PlacementError({100, 100, 400, 300}, true, true, visible), 0);
    // The distances are 3 in x and 2 in y. The zero size is ignored, or it would give 400.
    EXPECT_EQ(PlacementError({103, 98, 0, 0}, true, false, visible), 3);
    EXPECT_EQ(PlacementError({0, 0, 410, 300}, false, true, visible), 10);
    // The distance is 4294967295, so the result has to be 64 bits wide.
    EXPECT_EQ(PlacementError({kMax, 0, 0, 0}, true, false, {kMin, 0, 0, 0}), std::int64_t{kMax} - kMin);
}

TEST(WindowGeometry, DpiSpacePlacementScalesIntoTheWindowsOwnCoordinates) {
    // A DPI-unaware window on a 144-DPI monitor: its own rectangle is two thirds of the physical one.
    const ScreenRect physical{300, 300, 900, 750};
    const ScreenRect visible{307, 300, 893, 743};
    const ScreenRect logical{200, 200, 600, 500};
    const ScreenRect target{607, 150, 1193, 593};
    // The target is where the visible frame should go, so the invisible borders are added first.
    // They are 7 pixels at the left, right and bottom here: 607 - 7 = 600, and the width 586 + 14
    // = 600. Only then does the factor 96 / 144 apply.
    const std::optional<DpiSpacePlacement> placement =
        PlaceInWindowDpiSpace(target, visible, physical, logical, 96, 144);
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->x, 400);   // 200 + (600 - 300) * 2/3
    EXPECT_EQ(placement->y, 100);   // 200 + (150 - 300) * 2/3
    EXPECT_EQ(placement->cx, 400);  // 600 * 2/3
    EXPECT_EQ(placement->cy, 300);
}

// The physical size scaled by the two DPIs must match the window's own rectangle, here 600 * 96 /
// 144 = 400. Otherwise the DPI values do not describe how the window is really scaled, and no
// placement is given.
TEST(WindowGeometry, DpiSpacePlacementGivesUpOnDisagreementOrZeroDpi) {
    const ScreenRect physical{0, 0, 600, 450};
    EXPECT_TRUE(PlaceInWindowDpiSpace(physical, physical, physical, {0, 0, 402, 300}, 96, 144));   // 2 pixels: kept
    EXPECT_FALSE(PlaceInWindowDpiSpace(physical, physical, physical, {0, 0, 403, 300}, 96, 144));  // 3 pixels: general path
    EXPECT_FALSE(PlaceInWindowDpiSpace(physical, physical, physical, physical, 0, 144));
    EXPECT_FALSE(PlaceInWindowDpiSpace(physical, physical, physical, physical, 96, 0));
    // A size beyond the int32 range after scaling becomes 0, not a wrapped number.
    const std::optional<DpiSpacePlacement> huge =
        PlaceInWindowDpiSpace({kMin, 0, kMax, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 20, 20}, 192, 96);
    // 10 * 192 / 96 = 20 agrees with the window's own rectangle, so a placement is given. The
    // target width 4294967295 doubles to 8589934590, which would be -2 if cut to 32 bits.
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->cx, 0);
}

// The DPI scaling applies to the client offset, not to the origin, and the direction of -1 flips x
// alone. In "96 to 144", x is 100 + 10 * 1.5 = 115. The way back gives 21 again from 32 * 2/3,
// rounded.
TEST(WindowGeometry, PointMappingIsExactAcrossDpisMirroringAndLimits) {
    app::ClientOrigin plain;
    plain.origin = {100, 50};
    app::ClientOrigin mirrored = plain;
    mirrored.direction = -1;
    app::ClientOrigin scaled = plain;
    scaled.windowDpi = 96;
    scaled.monitorDpi = 144;
    app::ClientOrigin farOut;
    farOut.origin = {kMax, kMin};
    farOut.direction = -1;
    const struct {
        const char* name;
        app::ClientOrigin origin;
        PointDirection direction;
        std::int32_t x, y;
        WidePoint expected;
    } rows[] = {
        {"client origin", plain, PointDirection::ClientToScreen, 0, 0, {100, 50}},
        {"plain offset", plain, PointDirection::ClientToScreen, 10, 20, {110, 70}},
        {"mirrored grows left", mirrored, PointDirection::ClientToScreen, 10, 20, {90, 70}},
        {"mirrored back", mirrored, PointDirection::ScreenToClient, 90, 70, {10, 20}},
        {"96 to 144", scaled, PointDirection::ClientToScreen, 10, 21, {115, 82}},  // 31.5 rounds away from zero
        {"144 to 96", scaled, PointDirection::ScreenToClient, 115, 82, {10, 21}},
        {"negative halves", scaled, PointDirection::ClientToScreen, -1, -3, {98, 45}},  // -1.5 -> -2, -4.5 -> -5
        {"int32 limits out", farOut, PointDirection::ClientToScreen, kMin, kMax,
         {std::int64_t{kMax} - kMin, std::int64_t{kMin} + kMax}},
        {"int32 limits in", farOut, PointDirection::ScreenToClient, kMin, kMax,
         {std::int64_t{kMax} - kMin, std::int64_t{kMax} - kMin}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MapWindowPointWithDpi(row.origin, row.direction, row.x, row.y), row.expected);
    }
}

// The name is what follows the last separator, or the colon of a drive without one. The server and
// share form a root that is not cut into a name, so a bare share has no name.
TEST(WindowGeometry, ExecutablePathsAreCutBeyondTheRoot) {
    const struct {
        std::u16string_view path, name, folder;
    } rows[] = {
        {u"C:\\Windows\\notepad.exe", u"notepad.exe", u"C:\\Windows"},
        {u"C:\\a.exe", u"a.exe", u"C:"},
        {u"C:a.exe", u"a.exe", u""},
        {u"\\\\server\\share\\tool.exe", u"tool.exe", u"\\\\server\\share"},
        {u"\\\\server\\share", u"", u"\\\\server"},
        {u"\\\\?\\C:\\long\\app.exe", u"app.exe", u"\\\\?\\C:\\long"},
        {u"\\\\?\\UNC\\srv\\sh\\x.exe", u"x.exe", u"\\\\?\\UNC\\srv\\sh"},
        {u"Z:/tmp/mixed\\b.exe", u"b.exe", u"Z:/tmp/mixed"},
        {u"plain.exe", u"plain.exe", u""},
        {u"", u"", u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.path.begin(), row.path.end()));
        EXPECT_EQ(ExecutableNameOf(row.path), row.name);
        EXPECT_EQ(ExecutableFolderOf(row.path), row.folder);
    }
}

TEST(WindowGeometry, Saturate32HoldsTheRange) {
    // The low 32 bits of 1 << 40 are zero, so a plain cast would give 0 here.
    EXPECT_EQ(Saturate32(std::int64_t{1} << 40), kMax);
    EXPECT_EQ(Saturate32(-(std::int64_t{1} << 40)), kMin);
    EXPECT_EQ(Saturate32(-7), -7);
}

}  // namespace
}  // namespace vn::scripting
