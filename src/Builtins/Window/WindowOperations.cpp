/*
 * Places, reorders and queries windows through the IWindowSystem handed to each function, aiming
 * at the visible frame instead of the larger window rectangle. SetWindowBoundsDpiAware is the
 * centre of placement: it tries SetBoundsInWindowDpiSpace for some windows, otherwise uses
 * SetVisibleWindowBounds and corrects the result by what it measures. PlaceWindowOnMonitor builds
 * on it, and MoveWindowToMonitor adds the maximized state, the foreground and the cursor. The
 * z-order functions share ScanZOrder, whose list of owned windows SetWindowTopmost uses. Nothing
 * is kept between calls, and a move can change a window's size or margins, so rectangles are read
 * again after it.
 */
#include "Builtins/Window/WindowOperations.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "Input/Injection/PhysicalInputLeaseTable.h"

namespace vn::scripting {
namespace {

constexpr std::int64_t kCursorMoveLeaseMs = 2000;
constexpr PositionFlag kKeepOrder = PositionFlag::NoZOrder | PositionFlag::NoActivate;
// NoMove and NoSize make the zero coordinates passed by SetOrder meaningless, so only the order
// changes.
constexpr PositionFlag kOrderOnly =
    PositionFlag::NoOwnerZOrder | PositionFlag::NoActivate | PositionFlag::NoMove | PositionFlag::NoSize;

// How far the window rectangle reaches beyond the visible frame on each side, positive outward: an
// outer left of 93 and a visible left of 100 give 7.
struct FrameMargins {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
};

FrameMargins MarginsOf(IWindowSystem& system, WindowHandle window) {
    // Zero margins make the caller treat the requested frame as the window rectangle itself. The
    // same happens below when either rectangle cannot be read.
    if (system.IsMinimized(window) || !system.IsWindow(window)) return {};
    const std::optional<ScreenRect> visible = system.VisibleRect(window);
    const std::optional<ScreenRect> outer = system.WindowRect(window);
    if (!visible || !outer) return {};
    return {std::int64_t{visible->left} - outer->left, std::int64_t{visible->top} - outer->top,
            std::int64_t{outer->right} - visible->right, std::int64_t{outer->bottom} - visible->bottom};
}

// SetWindowPos of a screen-terms window rectangle; a child's corner goes in its parent's client terms.
bool ApplyPlacement(IWindowSystem& system, WindowHandle window, const WindowPlacement& placement,
                    const BoundsRequest& request) {
    ScreenPoint corner{Saturate32(placement.x), Saturate32(placement.y)};
    // Skipped when no position was asked, since NoMove then makes the corner irrelevant.
    if (request.position && IsChildWindow(system, window)) {
        if (const std::optional<ScreenPoint> mapped = system.ScreenToClient(system.Parent(window), corner))
            corner = *mapped;
    }
    PositionFlag flags = kKeepOrder;
    if (!request.position) flags = flags | PositionFlag::NoMove;
    if (!request.size) flags = flags | PositionFlag::NoSize;
    // SetVisibleWindowBounds leaves cx and cy unfilled without a size request; 0 is passed
    // instead, and NoSize has it ignored.
    const std::int32_t cx = request.size ? Saturate32(placement.cx) : 0;
    const std::int32_t cy = request.size ? Saturate32(placement.cy) : 0;
    return system.SetPosition(window, ZOrderPlace::Keep, corner.x, corner.y, cx, cy, flags);
}

bool IsTopLevel(IWindowSystem& system, WindowHandle window) { return !IsChildWindow(system, window); }

// Follows owners of owners, so indirectly owned windows count too. The step limit ends the walk if
// the chain is very long or loops; such a candidate counts as not owned.
bool OwnerChainReaches(IWindowSystem& system, WindowHandle candidate, WindowHandle window) {
    WindowHandle owner = system.Owner(candidate);
    for (int step = 0; step < kMaxOwnerSteps && owner != WindowHandle::Null; ++step) {
        if (owner == window) return true;
        owner = system.Owner(owner);
    }
    return false;
}

// One walk from the topmost sibling down serves both directions: above counts siblings met before
// the window, otherwise those met after it. For the order A (topmost), B, window, C with none
// owned and the window not topmost, above counts only B, and below counts only C.
ZOrderScan ScanZOrder(IWindowSystem& system, WindowHandle window, bool above) {
    ZOrderScan scan;
    const bool windowTopmost = IsTopmost(system, window);
    WindowHandle sibling = system.TopChild(system.AncestorParent(window));
    // The cap bounds the walk even if the sibling order changes under it. If it is reached before
    // the window turns up, found stays as ScanZOrder started it.
    for (std::size_t walked = 0; walked < kMaxSiblingsScanned && sibling != WindowHandle::Null; ++walked) {
        if (sibling == window) {
            scan.found = true;
        } else if (OwnerChainReaches(system, sibling, window)) {
            // Owned windows are collected on both sides of the window and not counted. They are
            // stored top to bottom, an order SetWindowTopmost relies on.
            scan.ownedWindows.push_back(sibling);
        } else if (above) {
            if (!scan.found && IsTopmost(system, sibling) == windowTopmost) {
                ++scan.counted;
                if (!scan.sawVisibleWindow && system.IsVisible(sibling) && !system.IsCloaked(sibling))
                    scan.sawVisibleWindow = true;
            }
        } else if (scan.found) {
            ++scan.counted;
            // The desktop lies below ordinary windows and is itself visible, so it must not pass
            // for a visible window here. It still adds to counted.
            if (!scan.sawVisibleWindow && system.IsVisible(sibling) && !system.IsCloaked(sibling) &&
                !IsDesktopWindow(system, sibling))
                scan.sawVisibleWindow = true;
        }
        sibling = system.NextSibling(sibling);
    }
    return scan;
}

bool SetOrder(IWindowSystem& system, WindowHandle window, ZOrderPlace place) {
    return system.SetPosition(window, place, 0, 0, 0, 0, kOrderOnly);
}

}  // namespace

bool IsChildWindow(IWindowSystem& system, WindowHandle window) {
    // The style alone is not enough: callers convert into the client terms of Parent, so a window
    // without one is handled as top level.
    return (system.Style(window) & kStyleChild) != 0 && system.Parent(window) != WindowHandle::Null;
}

// Only the requested parts of placement are written; the caller gets them back as the starting
// point for corrections. With left and right margins of 7, a frame at x 100 and 400 wide becomes x
// 93 and cx 414.
bool SetVisibleWindowBounds(IWindowSystem& system, WindowHandle window, const BoundsRequest& request,
                            WindowPlacement& placement) {
    const FrameMargins margins = MarginsOf(system, window);
    if (request.position) {
        placement.x = request.frame.x - margins.left;
        placement.y = request.frame.y - margins.top;
    }
    if (request.size) {
        placement.cx = request.frame.width + margins.left + margins.right;
        placement.cy = request.frame.height + margins.top + margins.bottom;
    }
    return ApplyPlacement(system, window, placement, request);
}

DpiSpaceOutcome SetBoundsInWindowDpiSpace(IWindowSystem& system, WindowHandle window, const BoundsRequest& request) {
    if (system.DpiAwarenessOf(window) < 0) return {};
    std::optional<ScreenRect> visible = system.VisibleRect(window);
    if (!visible) return {};
    ScreenRect target;
    // Parts not asked for come from the current visible bounds, so target is a full rectangle and
    // its monitor can be looked up. Moving a frame 300 wide to x 500 gives 500..800.
    const std::int64_t left = request.position ? request.frame.x : visible->left;
    const std::int64_t top = request.position ? request.frame.y : visible->top;
    const std::int64_t width = request.size ? request.frame.width : visible->Width();
    const std::int64_t height = request.size ? request.frame.height : visible->Height();
    target = {Saturate32(left), Saturate32(top), Saturate32(left + width), Saturate32(top + height)};

    const input::MonitorHandle wanted = system.MonitorOfRect(target);
    if (wanted != system.MonitorOfWindow(window)) {
        // Carried onto the target's monitor first, so that its DPI is the one the window scales by.
        BoundsRequest carry = request;
        // Forced on because a size-only request can also change which monitor the target belongs
        // to; the corner is then the current one.
        carry.position = true;
        carry.frame.x = target.left;
        carry.frame.y = target.top;
        WindowPlacement unused;
        // A successful call is not enough: if the window did not land on the wanted monitor, the
        // DPI read below would belong to another one.
        if (!SetVisibleWindowBounds(system, window, carry, unused) || system.MonitorOfWindow(window) != wanted) return {};
    }
    // Read again because the carry may have moved and resized the window.
    visible = system.VisibleRect(window);
    const std::optional<ScreenRect> physical = system.WindowRect(window);
    if (!visible || !physical) return {};
    const std::uint32_t windowDpi = system.DpiOfWindow(window);
    const std::uint32_t monitorDpi = system.GeometryOf(system.MonitorOfWindow(window)).dpi;

    // Order matters: visible, physical and both DPIs are read before the switch, in the thread's
    // own context. The same WindowRect call after it gives the logical rectangle that
    // PlaceInWindowDpiSpace compares with the physical one.
    const std::uintptr_t previous = system.EnterWindowDpiContext(window);
    if (previous == 0) return {};
    const std::optional<ScreenRect> logical = system.WindowRect(window);
    std::optional<DpiSpacePlacement> placement;
    if (logical) placement = PlaceInWindowDpiSpace(target, *visible, *physical, *logical, windowDpi, monitorDpi);
    // Once the context is entered, each way out has to restore it, or the thread would go on
    // reading coordinates in this window's space.
    if (!placement) {
        system.RestoreThreadDpiContext(previous);
        return {};
    }
    PositionFlag flags = kKeepOrder;
    if (!request.position) flags = flags | PositionFlag::NoMove;
    if (!request.size) flags = flags | PositionFlag::NoSize;
    // Called directly and not through ApplyPlacement, because these values are already in the
    // window's own space, and before the restore, because they hold only there.
    const bool ok = system.SetPosition(window, ZOrderPlace::Keep, placement->x, placement->y, placement->cx,
                                       placement->cy, flags);
    system.RestoreThreadDpiContext(previous);
    // Handled even when SetPosition failed, so the caller reports that failure and does not try
    // the general path.
    return {ok, true};
}

bool SetWindowBoundsDpiAware(IWindowSystem& system, WindowHandle window, const BoundsRequest& request) {
    if ((request.position || request.size) && IsTopLevel(system, window) && !system.IsMinimized(window) &&
        !system.IsMaximized(window)) {
        const int awareness = system.DpiAwarenessOf(window);
        // The two awareness levels PlaceInWindowDpiSpace is meant for. An outcome that is not
        // handled falls through to the general path below.
        if (awareness == 0 || awareness == 1) {
            const DpiSpaceOutcome outcome = SetBoundsInWindowDpiSpace(system, window, request);
            if (outcome.handled) return outcome.ok;
        }
    }
    const input::MonitorHandle before = system.MonitorOfWindow(window);
    WindowPlacement placement;
    if (!SetVisibleWindowBounds(system, window, request, placement)) return false;
    if (request.position && IsTopLevel(system, window) && system.MonitorOfWindow(window) != before) {
        // The frame margins scale with the new monitor's DPI: place once more with those margins.
        if (!SetVisibleWindowBounds(system, window, request, placement)) return false;
    }
    // A minimized or maximized window does not show the requested frame, so measuring it would
    // only produce false corrections.
    if (system.IsMinimized(window) || system.IsMaximized(window)) return true;
    std::optional<ScreenRect> visible = system.VisibleRect(window);
    // The placement itself succeeded; without visible bounds there is just nothing to correct by.
    if (!visible) return true;

    WindowPlacement best = placement;
    std::int64_t bestError = PlacementError(request.frame, request.position, request.size, *visible);
    int passes = 0;
    // At most three improving passes. An error of 0, which includes a request for neither part,
    // skips the loop.
    while (bestError > 0 && passes < 3) {
        WindowPlacement candidate = best;
        if (request.position) {
            // The miss is added to the last good placement: with 100 asked and 103 seen, the next
            // try goes 3 further left. This needs visible to be the measurement that belongs to
            // best, so both are updated together.
            candidate.x += request.frame.x - visible->left;
            candidate.y += request.frame.y - visible->top;
        }
        if (request.size) {
            candidate.cx += request.frame.width - visible->Width();
            candidate.cy += request.frame.height - visible->Height();
        }
        if (!ApplyPlacement(system, window, candidate, request)) break;
        const std::optional<ScreenRect> after = system.VisibleRect(window);
        if (!after) break;
        const std::int64_t error = PlacementError(request.frame, request.position, request.size, *after);
        // Only a strictly smaller error goes on. A window that enforces a minimum size gives the
        // same error again and ends the loop.
        if (error < bestError) {
            best = candidate;
            bestError = error;
            visible = after;
            ++passes;
            continue;
        }
        // A worse try is undone by applying best again; an equal one is left as it is.
        if (error > bestError) (void)ApplyPlacement(system, window, best, request);
        break;
    }
    return true;
}

// A child is placed within its parent's client area. If that cannot be read, it gets the work area
// of its monitor like a top-level window, and a null handle gets the primary monitor's.
ScreenRect GetPlacementArea(IWindowSystem& system, WindowHandle window) {
    if (IsChildWindow(system, window)) {
        if (const std::optional<ScreenRect> area = system.ClientRectOnScreen(system.Parent(window))) return *area;
    }
    const input::MonitorHandle monitor =
        window == WindowHandle::Null ? system.PrimaryMonitor() : system.MonitorOfWindow(window);
    return system.GeometryOf(monitor).work;
}

bool IsDesktopWindow(IWindowSystem& system, WindowHandle window) {
    if (window == WindowHandle::Null) return false;
    if (window == system.ShellWindow()) return true;
    // The shell can host the desktop in a WorkerW window that is not the shell window itself, so
    // the class is checked as well.
    const std::u16string className = system.ClassName(window, 16);
    return className == u"WorkerW" || className == u"Progman";
}

ZOrderScan ScanZOrderAroundWindow(IWindowSystem& system, WindowHandle window) { return ScanZOrder(system, window, false); }

ZOrderScan ScanZOrderAboveWindow(IWindowSystem& system, WindowHandle window) { return ScanZOrder(system, window, true); }

bool IsTopmost(IWindowSystem& system, WindowHandle window) { return (system.ExStyle(window) & kExStyleTopmost) != 0; }

bool SetWindowTopmost(IWindowSystem& system, WindowHandle window, bool topmost) {
    // Scanned before any change, because the calls below alter the order the list records.
    const ZOrderScan scan = ScanZOrderAroundWindow(system, window);
    const ZOrderPlace place = topmost ? ZOrderPlace::Topmost : ZOrderPlace::NotTopmost;
    (void)SetOrder(system, window, place);  // the outcome and its error are not reported
    // Each call puts its window at the top of its group, so going from the lowest owned window up
    // keeps their relative order: with A above B, B goes first and A lands over it.
    for (auto owned = scan.ownedWindows.rbegin(); owned != scan.ownedWindows.rend(); ++owned)
        (void)SetOrder(system, *owned, place);
    // Success is judged by the window's actual state, not by what the calls returned.
    return system.IsWindow(window) && IsTopmost(system, window) == topmost;
}

RaiseOutcome RaiseByTopmostToggle(IWindowSystem& system, WindowHandle window) {
    const bool wasTopmost = IsTopmost(system, window);
    const bool ok = SetOrder(system, window, ZOrderPlace::Topmost);
    // A window that was already topmost has been raised by the call above and must keep its state,
    // so nothing is cleared.
    if (wasTopmost) return {ok, false, 0};
    if (!IsTopmost(system, window)) return {false, false, 0};
    // Clearing gets two tries, and the number used is returned. The second member is true only if
    // the window is still topmost after both.
    for (int clears = 1; clears <= 2; ++clears) {
        (void)SetOrder(system, window, ZOrderPlace::NotTopmost);
        if (!IsTopmost(system, window)) return {ok, false, clears};
    }
    return {false, true, 2};
}

bool PlaceWindowOnMonitor(IWindowSystem& system, WindowHandle window, const MonitorGeometry& source,
                          const MonitorGeometry& target) {
    const std::optional<ScreenRect> visible = system.VisibleRect(window);
    if (!visible) return false;
    // Keeps the distance from the work area's corner: visible left 100 with source work left 0 and
    // target work left 1920 gives 2020.
    const std::int64_t x0 = std::int64_t{visible->left} + (std::int64_t{target.work.left} - source.work.left);
    const std::int64_t y0 = std::int64_t{visible->top} + (std::int64_t{target.work.top} - source.work.top);
    // Starts from x0 and y0 each time, so the second clamp is not bound by the first. With a
    // target of 1920..2920 and x0 2700, a width of 400 gives 2520, and a width grown to 600 gives
    // 2320.
    const auto clampFor = [&](const ScreenRect& bounds) {
        return ScreenPoint{Saturate32(ClampIntoSpan(x0, target.work.left, target.work.right, bounds.Width())),
                           Saturate32(ClampIntoSpan(y0, target.work.top, target.work.bottom, bounds.Height()))};
    };
    const ScreenPoint first = clampFor(*visible);
    if (!SetWindowBoundsDpiAware(system, window, BoundsRequest::At(first.x, first.y))) return false;
    const std::optional<ScreenRect> after = system.VisibleRect(window);
    if (!after || (after->Width() == visible->Width() && after->Height() == visible->Height())) return true;
    // The size changed on the way (another DPI): clamp again with the new size.
    const ScreenPoint second = clampFor(*after);
    if (second.x == after->left && second.y == after->top) return true;
    return SetWindowBoundsDpiAware(system, window, BoundsRequest::At(second.x, second.y));
}

bool MoveWindowToMonitor(IWindowSystem& system, WindowHandle window, MonitorGeometry source,
                         const MonitorGeometry& target, bool mouseFollows) {
    // The whole top-level window moves in place of a child, so source is replaced by the geometry
    // of the root's monitor.
    if (IsChildWindow(system, window)) {
        window = system.Root(window);
        source = system.GeometryOf(system.MonitorOfWindow(window));
    }
    std::optional<double> fx, fy;
    // The size tests keep the divisions below from dividing by 0. The cursor's relative place is
    // taken before the move.
    if (mouseFollows && source.full.Width() > 0 && source.full.Height() > 0) {
        if (const std::optional<ScreenPoint> cursor = system.CursorPosition()) {
            fx = static_cast<double>(std::int64_t{cursor->x} - source.full.left) / static_cast<double>(source.full.Width());
            fy = static_cast<double>(std::int64_t{cursor->y} - source.full.top) / static_cast<double>(source.full.Height());
        }
    }
    const bool zoomed = system.IsMaximized(window);
    const WindowHandle foreground = system.ForegroundWindow();
    // Shown restored first so that it can be placed, then maximized again on the monitor it has
    // reached. The foreground window is noted beforehand because maximizing can activate this one.
    if (zoomed) system.Show(window, ShowCommand::ShowNoActivate);
    const bool ok = PlaceWindowOnMonitor(system, window, source, target);
    if (zoomed) {
        system.Show(window, ShowCommand::ShowMaximized);
        // Foreground is given back only if this window took it. If it had it from the start, or a
        // third window came up meanwhile, nothing is changed.
        if (foreground != WindowHandle::Null && foreground != window && system.IsWindow(foreground) &&
            system.ForegroundWindow() == window)
            (void)system.SetForeground(foreground);
    }
    if (fx && fy && ok) {
        // A cursor at 480 on a source 1920 wide, starting at 0, has fx 0.25; on a target 2560 wide
        // that is 640 from its left edge.
        const double x = std::round(static_cast<double>(target.full.Width()) * *fx);
        const double y = std::round(static_cast<double>(target.full.Height()) * *fy);
        const auto toInt = [](double value) {
            // Casting a double beyond the int64 range is undefined, so it is clamped first. The
            // limit lies below the int64 maximum and leaves room to add the monitor's edge.
            return std::isfinite(value) ? static_cast<std::int64_t>(std::clamp(value, -9.0e18, 9.0e18)) : 0;
        };
        // The user's hand on the mouse must not fight the move: physical input is swallowed meanwhile.
        const input::ScopedPhysicalInputLease lease(kCursorMoveLeaseMs);
        system.SetCursorPosition({Saturate32(target.full.left + toInt(x)), Saturate32(target.full.top + toInt(y))});
    }
    return ok;
}

std::u16string GetWindowExecutablePath(IWindowSystem& system, WindowHandle window) {
    if (window == WindowHandle::Null) return {};
    return system.ProcessImagePath(system.ProcessIdOf(window));
}

bool TextContainsIgnoringCase(IWindowSystem& system, std::u16string_view source, std::u16string_view value) {
    // Tested before the source, so an empty value is found even in an empty source.
    if (value.empty()) return true;
    if (source.empty()) return false;
    constexpr std::size_t kLongest = 2'147'483'647;
    // Lengths above the largest signed 32-bit value are answered with false and not passed on.
    if (source.size() > kLongest || value.size() > kLongest) return false;
    return system.ContainsIgnoringCase(source, value);
}

bool AnswersChanges(IWindowSystem& system, WindowHandle window) { return system.Answers(window); }

}  // namespace vn::scripting
