/*
 * Checks the monitor and window geometry queries against the live desktop, with Win32's own
 * answers as the expected values. Monitors, display paths and the primary monitor's geometry are
 * read separately and then matched against each other, so the queries must agree on one machine's
 * layout. The window test creates a mirrored popup, compares its rectangles, then destroys it and
 * expects empty results from the same handle.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "Input/Win32/MonitorQueries.h"

namespace vn::app {
namespace {

TEST(MonitorQueries, ANullMonitorIsThePrimaryScreenAtTheSystemDpi) {
    const MonitorGeometry geometry = GetMonitorGeometry(nullptr);
    const input::ScreenRect screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    EXPECT_EQ(geometry.full, screen);
    EXPECT_EQ(geometry.work, screen);
    EXPECT_EQ(geometry.dpi, ::GetDpiForSystem());
}

TEST(MonitorQueries, TheMonitorsAndTheirDisplayPaths) {
    const std::vector<MonitorGeometry> monitors = EnumerateMonitors();
    ASSERT_FALSE(monitors.empty());
    HMONITOR primary = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    const MonitorGeometry geometry = GetMonitorGeometry(primary);
    EXPECT_EQ(geometry.full.left, 0);
    EXPECT_EQ(geometry.full.right, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_GT(geometry.dpi, 0u);

    const std::vector<DisplayPathNames> paths = QueryDisplayPaths();
    ASSERT_FALSE(paths.empty());
    const DisplayPathNames own = FindDisplayPathForMonitor(primary);
    EXPECT_FALSE(own.gdiDeviceName.empty());
    // The primary monitor's path is expected at the front of the list, so the order of the query
    // matters here.
    EXPECT_EQ(own, paths.front());
    EXPECT_EQ(FindDisplayPathForMonitor(nullptr), DisplayPathNames{});
    // A display may report no device path; the lookup by path is checked when there is one.
    if (!own.devicePath.empty()) {
        const auto found = FindMonitorForDisplayName(monitors, paths, own.devicePath, true);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->full, geometry.full);
    }
    EXPECT_FALSE(FindMonitorForDisplayName(monitors, paths, u"no such monitor", false));
}

TEST(MonitorQueries, WindowRectanglesAndClientOrigins) {
    // WS_POPUP has no frame, so the client area starts at the window's top, y = 30.
    // WS_EX_LAYOUTRTL mirrors the x axis, which gives direction -1.
    HWND window = ::CreateWindowExW(WS_EX_LAYOUTRTL, L"STATIC", L"Geometry", WS_POPUP, 40, 30, 200, 100, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    RECT rect{};
    ASSERT_TRUE(::GetWindowRect(window, &rect));
    EXPECT_EQ(GetVisibleWindowRect(window), std::optional<input::ScreenRect>(ToScreenRect(rect)));
    const std::optional<ClientOrigin> origin = GetClientOriginWithDpi(window);
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->direction, -1);
    EXPECT_EQ(origin->origin.y, 30);
    EXPECT_GT(origin->windowDpi, 0u);
    ::DestroyWindow(window);
    EXPECT_FALSE(GetVisibleWindowRect(window));
    EXPECT_FALSE(GetClientOriginWithDpi(window));
    EXPECT_FALSE(GetClientOriginWithDpi(nullptr));
}

}  // namespace
}  // namespace vn::app
