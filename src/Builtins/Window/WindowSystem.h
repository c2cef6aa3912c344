#pragma once
// The desktop as the Window builtins see it: one thin call per system function they use, so that the
// builtins themselves are portable and their decisions can be tested on a fake desktop. The Windows
// build answers with the real calls (Win32/Win32WindowSystem.cpp); the native build has an empty
// desktop on which every window is stale (Native/). Tests put their own in place for the whole process
// with ScopedWindowSystemOverride.
//
// Every call takes any handle, the null one and stale ones included, and answers as the system would
// for it: false, 0, empty or nothing. Nothing here reports an error code besides SetExStyle.
//
// Thread: any run thread, several at once. Implementations hold no state of a run.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Input/MonitorGeometry.h"
#include "Input/ScreenGeometry.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/Value.h"

namespace vn::scripting {

using input::ScreenPoint;
using input::ScreenRect;
using MonitorGeometry = app::MonitorGeometry;

// Window styles the builtins test (the system's bit values).
inline constexpr std::uint32_t kStyleChild = 0x40000000;     // WS_CHILD
inline constexpr std::uint32_t kStyleSysMenu = 0x00080000;   // WS_SYSMENU
inline constexpr std::uint32_t kExStyleTopmost = 0x00000008; // WS_EX_TOPMOST
inline constexpr std::uint32_t kExStyleLayered = 0x00080000; // WS_EX_LAYERED

// Where SetWindowPos puts the window in the z-order.
enum class ZOrderPlace { Keep, Top, Bottom, Topmost, NotTopmost };

// SetWindowPos flags (the system's bit values).
enum class PositionFlag : std::uint32_t {
    None = 0,
    NoSize = 0x0001,
    NoMove = 0x0002,
    NoZOrder = 0x0004,
    NoActivate = 0x0010,
    FrameChanged = 0x0020,
    NoOwnerZOrder = 0x0200,
};
constexpr PositionFlag operator|(PositionFlag a, PositionFlag b) {
    return static_cast<PositionFlag>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool HasFlag(PositionFlag set, PositionFlag flag) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) != 0;
}

// ShowWindow commands (the system's values).
enum class ShowCommand : int {
    Hide = 0,
    ShowMaximized = 3,
    ShowNoActivate = 4,
    Show = 5,
    Minimize = 6,
    Restore = 9,
};

enum class ProcessElevation { NotExamined, NotElevated, Elevated, Closed };

// SetWindowLongPtrW's answer: the previous value, and the thread's last error read right after.
struct StyleChange {
    std::uint32_t previous = 0;
    std::uint32_t lastError = 0;
};

class IWindowSystem {
public:
    virtual ~IWindowSystem() = default;

    // Identity and relatives.
    virtual bool IsWindow(WindowHandle window) = 0;
    virtual std::uint32_t Style(WindowHandle window) = 0;
    virtual std::uint32_t ExStyle(WindowHandle window) = 0;
    virtual WindowHandle Parent(WindowHandle window) = 0;          // GetParent
    virtual WindowHandle AncestorParent(WindowHandle window) = 0;  // GetAncestor(GA_PARENT)
    virtual WindowHandle Root(WindowHandle window) = 0;            // GetAncestor(GA_ROOT)
    virtual WindowHandle Owner(WindowHandle window) = 0;           // GetWindow(GW_OWNER)
    virtual WindowHandle ShellWindow() = 0;
    virtual WindowHandle DesktopWindow() = 0;
    virtual WindowHandle ForegroundWindow() = 0;
    virtual std::u16string ClassName(WindowHandle window, std::size_t capacity) = 0;
    virtual std::u16string Title(WindowHandle window) = 0;  // GetWindowTextLengthW + GetWindowTextW
    virtual std::uint32_t ProcessIdOf(WindowHandle window) = 0;
    virtual std::uint32_t CurrentProcessId() = 0;
    virtual std::u16string ProcessImagePath(std::uint32_t processId) = 0;
    virtual ProcessElevation ElevationOf(std::uint32_t processId) = 0;

    // States.
    virtual bool IsVisible(WindowHandle window) = 0;
    virtual bool IsEnabled(WindowHandle window) = 0;
    virtual bool IsMinimized(WindowHandle window) = 0;
    virtual bool IsMaximized(WindowHandle window) = 0;
    virtual bool IsCloaked(WindowHandle window) = 0;  // DWMWA_CLOAKED readable and non-zero
    virtual std::optional<std::uint8_t> LayeredAlpha(WindowHandle window) = 0;  // only with LWA_ALPHA

