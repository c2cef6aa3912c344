// The Window builtins that read a window without changing it: its texts, the program behind it, its
// relatives, geometry and states, and the mapping of points between its client area and the screen.
// A query never fails for a bad window: it answers the neutral value of its type (WindowGetAlpha: 255).
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Builtins/Window/WindowBuiltinFrame.h"
#include "Builtins/Window/WindowOperations.h"

namespace vn::scripting {
namespace {

// WM_GETTEXT is asked for at most this many characters (2 MiB of text).
constexpr std::int64_t kMaxControlTextLength = 1'048'576;
// GetParent climbs owners too, and an owner loop would never end.
constexpr int kMaxAncestorSteps = 64;

using WindowQuery = Value (*)(IWindowSystem&, WindowHandle);

// The shared path of the builtins that take just a window. The neutral value answers when the
// frame does not pass; after that the query decides alone. It receives the handle unchecked, so a
// query must either deal with the null and stale windows or pass them to a system call that does.
// WindowQuery is a plain function pointer, so the lambdas given here cannot capture anything.
BuiltinResult Query(BuiltinId id, std::span<const Value> args, Value neutral, WindowQuery query) {
    WindowFrame frame(id, args, neutral);
    if (!frame.Passed()) return frame.Take();
    return frame.Answer(query(CurrentWindowSystem(), args[0].AsWindow()));
}

// Queries that hand the null window to the system answer its neutral value themselves; these stop
// at the null and stale windows first.
bool Live(IWindowSystem& system, WindowHandle window) { return window != WindowHandle::Null && system.IsWindow(window); }

// Reads the visible frame afresh on each call and lets part pick one number from it. The 0 given
// for a bad window or an unreadable frame is also a valid coordinate, so a script cannot tell the
// two apart by the answer.
Value BoundsPart(IWindowSystem& system, WindowHandle window, std::int64_t (*part)(const ScreenRect&)) {
    if (!Live(system, window)) return Value::Integer(0);
    const std::optional<ScreenRect> visible = system.VisibleRect(window);
    return Value::Integer(visible ? part(*visible) : 0);
}

// Measures the client area, without the title bar and borders that BoundsPart may include, so the
// two sizes of one window usually differ.
Value ClientPart(IWindowSystem& system, WindowHandle window, bool width) {
    if (!Live(system, window)) return Value::Integer(0);
    const std::optional<ScreenRect> client = system.ClientRect(window);
    if (!client) return Value::Integer(0);
    return Value::Integer(width ? client->Width() : client->Height());
}

// Has its own frame handling because a WindowQuery receives no coordinates. Both coordinates go
// into the mapping although one is answered, so a script makes two calls for a whole point, and a
// window that moves in between gives parts from two positions.
BuiltinResult MapPoint(BuiltinId id, std::span<const Value> args, PointDirection direction, bool wantX) {
    WindowFrame frame(id, args, Value::Integer(0));
    if (!frame.Passed()) return frame.Take();
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle window = args[0].AsWindow();
    if (window == WindowHandle::Null) return frame.Take();
    const std::optional<app::ClientOrigin> origin = system.ClientOrigin(window);
    // Without an origin there is nothing to map from, and the answer is 0 rather than the
    // coordinate that came in. This also covers a window that has gone, as no IsWindow test is
    // made here.
    if (!origin) return frame.Take();
    const WidePoint point = MapWindowPointWithDpi(*origin, direction, Low32(args[1]), Low32(args[2]));
    return frame.Answer(Value::Integer(wantX ? point.x : point.y));
}

}  // namespace

// The control text answered to WM_GETTEXT. The length and the count copied come from another program:
// a negative one counts as 0, the count is held to the buffer, and the buffer starts zeroed.
std::u16string ReadControlText(IWindowSystem& system, WindowHandle window) {
    if (!Live(system, window)) return {};
    const std::optional<std::int64_t> answered = system.SendGetTextLength(window);
    if (!answered || *answered <= 0) return {};
    // Limited before the buffer is made, so the other program's answer cannot decide how much
    // memory is taken: an answer of 2,000,000 leads to a buffer of 1,048,577 units, the last one
    // for the closing zero.
    const std::int64_t length = std::min(*answered, kMaxControlTextLength);
    std::vector<char16_t> buffer(static_cast<std::size_t>(length) + 1, u'\0');
    const std::optional<std::int64_t> copied = system.SendGetText(window, buffer);
    if (!copied) return {};
    // The text may change between the two messages, so the second answer is held to the first.
    // With a length of 10, a copied count of 4 gives 4 units, 12 gives 10 and -1 gives the empty
    // text.
    const std::int64_t count = std::clamp<std::int64_t>(std::min(length, *copied), 0, length);
    return std::u16string(buffer.data(), static_cast<std::size_t>(count));
}

BuiltinResult Bi_WindowGetTitle(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowGetTitle, args, Value::Text(u""), [](IWindowSystem& system, WindowHandle window) {
        return Value::Text(system.Title(window));
    });
}

