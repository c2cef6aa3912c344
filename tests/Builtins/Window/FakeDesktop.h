/*
 * Answers the IWindowSystem calls from plain fields that a test fills in and reads back. Window
 * state sits in a map by handle, while a separate list holds the z-order of the top-level windows,
 * so a window's place and its data change independently. The monitor of a window is worked out
 * from its rectangle at the time of the call, and that monitor's DPI then sets the width of
 * invisible borders and the scaling of DPI-unaware windows. Entering a window's DPI context
 * changes how its rectangle is read and set until the context is restored. The monitor list must
 * not be empty, since its first entry is the primary monitor and the fallback for lookups that
 * fail.
 */
#pragma once
// A desktop of made-up windows for the cases Wine cannot show: invisible borders, several monitors
// with their own DPI, tens of thousands of siblings, owner loops, topmost windows that refuse to
// change, a full table of hidden windows. Windows are kept in z-order, front first; handles are small
// numbers. Everything a test does not set answers as the system would for an ordinary window.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Builtins/Window/WindowSystem.h"
#include "Input/CaseFoldInvariant.h"
#include "Input/Injection/PhysicalInputLeaseTable.h"

namespace vn::scripting::testing {

struct FakeWindow {
    // Read only while style has the child bit; for other windows Parent answers from owner
    // instead, so a popup's owner belongs in that field.
    WindowHandle parent = WindowHandle::Null;  // GetParent: the parent of a child, the owner of a popup
    WindowHandle owner = WindowHandle::Null;
    std::uint32_t style = 0x10CF0000;  // WS_OVERLAPPEDWINDOW | WS_VISIBLE
    std::uint32_t exStyle = 0;
    ScreenRect rect{0, 0, 100, 100};  // the window rectangle, with its invisible borders
    // Invisible borders at 96 DPI; they grow with the DPI of the monitor the window is on.
    std::int32_t borderLeft = 0, borderTop = 0, borderRight = 0, borderBottom = 0;
    // Kept apart from the WS_VISIBLE bit in style: Show changes this flag and leaves the style as
    // it was, and the minimized and maximized flags do not touch rect either.
    bool visible = true;
    bool minimized = false;
    bool maximized = false;
    bool enabled = true;
    bool cloaked = false;
    // False makes Answers and SendSetText fail, as for a hung window; the calls that read the
    // title still work.
    bool answers = true;
    // Keeps the topmost bit through a NotTopmost request, so the call reports success while the
    // window stays topmost. A move to the bottom clears the bit all the same.
    bool refusesTopmostClear = false;
    std::u16string title;
    std::u16string className = u"FakeWindow";
    std::uint32_t processId = 100;
    // Zero is treated as DPI-unaware: the window reports 96 DPI and has its coordinates scaled
    // inside its own context. Other values get no special handling here.
    int awareness = 2;
    std::optional<std::uint8_t> alpha;
    // Keys compare exactly, so names that differ only in case are different properties here,
    // unlike in the system.
    std::map<std::u16string, std::uintptr_t> properties;
};

class FakeDesktop : public IWindowSystem {
public:
    // The work area ends 40 pixels above the bottom of the monitor, so a test can tell the two
    // rectangles apart. Tests add further monitors after this one, which stays primary as long as
    // it is first.
    FakeDesktop() { monitors.push_back(Monitor(1, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96)); }

    // Ids must differ between monitors, because GeometryOf finds a monitor by its handle and takes
    // the first match.
    static MonitorGeometry Monitor(std::uintptr_t id, ScreenRect full, ScreenRect work, std::uint32_t dpi) {
        MonitorGeometry geometry;
        geometry.monitor = reinterpret_cast<input::MonitorHandle>(id);
        geometry.full = full;
        geometry.work = work;
        geometry.dpi = dpi;
        return geometry;
    }

