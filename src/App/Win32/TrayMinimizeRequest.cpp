/*
 * Collects what is needed to hide a window behind a tray icon: program path, icon, title and the
 * rectangle to restore. The path is read first because the icon lookup falls back on it. Where the
 * window gives no answer, a default or an empty value takes its place, so the request is still
 * made.
 */
#include "App/Win32/TrayMinimizeRequest.h"

#include <shellapi.h>

#include "Base/Win32/ProcessImagePath.h"

namespace vn::app {
namespace {

constexpr UINT kIconAnswerMilliseconds = 200;

// The handle still belongs to the window that answered, so it must not be destroyed here. Null
// after a timeout or when the window has no such icon.
HICON AskForIcon(HWND window, WPARAM which) {
    DWORD_PTR answer = 0;
    if (!::SendMessageTimeoutW(window, WM_GETICON, which, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kIconAnswerMilliseconds,
                               &answer))
        return nullptr;
    return reinterpret_cast<HICON>(answer);
}

// Screen coordinates of the normal placement: GetWindowPlacement gives workspace coordinates for a
// window without WS_EX_TOOLWINDOW, offset by the primary monitor's work area.
RECT NormalRectangle(HWND window) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!::GetWindowPlacement(window, &placement)) return RECT{};
    RECT rect = placement.rcNormalPosition;
    if ((::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) == 0) {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        const HMONITOR primary = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        if (::GetMonitorInfoW(primary, &info)) {
            // With a 48-pixel taskbar along the top of the primary monitor, dy is 48 and a normal
            // top of 100 becomes 148 on screen. With the taskbar at the bottom both offsets are 0.
            const LONG dx = info.rcWork.left - info.rcMonitor.left, dy = info.rcWork.top - info.rcMonitor.top;
            ::OffsetRect(&rect, dx, dy);
        }
    }
    return rect;
}

}  // namespace

std::u16string GetWindowProcessImagePath(HWND window) {
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    return base::QueryProcessImagePath(processId);
}

HICON GetWindowIconHandle(HWND window, const std::u16string& executablePath, bool& owned) {
    // Icons from the window or its class are borrowed and stay unowned; destroying one would take
    // it from its window. Only the shell's icon sets this to true.
    owned = false;
    if (HICON icon = AskForIcon(window, ICON_BIG)) return icon;
    if (HICON icon = AskForIcon(window, ICON_SMALL2)) return icon;
    if (auto icon = reinterpret_cast<HICON>(::GetClassLongPtrW(window, GCLP_HICON))) return icon;
    if (auto icon = reinterpret_cast<HICON>(::GetClassLongPtrW(window, GCLP_HICONSM))) return icon;
    if (executablePath.empty()) return nullptr;
    SHFILEINFOW info{};
    if (!::SHGetFileInfoW(reinterpret_cast<const wchar_t*>(executablePath.c_str()), 0, &info, sizeof info, SHGFI_ICON) ||
        info.hIcon == nullptr)
        return nullptr;
    owned = true;
    return info.hIcon;
}

std::shared_ptr<TrayMinimizeRequest> MakeTrayMinimizeRequest(HWND root) {
    auto request = std::make_shared<TrayMinimizeRequest>();
    request->window = root;
    request->executablePath = GetWindowProcessImagePath(root);
    request->icon = GetWindowIconHandle(root, request->executablePath, request->iconOwned);
    // This is a shared system icon. iconOwned is already false here, so the request will not
    // destroy it.
    if (request->icon == nullptr) request->icon = ::LoadIconW(nullptr, IDI_APPLICATION);
    wchar_t title[256] = {};
    const int length = ::GetWindowTextW(root, title, 256);
    // The 256 units include the terminator. A length of 0, for no title or a failed read, gives an
    // empty title.
    request->title.assign(reinterpret_cast<const char16_t*>(title), length > 0 ? static_cast<std::size_t>(length) : 0);
    if (::IsIconic(root)) {
        request->rectangle = NormalRectangle(root);
    } else if (!::GetWindowRect(root, &request->rectangle)) {
        request->rectangle = RECT{};
    }
    return request;
}

}  // namespace vn::app
