// Window facts from the real calls.
#include <windows.h>

#include <climits>

#include "Base/Win32/UniqueHandle.h"
#include "Input/WindowFactsProvider.h"
#include "Input/Win32/MonitorQueries.h"

namespace vn::input {
namespace {

// Longest wait for a title from another thread of this process; a later answer counts as no title.
constexpr UINT kTitleTimeoutMs = 50;

HWND AsWindow(WindowHandle window) { return static_cast<HWND>(window); }
// Both character types are 16 bits wide on Windows, so the system writes straight into the
// caller's buffer.
LPWSTR AsBuffer(std::span<char16_t> buffer) { return reinterpret_cast<LPWSTR>(buffer.data()); }
// The calls take an int count; without the limit a huge span could turn into a negative one.
int Capacity(std::span<char16_t> buffer) { return static_cast<int>(std::min<std::size_t>(buffer.size(), INT_MAX)); }

// Holds no data, so one const instance can be shared. A failed text read gives length 0, the same
// as an empty text.
class Win32WindowFactsProvider final : public IWindowFactsProvider {
public:
    ScreenRect MonitorRectAt(ScreenPoint point) const override {
        return app::GetMonitorGeometry(::MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONEAREST)).full;
    }

    WindowHandle RootWindow(WindowHandle window) const override {
        HWND root = ::GetAncestor(AsWindow(window), GA_ROOT);
        return root ? root : window;
    }

    WindowOwner Owner(WindowHandle window) const override {
        DWORD processId = 0;
        // For a dead window processId stays 0, which ReadTitle takes as the sign to stop.
        const DWORD threadId = ::GetWindowThreadProcessId(AsWindow(window), &processId);
        return {processId, threadId};
    }

    std::size_t ReadTitle(WindowHandle window, std::span<char16_t> buffer) const override {
        // Room for one character and the terminating null is the least that can carry a title.
        if (buffer.size() < 2) return 0;
        const WindowOwner owner = Owner(window);
        if (owner.processId == 0) return 0;
        if (owner.processId != ::GetCurrentProcessId() || owner.threadId == ::GetCurrentThreadId()) {
            // Another process's title comes from the system's copy, this thread's by a direct call:
            // neither waits for a busy thread.
            const int length = ::GetWindowTextW(AsWindow(window), AsBuffer(buffer), Capacity(buffer));
            return length > 0 ? static_cast<std::size_t>(length) : 0;
        }
        // A window of this process on another thread would be asked with a message that waits for it.
        DWORD_PTR result = 0;
        // The flags end the wait early when the thread hangs or the window is destroyed, and keep
        // this thread from handling other sent messages meanwhile.
        const LRESULT sent = ::SendMessageTimeoutW(AsWindow(window), WM_GETTEXT, static_cast<WPARAM>(Capacity(buffer)),
                                                   reinterpret_cast<LPARAM>(buffer.data()),
                                                   SMTO_BLOCK | SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT, kTitleTimeoutMs, &result);
        if (sent == 0) return 0;
        // The length is the window procedure's own answer, so it is capped: a buffer of 1024 units
        // gives 1023 at most.
        const auto length = static_cast<std::size_t>(std::min<DWORD_PTR>(result, buffer.size() - 1));
        // The sign is tested on the uncapped value; an answer of -1 would otherwise be capped to
        // 1023 and pass for a full title.
        return static_cast<LONG_PTR>(result) > 0 ? length : 0;
    }

    std::size_t ReadClassName(WindowHandle window, std::span<char16_t> buffer) const override {
        const int length = ::GetClassNameW(AsWindow(window), AsBuffer(buffer), Capacity(buffer));
        return length > 0 ? static_cast<std::size_t>(length) : 0;
    }

    WindowHandle FindHostedCoreWindow(WindowHandle frame) const override {
        return ::FindWindowExW(AsWindow(frame), nullptr, L"Windows.UI.Core.CoreWindow", nullptr);
    }

    std::size_t ReadProcessImagePath(std::uint32_t processId, std::span<char16_t> buffer) const override {
        if (processId == 0 || buffer.empty()) return 0;
        // The limited right is enough for the image path and is granted for more processes than
        // full query access.
        base::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
        if (!process) return 0;
        // Goes in as the capacity and comes back as the path's length without the null.
        DWORD length = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), MAXDWORD));
        if (!::QueryFullProcessImageNameW(process.Get(), 0, AsBuffer(buffer), &length)) return 0;
        return length;
    }

    std::optional<ScreenRect> VisibleWindowRect(WindowHandle window) const override {
        return app::GetVisibleWindowRect(AsWindow(window));
    }

    ScreenRect MonitorRectOfWindow(WindowHandle window) const override {
        // No window means the primary monitor; a window outside every monitor still gets the
        // nearest one.
        HMONITOR monitor = window ? ::MonitorFromWindow(AsWindow(window), MONITOR_DEFAULTTONEAREST)
                                  : ::MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY);
        return app::GetMonitorGeometry(monitor).full;
    }
};

}  // namespace

const IWindowFactsProvider& PlatformWindowFactsProvider() {
    // Built on the first call, which the language guards against concurrent callers; the reference
    // stays valid until the program exits.
    static const Win32WindowFactsProvider provider;
    return provider;
}

}  // namespace vn::input