BuiltinResult Bi_WindowGetClassName(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowGetClassName, args, Value::Text(u""), [](IWindowSystem& system, WindowHandle window) {
        return Value::Text(system.ClassName(window, 256));
    });
}

BuiltinResult Bi_WindowGetControlText(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowGetControlText, args, Value::Text(u""), [](IWindowSystem& system, WindowHandle window) {
        return Value::Text(ReadControlText(system, window));
    });
}

BuiltinResult Bi_WindowGetExecutableFullPath(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowGetExecutableFullPath, args, Value::Text(u""),
                 [](IWindowSystem& system, WindowHandle window) { return Value::Text(GetWindowExecutablePath(system, window)); });
}

// Cut from the same path that Bi_WindowGetExecutableFullPath answers. The path is looked up again
// for each of the three builtins and not kept between calls.
BuiltinResult Bi_WindowGetExecutableName(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowGetExecutableName, args, Value::Text(u""), [](IWindowSystem& system, WindowHandle window) {
        return Value::Text(ExecutableNameOf(GetWindowExecutablePath(system, window)));
    });
}

BuiltinResult Bi_WindowGetExecutableFolder(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowGetExecutableFolder, args, Value::Text(u""), [](IWindowSystem& system, WindowHandle window) {
        return Value::Text(ExecutableFolderOf(GetWindowExecutablePath(system, window)));
    });
}

// The null window is answered here; a stale handle goes on to the system call.
BuiltinResult Bi_WindowGetProcessId(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowGetProcessId, args, Value::Integer(0), [](IWindowSystem& system, WindowHandle window) {
        return Value::Integer(window == WindowHandle::Null ? 0 : system.ProcessIdOf(window));
    });
}

BuiltinResult Bi_WindowIsElevated(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowIsElevated, args, Value::Bool(false), [](IWindowSystem& system, WindowHandle window) {
        if (!Live(system, window)) return Value::Bool(false);
        const std::uint32_t processId = system.ProcessIdOf(window);
        // The window can close after the Live test, and then there is no process to ask about.
        if (processId == 0) return Value::Bool(false);
        // A process this program may not examine counts as elevated.
        const ProcessElevation elevation = system.ElevationOf(processId);
        // The script gets one bool for both cases, so true means elevated or not open to
        // examination. The remaining answers of ElevationOf count as not elevated.
        return Value::Bool(elevation == ProcessElevation::Elevated || elevation == ProcessElevation::Closed);
    });
}

// For a top-level window the answer can be its owner, as GetParent gives that too.
// Bi_WindowGetOwner asks for the owner alone.
BuiltinResult Bi_WindowGetParent(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowGetParent, args, Value::Window(WindowHandle::Null),
                 [](IWindowSystem& system, WindowHandle window) { return Value::Window(system.Parent(window)); });
}

BuiltinResult Bi_WindowGetRoot(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowGetRoot, args, Value::Window(WindowHandle::Null),
                 [](IWindowSystem& system, WindowHandle window) { return Value::Window(system.Root(window)); });
}

BuiltinResult Bi_WindowGetOwner(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowGetOwner, args, Value::Window(WindowHandle::Null), [](IWindowSystem& system, WindowHandle window) {
        return Value::Window(Live(system, window) ? system.Owner(window) : WindowHandle::Null);
    });
}