    // Adds a top-level window behind the others (or at the front) and returns its handle.
    WindowHandle Add(FakeWindow window, bool front = false) {
        // Handles are not used again after Remove, so an old handle stays unknown instead of
        // naming a newer window.
        const auto handle = static_cast<WindowHandle>(nextHandle_++);
        windows[handle] = std::move(window);
        // Child windows stay out of the z-order list, so TopChild, NextSibling, TopLevelWindows
        // and WindowAtPoint do not report them; Descendants finds them through the map.
        if (windows[handle].style & kStyleChild) return handle;
        if (front) order.insert(order.begin(), handle); else order.push_back(handle);
        return handle;
    }
    // Both erasures are needed: WindowAtPoint and Reorder look up the handles in order without a
    // null check. Children, owned windows and the foreground handle are left as they are.
    void Remove(WindowHandle handle) {
        windows.erase(handle);
        std::erase(order, handle);
    }
    // Throws std::out_of_range for an unknown handle instead of adding an empty window. The
    // reference stays valid while other windows come and go, since map nodes do not move.
    FakeWindow& operator[](WindowHandle handle) { return windows.at(handle); }

    std::map<WindowHandle, FakeWindow> windows;
    std::vector<WindowHandle> order;  // top-level z-order, front first
    std::vector<MonitorGeometry> monitors;
    WindowHandle foreground = WindowHandle::Null;
    std::optional<ScreenPoint> cursor;
    std::vector<ScreenPoint> cursorMoves;
    // Counts every SetPosition call, including those that fail on an unknown window or change only
    // the z-order.
    int setPositionCalls = 0;
    // What the system makes of a SetWindowPos request for a window rectangle: by default exactly that.
    std::function<ScreenRect(WindowHandle, const ScreenRect&)> land;
    // Called inside RemoveProperty (to play another run acting meanwhile).
    std::function<void()> duringRemove;
    // Differs from the default process id of FakeWindow, so a window belongs to another process
    // unless the test says otherwise.
    std::uint32_t ownProcessId = 1;

