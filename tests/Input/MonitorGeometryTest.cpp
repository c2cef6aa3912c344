/*
 * Monitor helpers are checked on made-up data: sorting by position, scaling a packed point between
 * DPI values, and finding a display by name. No real display is needed.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Input/MonitorGeometry.h"

namespace vn::app {
namespace {

// The id is only a label stored as a handle, which the sort test reads back to see the order.
MonitorGeometry At(std::uintptr_t id, std::int32_t left, std::int32_t top) {
    MonitorGeometry m;
    m.monitor = reinterpret_cast<input::MonitorHandle>(id);
    m.full = {left, top, left + 1920, top + 1080};
    return m;
}

TEST(SortMonitorsByPosition, LeftToRightThenTopToBottom) {
    // The left edge decides first, so 2 at -1920 leads. Monitors 3 and 1 share left edge 0, and 3
    // is higher up.
    std::vector<MonitorGeometry> monitors{At(1, 0, 0), At(2, -1920, 0), At(3, 0, -1080), At(4, 1920, 0)};
    SortMonitorsByPosition(monitors);
    std::vector<std::uintptr_t> order;
    for (const auto& m : monitors) order.push_back(reinterpret_cast<std::uintptr_t>(m.monitor));
    EXPECT_EQ(order, (std::vector<std::uintptr_t>{2, 3, 1, 4}));
}

TEST(ScaleByDpi, ConvertsEachHalfRounded) {
    // Each half is multiplied by to / from: 100 x 144 / 96 = 150. A DPI of 0 on either side leaves
    // the point unchanged.
    const struct {
        std::int32_t x, y;
        std::uint32_t from, to;
        std::int32_t ex, ey;
    } kRows[] = {
        {100, 50, 96, 144, 150, 75}, {100, 50, 96, 0, 100, 50}, {100, 50, 0, 96, 100, 50}, {7, -7, 96, 96, 7, -7},
        {-3, 5, 96, 144, -5, 8},  // -4.5 and 7.5 round away from zero
        {INT_MAX, 1, 96, 192, -1, 2},  // MulDiv's overflow value
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
        EXPECT_EQ(UnpackPoint(ScaleByDpi(PackPoint(row.x, row.y), row.from, row.to)), (input::ScreenPoint{row.ex, row.ey}));
    }
}

TEST(MatchDisplayName, ByPathOrFriendlyName) {
    // The result is an index into names, not paths: "model a" belongs to the second path entry,
    // whose DISPLAY1 is names[1].
    const std::vector<std::u16string> names{u"", u"\\\\.\\DISPLAY1", u"\\\\.\\DISPLAY2"};
    const std::vector<DisplayPathNames> paths{{u"\\\\.\\display2", u"\\\\?\\DISPLAY#B", u""},
                                              {u"\\\\.\\DISPLAY1", u"\\\\?\\DISPLAY#A", u"Model A"}};
    EXPECT_EQ(MatchDisplayName(names, paths, u"model a", false), std::optional<std::size_t>(1));
    EXPECT_EQ(MatchDisplayName(names, paths, u"\\\\?\\display#b", true), std::optional<std::size_t>(2));
    EXPECT_EQ(MatchDisplayName(names, paths, u"", false), std::nullopt);  // no model name: found only by path
    EXPECT_EQ(MatchDisplayName(names, paths, u"Model A", true), std::nullopt);
}

}  // namespace
}  // namespace vn::app
