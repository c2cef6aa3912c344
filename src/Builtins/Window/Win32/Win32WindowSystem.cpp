// The Window builtins' desktop on Windows: each call is the one system call it names, with the
// handle conversions and buffers around it and nothing more.
#include <windows.h>
#include <dwmapi.h>

#include <string>
#include <vector>

#include "Base/Win32/ProcessImagePath.h"
#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Builtins/Window/WindowSystem.h"
#include "Input/Win32/MonitorQueries.h"

namespace vn::scripting {
namespace {

// WindowHandle carries the handle as an integer, so both directions pass through uintptr_t, which
// has the width of a pointer on 32-bit and 64-bit builds alike.
HWND ToHwnd(WindowHandle window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }
WindowHandle FromHwnd(HWND window) { return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window)); }
HMONITOR ToMonitor(input::MonitorHandle monitor) { return static_cast<HMONITOR>(monitor); }

// Properties, titles and messages want zero-terminated text.
std::wstring Terminated(std::u16string_view text) { return base::ToWide(text); }

// SMTO_ABORTIFHUNG gives up at once on a window the system already counts as hung, and
// SMTO_ERRORONEXIT ends the wait when the receiving window is destroyed or its thread ends.
constexpr UINT kAnswerFlags = SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT;
// The limit applies to one send: a caller that asks for a text's length and then for the text can
// wait up to 2000 ms in all.
constexpr UINT kAnswerTimeoutMs = 1000;

// Written by SetPosition and read by LastError, one copy per thread, so runs on other threads
// cannot disturb it and both calls must come from the same thread.
thread_local DWORD t_lastError = 0;

// Shared by EnumWindows and EnumChildWindows. Both finish before they return, so the list
// parameter may point at the caller's local vector. TRUE keeps the enumeration going, and noexcept
// keeps an allocation failure from unwinding through system code.
BOOL CALLBACK CollectWindow(HWND window, LPARAM list) noexcept {
    reinterpret_cast<std::vector<WindowHandle>*>(list)->push_back(FromHwnd(window));
    return TRUE;
}

BOOL CALLBACK CollectProperty(HWND, LPWSTR name, HANDLE value, ULONG_PTR list) noexcept {
    EnumeratedWindowProperty property;
    const auto nameBits = reinterpret_cast<std::uintptr_t>(name);
    // A property set by atom arrives with the atom in place of the name pointer. Values below
    // 0x10000 are never string addresses, so 0xC001 is looked up as an atom, while a larger value
    // is read as text.
    if (nameBits < 0x10000) {
        // An atom's name has at most 255 characters, so 256 leaves room for the terminator.
        wchar_t atomName[256];
        const UINT length = ::GlobalGetAtomNameW(static_cast<ATOM>(nameBits), atomName, 256);
        // When the lookup fails, the property is still listed with its value, but its name is left
        // unset.
        if (length > 0) property.name = base::ToUtf16(std::wstring_view(atomName, length));
    } else {
        property.name = base::ToUtf16(name);
    }
    property.value = reinterpret_cast<std::uintptr_t>(value);
    reinterpret_cast<std::vector<EnumeratedWindowProperty>*>(list)->push_back(std::move(property));
    return TRUE;
}

HWND InsertAfter(ZOrderPlace place) {
    switch (place) {
        // HWND_TOP is also null, so Keep and Top give the same value here. What tells them apart
        // is SWP_NOZORDER in SetPosition's flags, which must accompany Keep.
        case ZOrderPlace::Keep: return nullptr;
        case ZOrderPlace::Top: return HWND_TOP;
        case ZOrderPlace::Bottom: return HWND_BOTTOM;
        case ZOrderPlace::Topmost: return HWND_TOPMOST;
        case ZOrderPlace::NotTopmost: return HWND_NOTOPMOST;
    }
    return nullptr;
}