// Climbs from the window to the nearest one whose style has the system menu bit, which is how a
// control leads to the window a user can drag. For a button in a panel in a dialog with a system
// menu, two steps up reach the dialog.
BuiltinResult Bi_WindowGetMovableAncestor(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowGetMovableAncestor, args, Value::Window(WindowHandle::Null),
                 [](IWindowSystem& system, WindowHandle window) {
                     // Step 0 tests the window itself, so a window with a system menu is its own
                     // answer. The bound lets 64 parents be tested after it, and a longer chain or
                     // a loop ends in the null window.
                     for (int step = 0; step <= kMaxAncestorSteps && window != WindowHandle::Null; ++step) {
                         if (system.Style(window) & kStyleSysMenu) return Value::Window(window);
                         window = system.Parent(window);
                     }
                     return Value::Window(WindowHandle::Null);
                 });
}

BuiltinResult Bi_WindowGetX(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowGetX, args, Value::Integer(0), [](IWindowSystem& system, WindowHandle window) {
        // The lambda must return exactly std::int64_t to convert to the function pointer
        // BoundsPart takes, hence the widening of the edge. Edges are screen coordinates and can
        // be negative on a monitor left of or above the primary one.
        return BoundsPart(system, window, [](const ScreenRect& r) { return std::int64_t{r.left}; });
    });
}

BuiltinResult Bi_WindowGetY(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowGetY, args, Value::Integer(0), [](IWindowSystem& system, WindowHandle window) {
        return BoundsPart(system, window, [](const ScreenRect& r) { return std::int64_t{r.top}; });
    });
}

BuiltinResult Bi_WindowGetWidth(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowGetWidth, args, Value::Integer(0), [](IWindowSystem& system, WindowHandle window) {
        return BoundsPart(system, window, [](const ScreenRect& r) { return r.Width(); });
    });
}

BuiltinResult Bi_WindowGetHeight(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowGetHeight, args, Value::Integer(0), [](IWindowSystem& system, WindowHandle window) {
        return BoundsPart(system, window, [](const ScreenRect& r) { return r.Height(); });
    });
}

BuiltinResult Bi_WindowGetClientWidth(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowGetClientWidth, args, Value::Integer(0),
                 [](IWindowSystem& system, WindowHandle window) { return ClientPart(system, window, true); });
}

BuiltinResult Bi_WindowGetClientHeight(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowGetClientHeight, args, Value::Integer(0),
                 [](IWindowSystem& system, WindowHandle window) { return ClientPart(system, window, false); });
}

// The DPI is that of the monitor the window is on, not the one the window draws for: a DPI-unaware
// window on a 144 DPI monitor gives 144.
BuiltinResult Bi_WindowGetDpi(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowGetDpi, args, Value::Integer(0), [](IWindowSystem& system, WindowHandle window) {
        if (!Live(system, window)) return Value::Integer(0);
        return Value::Integer(system.GeometryOf(system.MonitorOfWindow(window)).dpi);
    });
}

BuiltinResult Bi_WindowIsVisible(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowIsVisible, args, Value::Bool(false),
                 [](IWindowSystem& system, WindowHandle window) { return Value::Bool(system.IsVisible(window)); });
}

BuiltinResult Bi_WindowIsEnabled(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowIsEnabled, args, Value::Bool(false),
                 [](IWindowSystem& system, WindowHandle window) { return Value::Bool(system.IsEnabled(window)); });
}

// Separate from Bi_WindowIsVisible because a cloaked window, such as one on another virtual
// desktop, can still carry the visible style while nothing of it is shown.
BuiltinResult Bi_WindowIsCloaked(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowIsCloaked, args, Value::Bool(false),
                 [](IWindowSystem& system, WindowHandle window) { return Value::Bool(system.IsCloaked(window)); });
}

BuiltinResult Bi_WindowIsMinimized(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowIsMinimized, args, Value::Bool(false),
                 [](IWindowSystem& system, WindowHandle window) { return Value::Bool(system.IsMinimized(window)); });
}

BuiltinResult Bi_WindowIsMaximized(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowIsMaximized, args, Value::Bool(false),
                 [](IWindowSystem& system, WindowHandle window) { return Value::Bool(system.IsMaximized(window)); });
}

// The style is read only once IsWindow has confirmed the handle, so a stale window gives false.
BuiltinResult Bi_WindowIsTopmost(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowIsTopmost, args, Value::Bool(false), [](IWindowSystem& system, WindowHandle window) {
        return Value::Bool(system.IsWindow(window) && IsTopmost(system, window));
    });
}