    // --- IWindowSystem ---
    bool IsWindow(WindowHandle w) override { return windows.contains(w); }
    std::uint32_t Style(WindowHandle w) override { return Find(w) ? Find(w)->style : 0; }
    std::uint32_t ExStyle(WindowHandle w) override { return Find(w) ? Find(w)->exStyle : 0; }
    // Follows GetParent, which gives the owner for a window that is not a child. AncestorParent
    // below never gives an owner.
    WindowHandle Parent(WindowHandle w) override {
        const FakeWindow* f = Find(w);
        if (!f) return WindowHandle::Null;
        return (f->style & kStyleChild) ? f->parent : f->owner;
    }
    WindowHandle AncestorParent(WindowHandle w) override {
        const FakeWindow* f = Find(w);
        // A window without the child bit has the desktop as its parent even when it is owned, and
        // so does an unknown handle.
        return f && (f->style & kStyleChild) ? f->parent : kDesktop;
    }
    WindowHandle Root(WindowHandle w) override {
        // The limit of 100 steps ends the climb when a test has made a loop of parents. Owners are
        // not followed, so an owned popup is its own root.
        for (int i = 0; i < 100 && Find(w) && (Find(w)->style & kStyleChild); ++i) w = Find(w)->parent;
        return Find(w) ? w : WindowHandle::Null;
    }
    WindowHandle Owner(WindowHandle w) override { return Find(w) ? Find(w)->owner : WindowHandle::Null; }
    WindowHandle ShellWindow() override { return shellWindow; }
    WindowHandle DesktopWindow() override { return kDesktop; }
    WindowHandle ForegroundWindow() override { return foreground; }
    std::u16string ClassName(WindowHandle w, std::size_t capacity) override {
        if (!Find(w)) return {};
        // The capacity includes the closing null, as with GetClassNameW: a capacity of 5 turns
        // "FakeWindow" into "Fake".
        return Find(w)->className.substr(0, capacity - 1);
    }
    std::u16string Title(WindowHandle w) override { return Find(w) ? Find(w)->title : std::u16string(); }
    std::uint32_t ProcessIdOf(WindowHandle w) override { return Find(w) ? Find(w)->processId : 0; }
    std::uint32_t CurrentProcessId() override { return ownProcessId; }
    std::u16string ProcessImagePath(std::uint32_t processId) override {
        const auto found = imagePaths.find(processId);
        return found == imagePaths.end() ? std::u16string() : found->second;
    }
    ProcessElevation ElevationOf(std::uint32_t processId) override {
        // A process the test has not listed counts as not elevated; ProcessImagePath likewise
        // gives an empty path for one.
        const auto found = elevations.find(processId);
        return found == elevations.end() ? ProcessElevation::NotElevated : found->second;
    }
    bool IsVisible(WindowHandle w) override { return Find(w) && Find(w)->visible; }
    bool IsEnabled(WindowHandle w) override { return Find(w) && Find(w)->enabled; }
    bool IsMinimized(WindowHandle w) override { return Find(w) && Find(w)->minimized; }
    bool IsMaximized(WindowHandle w) override { return Find(w) && Find(w)->maximized; }
    bool IsCloaked(WindowHandle w) override { return Find(w) && Find(w)->cloaked; }
    std::optional<std::uint8_t> LayeredAlpha(WindowHandle w) override { return Find(w) ? Find(w)->alpha : std::nullopt; }
    std::optional<ScreenRect> WindowRect(WindowHandle w) override {
        const FakeWindow* f = Find(w);
        if (!f) return std::nullopt;
        // The scaling applies only between EnterWindowDpiContext for this same window and the
        // restore; outside it the physical rectangle is returned.
        if (inWindowContext_ == w && f->awareness == 0) {
            // A DPI-unaware window reads its rectangle scaled down to 96 DPI in its own context.
            const std::int64_t dpi = GeometryOf(MonitorOfWindow(w)).dpi;
            // At 144 DPI a physical edge of 300 reads as 300 * 96 / 144 = 200. Fractions are
            // dropped, so a value scaled down and up again can come back a pixel short.
            const auto down = [&](std::int32_t v) { return static_cast<std::int32_t>(v * 96 / dpi); };
            return ScreenRect{down(f->rect.left), down(f->rect.top), down(f->rect.right) + logicalSkew,
                              down(f->rect.bottom)};
        }
        return f->rect;
    }
    // Pixels added to the logical width a DPI-unaware window reads in its own context.
    std::int32_t logicalSkew = 0;
    int setPositionInContextCalls = 0;
    std::optional<ScreenRect> VisibleRect(WindowHandle w) override {
        const FakeWindow* f = Find(w);
        if (!f) return std::nullopt;
        // A minimized window gives its whole rectangle, without taking off any borders.
        if (f->minimized) return f->rect;
        const std::uint32_t dpi = GeometryOf(MonitorOfWindow(w)).dpi;
        // A border of 7 at 144 DPI becomes 7 * 144 / 96 = 10, with the half pixel dropped. The
        // same window therefore gets another visible rectangle when it moves to a monitor with
        // another DPI.
        const auto scaled = [&](std::int32_t border) { return static_cast<std::int32_t>(border * std::int64_t{dpi} / 96); };
        return ScreenRect{f->rect.left + scaled(f->borderLeft), f->rect.top + scaled(f->borderTop),
                          f->rect.right - scaled(f->borderRight), f->rect.bottom - scaled(f->borderBottom)};
    }
    // No caption or frame is modelled: the client area is as large as the window rectangle and
    // starts at its corner. ScreenToClient and ClientOrigin depend on the same rule.
    std::optional<ScreenRect> ClientRect(WindowHandle w) override {
        const FakeWindow* f = Find(w);
        if (!f) return std::nullopt;
        return ScreenRect{0, 0, static_cast<std::int32_t>(f->rect.Width()), static_cast<std::int32_t>(f->rect.Height())};
    }
    std::optional<ScreenPoint> ScreenToClient(WindowHandle w, ScreenPoint p) override {
        const FakeWindow* f = Find(w);
        if (!f) return std::nullopt;
        return ScreenPoint{p.x - f->rect.left, p.y - f->rect.top};
    }
    // Goes through WindowRect, so a DPI-unaware window in its own context gets scaled values here
    // too.
    std::optional<ScreenRect> ClientRectOnScreen(WindowHandle w) override { return WindowRect(w); }
    std::optional<app::ClientOrigin> ClientOrigin(WindowHandle w) override {
        const FakeWindow* f = Find(w);
        if (!f) return std::nullopt;
        app::ClientOrigin origin;
        origin.origin = {f->rect.left, f->rect.top};
        return origin;
    }
    std::uint32_t DpiOfWindow(WindowHandle w) override {
        const FakeWindow* f = Find(w);
        if (!f) return 0;
        return f->awareness == 0 ? 96 : GeometryOf(MonitorOfWindow(w)).dpi;
    }
    int DpiAwarenessOf(WindowHandle w) override { return Find(w) ? Find(w)->awareness : -1; }
    // Zero means that nothing was entered, and the context stays as it was. One window is
    // remembered at a time, so contexts do not nest: the restore ignores its argument and goes
    // back to no window.
    std::uintptr_t EnterWindowDpiContext(WindowHandle w) override {
        if (!Find(w)) return 0;
        inWindowContext_ = w;
        return 1;
    }
    void RestoreThreadDpiContext(std::uintptr_t) override { inWindowContext_ = WindowHandle::Null; }