class Win32WindowSystem final : public IWindowSystem {
public:
    bool IsWindow(WindowHandle window) override { return window != WindowHandle::Null && ::IsWindow(ToHwnd(window)); }
    // A failed read gives 0, which looks the same as a window with no style bits. Styles fit in 32
    // bits, so the cast loses nothing.
    std::uint32_t Style(WindowHandle window) override {
        return static_cast<std::uint32_t>(::GetWindowLongPtrW(ToHwnd(window), GWL_STYLE));
    }
    std::uint32_t ExStyle(WindowHandle window) override {
        return static_cast<std::uint32_t>(::GetWindowLongPtrW(ToHwnd(window), GWL_EXSTYLE));
    }
    // GetParent answers the parent for a child window but the owner for a popup. AncestorParent
    // never answers the owner, and Root follows the parent chain up to the top-level window.
    WindowHandle Parent(WindowHandle window) override { return FromHwnd(::GetParent(ToHwnd(window))); }
    WindowHandle AncestorParent(WindowHandle window) override { return FromHwnd(::GetAncestor(ToHwnd(window), GA_PARENT)); }
    WindowHandle Root(WindowHandle window) override { return FromHwnd(::GetAncestor(ToHwnd(window), GA_ROOT)); }
    WindowHandle Owner(WindowHandle window) override { return FromHwnd(::GetWindow(ToHwnd(window), GW_OWNER)); }
    WindowHandle ShellWindow() override { return FromHwnd(::GetShellWindow()); }
    WindowHandle DesktopWindow() override { return FromHwnd(::GetDesktopWindow()); }
    WindowHandle ForegroundWindow() override { return FromHwnd(::GetForegroundWindow()); }

    // The capacity counts the terminator: 256 yields at most 255 characters, and a longer name is
    // cut.
    std::u16string ClassName(WindowHandle window, std::size_t capacity) override {
        std::wstring buffer(capacity, L'\0');
        const int length = ::GetClassNameW(ToHwnd(window), buffer.data(), static_cast<int>(capacity));
        if (length <= 0) return {};
        buffer.resize(static_cast<std::size_t>(length));
        return base::ToUtf16(buffer);
    }

    std::u16string Title(WindowHandle window) override {
        const HWND hwnd = ToHwnd(window);
        const int length = ::GetWindowTextLengthW(hwnd);
        if (length <= 0) return {};
        // One extra character holds the terminator: a title of 5 gets a buffer of 6, and
        // GetWindowTextW then reports 5.
        std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
        const int copied = ::GetWindowTextW(hwnd, buffer.data(), length + 1);
        if (copied <= 0) return {};
        // The title can change between the two calls, so the copied count decides the final size
        // and not the length asked for earlier.
        buffer.resize(static_cast<std::size_t>(copied));
        return base::ToUtf16(buffer);
    }

    std::uint32_t ProcessIdOf(WindowHandle window) override {
        DWORD processId = 0;
        // A handle that is no longer a window gives 0, the value WindowFromProcessId refuses to
        // search for.
        if (!::GetWindowThreadProcessId(ToHwnd(window), &processId)) return 0;
        return processId;
    }
    std::uint32_t CurrentProcessId() override { return ::GetCurrentProcessId(); }

    std::u16string ProcessImagePath(std::uint32_t processId) override { return base::QueryProcessImagePath(processId); }