    // Geometry.
    virtual std::optional<ScreenRect> WindowRect(WindowHandle window) = 0;
    virtual std::optional<ScreenRect> VisibleRect(WindowHandle window) = 0;  // DWM frame, else WindowRect
    virtual std::optional<ScreenRect> ClientRect(WindowHandle window) = 0;
    // MapWindowPoints from the screen to the window's client area (one point), and the window's client
    // rectangle to the screen (two points).
    virtual std::optional<ScreenPoint> ScreenToClient(WindowHandle window, ScreenPoint point) = 0;
    virtual std::optional<ScreenRect> ClientRectOnScreen(WindowHandle window) = 0;
    virtual std::optional<app::ClientOrigin> ClientOrigin(WindowHandle window) = 0;
    virtual std::uint32_t DpiOfWindow(WindowHandle window) = 0;  // GetDpiForWindow
    // GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext): 0 unaware, 1 system aware,
    // 2 per monitor; -1 when the window has none.
    virtual int DpiAwarenessOf(WindowHandle window) = 0;
    // Switches the calling thread to the window's DPI awareness context; the previous context as a
    // token for RestoreThreadDpiContext, or 0 when the switch failed (nothing changed then).
    virtual std::uintptr_t EnterWindowDpiContext(WindowHandle window) = 0;
    virtual void RestoreThreadDpiContext(std::uintptr_t previous) = 0;

    // Monitors.
    virtual input::MonitorHandle MonitorOfWindow(WindowHandle window) = 0;  // nearest
    virtual input::MonitorHandle MonitorOfRect(const ScreenRect& rect) = 0;  // nearest
    virtual input::MonitorHandle MonitorOfPoint(ScreenPoint point) = 0;      // nearest
    virtual input::MonitorHandle PrimaryMonitor() = 0;
    virtual MonitorGeometry GeometryOf(input::MonitorHandle monitor) = 0;
    virtual std::vector<MonitorGeometry> Monitors() = 0;  // sorted left to right, then top to bottom
    // The monitor whose device path (byDevicePath) or friendly name equals name, ignoring case.
    virtual std::optional<MonitorGeometry> MonitorNamed(std::u16string_view name, bool byDevicePath) = 0;

    // Z-order and enumeration.
    virtual WindowHandle TopChild(WindowHandle parent) = 0;  // GetTopWindow
    virtual WindowHandle NextSibling(WindowHandle window) = 0;  // GetWindow(GW_HWNDNEXT)
    virtual std::vector<WindowHandle> TopLevelWindows() = 0;  // EnumWindows order
    virtual std::vector<WindowHandle> Descendants(WindowHandle window) = 0;  // EnumChildWindows
    virtual WindowHandle WindowAtPoint(ScreenPoint point) = 0;

    // Changes.
    virtual bool SetPosition(WindowHandle window, ZOrderPlace place, std::int32_t x, std::int32_t y,
                             std::int32_t cx, std::int32_t cy, PositionFlag flags) = 0;
    virtual std::uint32_t LastError() = 0;  // GetLastError right after the previous call of this thread
    virtual void Show(WindowHandle window, ShowCommand command) = 0;
    virtual void ShowAsync(WindowHandle window, ShowCommand command) = 0;
    virtual bool SetForeground(WindowHandle window) = 0;
    virtual void Enable(WindowHandle window, bool enabled) = 0;
    virtual StyleChange SetExStyle(WindowHandle window, std::uint32_t exStyle) = 0;
    virtual bool SetLayeredAlpha(WindowHandle window, std::uint8_t alpha) = 0;
    virtual void RedrawFrame(WindowHandle window) = 0;
    virtual bool PostClose(WindowHandle window) = 0;
    // Whether the window's thread answers WM_NULL within 1000 ms (SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT).
    virtual bool Answers(WindowHandle window) = 0;
    // WM_SETTEXT under the same flags and time-out: true when the send completed and returned non-zero.
    virtual bool SendSetText(WindowHandle window, std::u16string_view text) = 0;
    // WM_GETTEXTLENGTH and WM_GETTEXT under the same flags and time-out; nothing for a failed send. The
    // answers are the other program's: any number.
    virtual std::optional<std::int64_t> SendGetTextLength(WindowHandle window) = 0;
    virtual std::optional<std::int64_t> SendGetText(WindowHandle window, std::span<char16_t> buffer) = 0;

    // The cursor (GetCursorPos, SetCursorPos).
    virtual std::optional<ScreenPoint> CursorPosition() = 0;
    virtual void SetCursorPosition(ScreenPoint point) = 0;

    // Window properties (SetPropW and friends). The enumeration also lists atoms by their names.
    virtual bool SetProperty(WindowHandle window, std::u16string_view name, std::uintptr_t value) = 0;
    virtual std::uintptr_t GetProperty(WindowHandle window, std::u16string_view name) = 0;
    virtual std::uintptr_t RemoveProperty(WindowHandle window, std::u16string_view name) = 0;
    virtual std::vector<EnumeratedWindowProperty> Properties(WindowHandle window) = 0;

    // Text: whether source contains value, ignoring case by the user locale's linguistic rules
    // (FindNLSStringEx). The empty rules are the caller's: both texts are non-empty here.
    virtual bool ContainsIgnoringCase(std::u16string_view source, std::u16string_view value) = 0;
};

// The window system calls go to now: a test's override, else the platform's.
IWindowSystem& CurrentWindowSystem();
IWindowSystem& PlatformWindowSystem();

class ScopedWindowSystemOverride {
public:
    explicit ScopedWindowSystemOverride(IWindowSystem& system);
    ~ScopedWindowSystemOverride();
    ScopedWindowSystemOverride(const ScopedWindowSystemOverride&) = delete;
    ScopedWindowSystemOverride& operator=(const ScopedWindowSystemOverride&) = delete;

private:
    IWindowSystem* previous_;
};

}  // namespace vn::scripting