    input::MonitorHandle MonitorOfWindow(WindowHandle w) override {
        const FakeWindow* f = Find(w);
        if (!f) return monitors.front().monitor;
        // The centre of the window picks the monitor, not the largest overlap. The sum is made in
        // 64 bits because two large 32-bit edges could overflow before the division.
        return MonitorOfPoint({static_cast<std::int32_t>((std::int64_t{f->rect.left} + f->rect.right) / 2),
                               static_cast<std::int32_t>((std::int64_t{f->rect.top} + f->rect.bottom) / 2)});
    }
    input::MonitorHandle MonitorOfRect(const ScreenRect& r) override {
        return MonitorOfPoint({static_cast<std::int32_t>((std::int64_t{r.left} + r.right) / 2),
                               static_cast<std::int32_t>((std::int64_t{r.top} + r.bottom) / 2)});
    }
    // Picks the monitor with the smallest horizontal plus vertical distance, which is zero for a
    // point inside. The comparison is strict, so on a tie the monitor listed first wins.
    input::MonitorHandle MonitorOfPoint(ScreenPoint p) override {
        const MonitorGeometry* best = &monitors.front();
        std::int64_t bestDistance = INT64_MAX;
        for (const MonitorGeometry& m : monitors) {
            // Right edges are exclusive, hence the added 1: on a monitor from 0 to 1920, x = 1919
            // has distance 0 and x = 1920 has distance 1. Without it, a point on the shared edge
            // of two monitors would count as inside both.
            const std::int64_t dx = p.x < m.full.left ? m.full.left - std::int64_t{p.x} : p.x >= m.full.right ? std::int64_t{p.x} - m.full.right + 1 : 0;
            const std::int64_t dy = p.y < m.full.top ? m.full.top - std::int64_t{p.y} : p.y >= m.full.bottom ? std::int64_t{p.y} - m.full.bottom + 1 : 0;
            if (dx + dy < bestDistance) bestDistance = dx + dy, best = &m;
        }
        return best->monitor;
    }
    input::MonitorHandle PrimaryMonitor() override { return monitors.front().monitor; }
    MonitorGeometry GeometryOf(input::MonitorHandle monitor) override {
        for (const MonitorGeometry& m : monitors)
            if (m.monitor == monitor) return m;
        // An unknown handle gets the primary monitor's geometry, so callers have a DPI to divide
        // by.
        return monitors.front();
    }
    std::vector<MonitorGeometry> Monitors() override { return monitors; }
    std::optional<MonitorGeometry> MonitorNamed(std::u16string_view name, bool byDevicePath) override {
        for (const auto& [id, names] : monitorNames) {
            // The whole name must match, apart from case. The id it is listed under should also be
            // in monitors, or GeometryOf falls back to the first one.
            const std::u16string& candidate = byDevicePath ? names.first : names.second;
            if (input::FoldCaseInvariant(candidate) == input::FoldCaseInvariant(name))
                return GeometryOf(reinterpret_cast<input::MonitorHandle>(id));
        }
        return std::nullopt;
    }

