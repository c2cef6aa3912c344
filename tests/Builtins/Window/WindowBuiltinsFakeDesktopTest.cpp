// The Window builtins on a made-up desktop: the cases Wine cannot show (invisible borders, several
// monitors with their own DPI, huge sibling lists, owner loops, topmost refusals, a full hidden-window
// table, elevation outcomes).
#include <gtest/gtest.h>

#include <functional>
#include <stop_token>
#include <vector>

#include "Builtins/Window/WindowBuiltinHost.h"
#include "Builtins/Window/WindowOperations.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Builtins/Window/FakeDesktop.h"

namespace vn::scripting::testing {
namespace {

Value W(WindowHandle window) { return Value::Window(window); }

// Plays the shell's side of hiding and showing. The public fields choose the answers, and the
// vectors record the calls that got through. A hide should pass through ReserveAndHide, then
// PostHiddenWindow, and reach CancelHiddenReservation when the post fails.
class RecordingHost final : public IWindowBuiltinHost {
public:
    bool HasMainWindow() override { return true; }
    HideReservation ReserveAndHide(WindowHandle window, const std::function<void()>& hide) override {
        // A refusal returns before the window is recorded and before the callback runs, so the
        // window must stay visible and `reserved` stays as it was.
        if (reservation != HideReservation::Reserved) return reservation;
        reserved.push_back(window);
        // The callback does the actual hiding. It runs inside the reservation call, so no window
        // is hidden without a place already held for it.
        hide();
        return reservation;
    }
    void CancelHiddenReservation(WindowHandle window) override { cancelled.push_back(window); }
    bool PostHiddenWindow(WindowHandle window, std::u16string path) override {
        if (!posts) return false;
        hidden.emplace_back(window, std::move(path));
        return true;
    }
    void PostShownWindow(WindowHandle window) override { shown.push_back(window); }
    WindowHandle LastFocusWindow() override { return lastFocus; }

    HideReservation reservation = HideReservation::Reserved;
    bool posts = true;
    std::vector<WindowHandle> reserved;
    std::vector<WindowHandle> cancelled;
    std::vector<std::pair<WindowHandle, std::u16string>> hidden;
    std::vector<WindowHandle> shown;
    WindowHandle lastFocus = WindowHandle::Null;
};

// Gives each test its own desktop, host and context. `scope_` is declared last on purpose: members
// are destroyed in reverse order, so the override ends while `desktop` still exists.
class WindowFakeDesktopTest : public ::testing::Test {
protected:
    WindowFakeDesktopTest() : scope_(desktop) { SetWindowBuiltinHost(&host); }
    // The host is registered by raw pointer outside the fixture, so it has to be cleared here,
    // before the `host` member is destroyed.
    ~WindowFakeDesktopTest() override { SetWindowBuiltinHost(nullptr); }

    // The invisible borders take 7 pixels on the left, right and bottom and none on the top. A
    // window rectangle of {0, 0, 414, 307} therefore has a visible frame of {7, 0, 407, 300},
    // which is 400 by 300.
    static FakeWindow Framed(ScreenRect rect) {
        FakeWindow window;
        window.rect = rect;
        window.borderLeft = 7, window.borderRight = 7, window.borderBottom = 7;
        return window;
    }
    // Places the second monitor directly to the right of the first, at x = 1920, with a work area
    // that ends 40 pixels above its bottom edge.
    void AddSecondMonitor(std::uint32_t dpi) {
        desktop.monitors.push_back(FakeDesktop::Monitor(2, {1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}, dpi));
    }
    // For calls that should succeed. An error fails the test and prints its text, then an empty
    // Value comes back so the test can go on. ASSERT macros cannot be used in a function that
    // returns a value. Tests that expect an error use CallBuiltin directly.
    Value Call(BuiltinHandler handler, std::vector<Value> args) {
        const CallOutcome outcome = CallBuiltin(handler, std::move(args), context);
        EXPECT_TRUE(outcome.value) << outcome.error;
        return outcome.value ? *outcome.value : Value();
    }

