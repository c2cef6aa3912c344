/*
 * Turns monitor handles, display configuration paths and window handles into plain geometry and
 * name records. A monitor handle and a display path meet in the GDI device name: it is read from
 * both sides and is the key that joins a handle to its device path and friendly name.
 * EnumerateMonitors builds its list through GetMonitorGeometry, and FindMonitorForDisplayName
 * takes such a list together with the output of QueryDisplayPaths. Nothing is kept between calls,
 * so each result is a snapshot that a display change can outdate.
 */
#include "Input/Win32/MonitorQueries.h"

#include <dwmapi.h>
#include <shellscalingapi.h>

#include <iterator>
#include <string>

#include "Base/Text/OrdinalCase.h"
#include "Base/Win32/WideText.h"

namespace vn::app {
namespace {

// A fixed-size name field up to its first null.
template <std::size_t N>
std::u16string FieldText(const wchar_t (&field)[N]) {
    std::size_t length = 0;
    while (length < N && field[length] != L'\0') ++length;
    return base::ToUtf16(std::wstring_view(field, length));
}

std::u16string MonitorDeviceName(HMONITOR monitor) {
    if (!monitor) return {};
    MONITORINFOEXW info{};
    // The size tells GetMonitorInfoW that the larger structure was passed; with the size of a
    // plain MONITORINFO it would not fill szDevice.
    info.cbSize = sizeof(info);
    if (!::GetMonitorInfoW(monitor, &info)) return {};
    return FieldText(info.szDevice);
}

// One DisplayConfigGetDeviceInfo request whose record begins with its header.
template <typename Info>
bool ReadDeviceInfo(Info& info, DISPLAYCONFIG_DEVICE_INFO_TYPE type, LUID adapterId, UINT32 id) {
    info.header.type = type;
    // The size covers the whole record, not just its header, because the call writes the names
    // behind the header.
    info.header.size = sizeof(info);
    info.header.adapterId = adapterId;
    info.header.id = id;
    return ::DisplayConfigGetDeviceInfo(&info.header) == ERROR_SUCCESS;
}

// The context is the vector to fill. Returning TRUE keeps the enumeration going, and noexcept
// keeps a failed push_back from unwinding through the system's frames.
BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM context) noexcept {
    reinterpret_cast<std::vector<HMONITOR>*>(context)->push_back(monitor);
    return TRUE;
}

}  // namespace

input::ScreenRect ToScreenRect(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

MonitorGeometry GetMonitorGeometry(HMONITOR monitor) {
    MonitorGeometry geometry;
    geometry.monitor = monitor;
    geometry.dpi = 96;
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (monitor && ::GetMonitorInfoW(monitor, &info)) {
        geometry.full = ToScreenRect(info.rcMonitor);
        geometry.work = ToScreenRect(info.rcWork);
    } else {
        // A handle whose monitor has gone ends here as well as a null one. The primary monitor
        // starts at 0,0, so a 1920 by 1080 screen gives {0, 0, 1920, 1080}, and the work area then
        // includes the taskbar.
        geometry.full = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
        geometry.work = geometry.full;
        if (!monitor) {
            geometry.dpi = ::GetDpiForSystem();
            return geometry;
        }
    }
    UINT dpiX = 0;
    UINT dpiY = 0;
    // Effective DPI is the same on both axes, so the X value stands for both; 144 means 150%
    // scaling.
    geometry.dpi = SUCCEEDED(::GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) ? dpiX : ::GetDpiForSystem();
    return geometry;
}

std::vector<MonitorGeometry> EnumerateMonitors() {
    std::vector<HMONITOR> handles;
    ::EnumDisplayMonitors(nullptr, nullptr, &CollectMonitor, reinterpret_cast<LPARAM>(&handles));
    std::vector<MonitorGeometry> monitors;
    monitors.reserve(handles.size());
    for (HMONITOR handle : handles) monitors.push_back(GetMonitorGeometry(handle));
    // The system promises no useful enumeration order, so the list is sorted once all geometry is
    // known.
    SortMonitorsByPosition(monitors);
    return monitors;
}

std::vector<DisplayPathNames> QueryDisplayPaths() {
    std::vector<DISPLAYCONFIG_PATH_INFO> paths;
    std::vector<DISPLAYCONFIG_MODE_INFO> modes;
    bool read = false;
    // The configuration may change between the size query and the read: try again, three times at most.
    for (int attempt = 0; attempt < 3 && !read; ++attempt) {
        UINT32 pathCount = 0;
        UINT32 modeCount = 0;
        if (::GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount) != ERROR_SUCCESS) return {};
        paths.resize(pathCount);
        modes.resize(modeCount);
        const LONG result = ::QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &pathCount, paths.data(), &modeCount,
                                                 modes.data(), nullptr);
        if (result == ERROR_SUCCESS) {
            // The call writes back how many paths it filled. If room for 3 was made and 2 came
            // back, the third entry is not a path and must go before the loop below. The modes are
            // not read, so they stay untrimmed.
            paths.resize(pathCount);
            read = true;
        } else if (result != ERROR_INSUFFICIENT_BUFFER) {
            return {};
        }
    }
    if (!read) return {};

    std::vector<DisplayPathNames> names;
    for (const DISPLAYCONFIG_PATH_INFO& path : paths) {
        DISPLAYCONFIG_SOURCE_DEVICE_NAME source{};
        DISPLAYCONFIG_TARGET_DEVICE_NAME target{};
        // A path that lacks either name is dropped whole, so the result can be shorter than the
        // list of active paths.
        if (!ReadDeviceInfo(source, DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME, path.sourceInfo.adapterId, path.sourceInfo.id) ||
            !ReadDeviceInfo(target, DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_NAME, path.targetInfo.adapterId, path.targetInfo.id)) {
            continue;
        }
        names.push_back({FieldText(source.viewGdiDeviceName), FieldText(target.monitorDevicePath),
                         FieldText(target.monitorFriendlyDeviceName)});
    }
    return names;
}

