/*
 * Collects the current work areas, has FitRectToMonitors choose the rectangle, and applies it
 * together with the show state in one call.
 */
#include "Presentation/Win32/WindowPlacement.h"

#include "Input/Win32/MonitorQueries.h"

namespace vn::app {

void RestoreWindowPlacement(HWND window, const SavedPlacement& saved) {
    if (!window) return;
    std::vector<input::ScreenRect> areas;
    for (const MonitorGeometry& monitor : EnumerateMonitors()) areas.push_back(monitor.work);
    // With a null window, MonitorFromWindow falls back to the primary monitor.
    const input::ScreenRect primary = GetMonitorGeometry(::MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY)).work;
    const SavedPlacement fitted = FitRectToMonitors(saved, areas, primary);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    placement.showCmd = fitted.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    // Filled in for a maximized window too, since this is the rectangle it takes when restored.
    placement.rcNormalPosition = {fitted.rect.left, fitted.rect.top, fitted.rect.right, fitted.rect.bottom};
    ::SetWindowPlacement(window, &placement);
}

}  // namespace vn::app