    WindowHandle TopChild(WindowHandle parent) override {
        // Only the desktop has an ordered list of children; the children of other windows are
        // reached through Descendants.
        if (parent != kDesktop) return WindowHandle::Null;
        return order.empty() ? WindowHandle::Null : order.front();
    }
    WindowHandle NextSibling(WindowHandle w) override {
        // Overrides come first, so a test can lead a walk in a loop or to a window that is gone
        // without touching order.
        if (const auto next = nextOverride.find(w); next != nextOverride.end()) return next->second;
        // Positions are cached (tens of thousands of siblings are walked one by one) and rebuilt when
        // the order has changed under them.
        auto at = positions_.find(w);
        // A cached position counts only if that slot still holds this window. The neighbour is
        // then read from order itself, so a change elsewhere in the list cannot give an old
        // answer, and an unchanged list is walked without a search at each step.
        if (at == positions_.end() || at->second >= order.size() || order[at->second] != w) {
            positions_.clear();
            for (std::size_t i = 0; i < order.size(); ++i) positions_[order[i]] = i;
            at = positions_.find(w);
            // Still missing after the rebuild means that the window is not in the z-order list: a
            // child or an unknown handle.
            if (at == positions_.end()) return WindowHandle::Null;
        }
        return at->second + 1 < order.size() ? order[at->second + 1] : WindowHandle::Null;
    }
    std::vector<WindowHandle> TopLevelWindows() override { return order; }
    // Tests each child window by climbing its parents until it meets w. The result comes in handle
    // order, not z-order, and includes children of children.
    std::vector<WindowHandle> Descendants(WindowHandle w) override {
        std::vector<WindowHandle> result;
        for (const auto& [handle, window] : windows) {
            if (!(window.style & kStyleChild)) continue;
            for (WindowHandle up = window.parent; up != WindowHandle::Null; up = Find(up) ? Find(up)->parent : WindowHandle::Null) {
                if (up == w) {
                    result.push_back(handle);
                    break;
                }
                // The climb ends at the first window that is not a child, so a window is not
                // counted as a descendant through an owner.
                if (!Find(up) || !(Find(up)->style & kStyleChild)) break;
            }
        }
        return result;
    }
    // The first visible match in z-order wins. Child windows are not looked at, and a cloaked
    // window still counts as a hit.
    WindowHandle WindowAtPoint(ScreenPoint p) override {
        for (const WindowHandle w : order)
            if (Find(w)->visible && Find(w)->rect.Contains(p)) return w;
        return WindowHandle::Null;
    }

