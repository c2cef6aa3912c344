// The Window builtins that change a window: where it is and how large, its show state, its stacking,
// its enabled state, title and transparency, and its monitor. Every one answers Bool; a window that
// does not cooperate gives false and the run goes on. None activates a window unless its name says
// so, and none waits on the target beyond a one-second probe (AnswersChanges) or WM_SETTEXT's
// one-second time-out.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "Builtins/Window/WindowBuiltinFrame.h"
#include "Builtins/Window/WindowBuiltinHost.h"
#include "Builtins/Window/WindowOperations.h"
#include "Scripting/ScriptConstants.h"

namespace vn::scripting {
namespace {

// Changes windows for scripts. Each builtin opens a WindowFrame, directly or through SetBounds,
// PlaceInArea, ApplyShowCommand or SendToMonitor, leaves early through Take() when a check fails,
// and otherwise hands its outcome to Answer(). Placement turns rectangles into a BoundsRequest for
// SetWindowBoundsDpiAware, while show state and stacking are judged by reading the desktop again
// after the change. Windows that get hidden or reappear are also reported to the host, which keeps
// the table of hidden ones. The assertion ties kSnapCenter to the script constant because
// WindowSnap compares the script's integer with it.
static_assert(kSnapCenter == static_cast<std::uint64_t>(ScriptConstantValue("SnapPosition.Center")));

// The forget-hidden notice, when a builtin made a hidden window visible.
void NoticeIfShown(IWindowSystem& system, WindowHandle window, bool wasVisible) {
    // Visibility is read again here because Show reports nothing: a window that stayed hidden must
    // not be forgotten. The caller has to read wasVisible before its first Show.
    if (!wasVisible && system.IsVisible(window)) WindowBuiltinHost().PostShownWindow(window);
}

// A live window whose thread answers: the builtins that change a window start here.
bool Changeable(IWindowSystem& system, WindowHandle window) {
    // The order matters: null and stale handles drop out before the probe, which can cost a
    // second. The answer holds only for this moment, so callers still look at the result of their
    // change.
    return window != WindowHandle::Null && system.IsWindow(window) && AnswersChanges(system, window);
}

// Shared path of move, resize and set-bounds. The request is a plain function pointer, so the
// lambdas passed in cannot capture; it is called only after the frame has passed and the window
// has answered.
BuiltinResult SetBounds(BuiltinId id, std::span<const Value> args, BoundsRequest (*request)(std::span<const Value>)) {
    WindowFrame frame(id, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle window = args[0].AsWindow();
    if (!Changeable(system, window)) return frame.Take();
    return frame.Answer(Value::Bool(SetWindowBoundsDpiAware(system, window, request(args))));
}

// A placement computed from the visible bounds and the placement area; no visible bounds: false.
BuiltinResult PlaceInArea(BuiltinId id, std::span<const Value> args,
                          BoundsRequest (*place)(const ScreenRect& visible, const ScreenRect& area)) {
    WindowFrame frame(id, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle window = args[0].AsWindow();
    if (!Changeable(system, window)) return frame.Take();
    // Placement works with the frame the user sees. The plain window rectangle can include
    // invisible resize borders, which would put a centred or clipped window slightly off.
    const std::optional<ScreenRect> visible = system.VisibleRect(window);
    if (!visible) return frame.Take();
    return frame.Answer(Value::Bool(SetWindowBoundsDpiAware(system, window, place(*visible, GetPlacementArea(system, window)))));
}

// Minimize, maximize and restore.
enum class ExpectedState { Minimized, Maximized, Normal };

// Show returns nothing, so the answer comes from reading the state afterwards: a window that
// ignores the maximize command is still not maximized and gives false.
BuiltinResult ApplyShowCommand(BuiltinId id, std::span<const Value> args, ShowCommand command, ExpectedState expected) {
    WindowFrame frame(id, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle window = args[0].AsWindow();
    if (!Changeable(system, window)) return frame.Take();
    const bool wasVisible = system.IsVisible(window);
    system.Show(window, command);
    // Sent before the state is judged, so a hidden window that appeared is reported even when it
    // did not reach the expected state.
    NoticeIfShown(system, window, wasVisible);
    bool holds = false;
    switch (expected) {
        case ExpectedState::Minimized: holds = system.IsMinimized(window); break;
        case ExpectedState::Maximized: holds = system.IsMaximized(window); break;
        // Both states are tested because a window can leave one and still be in the other; one
        // that is maximized after the command does not count as restored.
        case ExpectedState::Normal: holds = !system.IsMinimized(window) && !system.IsMaximized(window); break;
    }
    // A window destroyed by the command reads as neither minimized nor maximized, which would pass
    // for Normal. The IsWindow test turns that into false.
    return frame.Answer(Value::Bool(holds && system.IsWindow(window)));
}

// Shared path of the five monitor builtins. The target function only picks the destination; the
// flag for MoveWindowToMonitor is the last argument, read with back() because the number of
// arguments before it varies.
BuiltinResult SendToMonitor(BuiltinId id, std::span<const Value> args,
                            std::optional<MonitorGeometry> (*target)(IWindowSystem&, std::span<const Value>,
                                                                      ExecutionContext&),
                            ExecutionContext& context) {
    WindowFrame frame(id, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle window = args[0].AsWindow();
    if (window == WindowHandle::Null) return frame.Take();
    // The destination is chosen before the probe, so a bad index or an unknown name fails without
    // waiting on the window.
    const std::optional<MonitorGeometry> to = target(system, args, context);
    if (!to) return frame.Take();
    // For a child window the top-level window is probed. Only the probe uses root: the monitor
    // lookup and the move below get the handle the script passed.
    const WindowHandle root = IsChildWindow(system, window) ? system.Root(window) : window;
    if (!Changeable(system, root)) return frame.Take();
    const MonitorGeometry source = system.GeometryOf(system.MonitorOfWindow(window));
    return frame.Answer(Value::Bool(MoveWindowToMonitor(system, window, source, *to, args.back().AsBool())));
}

// MoveWindowToAdjacentMonitor's choice of monitor: the next or previous in the sorted list, wrapping.
std::optional<MonitorGeometry> AdjacentMonitor(IWindowSystem& system, WindowHandle window, int direction) {
    const std::vector<MonitorGeometry> monitors = system.Monitors();
    if (monitors.empty()) return std::nullopt;
    // Monitors are matched by handle, so the window's nearest monitor has to be found in the
    // sorted list first.
    const input::MonitorHandle current = system.GeometryOf(system.MonitorOfWindow(window)).monitor;
    // Position 0 also serves when the current monitor is not in the list, as can happen if the
    // displays change between the two calls; "next" is then the second entry, if there is one.
    std::size_t index = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (monitors[i].monitor == current) {
            index = i;
            break;
        }
    }
    const std::size_t n = monitors.size();
    // The list is not empty here, so the modulo is defined. With three monitors, next from index 2
    // gives 3 % 3 = 0 and previous from index 0 gives (0 + 3 - 1) % 3 = 2. Adding n before
    // subtracting keeps the unsigned index from wrapping below zero. A single monitor yields
    // itself.
    return monitors[direction > 0 ? (index + 1) % n : (index + n - 1) % n];
}

}  // namespace

BuiltinResult Bi_WindowMoveTo(std::span<const Value> args, ExecutionContext&) {
    return SetBounds(BuiltinId::WindowMoveTo, args, [](std::span<const Value> a) {
        return BoundsRequest::At(Low32(a[1]), Low32(a[2]));
    });
}

BuiltinResult Bi_WindowResizeTo(std::span<const Value> args, ExecutionContext&) {
    return SetBounds(BuiltinId::WindowResizeTo, args, [](std::span<const Value> a) {
        return BoundsRequest::Sized(Low32(a[1]), Low32(a[2]));
    });
}

// Position and size travel in one request, so SetWindowBoundsDpiAware sees the whole target at
// once instead of a move followed by a resize.
BuiltinResult Bi_WindowSetBounds(std::span<const Value> args, ExecutionContext&) {
    return SetBounds(BuiltinId::WindowSetBounds, args, [](std::span<const Value> a) {
        return BoundsRequest::Both(Low32(a[1]), Low32(a[2]), Low32(a[3]), Low32(a[4]));
    });
}

BuiltinResult Bi_WindowCenterToScreen(std::span<const Value> args, ExecutionContext&) {
    return PlaceInArea(BuiltinId::WindowCenterToScreen, args, [](const ScreenRect& visible, const ScreenRect& area) {
        const ScreenPoint corner = CenterPosition(visible, area);
        return BoundsRequest::At(corner.x, corner.y);
    });
}

// Does not go through PlaceInArea: the result depends on the area alone, so a window without
// readable visible bounds is not turned away at this point.
BuiltinResult Bi_WindowFitToScreen(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowFitToScreen, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle window = args[0].AsWindow();
    if (!Changeable(system, window)) return frame.Take();
    const ScreenRect area = GetPlacementArea(system, window);
    // Both takes a size, not a far corner: an area from x 1920 to 3840 becomes x 1920 and width
    // 1920.
    const BoundsRequest request = BoundsRequest::Both(area.left, area.top, area.Width(), area.Height());
    return frame.Answer(Value::Bool(SetWindowBoundsDpiAware(system, window, request)));
}

// Clipping can shrink the window, so the request carries the size as well as the corner.
BuiltinResult Bi_WindowClipToScreen(std::span<const Value> args, ExecutionContext&) {
    return PlaceInArea(BuiltinId::WindowClipToScreen, args, [](const ScreenRect& visible, const ScreenRect& area) {
        const FrameRequest clipped = ClipToArea(visible, area);
        return BoundsRequest::Both(clipped.x, clipped.y, clipped.width, clipped.height);
    });
}

// Unlike WindowClipToScreen this asks for a new corner only; the request leaves the size out.
BuiltinResult Bi_WindowEnsureVisible(std::span<const Value> args, ExecutionContext&) {
    return PlaceInArea(BuiltinId::WindowEnsureVisible, args, [](const ScreenRect& visible, const ScreenRect& area) {
        const ScreenPoint corner = EnsureVisiblePosition(visible, area);
        return BoundsRequest::At(corner.x, corner.y);
    });
}

// Works in a fixed order: validate the position, bring the window out of its minimized or
// maximized state, measure it, compute the target, apply it. Measuring earlier would give the size
// of the wrong state.
BuiltinResult Bi_WindowSnap(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowSnap, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    // The cast turns a negative number into a very large one, -1 into 2^64 - 1, so the checks
    // below deal with unsigned values only.
    const std::uint64_t position = static_cast<std::uint64_t>(args[1].AsInteger());
    // The position is checked before the window, so a bad one fails even with the null window.
    if (!SnapRectangle(position, {0, 0, 1, 1}, 1, 1)) return frame.Fail(base::StringId::SnapPositionInvalid);
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle window = args[0].AsWindow();
    if (!Changeable(system, window)) return frame.Take();
    // Taken before the window changes state, so the snap aims at the area that applied when the
    // script made the call.
    const ScreenRect area = GetPlacementArea(system, window);
    const bool wasVisible = system.IsVisible(window);
    // Two rounds, because a window minimized while maximized can come back maximized and needs a
    // second Show. The limit keeps a window that refuses from holding the run in a loop, and
    // ShowNoActivate leaves the focus where it is.
    for (int i = 0; i < 2 && (system.IsMinimized(window) || system.IsMaximized(window)); ++i)
        system.Show(window, ShowCommand::ShowNoActivate);
    NoticeIfShown(system, window, wasVisible);
    // Read only now, since the size that a centred window keeps is that of its normal state.
    const std::optional<ScreenRect> visible = system.VisibleRect(window);
    if (!visible) return frame.Take();
    // The result is dereferenced below without a test. That relies on the check at the top having
    // accepted the same position, so whether SnapRectangle returns a value must depend on the
    // position alone, not on area or size.
    const std::optional<ScreenRect> snapped =
        SnapRectangle(position, area, Saturate32(visible->Width()), Saturate32(visible->Height()));
    // Centre moves the window and leaves its size alone; the other positions set the size too.
    const BoundsRequest request = position == kSnapCenter
                                      ? BoundsRequest::At(snapped->left, snapped->top)
                                      : BoundsRequest::Both(snapped->left, snapped->top, snapped->Width(), snapped->Height());
    return frame.Answer(Value::Bool(SetWindowBoundsDpiAware(system, window, request)));
}

BuiltinResult Bi_WindowMinimize(std::span<const Value> args, ExecutionContext&) {
    return ApplyShowCommand(BuiltinId::WindowMinimize, args, ShowCommand::Minimize, ExpectedState::Minimized);
}

BuiltinResult Bi_WindowMaximize(std::span<const Value> args, ExecutionContext&) {
    return ApplyShowCommand(BuiltinId::WindowMaximize, args, ShowCommand::ShowMaximized, ExpectedState::Maximized);
}

BuiltinResult Bi_WindowRestore(std::span<const Value> args, ExecutionContext&) {
    return ApplyShowCommand(BuiltinId::WindowRestore, args, ShowCommand::Restore, ExpectedState::Normal);
}

// Only posts the close request and does not wait, so no probe is needed. True means that the
// message was queued; the program may still ask the user or stay open.
BuiltinResult Bi_WindowClose(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowClose, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    const WindowHandle window = args[0].AsWindow();
    if (window == WindowHandle::Null) return frame.Take();
    return frame.Answer(Value::Bool(CurrentWindowSystem().PostClose(window)));
}

BuiltinResult Bi_WindowSetActive(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowSetActive, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle window = args[0].AsWindow();
    if (!Changeable(system, window)) return frame.Take();
    const bool wasVisible = system.IsVisible(window);
    // Show alone would leave a minimized window minimized. Restore is limited to that case because
    // it would also take a maximized window back to its normal size.
    if (system.IsMinimized(window)) system.Show(window, ShowCommand::Restore);
    system.Show(window, ShowCommand::Show);
    NoticeIfShown(system, window, wasVisible);
    // Windows restricts which process may take the foreground, so this can be false although the
    // window has been restored and shown. The notice has gone out by then either way.
    return frame.Answer(Value::Bool(system.SetForeground(window)));
}

// Hides a window only together with an entry in the host's table: reserve and hide, then post the
// window with its program path, and undo both if the post fails.
BuiltinResult Bi_WindowHide(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowHide, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle window = args[0].AsWindow();
    // The desktop, the shell window and windows of this very process are refused, as are stale
    // handles.
    if (window == WindowHandle::Null || !system.IsWindow(window) || window == system.DesktopWindow() ||
        window == system.ShellWindow() || system.ProcessIdOf(window) == system.CurrentProcessId())
        return frame.Take();
    // Further shell windows are known only by their class, so this catches what the handle
    // comparison above does not.
    if (IsShellClass(system.ClassName(window, 64))) return frame.Take();
    // Already hidden counts as success but makes no reservation, so windows that something else
    // hid do not enter the table.
    if (!system.IsVisible(window)) return frame.Answer(Value::Bool(true));
    IWindowBuiltinHost& host = WindowBuiltinHost();
    // Only a window the shell can show again is hidden: it refuses before its table is ready, when the
    // table is full and once the program is ending.
    const auto hide = [&system, window] { system.ShowAsync(window, ShowCommand::Hide); };
    // The hide is passed in as a callback instead of being run here first, so that a refused
    // reservation leaves the window on screen.
    if (host.ReserveAndHide(window, hide) != HideReservation::Reserved) return frame.Take();
    // The window may have gone since the reservation, so it is tested again before its path is
    // looked up and posted.
    if (system.IsWindow(window) && host.PostHiddenWindow(window, GetWindowExecutablePath(system, window)))
        return frame.Answer(Value::Bool(true));
    // The shell will not hear of it: the window is shown again rather than lost.
    if (system.IsWindow(window)) system.ShowAsync(window, ShowCommand::ShowNoActivate);
    // Runs also when the window no longer exists; otherwise its reservation would be left behind.
    // A living window is told to show itself before the reservation goes.
    host.CancelHiddenReservation(window);
    return frame.Take();
}

// Skips the probe because ShowAsync does not wait for the window's thread. True therefore means
// that the request was made, not that the window is visible yet.
BuiltinResult Bi_WindowShow(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowShow, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle window = args[0].AsWindow();
    if (window == WindowHandle::Null || !system.IsWindow(window)) return frame.Take();
    system.ShowAsync(window, ShowCommand::Show);
    // Posted without checking visibility, unlike NoticeIfShown: after an asynchronous show the old
    // state may still be read, and the notice would be lost.
    WindowBuiltinHost().PostShownWindow(window);
    return frame.Answer(Value::Bool(true));
}

BuiltinResult Bi_WindowSetEnabled(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowSetEnabled, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle window = args[0].AsWindow();
    if (!Changeable(system, window)) return frame.Take();
    // Enable gives no result and the state is not read back, so the true below says only that a
    // window that answered was told.
    system.Enable(window, args[1].AsBool());
    return frame.Answer(Value::Bool(true));
}

// No Changeable call here: WM_SETTEXT has its own time-out, and a probe before it could add
// another second. A stale handle gives false through the failed send.
BuiltinResult Bi_WindowSetTitle(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowSetTitle, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    const WindowHandle window = args[0].AsWindow();
    if (window == WindowHandle::Null) return frame.Take();
    return frame.Answer(Value::Bool(CurrentWindowSystem().SendSetText(window, args[1].AsText())));
}

BuiltinResult Bi_WindowSetAlpha(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowSetAlpha, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle window = args[0].AsWindow();
    if (!Changeable(system, window)) return frame.Take();
    // Clamped as a 64-bit number before narrowing. A bare cast would turn 256 into 0 and -1 into
    // 255, the opposite of what was asked; clamping gives 255 and 0.
    const auto alpha = static_cast<std::uint8_t>(std::clamp<std::int64_t>(args[1].AsInteger(), 0, 255));
    const std::uint32_t exStyle = system.ExStyle(window);
    if (alpha < 255) {
        // The alpha can be set only on a layered window. The other style bits are kept, and the
        // result is ignored because a failure here shows up in SetLayeredAlpha.
        if ((exStyle & kExStyleLayered) == 0) (void)system.SetExStyle(window, exStyle | kExStyleLayered);
        return frame.Answer(Value::Bool(system.SetLayeredAlpha(window, alpha)));
    }
    // Full opacity removes the layered style, also from a window that set it itself.
    if ((exStyle & kExStyleLayered) == 0) return frame.Answer(Value::Bool(true));
    const StyleChange change = system.SetExStyle(window, exStyle & ~kExStyleLayered);
    // A return of 0 is ambiguous, as it is also a possible previous style; only together with an
    // error code does it mean failure.
    if (change.previous == 0 && change.lastError != 0) return frame.Take();
    (void)system.SetPosition(window, ZOrderPlace::Keep, 0, 0, 0, 0,
                             PositionFlag::FrameChanged | PositionFlag::NoActivate | PositionFlag::NoZOrder |
                                 PositionFlag::NoMove | PositionFlag::NoSize);
    // Without the layered style the window has to be painted afresh. The FrameChanged call before
    // it makes the system take up the new style while size, place and stacking stay as they are.
    system.RedrawFrame(window);
    return frame.Answer(Value::Bool(true));
}

BuiltinResult Bi_WindowBringToFront(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowBringToFront, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle window = args[0].AsWindow();
    if (!Changeable(system, window)) return frame.Take();
    // Kept for two uses: its count is the measure for success at the end, and its list names the
    // owned windows that have to be raised as well.
    const ZOrderScan before = ScanZOrderAboveWindow(system, window);
    if (!before.found) return frame.Take();
    bool leftTopmost = RaiseByTopmostToggle(system, window).leftTopmost;
    // Owned windows follow their owner so that they end above it, and the backward walk leaves the
    // first in the list on top. The raise stands left of the ||; on the right it would be skipped
    // once leftTopmost is true.
    for (auto owned = before.ownedWindows.rbegin(); owned != before.ownedWindows.rend(); ++owned)
        leftTopmost = RaiseByTopmostToggle(system, *owned).leftTopmost || leftTopmost;
    const ZOrderScan after = ScanZOrderAboveWindow(system, window);
    // Judged by the windows above. If the count falls from 3 to 1 the raise worked; 3 and still 3
    // is a failure while a visible window is above; with none visible above, equal counts are
    // fine. A window left topmost gives false.
    const bool raised = !leftTopmost && after.found && (!after.sawVisibleWindow || after.counted < before.counted);
    return frame.Answer(Value::Bool(raised));
}

BuiltinResult Bi_WindowSendToBottom(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowSendToBottom, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle window = args[0].AsWindow();
    if (!Changeable(system, window)) return frame.Take();
    const ZOrderScan before = ScanZOrderAroundWindow(system, window);
    if (!before.found) return frame.Take();
    constexpr PositionFlag kFlags =
        PositionFlag::NoOwnerZOrder | PositionFlag::NoActivate | PositionFlag::NoMove | PositionFlag::NoSize;
    // Each call puts its window at the very bottom, so the owned ones go first and the window
    // itself ends beneath them. NoOwnerZOrder keeps the owner from being moved along.
    for (const WindowHandle owned : before.ownedWindows)
        (void)system.SetPosition(owned, ZOrderPlace::Bottom, 0, 0, 0, 0, kFlags);
    (void)system.SetPosition(window, ZOrderPlace::Bottom, 0, 0, 0, 0, kFlags);
    const ZOrderScan after = ScanZOrderAroundWindow(system, window);
    // The same rule as in WindowBringToFront, with its own scan: no visible window left in the
    // way, or fewer counted than before. The SetPosition results are ignored in favour of this.
    return frame.Answer(Value::Bool(after.found && (!after.sawVisibleWindow || after.counted < before.counted)));
}

BuiltinResult Bi_WindowSetTopmost(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowSetTopmost, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle window = args[0].AsWindow();
    if (!Changeable(system, window)) return frame.Take();
    return frame.Answer(Value::Bool(SetWindowTopmost(system, window, args[1].AsBool())));
}

BuiltinResult Bi_WindowToggleTopmost(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowToggleTopmost, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle window = args[0].AsWindow();
    if (!Changeable(system, window)) return frame.Take();
    // The current state is read after the probe, directly before the change, so a wait in the
    // probe does not make it outdated.
    return frame.Answer(Value::Bool(SetWindowTopmost(system, window, !IsTopmost(system, window))));
}

BuiltinResult Bi_WindowSendToNextMonitor(std::span<const Value> args, ExecutionContext& context) {
    return SendToMonitor(BuiltinId::WindowSendToNextMonitor, args,
                         [](IWindowSystem& system, std::span<const Value> a, ExecutionContext&) {
                             // The list is sorted left to right, then top to bottom, so next
                             // usually means the monitor to the right, and the last one leads back
                             // to the first.
                             return AdjacentMonitor(system, a[0].AsWindow(), +1);
                         },
                         context);
}

BuiltinResult Bi_WindowSendToPreviousMonitor(std::span<const Value> args, ExecutionContext& context) {
    return SendToMonitor(BuiltinId::WindowSendToPreviousMonitor, args,
                         [](IWindowSystem& system, std::span<const Value> a, ExecutionContext&) {
                             return AdjacentMonitor(system, a[0].AsWindow(), -1);
                         },
                         context);
}

// The index refers to the monitors enumerated earlier in this run, not to the live list, so with
// nothing enumerated any index gives false.
BuiltinResult Bi_WindowSendToMonitorIndex(std::span<const Value> args, ExecutionContext& context) {
    return SendToMonitor(BuiltinId::WindowSendToMonitorIndex, args,
                         [](IWindowSystem&, std::span<const Value> a, ExecutionContext& run) -> std::optional<MonitorGeometry> {
                             // The whole 64-bit index is compared: 2^32 is out of range, not entry 0.
                             const std::int64_t index = a[1].AsInteger();
                             // The sign is tested before the cast, which would make a negative
                             // index huge. With two entries, 0 and 1 pass and 2 is refused.
                             if (index < 0 || static_cast<std::uint64_t>(index) >= run.enumeratedMonitors.size())
                                 return std::nullopt;
                             // Rectangles and DPI are copied from the entry, not asked of the
                             // system again, so they are those of the moment of enumeration.
                             const EnumeratedMonitor& entry = run.enumeratedMonitors[static_cast<std::size_t>(index)];
                             MonitorGeometry geometry;
                             geometry.monitor = reinterpret_cast<input::MonitorHandle>(entry.monitor);
                             geometry.full = {entry.monitorRect.left, entry.monitorRect.top, entry.monitorRect.right,
                                              entry.monitorRect.bottom};
                             geometry.work = {entry.workArea.left, entry.workArea.top, entry.workArea.right,
                                              entry.workArea.bottom};
                             geometry.dpi = entry.dpi;
                             return geometry;
                         },
                         context);
}

BuiltinResult Bi_WindowSendToMonitorName(std::span<const Value> args, ExecutionContext& context) {
    return SendToMonitor(BuiltinId::WindowSendToMonitorName, args,
                         [](IWindowSystem& system, std::span<const Value> a, ExecutionContext&) -> std::optional<MonitorGeometry> {
                             const std::u16string& name = a[1].AsText();
                             // Refused outright, so that an empty name cannot match a monitor
                             // whose own name is empty.
                             if (name.empty()) return std::nullopt;
                             // The device path is tried first because it tells monitors apart,
                             // whereas two of the same model can share a friendly name.
                             if (auto byPath = system.MonitorNamed(name, true)) return byPath;
                             return system.MonitorNamed(name, false);
                         },
                         context);
}

BuiltinResult Bi_WindowSendToMonitorFromPoint(std::span<const Value> args, ExecutionContext& context) {
    return SendToMonitor(BuiltinId::WindowSendToMonitorFromPoint, args,
                         [](IWindowSystem& system, std::span<const Value> a, ExecutionContext&) -> std::optional<MonitorGeometry> {
                             const ScreenPoint point{Low32(a[1]), Low32(a[2])};
                             // The lookup takes the nearest monitor, so a point outside all
                             // screens still leads to one instead of failing.
                             return system.GeometryOf(system.MonitorOfPoint(point));
                         },
                         context);
}

}  // namespace vn::scripting