// Judges the top-level window, so a control inside a full-screen window gives true as well.
// Windows that cover a monitor for other reasons are ruled out first, then the visible frame is
// compared with the whole monitor.
BuiltinResult Bi_WindowIsFullScreen(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowIsFullScreen, args, Value::Bool(false), [](IWindowSystem& system, WindowHandle window) {
        if (!Live(system, window)) return Value::Bool(false);
        const WindowHandle root = system.Root(window);
        if (root == WindowHandle::Null || !system.IsVisible(root)) return Value::Bool(false);
        // A cloaked or minimized window shows nothing, a maximized one is a state of its own with
        // Bi_WindowIsMaximized, and the desktop fills the monitor without being an application in
        // full screen.
        if (system.IsCloaked(root) || system.IsMinimized(root) || system.IsMaximized(root) ||
            root == system.DesktopWindow() || IsDesktopWindow(system, root))
            return Value::Bool(false);
        const std::u16string className = system.ClassName(root, 32);
        // These are the window classes of the Windows taskbar on the primary and on the other
        // monitors.
        if (className == u"Shell_TrayWnd" || className == u"Shell_SecondaryTrayWnd") return Value::Bool(false);
        const std::optional<ScreenRect> visible = system.VisibleRect(root);
        if (!visible) return Value::Bool(false);
        // The full rectangle and not the work area, or a window that merely leaves the taskbar
        // free would count.
        const ScreenRect monitor = system.GeometryOf(system.MonitorOfWindow(root)).full;
        // Reaching past the edges is allowed. On a monitor from 0,0 to 1920,1080 a frame from
        // -8,-8 to 1928,1088 covers it, while one that ends at 1040 does not.
        const bool covers = visible->left <= monitor.left && visible->top <= monitor.top &&
                            visible->right >= monitor.right && visible->bottom >= monitor.bottom;
        // An empty monitor rectangle must not count as covered: with all zeros, a window from
        // -10,-10 to 500,500 would pass the comparison above.
        return Value::Bool(covers && monitor.left < monitor.right && monitor.top < monitor.bottom);
    });
}

// The answer runs from 0, fully transparent, to 255, opaque. The neutral value is therefore 255,
// since 0 would report a window as invisible.
BuiltinResult Bi_WindowGetAlpha(std::span<const Value> args, ExecutionContext&) {
    return Query(BuiltinId::WindowGetAlpha, args, Value::Integer(255), [](IWindowSystem& system, WindowHandle window) {
        // A window without the layered style has no alpha of its own and is drawn opaque, so the
        // system is not asked.
        if (window == WindowHandle::Null || (system.ExStyle(window) & kExStyleLayered) == 0) return Value::Integer(255);
        const std::optional<std::uint8_t> alpha = system.LayeredAlpha(window);
        // A layered window may have no readable alpha, for instance when it is drawn through
        // UpdateLayeredWindow, and then counts as opaque.
        return Value::Integer(alpha ? *alpha : 255);
    });
}

// This and the three builtins below differ just in direction and in the coordinate answered; the
// window, x and y arguments stand in the same order in all four, and x and y are both used
// whichever one is wanted.
BuiltinResult Bi_WindowMapClientPointToScreenX(std::span<const Value> args, ExecutionContext&) {
    return MapPoint(BuiltinId::WindowMapClientPointToScreenX, args, PointDirection::ClientToScreen, true);
}

BuiltinResult Bi_WindowMapClientPointToScreenY(std::span<const Value> args, ExecutionContext&) {
    return MapPoint(BuiltinId::WindowMapClientPointToScreenY, args, PointDirection::ClientToScreen, false);
}

BuiltinResult Bi_WindowMapScreenPointToClientX(std::span<const Value> args, ExecutionContext&) {
    return MapPoint(BuiltinId::WindowMapScreenPointToClientX, args, PointDirection::ScreenToClient, true);
}

BuiltinResult Bi_WindowMapScreenPointToClientY(std::span<const Value> args, ExecutionContext&) {
    return MapPoint(BuiltinId::WindowMapScreenPointToClientY, args, PointDirection::ScreenToClient, false);
}

}  // namespace vn::scripting