    bool SetPosition(WindowHandle w, ZOrderPlace place, std::int32_t x, std::int32_t y, std::int32_t cx,
                     std::int32_t cy, PositionFlag flags) override {
        // Counted before the lookup, so a test can also see attempts on windows that no longer
        // exist.
        ++setPositionCalls;
        FakeWindow* f = Find(w);
        if (!f) return false;
        // With both NoMove and NoSize set, the rectangle is left alone and land is not called;
        // only the z-order can change.
        if (!HasFlag(flags, PositionFlag::NoMove) || !HasFlag(flags, PositionFlag::NoSize)) {
            ScreenRect next = f->rect;
            // The size is taken before the corner moves, since right and bottom are rebuilt from
            // it. A move alone therefore keeps the size.
            std::int64_t width = next.Width(), height = next.Height();
            if (!HasFlag(flags, PositionFlag::NoSize)) width = cx, height = cy;
            if (!HasFlag(flags, PositionFlag::NoMove)) {
                std::int64_t left = x, top = y;
                // The parent must be in windows, because its corner is added without a check.
                if (f->style & kStyleChild) {  // a child's corner comes in its parent's client terms
                    left += Find(f->parent)->rect.left;
                    top += Find(f->parent)->rect.top;
                }
                next.left = static_cast<std::int32_t>(left), next.top = static_cast<std::int32_t>(top);
            }
            if (inWindowContext_ == w && f->awareness == 0) {
                // A DPI-unaware window's own coordinates are scaled up by the monitor's DPI.
                ++setPositionInContextCalls;
                // The DPI is that of the monitor the window is on before the move, since rect has
                // not been written yet. At 144 DPI a logical x of 200 lands at 200 * 144 / 96 =
                // 300.
                const std::int64_t dpi = GeometryOf(MonitorOfWindow(w)).dpi;
                if (!HasFlag(flags, PositionFlag::NoMove))
                    next.left = static_cast<std::int32_t>(x * dpi / 96), next.top = static_cast<std::int32_t>(y * dpi / 96);
                // Only a size passed by the caller is scaled up; with NoSize the width and height
                // are already physical pixels.
                if (!HasFlag(flags, PositionFlag::NoSize)) width = width * dpi / 96, height = height * dpi / 96;
            }
            next.right = static_cast<std::int32_t>(next.left + width);
            next.bottom = static_cast<std::int32_t>(next.top + height);
            // Whatever land returns is stored, so a test can play a window that limits its size or
            // settles somewhere else. The call still reports success.
            f->rect = land ? land(w, next) : next;
        }
        if (!HasFlag(flags, PositionFlag::NoZOrder)) Reorder(w, place);
        return true;
    }
    std::uint32_t LastError() override { return 0; }
    // Show and ShowAsync both take effect before they return, so tests need no waiting.
    void Show(WindowHandle w, ShowCommand command) override { ApplyShow(w, command); }
    void ShowAsync(WindowHandle w, ShowCommand command) override { ApplyShow(w, command); }
    // Changes the foreground handle only; the z-order stays as it is.
    bool SetForeground(WindowHandle w) override {
        if (!Find(w)) return false;
        foreground = w;
        return true;
    }
    void Enable(WindowHandle w, bool enabled) override {
        if (Find(w)) Find(w)->enabled = enabled;
    }
    StyleChange SetExStyle(WindowHandle w, std::uint32_t exStyle) override {
        FakeWindow* f = Find(w);
        if (!f) return {0, 1400};
        // std::exchange returns the style from before the change. Setting the topmost bit this way
        // does not move the window in order; Reorder does that.
        return {std::exchange(f->exStyle, exStyle), 0};
    }
    bool SetLayeredAlpha(WindowHandle w, std::uint8_t alpha) override {
        FakeWindow* f = Find(w);
        // The layered bit must be set first, as the system requires, so SetExStyle has to come
        // before this call.
        if (!f || !(f->exStyle & kExStyleLayered)) return false;
        f->alpha = alpha;
        return true;
    }
    void RedrawFrame(WindowHandle) override {}
    // Only reports whether the window exists. It stays on the desktop until the test calls Remove,
    // so a test can play a window that ignores the request.
    bool PostClose(WindowHandle w) override { return Find(w) != nullptr; }
    bool Answers(WindowHandle w) override { return Find(w) && Find(w)->answers; }
    bool SendSetText(WindowHandle w, std::u16string_view text) override {
        FakeWindow* f = Find(w);
        if (!f || !f->answers) return false;
        f->title = text;
        return true;
    }
    // This and the next field replace the returned counts only. A test can thus play a window
    // whose reported length does not fit its text, while SendGetText still copies the real title.
    std::optional<std::int64_t> textLengthAnswer;
    std::optional<std::int64_t> textCopiedAnswer;
    std::optional<std::int64_t> SendGetTextLength(WindowHandle w) override {
        if (!Find(w)) return std::nullopt;
        return textLengthAnswer ? *textLengthAnswer : static_cast<std::int64_t>(Find(w)->title.size());
    }
    std::optional<std::int64_t> SendGetText(WindowHandle w, std::span<char16_t> buffer) override {
        if (!Find(w)) return std::nullopt;
        const std::u16string& title = Find(w)->title;
        // One place is kept free for a closing null, which is not written here: a buffer of 4 gets
        // "Tit" from "Title" and the answer 3. The buffer must hold at least one character.
        const std::size_t n = std::min(title.size(), buffer.size() - 1);
        std::copy_n(title.begin(), n, buffer.begin());
        return textCopiedAnswer ? *textCopiedAnswer : static_cast<std::int64_t>(n);
    }
    std::optional<ScreenPoint> CursorPosition() override { return cursor; }
    void SetCursorPosition(ScreenPoint p) override {
        cursor = p;
        cursorMoves.push_back(p);
        // Taken at the moment of the move, because a lease may be released again before the test
        // can look.
        leasesDuringCursorMove = input::PhysicalInputLeases().LeaseCount();
    }
    std::size_t leasesDuringCursorMove = 0;
    bool SetProperty(WindowHandle w, std::u16string_view name, std::uintptr_t value) override {
        FakeWindow* f = Find(w);
        if (!f || refuseSetProperty) return false;
        f->properties[std::u16string(name)] = value;
        return true;
    }
    std::uintptr_t GetProperty(WindowHandle w, std::u16string_view name) override {
        FakeWindow* f = Find(w);
        if (!f) return 0;
        const auto found = f->properties.find(std::u16string(name));
        // A missing property and one stored as zero give the same answer, as with GetPropW.
        return found == f->properties.end() ? 0 : found->second;
    }
    std::uintptr_t RemoveProperty(WindowHandle w, std::u16string_view name) override {
        // Runs before the lookup, so a window or property that the callback removes or replaces is
        // seen in its new state, and no pointer is held across the call.
        if (duringRemove) duringRemove();
        FakeWindow* f = Find(w);
        if (!f) return 0;
        const auto found = f->properties.find(std::u16string(name));
        if (found == f->properties.end()) return 0;
        const std::uintptr_t value = found->second;
        f->properties.erase(found);
        return value;
    }
    std::vector<EnumeratedWindowProperty> Properties(WindowHandle w) override {
        std::vector<EnumeratedWindowProperty> result;
        if (FakeWindow* f = Find(w))
            for (const auto& [name, value] : f->properties) result.push_back({name, value});
        return result;
    }
    bool ContainsIgnoringCase(std::u16string_view source, std::u16string_view value) override {
        // Both sides are folded before the search. An empty value is found at position 0, so it
        // matches any source.
        return input::FoldCaseInvariant(source).find(input::FoldCaseInvariant(value)) != std::u16string::npos;
    }