DisplayPathNames FindDisplayPathForMonitor(HMONITOR monitor) {
    const std::u16string device = MonitorDeviceName(monitor);
    if (device.empty()) return {};
    for (DisplayPathNames& path : QueryDisplayPaths()) {
        // Cloned displays share one source and so one GDI name; the first path in system order
        // wins.
        if (base::EqualsOrdinalIgnoreCase(path.gdiDeviceName, device)) {
            return std::move(path);
        }
    }
    return {device, {}, {}};
}

std::optional<MonitorGeometry> FindMonitorForDisplayName(const std::vector<MonitorGeometry>& monitors,
                                                         const std::vector<DisplayPathNames>& paths,
                                                         std::u16string_view wanted, bool byDevicePath) {
    std::vector<std::u16string> deviceNames;
    deviceNames.reserve(monitors.size());
    // One name per monitor, kept even when empty, so that the index found below is also an index
    // into monitors.
    for (const MonitorGeometry& monitor : monitors) deviceNames.push_back(MonitorDeviceName(static_cast<HMONITOR>(monitor.monitor)));
    const std::optional<std::size_t> found = MatchDisplayName(deviceNames, paths, wanted, byDevicePath);
    if (!found) return std::nullopt;
    return monitors[*found];
}

std::optional<input::ScreenRect> GetVisibleWindowRect(HWND window) {
    if (!window || !::IsWindow(window)) return std::nullopt;
    RECT rect{};
    // Wine answers E_NOTIMPL here, so under Wine the window rectangle is always taken.
    if (SUCCEEDED(::DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &rect, sizeof(rect)))) {
        return ToScreenRect(rect);
    }
    if (::GetWindowRect(window, &rect)) return ToScreenRect(rect);
    return std::nullopt;
}

std::optional<ClientOrigin> GetClientOriginWithDpi(HWND window) {
    if (!window || !::IsWindow(window)) return std::nullopt;
    POINT origin{0, 0};
    if (!::ClientToScreen(window, &origin)) return std::nullopt;
    ClientOrigin result;
    result.origin = {origin.x, origin.y};
    const UINT windowDpi = ::GetDpiForWindow(window);
    const UINT monitorDpi = GetMonitorGeometry(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)).dpi;
    // Both values are set or neither, so a real DPI is not paired with an initial one.
    if (windowDpi != 0 && monitorDpi != 0) {
        result.windowDpi = windowDpi;
        result.monitorDpi = monitorDpi;
    }
    // In a mirrored window client x grows leftwards from the right edge: with the origin at 900, a
    // client x of 10 lies at 890.
    result.direction = (::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) ? -1 : 1;
    return result;
}

}  // namespace vn::app