    FakeDesktop desktop;
    RecordingHost host;
    ExecutionContext context;

private:
    ScopedWindowSystemOverride scope_;
};

TEST_F(WindowFakeDesktopTest, VisibleFrameLandsWhereAsked) {
    const WindowHandle w = desktop.Add(Framed({0, 0, 414, 307}));
    EXPECT_EQ(Call(Bi_WindowMoveTo, {W(w), I(100), I(100)}), B(true));
    EXPECT_EQ(desktop[w].rect.left, 93);  // 100 minus the left margin
    EXPECT_EQ(desktop[w].rect.top, 100);
    EXPECT_EQ(Call(Bi_WindowGetX, {W(w)}), I(100));
    EXPECT_EQ(Call(Bi_WindowGetWidth, {W(w)}), I(400));  // 14 pixels less than the window rectangle
    EXPECT_EQ(Call(Bi_WindowResizeTo, {W(w), I(500), I(200)}), B(true));
    // The requested 500 is the visible width, so the window rectangle gets 7 more on each side.
    EXPECT_EQ(desktop[w].rect.Width(), 514);
    EXPECT_EQ(Call(Bi_WindowGetHeight, {W(w)}), I(200));
}

TEST_F(WindowFakeDesktopTest, MinimizedWindowsMoveWithoutMarginsOrCorrection) {
    FakeWindow window = Framed({0, 0, 160, 24});
    window.minimized = true;
    const WindowHandle w = desktop.Add(window);
    EXPECT_EQ(Call(Bi_WindowMoveTo, {W(w), I(50), I(60)}), B(true));
    // With the left margin applied this would be 43. The single SetPosition call below shows that
    // no correction pass followed either.
    EXPECT_EQ(desktop[w].rect.left, 50);
    EXPECT_EQ(desktop.setPositionCalls, 1);
}

// Win32 positions a child relative to its parent's client area, while scripts use screen
// coordinates. The parent starts at (200, 100), so a missing or doubled conversion would put the
// child off by that amount.
TEST_F(WindowFakeDesktopTest, ChildControlsArePlacedInScreenTerms) {
    const WindowHandle parent = desktop.Add(Framed({200, 100, 800, 600}));
    FakeWindow child;
    child.style = kStyleChild | 0x10000000;
    child.parent = parent;
    child.rect = {210, 110, 260, 130};
    const WindowHandle c = desktop.Add(child);
    EXPECT_EQ(Call(Bi_WindowMoveTo, {W(c), I(300), I(150)}), B(true));
    EXPECT_EQ(desktop[c].rect.left, 300);
    EXPECT_EQ(desktop[c].rect.top, 150);
    // Fitting a child fills its parent's client area.
    EXPECT_EQ(Call(Bi_WindowFitToScreen, {W(c)}), B(true));
    // The result equals the parent's whole rectangle, so the parent's 7-pixel borders are not
    // taken off here.
    EXPECT_EQ(desktop[c].rect, (ScreenRect{200, 100, 800, 600}));
}

TEST_F(WindowFakeDesktopTest, MovingOntoAnotherDpiPlacesAgainWithTheNewMargins) {
    AddSecondMonitor(144);
    const WindowHandle w = desktop.Add(Framed({0, 0, 414, 307}));
    // The first placement still uses the 96-DPI margin: 2000 - 7 = 1993. Once the window is on the
    // 144-DPI monitor its margin is 10, which would leave the visible edge at 2003, so a second
    // placement at 1990 is needed.
    EXPECT_EQ(Call(Bi_WindowMoveTo, {W(w), I(2000), I(100)}), B(true));
    EXPECT_EQ(desktop.VisibleRect(w)->left, 2000);  // the 144-DPI margin is 10, not 7
    EXPECT_EQ(desktop[w].rect.left, 1990);
    EXPECT_EQ(desktop.setPositionCalls, 2);
}

TEST_F(WindowFakeDesktopTest, CorrectionMakesAtMostThreeImprovingPasses) {
    const WindowHandle w = desktop.Add(Framed({0, 0, 414, 307}));
    // The misses shrink from 8 to 4, 2 and 1, so each correction improves on the last and none of
    // the first four placements lands exactly. The spare entries keep a fifth placement from
    // landing exactly too.
    std::vector<std::int32_t> offsets{8, 4, 2, 1, 1, 1};
    std::size_t call = 0;
    // `land` receives the requested rectangle and returns the one the window really takes, which
    // imitates a program that adjusts its own position. The lambda refers to locals while
    // `desktop` outlives them, so no window may be placed after the test body ends.
    desktop.land = [&](WindowHandle, const ScreenRect& r) {
        const std::int32_t off = call < offsets.size() ? offsets[call] : 0;
        ++call;
        return ScreenRect{r.left + off, r.top, r.right + off, r.bottom};
    };
    EXPECT_EQ(Call(Bi_WindowMoveTo, {W(w), I(100), I(100)}), B(true));
    EXPECT_EQ(desktop.setPositionCalls, 4);  // the placement and three corrections
}

TEST_F(WindowFakeDesktopTest, CorrectionUndoesAWorsePass) {
    const WindowHandle w = desktop.Add(Framed({0, 0, 414, 307}));
    // The placement misses by 2. The correction meets an offset of 5 and ends further away, so the
    // earlier request is repeated, and with an offset of 2 it lands at 102 again.
    std::vector<std::int32_t> offsets{2, 5, 2};
    std::size_t call = 0;
    desktop.land = [&](WindowHandle, const ScreenRect& r) {
        const std::int32_t off = call < offsets.size() ? offsets[call] : 0;
        ++call;
        return ScreenRect{r.left + off, r.top, r.right + off, r.bottom};
    };
    EXPECT_EQ(Call(Bi_WindowMoveTo, {W(w), I(100), I(100)}), B(true));
    EXPECT_EQ(desktop.setPositionCalls, 3);            // placement, worse correction, undo
    EXPECT_EQ(desktop.VisibleRect(w)->left, 102);       // the best placement again
}

TEST_F(WindowFakeDesktopTest, DpiUnawareWindowsArePlacedInTheirOwnCoordinates) {
    // At 144 DPI the scale is 1.5. An unaware window works in 96-DPI units, so the bounds asked
    // for below, 600, 150, 450 and 300, become 400, 100, 300 and 200 with no rounding.
    desktop.monitors.front().dpi = 144;
    FakeWindow window;
    window.rect = {300, 300, 900, 750};
    window.awareness = 0;
    const WindowHandle w = desktop.Add(window);
    EXPECT_EQ(Call(Bi_WindowSetBounds, {W(w), I(600), I(150), I(450), I(300)}), B(true));
    EXPECT_EQ(desktop.setPositionInContextCalls, 1);
    EXPECT_EQ(desktop[w].rect, (ScreenRect{600, 150, 1050, 450}));
    // Logical and physical sizes 3 pixels apart: the general path instead.
    desktop.logicalSkew = 3;
    EXPECT_EQ(Call(Bi_WindowMoveTo, {W(w), I(10), I(20)}), B(true));
    // The count is still 1 from the first call, so this move did not go through the window's own
    // DPI context.
    EXPECT_EQ(desktop.setPositionInContextCalls, 1);
    EXPECT_EQ(desktop[w].rect.left, 10);
}

TEST_F(WindowFakeDesktopTest, MonitorMovesWrapKeepMaximizedAndCarryTheCursor) {
    AddSecondMonitor(96);
    const WindowHandle other = desktop.Add(Framed({0, 0, 100, 100}));
    // The visible left edge is 93 + 7 = 100. Both monitors have the same size and DPI, so a move
    // keeps the offset within the monitor: 1920 + 100 = 2020.
    const WindowHandle w = desktop.Add(Framed({93, 100, 507, 407}));
    EXPECT_EQ(Call(Bi_WindowSendToNextMonitor, {W(w), B(false)}), B(true));
    EXPECT_EQ(desktop.VisibleRect(w)->left, 2020);
    EXPECT_EQ(Call(Bi_WindowSendToNextMonitor, {W(w), B(false)}), B(true));  // wraps to the first
    EXPECT_EQ(desktop.VisibleRect(w)->left, 100);
    EXPECT_EQ(Call(Bi_WindowSendToPreviousMonitor, {W(w), B(false)}), B(true));  // wraps to the last
    EXPECT_EQ(desktop.VisibleRect(w)->left, 2020);

    desktop[w].maximized = true;
    // Another window holds the foreground, so the check below would reveal a move that activates
    // the maximized window on the way.
    desktop.foreground = other;
    // This is the centre of the second monitor, 1920 + 960 and 540. The window is there now, so
    // the next move wraps to the first monitor and should bring the cursor to its centre.
    desktop.cursor = ScreenPoint{2880, 540};
    EXPECT_EQ(Call(Bi_WindowSendToNextMonitor, {W(w), B(true)}), B(true));
    EXPECT_TRUE(desktop[w].maximized);
    EXPECT_EQ(desktop.foreground, other);
    // The three earlier moves passed false and must not have touched the cursor, so the whole test
    // yields one entry. ASSERT stops the test before an empty vector is indexed.
    ASSERT_EQ(desktop.cursorMoves.size(), 1u);
    EXPECT_EQ(desktop.cursorMoves[0], (ScreenPoint{960, 540}));  // centre to centre
    EXPECT_EQ(desktop.leasesDuringCursorMove, 1u);                // under a lease
    EXPECT_EQ(input::PhysicalInputLeases().LeaseCount(), 0u);      // released after
}

TEST_F(WindowFakeDesktopTest, MonitorMovesClampLargeWindowsAndCheckIndexes) {
    AddSecondMonitor(96);
    // The visible frame runs from 0 to 3000, wider than the 1920-pixel work area, so its offset
    // cannot be kept and the left edges are aligned instead.
    const WindowHandle w = desktop.Add(Framed({-7, 0, 3007, 500}));
    EXPECT_EQ(Call(Bi_WindowSendToMonitorFromPoint, {W(w), I(3000), I(10), B(false)}), B(true));
    EXPECT_EQ(desktop.VisibleRect(w)->left, 1920);  // wider than the work area: its left edge

    // Indexes refer to the list in the execution context and not to the desktop's live monitors,
    // so index 0 fails even though two monitors exist.
    EXPECT_EQ(Call(Bi_WindowSendToMonitorIndex, {W(w), I(0), B(false)}), B(false));  // nothing enumerated yet
    EnumeratedMonitor entry;
    entry.monitor = 1;
    entry.monitorRect = {0, 0, 1920, 1080};
    entry.workArea = {0, 0, 1920, 1040};
    context.enumeratedMonitors.push_back(entry);
    // Cut to 32 bits, this index would become 0 and wrongly select the entry just added. The range
    // check has to be made on the full 64-bit value.
    EXPECT_EQ(Call(Bi_WindowSendToMonitorIndex, {W(w), I(std::int64_t{1} << 32), B(false)}), B(false));
    EXPECT_EQ(Call(Bi_WindowSendToMonitorIndex, {W(w), I(-1), B(false)}), B(false));
    EXPECT_EQ(Call(Bi_WindowSendToMonitorIndex, {W(w), I(0), B(false)}), B(true));
    EXPECT_EQ(desktop.VisibleRect(w)->left, 0);

    desktop.monitorNames[2] = {u"\\\\?\\DISPLAY#ABC#1", u"Wide Screen"};
    // The name is matched as a whole, ignoring case. A part of it, such as "Wide", or an empty
    // name selects no monitor.
    EXPECT_EQ(Call(Bi_WindowSendToMonitorName, {W(w), T(u"wide screen"), B(false)}), B(true));
    EXPECT_EQ(desktop.VisibleRect(w)->left, 1920);
    EXPECT_EQ(Call(Bi_WindowSendToMonitorName, {W(w), T(u"Wide"), B(false)}), B(false));
    EXPECT_EQ(Call(Bi_WindowSendToMonitorName, {W(w), T(u""), B(false)}), B(false));
}

TEST_F(WindowFakeDesktopTest, ScansStopAfter65536SiblingsAndOwnerLoops) {
    std::vector<WindowHandle> all;
    // One window more than the limit. The window at index 65,535 is the 65,536th and is still
    // reached, while the last one lies just past the end of the scan.
    for (int i = 0; i < 65'537; ++i) all.push_back(desktop.Add(Framed({0, 0, 10, 10})));
    EXPECT_FALSE(ScanZOrderAroundWindow(desktop, all.back()).found);
    EXPECT_TRUE(ScanZOrderAroundWindow(desktop, all[65'535]).found);
    // The scan cannot reach this window, so the builtin reports failure.
    EXPECT_EQ(Call(Bi_WindowSendToBottom, {W(all.back())}), B(false));

    // Two windows owning each other, and a sibling list that loops: both walks end.
    desktop.windows.clear();
    desktop.order.clear();
    const WindowHandle a = desktop.Add(Framed({0, 0, 10, 10}));
    const WindowHandle b = desktop.Add(Framed({0, 0, 10, 10}));
    desktop[a].owner = b;
    desktop[b].owner = a;
    // Makes the sibling list run in a circle as well. A walk without a bound would hang the test
    // here instead of failing an expectation.
    desktop.nextOverride[b] = a;
    const ZOrderScan scan = ScanZOrderAroundWindow(desktop, a);
    EXPECT_TRUE(scan.found);
    EXPECT_FALSE(scan.ownedWindows.empty());
}

TEST_F(WindowFakeDesktopTest, TopmostTakesOwnedWindowsAlongLowestFirst) {
    const WindowHandle w = desktop.Add(Framed({0, 0, 10, 10}));
    FakeWindow tool = Framed({0, 0, 5, 5});
    tool.owner = w;
    const WindowHandle t = desktop.Add(tool, true);
    EXPECT_EQ(Call(Bi_WindowSetTopmost, {W(w), B(true)}), B(true));
    EXPECT_TRUE(desktop[t].exStyle & kExStyleTopmost);
    EXPECT_EQ(desktop.order.front(), t);  // the owned window stays above its owner
    EXPECT_EQ(Call(Bi_WindowIsTopmost, {W(w)}), B(true));
    // The answer is true although the toggle has just switched topmost off, so it reports success
    // and not the new state.
    EXPECT_EQ(Call(Bi_WindowToggleTopmost, {W(w)}), B(true));
    EXPECT_FALSE(desktop[t].exStyle & kExStyleTopmost);
}

TEST_F(WindowFakeDesktopTest, BringToFrontRaisesWithoutActivatingAndReportsRefusals) {
    const WindowHandle front = desktop.Add(Framed({0, 0, 10, 10}));
    const WindowHandle back = desktop.Add(Framed({0, 0, 10, 10}));
    EXPECT_EQ(Call(Bi_WindowBringToFront, {W(back)}), B(true));
    EXPECT_EQ(desktop.order.front(), back);
    EXPECT_FALSE(desktop[back].exStyle & kExStyleTopmost);
    // Raising must not activate: the foreground is still the null handle it was at the start.
    EXPECT_EQ(desktop.foreground, WindowHandle::Null);

    desktop[front].exStyle |= kExStyleTopmost;
    // The raise works by setting topmost and clearing it again. A window that was topmost
    // beforehand must skip the clear, or raising it would cost it that state.
    EXPECT_EQ(RaiseByTopmostToggle(desktop, front).clears, 0);
    EXPECT_TRUE(desktop[front].exStyle & kExStyleTopmost);  // already topmost: stays so

    // Imitates a window that stays topmost when asked to drop the flag. The raise tries the clear
    // twice, then reports the window as left topmost.
    desktop[back].refusesTopmostClear = true;
    const RaiseOutcome stuck = RaiseByTopmostToggle(desktop, back);
    EXPECT_TRUE(stuck.leftTopmost);
    EXPECT_EQ(stuck.clears, 2);
    // The flag is removed by hand because the previous raise left it set. Otherwise the window
    // would count as already topmost, no clear would be attempted, and the refusal would go
    // untested.
    desktop[back].exStyle &= ~kExStyleTopmost;
    EXPECT_EQ(Call(Bi_WindowBringToFront, {W(back)}), B(false));
}

TEST_F(WindowFakeDesktopTest, SendToBottomLeavesNothingVisibleBelow) {
    const WindowHandle w = desktop.Add(Framed({0, 0, 10, 10}));
    // Goes in behind `w`, so `w` really has a window to pass on its way down.
    desktop.Add(Framed({0, 0, 10, 10}));
    EXPECT_EQ(Call(Bi_WindowSendToBottom, {W(w)}), B(true));
    EXPECT_EQ(desktop.order.back(), w);
}

TEST_F(WindowFakeDesktopTest, HideHidesOnlyWithAPlaceInTheShellsTable) {
    // Windows added without a process id of their own belong to process 100 on this desktop, so
    // this path is the one the hide notice should carry.
    desktop.imagePaths[100] = u"C:\\Apps\\tool.exe";
    const WindowHandle w = desktop.Add(Framed({0, 0, 10, 10}));
    // Each kind of refusal must leave the window visible, and `reserved` stays empty after all
    // three.
    for (const HideReservation refused : {HideReservation::NotReady, HideReservation::Full, HideReservation::Closed}) {
        host.reservation = refused;
        EXPECT_EQ(Call(Bi_WindowHide, {W(w)}), B(false));
        EXPECT_TRUE(desktop[w].visible);
    }
    EXPECT_TRUE(host.reserved.empty());
    host.reservation = HideReservation::Reserved;
    EXPECT_EQ(Call(Bi_WindowHide, {W(w)}), B(true));
    EXPECT_FALSE(desktop[w].visible);
    EXPECT_EQ(host.reserved, (std::vector<WindowHandle>{w}));
    ASSERT_EQ(host.hidden.size(), 1u);
    EXPECT_EQ(host.hidden[0].second, u"C:\\Apps\\tool.exe");
    EXPECT_TRUE(host.cancelled.empty());
    EXPECT_EQ(Call(Bi_WindowHide, {W(w)}), B(true));  // already hidden: true, not tracked again
    EXPECT_EQ(host.hidden.size(), 1u);

    EXPECT_EQ(Call(Bi_WindowShow, {W(w)}), B(true));
    EXPECT_EQ(host.shown, (std::vector<WindowHandle>{w}));
}

TEST_F(WindowFakeDesktopTest, AHideTheShellCannotHearOfIsUndone) {
    const WindowHandle w = desktop.Add(Framed({0, 0, 10, 10}));
    // The reservation and the hide succeed, and then the notice fails. The window must be shown
    // again and its place given back, or it would stay hidden with the shell unaware of it.
    host.posts = false;
    EXPECT_EQ(Call(Bi_WindowHide, {W(w)}), B(false));
    EXPECT_TRUE(desktop[w].visible);
    EXPECT_EQ(host.reserved, (std::vector<WindowHandle>{w}));
    EXPECT_EQ(host.cancelled, (std::vector<WindowHandle>{w}));
}

TEST_F(WindowFakeDesktopTest, HideRefusesShellAndOwnWindows) {
    FakeWindow tray = Framed({0, 0, 10, 10});
    // The lower-case spelling checks that the class name is compared without regard to case.
    tray.className = u"shell_traywnd";
    FakeWindow own = Framed({0, 0, 10, 10});
    own.processId = desktop.ownProcessId;
    for (const WindowHandle w : {desktop.Add(tray), desktop.Add(own), FakeDesktop::kDesktop}) {
        EXPECT_EQ(Call(Bi_WindowHide, {W(w)}), B(false));
    }
    EXPECT_TRUE(host.hidden.empty());
}

TEST_F(WindowFakeDesktopTest, ShowingAHiddenWindowPostsTheNotice) {
    FakeWindow window = Framed({0, 0, 10, 10});
    window.visible = false;
    // A maximized window has to be restored before it can be snapped, and restoring makes it
    // visible. The shell must be told, just as after an explicit show.
    window.maximized = true;
    const WindowHandle w = desktop.Add(window);
    EXPECT_EQ(Call(Bi_WindowSnap, {W(w), I(0)}), B(true));  // restored first, which shows it
    EXPECT_EQ(host.shown, (std::vector<WindowHandle>{w}));
    // The visible edge, not the window rectangle, ends at half of the 1920-pixel width.
    EXPECT_EQ(desktop.VisibleRect(w)->right, 960);

    FakeWindow hiddenNormal = Framed({0, 0, 10, 10});
    hiddenNormal.visible = false;
    const WindowHandle h = desktop.Add(hiddenNormal);
    EXPECT_EQ(Call(Bi_WindowSnap, {W(h), I(11)}), B(true));  // placed, stays hidden
    EXPECT_FALSE(desktop[h].visible);
    // Still the one notice from the first window. Placing a normal window needs no restore, so
    // there is nothing to report.
    EXPECT_EQ(host.shown.size(), 1u);
}

// Closed counts as elevated just as Elevated does. A window with process id 0 answers false.
TEST_F(WindowFakeDesktopTest, ElevationOutcomes) {
    const WindowHandle w = desktop.Add(Framed({0, 0, 10, 10}));
    const struct {
        ProcessElevation elevation;
        bool expected;
    } rows[] = {{ProcessElevation::NotElevated, false},
                {ProcessElevation::Elevated, true},
                {ProcessElevation::Closed, true}};
    for (const auto& row : rows) {
        desktop.elevations[100] = row.elevation;
        EXPECT_EQ(Call(Bi_WindowIsElevated, {W(w)}), B(row.expected));
    }
    desktop[w].processId = 0;
    EXPECT_EQ(Call(Bi_WindowIsElevated, {W(w)}), B(false));
}

TEST_F(WindowFakeDesktopTest, HungTargetsGiveTheNeutralResultWithoutACall) {
    FakeWindow window = Framed({0, 0, 10, 10});
    // Marks the window as hung. Calls such as SetWindowPos can wait on the target's thread, so
    // each builtin has to check first and return false without touching the window.
    window.answers = false;
    const WindowHandle w = desktop.Add(window);
    const struct {
        const char* name;
        BuiltinHandler handler;
        std::vector<Value> args;
    } rows[] = {
        {"move", Bi_WindowMoveTo, {W(w), I(5), I(5)}},
        {"minimize", Bi_WindowMinimize, {W(w)}},
        {"enable", Bi_WindowSetEnabled, {W(w), B(false)}},
        {"alpha", Bi_WindowSetAlpha, {W(w), I(10)}},
        {"topmost", Bi_WindowSetTopmost, {W(w), B(true)}},
        {"title", Bi_WindowSetTitle, {W(w), T(u"x")}},
    };
    for (const auto& row : rows) {
        // Adds the row's name to a failure message, since the rows share one expectation.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Call(row.handler, row.args), B(false));
    }
    EXPECT_EQ(desktop.setPositionCalls, 0);
    EXPECT_FALSE(desktop[w].minimized);
    EXPECT_TRUE(desktop[w].enabled);
}

TEST_F(WindowFakeDesktopTest, ControlTextTakesOtherProgramsAnswersWithCare) {
    FakeWindow window;
    window.title = u"hello";
    const WindowHandle w = desktop.Add(window);
    EXPECT_EQ(ReadControlText(desktop, w), u"hello");
    // From here the desktop reports lengths and copy counts that do not fit the real text, as
    // another program could. A negative length gives an empty string.
    desktop.textLengthAnswer = -5;
    EXPECT_EQ(ReadControlText(desktop, w), u"");
    desktop.textLengthAnswer = 3;
    EXPECT_EQ(ReadControlText(desktop, w), u"hel");
    desktop.textLengthAnswer = 8;
    desktop.textCopiedAnswer = 1'000'000'000;  // more than the buffer holds: held to it, zeros after the text
    // The length 8 is passed explicitly because building the string from the pointer alone would
    // stop at the first zero. Five letters and three zeros are expected.
    EXPECT_EQ(ReadControlText(desktop, w), std::u16string(u"hello\0\0\0", 8));
    desktop.textCopiedAnswer = -1;
    EXPECT_EQ(ReadControlText(desktop, w), u"");
}

TEST_F(WindowFakeDesktopTest, QueriesAndFinders) {
    desktop.imagePaths[100] = u"C:\\Tools\\Editor.EXE";
    FakeWindow hidden = Framed({0, 0, 10, 10});
    hidden.title = u"Report - Editor";
    hidden.visible = false;
    FakeWindow shown = Framed({0, 0, 10, 10});
    shown.title = u"Report - Editor";
    shown.className = u"EditorMain";
    // The hidden window is added first and so stands in front of the visible one. The
    // single-window finders must pass over it to return `s`, while the regex searches count both
    // and list it first.
    const WindowHandle h = desktop.Add(hidden);
    const WindowHandle s = desktop.Add(shown);
    EXPECT_EQ(Call(Bi_WindowFindByTitle, {T(u"REPORT")}), W(s));
    EXPECT_EQ(Call(Bi_WindowFindByTitle, {T(u"")}), W(s));  // the frontmost visible window
    EXPECT_EQ(Call(Bi_WindowFindByClassName, {T(u"main")}), W(s));
    EXPECT_EQ(Call(Bi_WindowFromProcessId, {I(100)}), W(s));
    EXPECT_EQ(Call(Bi_WindowFromProcessId, {I(0)}), W(WindowHandle::Null));
    EXPECT_EQ(Call(Bi_WindowFindAllByTitleRegex, {T(u"^report")}), I(2));
    EXPECT_EQ(Call(Bi_WindowGetEnumeratedAt, {I(0)}), W(h));
    EXPECT_EQ(Call(Bi_WindowGetEnumeratedAt, {I(2)}), W(WindowHandle::Null));
    // Cut to 32 bits, this index would be 0 and return `h`.
    EXPECT_EQ(Call(Bi_WindowGetEnumeratedAt, {I(std::int64_t{1} << 32)}), W(WindowHandle::Null));
    // Uses CallBuiltin because an error is the expected outcome here, and Call would fail the test
    // on it.
    const CallOutcome bad = CallBuiltin(Bi_WindowFindAllByTitleRegex, {T(u"(")}, context);
    EXPECT_EQ(bad.error, ErrorText(base::StringId::WindowTitleRegexInvalid));
    EXPECT_EQ(Call(Bi_WindowGetEnumeratedAt, {I(1)}), W(s));  // the list survived the bad pattern
    EXPECT_EQ(Call(Bi_WindowFindAllByExecutableRegex, {T(u"editor\\.exe$")}), I(2));
    EXPECT_EQ(Call(Bi_WindowGetExecutableName, {W(s)}), T(u"Editor.EXE"));
    EXPECT_EQ(Call(Bi_WindowGetExecutableFolder, {W(s)}), T(u"C:\\Tools"));
    EXPECT_EQ(Call(Bi_WindowTitleContains, {W(s), T(u"- edit")}), B(true));
    // The null window's title counts as empty text, which contains the empty string but not "a".
    EXPECT_EQ(Call(Bi_WindowTitleContains, {W(WindowHandle::Null), T(u"")}), B(true));
    EXPECT_EQ(Call(Bi_WindowTitleContains, {W(WindowHandle::Null), T(u"a")}), B(false));
    host.lastFocus = s;
    EXPECT_EQ(Call(Bi_WindowGetLastFocus, {}), W(s));
}

TEST_F(WindowFakeDesktopTest, MovableAncestorClimbsAtMost64Steps) {
    FakeWindow popup;
    popup.style = 0x90000000;  // WS_POPUP | WS_VISIBLE: no system menu
    const WindowHandle a = desktop.Add(popup);
    const WindowHandle b = desktop.Add(popup);
    desktop[a].owner = b;  // GetParent climbs owners, and these two own each other
    desktop[b].owner = a;
    // Neither window has a system menu and each leads to the other, so without a step limit the
    // climb would not end.
    EXPECT_EQ(Call(Bi_WindowGetMovableAncestor, {W(a)}), W(WindowHandle::Null));
    desktop[b].style |= kStyleSysMenu;
    EXPECT_EQ(Call(Bi_WindowGetMovableAncestor, {W(a)}), W(b));
}

// A desktop whose title reads stop the run after the first window.
class StoppingDesktop final : public FakeDesktop {
public:
    std::stop_source stop;
    int titlesRead = 0;
    // Requests the stop while the first title is being read, then returns the real title so the
    // comparison goes on as usual. A second read would mean the wait did not check its token
    // before the next window.
    std::u16string Title(WindowHandle w) override {
        ++titlesRead;
        stop.request_stop();
        return FakeDesktop::Title(w);
    }
};

// A plain TEST, because the fixture would install its own FakeDesktop in place of this one. No
// title matches, so the stop has to end the wait, and the result is the null window and not an
// error.
TEST(WindowWaitForStop, IsLookedAtBetweenWindows) {
    StoppingDesktop desktop;
    desktop.Add({});
    desktop.Add({});
    // Declared after `desktop`, so the override is removed before the desktop it refers to is
    // destroyed.
    ScopedWindowSystemOverride scope(desktop);
    ExecutionContext context;
    context.stopToken = desktop.stop.get_token();
    const CallOutcome outcome = CallBuiltin(Bi_WindowWaitFor, {T(u"never"), I(60'000)}, context);
    EXPECT_EQ(outcome.value, W(WindowHandle::Null));
    EXPECT_EQ(desktop.titlesRead, 1);
}

TEST_F(WindowFakeDesktopTest, FullScreenMeansCoveringTheMonitorUnmaximized) {
    FakeWindow borderless;
    borderless.rect = {0, 0, 1920, 1080};
    const WindowHandle w = desktop.Add(borderless);
    EXPECT_EQ(Call(Bi_WindowIsFullScreen, {W(w)}), B(true));
    desktop[w].maximized = true;
    EXPECT_EQ(Call(Bi_WindowIsFullScreen, {W(w)}), B(false));
    // Undone so that the class name alone accounts for the next refusal: the taskbar's class is
    // not full screen even when it covers the monitor.
    desktop[w].maximized = false;
    desktop[w].className = u"Shell_TrayWnd";
    EXPECT_EQ(Call(Bi_WindowIsFullScreen, {W(w)}), B(false));
}

}  // namespace
}  // namespace vn::scripting::testing