    // Not an entry in windows, so IsWindow is false for it unless a test adds one. It lies far
    // above the first handles that Add gives out.
    static constexpr WindowHandle kDesktop = static_cast<WindowHandle>(0xD0000);
    WindowHandle shellWindow = WindowHandle::Null;
    std::map<std::uint32_t, std::u16string> imagePaths;
    std::map<std::uint32_t, ProcessElevation> elevations;
    std::map<std::uintptr_t, std::pair<std::u16string, std::u16string>> monitorNames;  // id: device path, friendly
    std::map<WindowHandle, WindowHandle> nextOverride;  // GetWindow(GW_HWNDNEXT) answers that replace the order
    bool refuseSetProperty = false;

private:
    // Gives null for an unknown handle, on which the calls above base their failure answers. The
    // pointer is valid until that window is removed.
    FakeWindow* Find(WindowHandle w) {
        const auto found = windows.find(w);
        return found == windows.end() ? nullptr : &found->second;
    }
    void ApplyShow(WindowHandle w, ShowCommand command) {
        FakeWindow* f = Find(w);
        if (!f) return;
        switch (command) {
            case ShowCommand::Hide: f->visible = false; break;
            case ShowCommand::Show: f->visible = true; break;
            // Shares the work of Restore, clearing both the minimized and the maximized flag, but
            // leaves the foreground window alone.
            case ShowCommand::ShowNoActivate:
            case ShowCommand::Restore:
                f->visible = true, f->minimized = false, f->maximized = false;
                if (command == ShowCommand::Restore) foreground = w;
                break;
            case ShowCommand::Minimize: f->visible = true, f->minimized = true, f->maximized = false; break;
            case ShowCommand::ShowMaximized:
                f->visible = true, f->minimized = false, f->maximized = true, foreground = w;
                break;
        }
    }
    // Changes the z-order of top-level windows; child windows are not in the list and are skipped.
    // Each case has to put the window back after the erase, or it would be lost from order.
    void Reorder(WindowHandle w, ZOrderPlace place) {
        FakeWindow* f = Find(w);
        if (!f || (f->style & kStyleChild)) return;
        std::erase(order, w);
        // Finds the end of the topmost group at the front. It is called after the erase, so its
        // iterator is valid for the insert.
        const auto firstNonTopmost = [&] {
            return std::find_if(order.begin(), order.end(), [&](WindowHandle o) { return !(Find(o)->exStyle & kExStyleTopmost); });
        };
        switch (place) {
            case ZOrderPlace::Keep: order.insert(order.begin(), w); break;
            case ZOrderPlace::Topmost: f->exStyle |= kExStyleTopmost; order.insert(order.begin(), w); break;
            case ZOrderPlace::NotTopmost:
                if (!f->refusesTopmostClear) f->exStyle &= ~kExStyleTopmost;
                // With A topmost and B and C not, NotTopmost on C gives A, C, B: the front of the
                // ordinary windows, still behind the topmost ones. A window that refused to drop
                // the bit goes to the very front.
                order.insert(f->exStyle & kExStyleTopmost ? order.begin() : firstNonTopmost(), w);
                break;
            case ZOrderPlace::Top: order.insert(f->exStyle & kExStyleTopmost ? order.begin() : firstNonTopmost(), w); break;
            // Going to the bottom ends topmost status, as in the system; otherwise a topmost
            // window would stand behind ordinary ones.
            case ZOrderPlace::Bottom: f->exStyle &= ~kExStyleTopmost; order.push_back(w); break;
        }
    }

    std::uintptr_t nextHandle_ = 0x10;
    // Only a cache over order for NextSibling, which checks each entry before use; code that
    // changes order need not update it.
    std::unordered_map<WindowHandle, std::size_t> positions_;
    WindowHandle inWindowContext_ = WindowHandle::Null;
};

}  // namespace vn::scripting::testing