    ProcessElevation ElevationOf(std::uint32_t processId) override {
        if (processId == 0) return ProcessElevation::NotExamined;
        // The limited right is enough to open the token and is granted for more processes than
        // PROCESS_QUERY_INFORMATION, elevated ones among them.
        base::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
        if (!process) return ProcessElevation::Closed;
        HANDLE rawToken = nullptr;
        // Closed stands for a failure at any of the three steps, including a process that has
        // already ended, so it says nothing about elevation either way.
        if (!::OpenProcessToken(process.Get(), TOKEN_QUERY, &rawToken)) return ProcessElevation::Closed;
        base::UniqueHandle token(rawToken);
        TOKEN_ELEVATION elevation{};
        DWORD size = 0;
        if (!::GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size))
            return ProcessElevation::Closed;
        return elevation.TokenIsElevated ? ProcessElevation::Elevated : ProcessElevation::NotElevated;
    }

    // This tests the visible style of the window and its parents. A window fully covered by
    // others, or cloaked, still counts as visible.
    bool IsVisible(WindowHandle window) override { return ::IsWindowVisible(ToHwnd(window)) != FALSE; }
    bool IsEnabled(WindowHandle window) override { return ::IsWindowEnabled(ToHwnd(window)) != FALSE; }
    bool IsMinimized(WindowHandle window) override { return ::IsIconic(ToHwnd(window)) != FALSE; }
    bool IsMaximized(WindowHandle window) override { return ::IsZoomed(ToHwnd(window)) != FALSE; }
    bool IsCloaked(WindowHandle window) override {
        // DWM fills in the reason for cloaking as bits, and any nonzero value counts. A window on
        // another virtual desktop is a common case.
        DWORD cloaked = 0;
        // Wine answers E_NOTIMPL: nothing is cloaked there.
        return SUCCEEDED(::DwmGetWindowAttribute(ToHwnd(window), DWMWA_CLOAKED, &cloaked, sizeof cloaked)) && cloaked != 0;
    }
    std::optional<std::uint8_t> LayeredAlpha(WindowHandle window) override {
        COLORREF key = 0;
        BYTE alpha = 255;
        DWORD flags = 0;
        // The call fails for a window whose layered attributes were never set. One that has just a
        // colour key lacks LWA_ALPHA, so it gives no value instead of the preset 255.
        if (!::GetLayeredWindowAttributes(ToHwnd(window), &key, &alpha, &flags) || !(flags & LWA_ALPHA)) return std::nullopt;
        return alpha;
    }

    std::optional<ScreenRect> WindowRect(WindowHandle window) override {
        RECT rect{};
        if (!::GetWindowRect(ToHwnd(window), &rect)) return std::nullopt;
        return app::ToScreenRect(rect);
    }
    std::optional<ScreenRect> VisibleRect(WindowHandle window) override { return app::GetVisibleWindowRect(ToHwnd(window)); }
    // The rectangle is in the window's own client coordinates, so left and top are 0: a client
    // area of 800 by 600 gives 0, 0, 800, 600.
    std::optional<ScreenRect> ClientRect(WindowHandle window) override {
        RECT rect{};
        if (!::GetClientRect(ToHwnd(window), &rect)) return std::nullopt;
        return app::ToScreenRect(rect);
    }
    // The null source window means screen coordinates. With the client area's corner at (100, 50)
    // on the screen, the point (130, 70) becomes (30, 20).
    std::optional<ScreenPoint> ScreenToClient(WindowHandle window, ScreenPoint point) override {
        POINT p{point.x, point.y};
        ::MapWindowPoints(nullptr, ToHwnd(window), &p, 1);
        return ScreenPoint{p.x, p.y};
    }
    // The RECT is passed as two points. With a count of 2, MapWindowPoints treats them as a
    // rectangle and swaps left and right for a mirrored window, so left stays the smaller.
    std::optional<ScreenRect> ClientRectOnScreen(WindowHandle window) override {
        RECT rect{};
        if (!::GetClientRect(ToHwnd(window), &rect)) return std::nullopt;
        ::MapWindowPoints(ToHwnd(window), nullptr, reinterpret_cast<POINT*>(&rect), 2);
        return app::ToScreenRect(rect);
    }
    std::optional<app::ClientOrigin> ClientOrigin(WindowHandle window) override {
        return app::GetClientOriginWithDpi(ToHwnd(window));
    }
    std::uint32_t DpiOfWindow(WindowHandle window) override { return ::GetDpiForWindow(ToHwnd(window)); }
    // The values are those of DPI_AWARENESS: 0 unaware, 1 system aware, 2 per-monitor aware (both
    // versions), and -1 for invalid, which is also the answer when the window has no context.
    int DpiAwarenessOf(WindowHandle window) override {
        const DPI_AWARENESS_CONTEXT context = ::GetWindowDpiAwarenessContext(ToHwnd(window));
        if (!context) return -1;
        return static_cast<int>(::GetAwarenessFromDpiAwarenessContext(context));
    }
    // Until the context is restored, the thread's window coordinates are in the DPI view of that
    // window. The returned value is the thread's previous context and must be given back on the
    // same thread; 0 means that nothing was switched.
    std::uintptr_t EnterWindowDpiContext(WindowHandle window) override {
        const DPI_AWARENESS_CONTEXT context = ::GetWindowDpiAwarenessContext(ToHwnd(window));
        if (!context) return 0;
        return reinterpret_cast<std::uintptr_t>(::SetThreadDpiAwarenessContext(context));
    }
    // A previous value of 0 is not a valid context, and the system then leaves the thread as it
    // is, so a caller may pass on whatever EnterWindowDpiContext returned.
    void RestoreThreadDpiContext(std::uintptr_t previous) override {
        ::SetThreadDpiAwarenessContext(reinterpret_cast<DPI_AWARENESS_CONTEXT>(previous));
    }

    input::MonitorHandle MonitorOfWindow(WindowHandle window) override {
        return ::MonitorFromWindow(ToHwnd(window), MONITOR_DEFAULTTONEAREST);
    }
    // The monitor that shares the largest area with the rectangle wins. A rectangle that touches
    // none gets the nearest, so an off-screen position still finds one.
    input::MonitorHandle MonitorOfRect(const ScreenRect& rect) override {
        const RECT r{rect.left, rect.top, rect.right, rect.bottom};
        return ::MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
    }
    input::MonitorHandle MonitorOfPoint(ScreenPoint point) override {
        return ::MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONEAREST);
    }
    // The primary monitor's top-left corner is the origin of the virtual screen, so the point (0,
    // 0) lies on it.
    input::MonitorHandle PrimaryMonitor() override { return ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY); }
    MonitorGeometry GeometryOf(input::MonitorHandle monitor) override { return app::GetMonitorGeometry(ToMonitor(monitor)); }
    std::vector<MonitorGeometry> Monitors() override { return app::EnumerateMonitors(); }
    // Monitors and display paths are queried anew on each call, so a display that was attached or
    // removed since the last call is taken into account.
    std::optional<MonitorGeometry> MonitorNamed(std::u16string_view name, bool byDevicePath) override {
        return app::FindMonitorForDisplayName(app::EnumerateMonitors(), app::QueryDisplayPaths(), name, byDevicePath);
    }

    // A null parent gives the top-level window at the front. Following NextSibling from there goes
    // front to back until null, on the live order, so a window that moves during the walk can be
    // missed or met twice.
    WindowHandle TopChild(WindowHandle parent) override { return FromHwnd(::GetTopWindow(ToHwnd(parent))); }
    WindowHandle NextSibling(WindowHandle window) override { return FromHwnd(::GetWindow(ToHwnd(window), GW_HWNDNEXT)); }
    // The result is a snapshot: a window in it may be gone when the caller gets to it, and the
    // calls made on it then give their failure values.
    std::vector<WindowHandle> TopLevelWindows() override {
        std::vector<WindowHandle> windows;
        ::EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&windows));
        return windows;
    }
    // The enumeration includes children of children at each depth. With a null window it would
    // list the top-level windows, which WindowGetAllChildren rules out beforehand.
    std::vector<WindowHandle> Descendants(WindowHandle window) override {
        std::vector<WindowHandle> windows;
        ::EnumChildWindows(ToHwnd(window), &CollectWindow, reinterpret_cast<LPARAM>(&windows));
        return windows;
    }
    // The answer is the deepest window at the point, often a control. Hidden and disabled windows
    // are passed over.
    WindowHandle WindowAtPoint(ScreenPoint point) override { return FromHwnd(::WindowFromPoint(POINT{point.x, point.y})); }

    bool SetPosition(WindowHandle window, ZOrderPlace place, std::int32_t x, std::int32_t y, std::int32_t cx,
                     std::int32_t cy, PositionFlag flags) override {
        const BOOL ok = ::SetWindowPos(ToHwnd(window), InsertAfter(place), x, y, cx, cy, static_cast<UINT>(flags));
        // The error is saved at once, before another system call can replace it. Success stores 0
        // because SetWindowPos need not clear an older error.
        t_lastError = ok ? 0 : ::GetLastError();
        return ok != FALSE;
    }
    std::uint32_t LastError() override { return t_lastError; }
    void Show(WindowHandle window, ShowCommand command) override { ::ShowWindow(ToHwnd(window), static_cast<int>(command)); }
    // ShowWindow can wait for the thread that owns the window; this one queues the request and
    // returns, so a hung program does not hold up the run.
    void ShowAsync(WindowHandle window, ShowCommand command) override {
        ::ShowWindowAsync(ToHwnd(window), static_cast<int>(command));
    }
    // Windows limits who may take the foreground. A refusal gives false, and the window's taskbar
    // button may flash instead.
    bool SetForeground(WindowHandle window) override { return ::SetForegroundWindow(ToHwnd(window)) != FALSE; }
    void Enable(WindowHandle window, bool enabled) override { ::EnableWindow(ToHwnd(window), enabled ? TRUE : FALSE); }
    // SetWindowLongPtrW returns the previous style, and 0 can be either a real style or a failure.
    // Clearing the last error first lets the caller tell: 0 with error 0 is success, 0 with
    // another error is a failure.
    StyleChange SetExStyle(WindowHandle window, std::uint32_t exStyle) override {
        ::SetLastError(0);
        const LONG_PTR previous = ::SetWindowLongPtrW(ToHwnd(window), GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle));
        return {static_cast<std::uint32_t>(previous), ::GetLastError()};
    }
    // The window must already have WS_EX_LAYERED, or the call fails. The colour key of 0 is
    // ignored without LWA_COLORKEY; alpha runs from 0, invisible, to 255, opaque.
    bool SetLayeredAlpha(WindowHandle window, std::uint8_t alpha) override {
        return ::SetLayeredWindowAttributes(ToHwnd(window), 0, alpha, LWA_ALPHA) != FALSE;
    }
    // Needed after WS_EX_LAYERED is removed, so that the window, its frame and its children are
    // painted anew. The areas are just marked here; the painting follows with the window's own
    // paint messages.
    void RedrawFrame(WindowHandle window) override {
        ::RedrawWindow(ToHwnd(window), nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
    }
    // True means the message was queued. The program may still ask its user or ignore it, so
    // WindowWaitClose is the way to learn the outcome.
    bool PostClose(WindowHandle window) override { return ::PostMessageW(ToHwnd(window), WM_CLOSE, 0, 0) != FALSE; }

    bool Answers(WindowHandle window) override {
        const HWND hwnd = ToHwnd(window);
        // The calling thread's own windows are changed on the spot: nothing to wait for.
        if (::GetWindowThreadProcessId(hwnd, nullptr) == ::GetCurrentThreadId()) return true;
        DWORD_PTR answer = 0;
        // WM_NULL asks nothing of the window and its usual answer is 0, so the call's own return
        // value is tested, not the answer.
        return ::SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, kAnswerFlags, kAnswerTimeoutMs, &answer) != 0;
    }
    // True needs both a reply in time and a nonzero answer from the window, which is how
    // WM_SETTEXT reports that the text was taken.
    bool SendSetText(WindowHandle window, std::u16string_view text) override {
        const std::wstring terminated = Terminated(text);
        DWORD_PTR answer = 0;
        return ::SendMessageTimeoutW(ToHwnd(window), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(terminated.c_str()),
                                     kAnswerFlags, kAnswerTimeoutMs, &answer) != 0 &&
               answer != 0;
    }
    // The message goes to the window itself, so it also reaches a control in another program,
    // which Title cannot read. No value means no reply; 0 means an empty text.
    std::optional<std::int64_t> SendGetTextLength(WindowHandle window) override {
        DWORD_PTR answer = 0;
        if (!::SendMessageTimeoutW(ToHwnd(window), WM_GETTEXTLENGTH, 0, 0, kAnswerFlags, kAnswerTimeoutMs, &answer))
            return std::nullopt;
        // The cast through LONG_PTR keeps the sign: on a 32-bit build an answer of -1 stays -1
        // instead of becoming 4294967295.
        return static_cast<std::int64_t>(static_cast<LONG_PTR>(answer));
    }
    // The buffer size counts the terminator, so 256 characters take at most 255 of text. The
    // returned count is the window's own answer.
    std::optional<std::int64_t> SendGetText(WindowHandle window, std::span<char16_t> buffer) override {
        DWORD_PTR answer = 0;
        if (!::SendMessageTimeoutW(ToHwnd(window), WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                                   kAnswerFlags, kAnswerTimeoutMs, &answer))
            return std::nullopt;
        return static_cast<std::int64_t>(static_cast<LONG_PTR>(answer));
    }

    std::optional<ScreenPoint> CursorPosition() override {
        POINT point{};
        if (!::GetCursorPos(&point)) return std::nullopt;
        return ScreenPoint{point.x, point.y};
    }
    void SetCursorPosition(ScreenPoint point) override { ::SetCursorPos(point.x, point.y); }

    bool SetProperty(WindowHandle window, std::u16string_view name, std::uintptr_t value) override {
        // The temporary string lives to the end of the full expression, so its pointer stays valid
        // throughout the call.
        return ::SetPropW(ToHwnd(window), Terminated(name).c_str(), reinterpret_cast<HANDLE>(value)) != FALSE;
    }
    // 0 is the answer both for a missing property and for one stored with the value 0; Properties
    // tells the two apart.
    std::uintptr_t GetProperty(WindowHandle window, std::u16string_view name) override {
        return reinterpret_cast<std::uintptr_t>(::GetPropW(ToHwnd(window), Terminated(name).c_str()));
    }
    std::uintptr_t RemoveProperty(WindowHandle window, std::u16string_view name) override {
        return reinterpret_cast<std::uintptr_t>(::RemovePropW(ToHwnd(window), Terminated(name).c_str()));
    }
    std::vector<EnumeratedWindowProperty> Properties(WindowHandle window) override {
        std::vector<EnumeratedWindowProperty> properties;
        ::EnumPropsExW(ToHwnd(window), &CollectProperty, reinterpret_cast<LPARAM>(&properties));
        return properties;
    }

    // The lengths are passed explicitly, so neither text needs a terminator, and the null locale
    // is the user's own. The result is the position found: "notepad" in "Untitled - Notepad" gives
    // 11, hence true. No match and a failed call both give -1, hence false.
    bool ContainsIgnoringCase(std::u16string_view source, std::u16string_view value) override {
        return ::FindNLSStringEx(nullptr, FIND_FROMSTART | LINGUISTIC_IGNORECASE, base::AsWide(source).data(),
                                 static_cast<int>(source.size()), base::AsWide(value).data(), static_cast<int>(value.size()),
                                 nullptr, nullptr, nullptr, 0) >= 0;
    }
};

}  // namespace

IWindowSystem& PlatformWindowSystem() {
    // Built once, on the first call, even when several threads arrive together. The object has no
    // fields, so the threads share nothing through it.
    static Win32WindowSystem system;
    return system;
}

}  // namespace vn::scripting
