/*
 * Puts the window tables' requests into Win32 calls: window queries, asynchronous show and place,
 * tray icons, timers and the state files. One stateless Platform object serves all callers through
 * Win32ShellWindowPlatform. MinimizedToTrayService sits on top and turns a TrayMinimizeRequest
 * into the table's own request, handing over the icon on the way. Tray icons and timers belong to
 * an owner window, so the same owner and id must be given to change or remove them.
 */
#include "App/Win32/ShellWindowPlatformWin32.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>

#include "App/Shell/MainWindowMessages.h"
#include "App/Win32/TrayMinimizeRequest.h"
#include "Storage/Win32/StateFileStore.h"

namespace vn::app {
namespace {

HWND ToHwnd(WindowHandle window) { return static_cast<HWND>(window); }

class Platform final : public IShellWindowPlatform {
public:
    // A handle can outlive its window, and the system may give the value to a new one, so true
    // says that some window has this handle now, not that it is the one first recorded.
    bool Exists(WindowHandle window) override { return window != nullptr && ::IsWindow(ToHwnd(window)); }
    bool IsVisible(WindowHandle window) override { return ::IsWindowVisible(ToHwnd(window)) != FALSE; }
    bool IsMinimized(WindowHandle window) override { return ::IsIconic(ToHwnd(window)) != FALSE; }
    WindowHandle Root(WindowHandle window) override { return ::GetAncestor(ToHwnd(window), GA_ROOT); }
    std::u16string ProcessImagePath(WindowHandle window) override { return GetWindowProcessImagePath(ToHwnd(window)); }

    void ShowAsync(WindowHandle window, AsyncShow command) override {
        ::ShowWindowAsync(ToHwnd(window), static_cast<int>(command));
    }
    void PlaceAndShowAsync(WindowHandle window, const ScreenRectangle& r) override {
        // 64-bit differences: the rectangle comes from a file anyone may edit.
        const auto extent = [](std::int32_t from, std::int32_t to) {
            // Widening before the subtraction avoids signed overflow, and the clamp keeps the size
            // within int. From 300 to 100 gives 0 instead of -200; from -2147483648 to 2147483647
            // gives 4294967295, cut to 2147483647.
            return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{to} - from, 0, INT32_MAX));
        };
        ::SetWindowPos(ToHwnd(window), nullptr, r.left, r.top, extent(r.left, r.right), extent(r.top, r.bottom),
                       SWP_SHOWWINDOW | SWP_NOZORDER | SWP_ASYNCWINDOWPOS);
    }
    void BringToForeground(WindowHandle window) override { ::SetForegroundWindow(ToHwnd(window)); }

    IconHandle WindowIcon(WindowHandle window, const std::u16string& executablePath, bool& owned) override {
        return GetWindowIconHandle(ToHwnd(window), executablePath, owned);
    }
    // A shared system icon, which must not be passed to DestroyIcon.
    IconHandle ApplicationIcon() override { return ::LoadIconW(nullptr, IDI_APPLICATION); }
    void DestroyIcon(IconHandle icon) override {
        // The leading :: is needed: without it the name would find this member function and not
        // the Win32 one.
        if (icon != nullptr) ::DestroyIcon(static_cast<HICON>(icon));
    }
    bool SetTrayIcon(TrayIconChange change, WindowHandle owner, std::uint32_t id, IconHandle icon,
                     std::u16string_view tooltip) override {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = ToHwnd(owner);
        // The owner window and this id together identify the icon for later changes and for
        // deletion.
        data.uID = id;
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.uCallbackMessage = MessageId(MainWindowMessage::MinimizedWindowIconCallback);
        data.hIcon = static_cast<HICON>(icon);
        // One unit stays free for the terminating null, which the zeroed structure already holds.
        // With the 128 units of szTip, a tooltip of 200 is cut to its first 127.
        const std::size_t units = std::min(tooltip.size(), std::size(data.szTip) - 1);
        std::copy_n(tooltip.data(), units, reinterpret_cast<char16_t*>(data.szTip));
        return ::Shell_NotifyIconW(change == TrayIconChange::Add ? NIM_ADD : NIM_MODIFY, &data) != FALSE;
    }
    void DeleteTrayIcon(WindowHandle owner, std::uint32_t id) override {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = ToHwnd(owner);
        data.uID = id;
        ::Shell_NotifyIconW(NIM_DELETE, &data);
    }

    // Without a callback the ticks arrive as WM_TIMER messages at the owner. Starting a timer that
    // is already running replaces it with the new interval.
    void StartTimer(WindowHandle owner, MainWindowTimer timer, std::chrono::milliseconds interval) override {
        ::SetTimer(ToHwnd(owner), TimerId(timer), static_cast<UINT>(interval.count()), nullptr);
    }
    void KillTimer(WindowHandle owner, MainWindowTimer timer) override { ::KillTimer(ToHwnd(owner), TimerId(timer)); }
    std::uint64_t TickMilliseconds() override { return ::GetTickCount64(); }

    std::vector<config::MinimizedTrayEntry> LoadMinimizedState(const std::u16string& path) override {
        return config::LoadMinimizedTrayState(path);
    }
    // The result is dropped, so a failed save goes unnoticed by the caller; the same holds for
    // SaveHiddenState.
    void SaveMinimizedState(const std::u16string& path, const std::vector<config::MinimizedTrayEntry>& entries) override {
        (void)config::SaveMinimizedTrayState(path, entries);
    }
    std::vector<config::HiddenWindowEntry> LoadHiddenState(const std::u16string& path) override {
        return config::LoadHiddenWindowState(path);
    }
    void SaveHiddenState(const std::u16string& path, const std::vector<config::HiddenWindowEntry>& entries) override {
        (void)config::SaveHiddenWindowState(path, entries);
    }
};

}  // namespace

IShellWindowPlatform& Win32ShellWindowPlatform() {
    // Created on the first call, with thread-safe initialization, and kept until the process
    // exits, so the reference may be stored.
    static Platform platform;
    return platform;
}

void MinimizedToTrayService::Minimize(std::shared_ptr<TrayMinimizeRequest> request) {
    if (!request) return;
    // The ownership flag is read before TakeIcon, so it describes the icon as it arrived with the
    // request.
    const bool owned = request->iconOwned;
    // Path and title are moved out of the shared request, so other holders must not rely on them
    // afterwards. The icon starts as null and is filled in last, just before the table receives
    // it.
    MinimizeRequest taken{request->window, nullptr, owned, std::move(request->executablePath),
                          std::move(request->title),
                          {request->rectangle.left, request->rectangle.top, request->rectangle.right,
                           request->rectangle.bottom}};
    taken.icon = request->TakeIcon();
    table_.Minimize(std::move(taken));
}

}  // namespace vn::app
