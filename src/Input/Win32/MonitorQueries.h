#pragma once
// Monitor, DPI and window geometry queries. No state; safe on any thread (the input event worker and
// script threads included). QueryDisplayPaths costs two system calls per path: it is for finding a
// monitor by name, not for per-event work, which uses GetMonitorGeometry and GetVisibleWindowRect.
#include <windows.h>

#include <optional>
#include <vector>

#include "Input/MonitorGeometry.h"

namespace vn::app {

// A null handle gives the primary screen's size for both rectangles and the system DPI.
MonitorGeometry GetMonitorGeometry(HMONITOR monitor);
// Every monitor, left to right, then top to bottom.
std::vector<MonitorGeometry> EnumerateMonitors();
// The active display paths in the order the system gives them; empty when they cannot be read.
std::vector<DisplayPathNames> QueryDisplayPaths();
// The path of the monitor's GDI device; only the device name when no path has it; all empty when the
// monitor's name cannot be read.
DisplayPathNames FindDisplayPathForMonitor(HMONITOR monitor);
// The first monitor whose display path has `wanted` as its device path (byDevicePath) or friendly name.
std::optional<MonitorGeometry> FindMonitorForDisplayName(const std::vector<MonitorGeometry>& monitors,
                                                         const std::vector<DisplayPathNames>& paths,
                                                         std::u16string_view wanted, bool byDevicePath);
// The window's rectangle without its invisible resize borders (DWM's extended frame bounds, else the
// window rectangle); nothing for a handle that is not a window.
std::optional<input::ScreenRect> GetVisibleWindowRect(HWND window);
std::optional<ClientOrigin> GetClientOriginWithDpi(HWND window);

input::ScreenRect ToScreenRect(const RECT& rect);

}  // namespace vn::app
