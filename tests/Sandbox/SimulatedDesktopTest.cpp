// The dry run's desktop: building it within its limits, the stacking bands, focus, monitors, window
// states, text limits, dialogs, the clock and the effects log, and a long random run that must keep the
// world consistent at every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Sandbox/SimulatedDesktop.h"

namespace vn::sandbox {

// Readable failure output for whole-log comparisons.
void PrintTo(const SandboxEffect& e, std::ostream* os) {
    *os << "{kind " << int(e.kind) << " t" << e.time << " line " << e.line << " win " << e.windowId << " state "
        << int(e.state) << " flags " << int(e.flags) << " (" << e.x << ", " << e.y << ", " << e.width << ", "
        << e.height << ") text[" << e.text.size() << "] \"";
    // The text size is printed in full just above, so the quoted sample can stop at 40 characters.
    // Characters outside printable ASCII become '?', which also keeps a newline in typed text from
    // breaking the failure message.
    for (char16_t c : e.text.substr(0, 40)) *os << (c >= 32 && c < 127 ? static_cast<char>(c) : '?');
    *os << "\"}";
}

namespace {

using Kind = SandboxEffectKind;

constexpr std::int32_t kMin = INT32_MIN;
constexpr std::int32_t kMax = INT32_MAX;

// The work area equals the whole monitor here, so tests that use this helper see no taskbar
// effect. The default dpi of 96 is the lowest value AddMonitor accepts, as the limits test below
// shows.
SimulatedMonitor Monitor(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                         std::int32_t dpi = 96) {
    SimulatedMonitor monitor;
    monitor.x = monitor.workX = x;
    monitor.y = monitor.workY = y;
    monitor.width = monitor.workWidth = width;
    monitor.height = monitor.workHeight = height;
    monitor.dpi = dpi;
    return monitor;
}

// A monitor with a taskbar of 40 along its bottom.
SimulatedMonitor Screen(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    // Only the work height shrinks. A screen 800 high has a work height of 760, while the monitor
    // itself stays 800, and the cursor tests depend on that difference.
    SimulatedMonitor monitor = Monitor(x, y, width, height);
    monitor.workHeight = height - 40;
    return monitor;
}

SandboxWindowSpec Window(std::int32_t id, WindowRect rect = {100, 100, 400, 300}, bool topmost = false,
                         WindowState state = WindowState::Normal) {
    SandboxWindowSpec window;
    window.id = id;
    window.title = u"window";
    window.x = rect.x;
    window.y = rect.y;
    window.width = rect.width;
    window.height = rect.height;
    window.topmost = topmost;
    window.state = state;
    return window;
}

// The numeric fields carry a different meaning for each kind. A Key record holds the key in x and
// its flags in y, a MouseButton record holds the button in width and its flags in height, and a
// ZOrder record holds the position in x. Time and line keep their defaults, so records logged
// after the clock moved or a line was set must go through At.
SandboxEffect Fx(Kind kind, std::int32_t windowId = 0, std::int32_t x = 0, std::int32_t y = 0, std::int32_t width = 0,
                 std::int32_t height = 0, std::u16string text = {}) {
    SandboxEffect effect;
    effect.kind = kind;
    effect.windowId = windowId;
    effect.x = x;
    effect.y = y;
    effect.width = width;
    effect.height = height;
    effect.text = std::move(text);
    return effect;
}

// The rectangle is the one the log is expected to show, which depends on the state: a maximized
// window logs its work area and a minimized one logs kMinimized, whatever position is stored in
// the window.
SandboxEffect StateFx(std::int32_t id, WindowRect rect, WindowState state = WindowState::Normal,
                      std::uint8_t flags = 0) {
    SandboxEffect effect = Fx(Kind::WindowState, id, rect.x, rect.y, rect.width, rect.height);
    effect.state = static_cast<std::uint8_t>(state);
    effect.flags = flags;
    return effect;
}

// Takes the effect by value, so an expected record can be built and stamped in one expression.
SandboxEffect At(SandboxEffect effect, std::int32_t time, std::uint16_t line = kNoLine) {
    effect.time = time;
    effect.line = line;
    return effect;
}

// The rectangle reported for a minimized window. The stored position is kept apart from it, as
// that is where the window returns when restored.
constexpr WindowRect kMinimized{-32000, -32000, 160, 28};

// ------------------------------------------------------------------------------------------------
// Building

TEST(SimulatedDesktopBuilding, MonitorsAreTakenOnlyWithinTheirLimits) {
    // Valid in every other respect, so this row shows that the work area's size is checked as well
    // as the monitor's own.
    SimulatedMonitor noWorkHeight = Monitor(0, 0, 800, 600);
    noWorkHeight.workHeight = 0;
    const struct {
        SimulatedMonitor monitor;
        bool taken;
    } kRows[] = {
        {Monitor(0, 0, 800, 600, 95), false},
        {Monitor(0, 0, 800, 600, 481), false},
        {Monitor(0, 0, 0, 600), false},
        {Monitor(0, 0, 800, -1), false},
        {noWorkHeight, false},
        {Monitor(0, 0, 800, 600, 96), true},
        {Monitor(800, 0, 800, 600, 480), true},
        {Monitor(1600, 0, 800, 600), false},  // a third
    };
    SimulatedDesktop world;
    // The rows share one world and run in order. The five rejected monitors come first and must
    // not use up a slot, or the two valid ones after them would be refused. The last row is valid
    // by itself and fails only because both slots are taken.
    for (const auto& row : kRows) EXPECT_EQ(world.AddMonitor(row.monitor), row.taken) << row.monitor.dpi;
    ASSERT_EQ(world.Monitors().size(), 2u);
    EXPECT_EQ(world.Monitors()[1].dpi, 480);
}

TEST(SimulatedDesktopBuilding, WindowsAreTakenWithinTheirLimitsAndTheirTextsCut) {
    SimulatedDesktop world;
    // Two letters in each text show which end was cut. With a limit of 256, the title of 200 a and
    // 100 b loses 44 b from its end, and the text of 100 x and 200 y loses 44 x from its start.
    SandboxWindowSpec first = Window(5);
    first.title = std::u16string(200, u'a') + std::u16string(100, u'b');
    first.text = std::u16string(100, u'x') + std::u16string(200, u'y');
    // FindWindow passes over closed windows, so finding this one afterwards proves that AddWindow
    // cleared the flag.
    first.closed = true;
    ASSERT_TRUE(world.AddWindow(first));
    const SandboxWindowSpec* added = world.FindWindow(5);
    ASSERT_NE(added, nullptr) << "closed is cleared";
    EXPECT_EQ(added->title, std::u16string(200, u'a') + std::u16string(56, u'b')) << "a title keeps its start";
    EXPECT_EQ(added->text, std::u16string(56, u'x') + std::u16string(200, u'y')) << "typed text keeps its end";

    // Closing the window directly leaves its entry in the list, so its id stays taken and it still
    // counts towards the window limit.
    world.Windows()[0].closed = true;
    const struct {
        SandboxWindowSpec window;
        const char* why;
    } kRejected[] = {
        {Window(0), "id 0"},
        {Window(6, {0, 0, 0, 10}), "width 0"},
        {Window(6, {0, 0, 10, -3}), "height below 1"},
        {Window(5), "the id of a closed window"},
    };
    for (const auto& row : kRejected) EXPECT_FALSE(world.AddWindow(row.window)) << row.why;
    // Ids 6 to 20 are 15 windows. With the closed window 5 they fill the 16 places, so the
    // rejected rows above used none.
    for (std::int32_t id = 6; id <= 20; ++id) ASSERT_TRUE(world.AddWindow(Window(id))) << id;
    EXPECT_FALSE(world.AddWindow(Window(21))) << "a 17th window";
    EXPECT_EQ(world.Windows().size(), kMaxWindows);
    EXPECT_TRUE(world.Effects().empty());
}

TEST(SimulatedDesktopBuilding, ForegroundClipboardAndAnswersAreSetWithoutEffects) {
    SimulatedDesktop world;
    ASSERT_TRUE(world.AddWindow(Window(3)));
    ASSERT_TRUE(world.AddWindow(Window(4)));
    world.Windows()[1].closed = true;
    EXPECT_TRUE(world.SetForegroundWindow(3));
    EXPECT_FALSE(world.SetForegroundWindow(4)) << "closed";
    EXPECT_FALSE(world.SetForegroundWindow(99)) << "not in the world";
    EXPECT_EQ(world.ForegroundId(), 3);
    // Id 0 stands for no foreground window and is accepted, although no window can have that id.
    EXPECT_TRUE(world.SetForegroundWindow(0));
    EXPECT_EQ(world.ForegroundId(), 0);

    world.SetClipboardText(std::u16string(300, u'c'));
    EXPECT_EQ(world.ClipboardText(), std::u16string(kMaxWorldText, u'c'));
    EXPECT_EQ(world.ClipboardFormat(), ClipboardContent::Text);
    // An empty text leaves the clipboard holding Nothing and not an empty Text, so the format has
    // to be asked for separately.
    world.SetClipboardText(u"");
    EXPECT_EQ(world.ClipboardFormat(), ClipboardContent::Nothing);
    // Two texts were set and the sequence still has its starting value. Setting up the world does
    // not count as a change, unlike SetClipboard in the paste test below.
    EXPECT_EQ(world.ClipboardSequence(), 1u);

    for (std::size_t i = 0; i < kMaxMessageBoxAnswers; ++i) EXPECT_TRUE(world.AddMessageBoxAnswer(1));
    EXPECT_FALSE(world.AddMessageBoxAnswer(1));
    EXPECT_TRUE(world.Effects().empty());
}

// ------------------------------------------------------------------------------------------------
// Stacking and focus

class SimulatedDesktopStack : public ::testing::Test {
protected:
    // A normal, B topmost, C normal, D topmost.
    SimulatedDesktopStack() {
        // Each window is 100 wide and starts at 100 times its id, so the four stand side by side
        // without overlapping: A covers x from 100 to 199 and D from 400 to 499. There are no
        // monitors, so a maximized window falls back to its own rectangle.
        for (const auto& [id, topmost] :
             {std::pair{kA, false}, std::pair{kB, true}, std::pair{kC, false}, std::pair{kD, true}})
            EXPECT_TRUE(world_.AddWindow(Window(id, {100 * id, 0, 100, 100}, topmost)));
    }
    static constexpr std::int32_t kA = 1, kB = 2, kC = 3, kD = 4;
    SimulatedDesktop world_;
};

// The z-order runs from front to back, with every topmost window ahead of the normal ones. Raising
// moves a window only to the front of its own band, and crossing to the other band takes a change
// of the topmost flag.
TEST_F(SimulatedDesktopStack, TopmostWindowsStayInFrontAndRaisingGoesToTheFrontOfTheBand) {
    using Order = std::vector<std::int32_t>;
    // The windows were added in the order A, B, C, D. Each new one went to the back of its own
    // band, which gives B, D and then A, C.
    EXPECT_EQ(world_.ZOrder(), (Order{kB, kD, kA, kC}));
    // A raise that moves nothing still logs a position, here 2, because the topmost windows B and
    // D stand ahead of A.
    world_.RaiseInZOrder(kA);
    EXPECT_EQ(world_.ZOrder(), (Order{kB, kD, kA, kC})) << "already the front of its band";
    world_.RaiseInZOrder(kC);
    EXPECT_EQ(world_.ZOrder(), (Order{kB, kD, kC, kA}));
    world_.RaiseInZOrder(kD);
    EXPECT_EQ(world_.ZOrder(), (Order{kD, kB, kC, kA}));
    ASSERT_TRUE(world_.SetWindowTopmost(kD, true));  // no change of the flag: only the raise is logged
    // A change of the flag logs the window's state first and its new position second. A goes from
    // the normal band to position 0, ahead of D and B.
    ASSERT_TRUE(world_.SetWindowTopmost(kA, true));
    EXPECT_EQ(world_.ZOrder(), (Order{kA, kD, kB, kC}));
    ASSERT_TRUE(world_.SetWindowTopmost(kD, false));
    EXPECT_EQ(world_.ZOrder(), (Order{kA, kB, kD, kC})) << "to the front of the other band";
    // An id that is not in the world must leave no record from either call, so the expected log
    // ends with D's position.
    world_.RaiseInZOrder(99);
    world_.LogZOrderPosition(99);

    const std::vector<SandboxEffect> expected = {
        Fx(Kind::ZOrder, kA, 2),
        Fx(Kind::ZOrder, kC, 2),
        Fx(Kind::ZOrder, kD, 0),
        Fx(Kind::ZOrder, kD, 0),
        StateFx(kA, {100, 0, 100, 100}, WindowState::Normal, kEffectTopmost),
        Fx(Kind::ZOrder, kA, 0),
        StateFx(kD, {400, 0, 100, 100}),
        Fx(Kind::ZOrder, kD, 2),
    };
    EXPECT_EQ(world_.Effects(), expected);
}

TEST_F(SimulatedDesktopStack, AddingATopmostWindowPassesOverClosedOnes) {
    world_.Windows()[0].closed = true;  // A, closed but left in the order on purpose
    ASSERT_TRUE(world_.AddWindow(Window(5, {0, 0, 10, 10}, true)));
    // The new topmost window is placed before the first live normal window. A at position 2 is
    // closed and is skipped, so the place is found at C, and window 5 lands behind A.
    EXPECT_EQ(world_.ZOrder(), (std::vector<std::int32_t>{kB, kD, kA, 5, kC}));
    // Removal works for a window that is already closed. This matters because closing sets the
    // flag first and takes the id out of the order afterwards.
    world_.RemoveFromZOrder(kA);
    EXPECT_EQ(world_.ZOrder(), (std::vector<std::int32_t>{kB, kD, 5, kC}));
    EXPECT_TRUE(world_.Effects().empty());
}

// Activation logs its steps in a fixed order: a restored state, then the position, then the
// foreground. The state is logged only if the window was minimized and the foreground only if it
// changed, while the position is logged on each call.
TEST_F(SimulatedDesktopStack, ActivatingRestoresRaisesAndFocusesOnce) {
    SandboxWindowSpec& c = *world_.FindWindow(kC);
    c.state = WindowState::Minimized;
    // This flag decides what a minimized window returns to. The first activation uses it up, so
    // the same window minimized again further down comes back as Normal.
    c.restoreMaximized = true;
    ASSERT_TRUE(world_.ActivateWindow(kC));
    EXPECT_EQ(c.state, WindowState::Maximized);
    EXPECT_FALSE(c.restoreMaximized);
    ASSERT_TRUE(world_.ActivateWindow(kC));  // already in front and focused
    c.state = WindowState::Minimized;
    ASSERT_TRUE(world_.ActivateWindow(kC));
    EXPECT_EQ(c.state, WindowState::Normal);
    EXPECT_EQ(world_.ForegroundId(), kC);

    const std::vector<SandboxEffect> expected = {
        StateFx(kC, {300, 0, 100, 100}, WindowState::Maximized),  // no monitors: its own rectangle
        Fx(Kind::ZOrder, kC, 2),
        Fx(Kind::Foreground, kC),
        Fx(Kind::ZOrder, kC, 2),
        StateFx(kC, {300, 0, 100, 100}),
        Fx(Kind::ZOrder, kC, 2),
    };
    EXPECT_EQ(world_.Effects(), expected);
}

TEST_F(SimulatedDesktopStack, TheNextForegroundIsTheFrontmostShownRestoredOther) {
    ASSERT_TRUE(world_.SetForegroundWindow(kB));
    // The id passed in is excluded from the search. B is the frontmost window, so without the
    // exclusion it would be chosen again.
    world_.PickNextForeground(kB);
    EXPECT_EQ(world_.ForegroundId(), kD);
    world_.PickNextForeground(kB);  // logged again although nothing changed

    // The foreground window closes while every other one is minimized or hidden.
    world_.FindWindow(kB)->closed = true;
    // Setting closed and removing the id are separate steps, and both are needed for a full close.
    // The calls that follow then choose among A, C and D only.
    world_.RemoveFromZOrder(kB);
    world_.FindWindow(kD)->hidden = true;
    world_.FindWindow(kA)->state = WindowState::Minimized;
    world_.FindWindow(kC)->state = WindowState::Minimized;
    // D is excluded by the argument and hidden as well, while A and C are minimized. With no
    // candidate left the foreground becomes 0, and that is logged like any other choice.
    world_.PickNextForeground(kD);
    EXPECT_EQ(world_.ForegroundId(), 0);

    const std::vector<SandboxEffect> expected = {Fx(Kind::Foreground, kD), Fx(Kind::Foreground, kD),
                                                 Fx(Kind::Foreground, 0)};
    EXPECT_EQ(world_.Effects(), expected);
}

TEST_F(SimulatedDesktopStack, PressingActivatesTheWindowUnderTheCursorButReleasingDoesNot) {
    ASSERT_TRUE(world_.SetForegroundWindow(kB));
    world_.SetCursor(350, 50);  // over C only
    // A release is logged with the window under the cursor, C, but leaves the foreground on B. The
    // press at the same point then activates C, and its button record comes before the activation
    // records.
    world_.PressButton(1, kButtonUp);
    EXPECT_EQ(world_.ForegroundId(), kB);
    world_.PressButton(1, 1);
    EXPECT_EQ(world_.ForegroundId(), kC);
    world_.SetCursor(-5, 50);
    // With no window under the cursor the record carries id 0. No Foreground record follows it, so
    // a press on empty space takes the focus from nobody.
    world_.PressButton(2, 3);  // over nothing

    const std::vector<SandboxEffect> expected = {
        Fx(Kind::MouseButton, kC, 350, 50, 1, kButtonUp),
        Fx(Kind::MouseButton, kC, 350, 50, 1, 1),
        Fx(Kind::ZOrder, kC, 2),
        Fx(Kind::Foreground, kC),
        Fx(Kind::MouseButton, 0, -5, 50, 2, 3),
    };
    EXPECT_EQ(world_.Effects(), expected);
}

TEST_F(SimulatedDesktopStack, TheWindowAtAPointIsTheFrontmostShownRestoredOneWithHalfOpenEdges) {
    // Window 5 covers x from 150 to 349 and y from 50 to 149. As a late topmost window it lies
    // behind B and D but ahead of A and C.
    ASSERT_TRUE(world_.AddWindow(Window(5, {150, 50, 200, 100}, true)));  // over A and C, behind B and D
    world_.Windows()[1].hidden = true;                                    // B
    const struct {
        std::int32_t x, y, id;
    } kRows[] = {
        {100, 0, kA},  {199, 49, kA}, {200, 0, 0},  // B is hidden
        {150, 50, 5},  {199, 99, 5},  {349, 149, 5},   {350, 150, 0},   {400, 0, kD},
        {499, 99, kD}, {500, 50, 0},  {kMin, kMin, 0}, {kMax, kMax, 0},
    };
    // The left and top edges belong to a window and the right and bottom edges do not: 349, 149
    // hits window 5 and 350, 150 misses it. The two extreme points check that the edge arithmetic
    // holds at the ends of the range.
    for (const auto& row : kRows) EXPECT_EQ(world_.WindowAtPoint(row.x, row.y), row.id) << row.x << ", " << row.y;
    world_.FindWindow(5)->state = WindowState::Minimized;
    EXPECT_EQ(world_.WindowAtPoint(150, 50), kA) << "a minimized window is passed over";
    // A is closed here but still stands in the z-order, so the search has to look at the flag and
    // cannot rely on the order listing live windows only.
    world_.FindWindow(kA)->closed = true;
    EXPECT_EQ(world_.WindowAtPoint(150, 50), 0) << "a closed window is passed over, even when still listed";
}

// ------------------------------------------------------------------------------------------------
// Monitors

TEST(SimulatedDesktopMonitors, AWindowBelongsToTheMonitorOfItsCentreElseItsLargestOverlap) {
    SimulatedDesktop world;
    // Index 0 is returned even when there are no monitors, so a caller must check that the list is
    // not empty before using the result as an index.
    EXPECT_EQ(world.MonitorOfWindow(Window(1, {5000, 5000, 10, 10})), 0u) << "no monitors";
    ASSERT_TRUE(world.AddMonitor(Monitor(0, 0, 1000, 800)));
    ASSERT_TRUE(world.AddMonitor(Monitor(1000, 0, 1000, 800)));
    const struct {
        WindowRect rect;
        std::size_t monitor;
        const char* why;
    } kRows[] = {
        {{100, 100, 400, 300}, 0, "inside the first"},
        {{700, 100, 400, 300}, 0, "centre 900"},
        {{800, 100, 400, 300}, 1, "centre 1000 is the second's left edge"},
        {{600, 100, 801, 300}, 1, "centre 1000 after rounding"},
        {{-300, 700, 700, 300}, 0, "centre outside; overlaps only the first"},
        {{900, -600, 300, 700}, 1, "centre outside; overlaps the second more"},
        {{850, -600, 300, 700}, 0, "centre outside; equal overlaps, the earlier wins"},
        {{5000, 5000, 10, 10}, 0, "overlaps none"},
        {{kMax, kMax, kMax, kMax}, 0, "far past the end"},
        {{kMin, kMin, kMax, kMax}, 0, "far before the start"},
    };
    // The centre decides first: 600 plus half of 801 is 1000.5, which rounds down to 1000, the
    // second monitor's first column. Overlap counts only when the centre is on neither monitor.
    // The rectangle at 900, -600 has its centre at 1050, -250, covers 100 x 100 of the first and
    // 200 x 100 of the second, and so belongs to the second.
    for (const auto& row : kRows) EXPECT_EQ(world.MonitorOfWindow(Window(1, row.rect)), row.monitor) << row.why;
}

TEST(SimulatedDesktopMonitors, APointBelongsToTheMonitorHoldingItElseTheNearest) {
    SimulatedDesktop world;
    EXPECT_EQ(world.MonitorAtPoint(5, 5), 0u) << "no monitors";
    ASSERT_TRUE(world.AddMonitor(Monitor(0, 0, 1000, 800)));
    // The columns 1000 and 1001 lie on neither monitor. Distance is measured to the nearest pixel,
    // and the first monitor's last column is 999, so 1000 belongs to the first and 1001 to the
    // second.
    ASSERT_TRUE(world.AddMonitor(Monitor(1002, 0, 1000, 800)));
    const struct {
        std::int32_t x, y;
        std::size_t monitor;
    } kRows[] = {
        {999, 799, 0}, {1002, 0, 1}, {1000, 10, 0},  // just right of the first: 1 from it, 2 from the second
        {1001, 10, 1}, {-1, -1, 0},  {3000, 5, 1},  {1001, 900, 1}, {kMax, 0, 1}, {kMin, kMin, 0},
    };
    for (const auto& row : kRows) EXPECT_EQ(world.MonitorAtPoint(row.x, row.y), row.monitor) << row.x << ", " << row.y;

    // Squared distances near 2^65 are compared whole: in 64 bits the farther one would wrap below.
    SimulatedDesktop far;
    ASSERT_TRUE(far.AddMonitor(Monitor(kMin, kMin, 1, 1)));
    ASSERT_TRUE(far.AddMonitor(Monitor(kMin, kMax, 1, 1)));
    // The first monitor is 2^32 - 1 away on both axes and the second on one only, so the squares
    // are about 2^65 and 2^64. Dropped to 64 bits, the larger sum would become roughly 2^64 -
    // 2^34, just under the smaller one at 2^64 - 2^33.
    EXPECT_EQ(far.MonitorAtPoint(kMax, kMax), 1u);
    EXPECT_EQ(far.MonitorAtPoint(kMax, kMin), 0u);
}

TEST(SimulatedDesktopMonitors, EffectiveRectanglesFollowTheState) {
    SimulatedDesktop world;
    // The window is never added to the world, as these queries work from the spec they are given.
    // Its centre at 1400, 250 puts it on the second monitor once that exists, hence the work area
    // of 1000 x 760 from 1000, -200.
    SandboxWindowSpec window = Window(1, {1200, 100, 400, 300}, false, WindowState::Maximized);
    EXPECT_EQ(world.EffectiveRect(window), (WindowRect{1200, 100, 400, 300})) << "no monitors: its own rectangle";
    EXPECT_EQ(world.WorkAreaOf(window), (WindowRect{1200, 100, 400, 300}));
    ASSERT_TRUE(world.AddMonitor(Screen(0, 0, 1000, 800)));
    ASSERT_TRUE(world.AddMonitor(Screen(1000, -200, 1000, 800)));
    EXPECT_EQ(world.EffectiveRect(window), (WindowRect{1000, -200, 1000, 760}));
    window.state = WindowState::Minimized;
    EXPECT_EQ(world.EffectiveRect(window), kMinimized);
    window.state = WindowState::Normal;
    EXPECT_EQ(world.EffectiveRect(window), (WindowRect{1200, 100, 400, 300}));
}

// ------------------------------------------------------------------------------------------------
// Window changes

TEST(SimulatedDesktopWindows, AnIdOfNoLiveWindowChangesAndLogsNothing) {
    SimulatedDesktop world;
    ASSERT_TRUE(world.AddMonitor(Monitor(0, 0, 1000, 800)));
    ASSERT_TRUE(world.AddWindow(Window(1)));
    ASSERT_TRUE(world.AddWindow(Window(2)));
    world.Windows()[1].closed = true;
    world.RemoveFromZOrder(2);
    // A copy of the whole world, taken after the setup, so the checks below compare with the state
    // before the refused calls.
    const SimulatedDesktop before = world;
    // The three ids cover the separate ways to miss: 0 is no window, 2 is closed but still in the
    // list, and 77 was never added.
    for (const std::int32_t id : {0, 2, 77}) {
        EXPECT_FALSE(world.MoveWindowTo(id, 1, 2));
        EXPECT_FALSE(world.SetWindowBounds(id, 1, 2, 3, 4));
        EXPECT_FALSE(world.SetWindowTopmost(id, true));
        EXPECT_FALSE(world.ActivateWindow(id));
        EXPECT_FALSE(world.SetWindowTitle(id, u"t"));
        EXPECT_FALSE(world.SendWindowToMonitor(id, 0, true));
        world.RaiseInZOrder(id);
        world.LogZOrderPosition(id);
    }
    // Window 1 is live, so only the monitor index can make this call fail. With one monitor the
    // sole valid index is 0.
    EXPECT_FALSE(world.SendWindowToMonitor(1, 1, true)) << "no second monitor";
    EXPECT_TRUE(world.Effects().empty());
    EXPECT_EQ(world.CursorX(), before.CursorX());
    EXPECT_EQ(world.ZOrder(), before.ZOrder());
    EXPECT_EQ(world.Windows()[1].title, before.Windows()[1].title);
}

TEST(SimulatedDesktopWindows, PlacingEndsMaximizedButAMinimizedWindowOnlyChangesWhereItReturns) {
    SimulatedDesktop world;
    ASSERT_TRUE(world.AddMonitor(Screen(0, 0, 1000, 800)));
    ASSERT_TRUE(world.AddWindow(Window(1, {10, 10, 400, 300}, false, WindowState::Maximized)));
    ASSERT_TRUE(world.AddWindow(Window(2, {10, 10, 400, 300}, true, WindowState::Minimized)));
    // The window was maximized, and the move makes it Normal at the new position with its stored
    // size of 400 x 300.
    ASSERT_TRUE(world.MoveWindowTo(1, 50, 60));
    // Sizes below 1 are raised to 1 and not refused, so the call succeeds and logs a 1 x 1 window.
    ASSERT_TRUE(world.SetWindowBounds(1, 70, 80, 0, -5));
    // The new bounds are stored, but the window stays minimized and the log shows kMinimized. Its
    // record also carries the topmost flag, because window 2 was added as topmost.
    ASSERT_TRUE(world.SetWindowBounds(2, 1, 2, 3, 4));
    ASSERT_TRUE(world.SetWindowTitle(2, std::u16string(300, u't')));
    EXPECT_EQ(world.FindWindow(2)->state, WindowState::Minimized);
    EXPECT_EQ(world.FindWindow(2)->x, 1);
    EXPECT_EQ(world.FindWindow(2)->title.size(), kMaxWorldText);

    const std::vector<SandboxEffect> expected = {
        StateFx(1, {50, 60, 400, 300}),
        StateFx(1, {70, 80, 1, 1}),
        StateFx(2, kMinimized, WindowState::Minimized, kEffectTopmost),
        Fx(Kind::WindowTitle, 2, 0, 0, 0, 0, std::u16string(kMaxWorldText, u't')),
    };
    EXPECT_EQ(world.Effects(), expected);
}

// The window keeps its offset from the work area's corner and is then pushed back inside the
// target work area. The cursor is carried as a fraction of the whole monitor, taskbar included, so
// the two use different sizes.
TEST(SimulatedDesktopWindows, SendingToAMonitorKeepsTheOffsetInsideTheWorkAreaAndCarriesTheCursor) {
    SimulatedDesktop world;
    ASSERT_TRUE(world.AddMonitor(Screen(0, 0, 1000, 800)));      // work 1000 x 760
    ASSERT_TRUE(world.AddMonitor(Screen(1000, 100, 600, 500)));  // work 600 x 460
    // Window 1 lies 100, 50 from the first work area's corner, so it arrives at 1000 + 100, 100 +
    // 50. Sending it back gives 100, 50 again, since nothing had to be clamped on the way.
    ASSERT_TRUE(world.AddWindow(Window(1, {100, 50, 300, 200})));
    ASSERT_TRUE(world.AddWindow(Window(2, {50, 20, 800, 700})));
    ASSERT_TRUE(world.AddWindow(Window(3, {600, 500, 300, 200}, false, WindowState::Maximized)));
    world.SetCursor(250, 401);  // a quarter across, a little past half-way down

    ASSERT_TRUE(world.SendWindowToMonitor(1, 1, true));
    EXPECT_EQ(world.CursorX(), 1150);
    EXPECT_EQ(world.CursorY(), 351);  // 100 + 0.50125 * 500 = 350.625
    ASSERT_TRUE(world.SendWindowToMonitor(2, 1, false));
    // An offset of 600, 500 would put the window past the edge. The furthest it can go is 1000 +
    // 600 - 300 = 1300 across and 100 + 460 - 200 = 360 down. That is the stored position, while
    // the log shows the full work area because the window is maximized.
    ASSERT_TRUE(world.SendWindowToMonitor(3, 1, false));
    ASSERT_TRUE(world.SendWindowToMonitor(1, 1, false));  // already there: logged all the same
    world.SetCursor(1300, 350);                           // the centre of the second: 0.5 of each
    ASSERT_TRUE(world.SendWindowToMonitor(1, 0, true));

    const std::vector<SandboxEffect> expected = {
        StateFx(1, {1100, 150, 300, 200}),
        Fx(Kind::CursorMove, 0, 1150, 351),
        StateFx(2, {1000, 100, 800, 700}),                          // larger than the work area: its left and top edges
        StateFx(3, {1000, 100, 600, 460}, WindowState::Maximized),  // kept to 1300, 360: still maximized
        StateFx(1, {1100, 150, 300, 200}),
        StateFx(1, {100, 50, 300, 200}),
        Fx(Kind::CursorMove, 0, 500, 400),
    };
    EXPECT_EQ(world.Effects(), expected);
    EXPECT_EQ(world.FindWindow(3)->x, 1300);
    EXPECT_EQ(world.FindWindow(3)->y, 360);
}

// The monitors' sizes make the fractions land exactly on halves. Rounding by adding 0.5 and taking
// the floor would turn -0.5 into 0 and -4.5 into -4, and the second row would then fail.
TEST(SimulatedDesktopWindows, TheCarriedCursorRoundsHalvesAwayFromZero) {
    SimulatedDesktop world;
    ASSERT_TRUE(world.AddMonitor(Monitor(0, 0, 4, 4)));
    ASSERT_TRUE(world.AddMonitor(Monitor(-10, -10, 2, 6)));
    ASSERT_TRUE(world.AddWindow(Window(1, {0, 0, 2, 2})));
    const struct {
        std::int32_t x, y, newX, newY;
    } kRows[] = {
        {1, 1, -9, -8},      // 0.25 * 2 = 0.5 -> 1; 0.25 * 6 = 1.5 -> 2
        {-1, -3, -11, -15},  // -0.25 * 2 = -0.5 -> -1; -0.75 * 6 = -4.5 -> -5
        {3, 0, -8, -10},     // 0.75 * 2 = 1.5 -> 2
    };
    for (const auto& row : kRows) {
        world.SetCursor(row.x, row.y);
        // The window ends each pass on the second monitor. Putting it back at 0, 0 makes the first
        // monitor the source again, since the cursor's fraction is taken from the monitor the
        // window is leaving.
        world.FindWindow(1)->x = world.FindWindow(1)->y = 0;
        ASSERT_TRUE(world.SendWindowToMonitor(1, 1, true));
        EXPECT_EQ(world.CursorX(), row.newX) << row.x;
        EXPECT_EQ(world.CursorY(), row.newY) << row.y;
    }
}

// ------------------------------------------------------------------------------------------------
// Typing, keys and the clipboard

class SimulatedDesktopTyping : public ::testing::Test {
protected:
    SimulatedDesktopTyping() {
        EXPECT_TRUE(world_.AddWindow(Window(7)));
        EXPECT_TRUE(world_.SetForegroundWindow(7));
    }
    // Looks the window up on each call and does not check the result, so it may be used only while
    // window 7 is open.
    const std::u16string& Text() { return world_.FindWindow(7)->text; }
    SimulatedDesktop world_;
};

TEST_F(SimulatedDesktopTyping, TypedTextKeepsItsEndAndKeysEditIt) {
    // Typing an empty text changes nothing and leaves no record, so the expected log starts with
    // the Backspace that follows.
    world_.TypeText(u"");
    world_.SendKey(8, 1);  // Backspace on an empty text: only the key
    world_.TypeText(u"ab");
    world_.SendKey(13, 1);
    // The release of Enter is logged but adds no second newline.
    world_.SendKey(13, kKeyUp);
    // Flags of 0 edit the text just as 1 does, so this Backspace removes the newline and leaves
    // "ab".
    world_.SendKey(8, 0);
    world_.SendKey(65, 1);
    // A combination is only logged. This one does not paste, and the text stays "ab" until the
    // next TypeText.
    world_.SendKeyCombo(u"^v");
    world_.TypeText(std::u16string(300, u'z'));
    EXPECT_EQ(Text(), std::u16string(kMaxWorldText, u'z'));
    // The text is already full at 256 characters. The newline goes on the end and the oldest z
    // drops off the start, leaving 255 z and the newline.
    world_.SendKey(13, 1);
    EXPECT_EQ(Text(), std::u16string(kMaxWorldText - 1, u'z') + u"\n");

    // A WindowText record holds the whole text after the edit and not just the typed part. Where a
    // key edits the text, its Key record comes first.
    std::vector<SandboxEffect> expected = {
        Fx(Kind::Key, 7, 8, 1),
        Fx(Kind::WindowText, 7, 0, 0, 0, 0, u"ab"),
        Fx(Kind::Key, 7, 13, 1),
        Fx(Kind::WindowText, 7, 0, 0, 0, 0, u"ab\n"),
        Fx(Kind::Key, 7, 13, kKeyUp),
        Fx(Kind::Key, 7, 8, 0),
        Fx(Kind::WindowText, 7, 0, 0, 0, 0, u"ab"),
        Fx(Kind::Key, 7, 65, 1),
        Fx(Kind::KeyCombo, 7, 0, 0, 0, 0, u"^v"),
        Fx(Kind::WindowText, 7, 0, 0, 0, 0, std::u16string(kMaxWorldText, u'z')),
        Fx(Kind::Key, 7, 13, 1),
        Fx(Kind::WindowText, 7, 0, 0, 0, 0, Text()),
    };
    EXPECT_EQ(world_.Effects(), expected);
}

TEST_F(SimulatedDesktopTyping, WithoutALiveForegroundWindowKeysAreLoggedButNothingIsTyped) {
    // Only the flag is set, so the foreground id still names window 7. The first two records
    // therefore carry id 7 although its text no longer accepts typing.
    world_.FindWindow(7)->closed = true;
    world_.TypeText(u"lost");
    world_.SendKey(13, 1);
    world_.SendKeyCombo(u"%{F4}");
    ASSERT_TRUE(world_.SetForegroundWindow(0));
    world_.SendKey(8, 1);
    EXPECT_EQ(world_.Windows()[0].text, u"");
    const std::vector<SandboxEffect> expected = {Fx(Kind::Key, 7, 13, 1), Fx(Kind::KeyCombo, 7, 0, 0, 0, 0, u"%{F4}"),
                                                 Fx(Kind::Key, 0, 8, 1)};
    EXPECT_EQ(world_.Effects(), expected);
}

TEST_F(SimulatedDesktopTyping, OnlyATextClipboardPastesAndEveryChangeCounts) {
    // Html content is stored and logged, but pasting it types nothing and adds no record. The
    // format appears in the record's x: 3 for Html, 1 for Text and 0 for Nothing.
    world_.SetClipboard(ClipboardContent::Html, u"<b>x</b>");
    world_.PasteClipboard();
    world_.SetClipboard(ClipboardContent::Text, std::u16string(300, u'q'));
    world_.PasteClipboard();
    world_.SetClipboard(ClipboardContent::Nothing, u"ignored");
    world_.PasteClipboard();
    // The sequence starts at 1 and three SetClipboard calls bring it to 4. Pasting does not count,
    // and setting Nothing does, even though its text is dropped.
    EXPECT_EQ(world_.ClipboardSequence(), 4u);
    EXPECT_EQ(world_.ClipboardText(), u"");
    const std::u16string q(kMaxWorldText, u'q');
    const std::vector<SandboxEffect> expected = {
        Fx(Kind::Clipboard, 0, 3, 0, 0, 0, u"<b>x</b>"),
        Fx(Kind::Clipboard, 0, 1, 0, 0, 0, q),
        Fx(Kind::WindowText, 7, 0, 0, 0, 0, q),
        Fx(Kind::Clipboard, 0, 0),
    };
    EXPECT_EQ(world_.Effects(), expected);
}

// ------------------------------------------------------------------------------------------------
// Clock and log

TEST(SimulatedDesktopClock, WaitsAreClampedAndTheTotalStopsAtTenMinutes) {
    SimulatedDesktop world;
    world.SetCurrentLine(12);
    // A negative wait counts as no time: it succeeds, leaves the clock alone and adds no record.
    // The count of 11 records further down depends on this.
    EXPECT_TRUE(world.AdvanceClock(-5));
    EXPECT_TRUE(world.AdvanceClock(INT64_MIN));
    EXPECT_TRUE(world.AdvanceClock(90000));
    EXPECT_EQ(world.ClockMs(), 60000);
    // Each wait is cut to 60000, so eight of them add 480000 to the first 60000. With the 50000
    // that follows the clock reads 590000, leaving exactly 10000 before the limit.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(world.AdvanceClock(INT64_MAX));
    EXPECT_TRUE(world.AdvanceClock(50000));
    EXPECT_EQ(world.ClockMs(), 590000);
    world.SetCurrentLine(13);
    EXPECT_TRUE(world.AdvanceClock(10000));
    EXPECT_TRUE(world.AdvanceClock(0)) << "no time at the limit is still within it";
    EXPECT_FALSE(world.Stopped());
    // Reaching the limit exactly was allowed, and one millisecond more is not. The run is stopped,
    // the clock is held at the limit, and the refused wait leaves no record.
    EXPECT_FALSE(world.AdvanceClock(1));
    EXPECT_TRUE(world.Stopped());
    EXPECT_EQ(world.ClockMs(), kMaxClockMs);
    ASSERT_EQ(world.Effects().size(), 11u);
    // The record's x holds the wait after clamping, 60000 and not the requested 90000. Its time is
    // the clock after the wait, which is why both values are the same here.
    EXPECT_EQ(world.Effects().front(), At(Fx(Kind::Wait, 0, 60000), 60000, 12));
    EXPECT_EQ(world.Effects()[9], At(Fx(Kind::Wait, 0, 50000), 590000, 12));
    EXPECT_EQ(world.Effects().back(), At(Fx(Kind::Wait, 0, 10000), 600000, 13));

    world.MoveCursor(1, 1);
    EXPECT_EQ(world.Effects().size(), 11u) << "a stopped run records nothing more";
}

TEST(SimulatedDesktopClock, TheLogHoldsTwoThousandStampedRecordsWithShortTexts) {
    SimulatedDesktop world;
    // This wait takes the first place in the log, so the loop below adds one print fewer than the
    // limit. It also gives the clock a value other than 0 for the stamps.
    ASSERT_TRUE(world.AdvanceClock(250));
    world.SetCurrentLine(3);
    SandboxEffect print = Fx(Kind::Print, 0, 0, 0, 0, 0, std::u16string(5000, u'p'));
    // The time and line set by the caller must be replaced by the world's own, 250 and 3, when the
    // effect is appended.
    print.time = -7;
    print.line = 99;
    while (world.Effects().size() < kMaxEffects) world.AppendEffect(print);
    EXPECT_FALSE(world.Stopped());
    EXPECT_EQ(world.Effects().back(), At(Fx(Kind::Print, 0, 0, 0, 0, 0, std::u16string(kMaxEffectText, u'p')), 250, 3));
    // Filling the last place did not stop the run. It is this record, for which no place is left,
    // that does.
    world.AppendEffect(print);
    EXPECT_TRUE(world.Stopped());
    EXPECT_EQ(world.Effects().size(), kMaxEffects);
    EXPECT_TRUE(world.AdvanceClock(10)) << "the world still changes";
    EXPECT_EQ(world.ClockMs(), 260);
    EXPECT_EQ(world.Effects().size(), kMaxEffects);
}

// ------------------------------------------------------------------------------------------------
// Dialogs

TEST(SimulatedDesktopDialogs, MessageBoxesUseUpScriptedAnswersThatFitTheirButtons) {
    SimulatedDesktop world;
    // The answers form a queue, and each message box takes the next one whether or not it fits.
    for (const std::uint8_t answer : {1, 7, 4, 3, 2}) ASSERT_TRUE(world.AddMessageBoxAnswer(answer));
    const struct {
        std::uint8_t set, answer;
    } kRows[] = {
        {2, 6},                  // 1 is not Yes or No: the first button, and the answer is used up
        {2, 7}, {5, 4}, {4, 4},  // Abort is no button of Retry, Cancel
        {1, 2}, {3, 6},          // no answers left
        {0, 1},
    };
    // Traced against the queue: set 2 turns 1 into its first button 6, then takes 7. Set 5 takes
    // 4, set 4 turns 3 into its first button 4, and set 1 takes 2. The queue is then empty, so
    // sets 3 and 0 give their first buttons, 6 and 1.
    for (const auto& row : kRows) EXPECT_EQ(world.ShowMessageBox(u"T", u"m", row.set, 48), row.answer) << int(row.set);
    ASSERT_EQ(world.Effects().size(), std::size(kRows));
    // The record holds the button set in x, the 48 passed in y, the answer in width and the
    // title's length in height. That length is what lets a reader split the joined text "Tm" into
    // title and message.
    EXPECT_EQ(world.Effects()[0], Fx(Kind::MessageBox, 0, 2, 48, 6, 1, u"Tm"));
}

TEST(SimulatedDesktopDialogs, DialogTextsPutATitleOfAtMost64AheadAndKeep256) {
    SimulatedDesktop world;
    const std::u16string title(100, u't');
    const std::u16string body(300, u'b');
    EXPECT_EQ(world.ShowMessageBox(title, body, 0, 0), 1);
    EXPECT_EQ(world.ShowMessageBox(u"", u"hi", 1, 16), 1);
    EXPECT_EQ(world.ShowChoiceList(body), -1);
    // The default comes back whole, all 300 characters, although logged texts are cut at 256. The
    // default itself does not appear in the record, which holds only the title and the prompt.
    EXPECT_EQ(world.ShowInputBox(u"Name", u"Who?", body), body);
    EXPECT_EQ(world.ShowInputBox(title, body, u""), u"");

    // The title is cut to 64 first, and the body gets the remaining 256 - 64 = 192 characters.
    const std::u16string cut = std::u16string(64, u't') + std::u16string(192, u'b');
    const std::vector<SandboxEffect> expected = {
        Fx(Kind::MessageBox, 0, 0, 0, 1, 64, cut),
        Fx(Kind::MessageBox, 0, 1, 16, 1, 0, u"hi"),
        Fx(Kind::ChoiceList, 0, -1, 0, 0, 0, std::u16string(kMaxEffectText, u'b')),
        Fx(Kind::InputBox, 0, 0, 0, 0, 4, u"NameWho?"),
        Fx(Kind::InputBox, 0, 0, 0, 0, 64, cut),
    };
    EXPECT_EQ(world.Effects(), expected);
}

// ------------------------------------------------------------------------------------------------
// Extremes and a long random run

TEST(SimulatedDesktopExtremes, TheEndsOfThe32BitRangeSaturateInsteadOfWrapping) {
    SimulatedDesktop world;
    ASSERT_TRUE(world.AddMonitor(Monitor(kMin, kMin, 1, 1)));
    ASSERT_TRUE(world.AddMonitor(Monitor(0, 0, kMax, kMax)));
    // Half the width added to the left edge gives -1073741825, which is on neither monitor. The
    // window overlaps only the single pixel of the first one, so it starts out there.
    ASSERT_TRUE(world.AddWindow(Window(1, {kMin, kMin, kMax, kMax})));
    world.SetCursor(kMax, kMin);
    ASSERT_TRUE(world.SendWindowToMonitor(1, 1, true));  // from the first: its centre is on neither
    EXPECT_EQ(world.CursorX(), kMax);                    // 2^32 - 1 widths across: held at the end
    EXPECT_EQ(world.CursorY(), 0);
    ASSERT_TRUE(world.SendWindowToMonitor(1, 0, true));
    // The cursor stood one full width of the second monitor from its left edge, so it lands one
    // width of the first monitor, a single pixel, past kMin.
    EXPECT_EQ(world.CursorX(), kMin + 1);
    EXPECT_EQ(world.CursorY(), kMin);

    ASSERT_TRUE(world.SetWindowBounds(1, kMax, kMax, kMax, kMax));
    // The window's right and bottom edges lie near 2^32, beyond the 32-bit range. Edges computed
    // in 32 bits would wrap and the window would miss this point.
    EXPECT_EQ(world.WindowAtPoint(kMax, kMax), 1);
    EXPECT_EQ(world.MonitorOfWindow(*world.FindWindow(1)), 0u);
    ASSERT_TRUE(world.SendWindowToMonitor(1, 1, true));  // clamped to the work area's left and top
    ASSERT_TRUE(world.SetWindowBounds(1, kMin, kMax, kMin, kMin));
    world.FindWindow(1)->state = WindowState::Maximized;
    // The stored rectangle at kMin, kMax overlaps neither monitor and its centre is on neither, so
    // the first monitor is used and its work area is a single pixel.
    EXPECT_EQ(world.EffectiveRect(*world.FindWindow(1)), (WindowRect{kMin, kMin, 1, 1}));
    world.MoveCursor(kMin, kMax);
    // The cursor is inside the window's stored rectangle but outside the work area it fills while
    // maximized. The expected record has id 0, because the search goes by the effective rectangle.
    world.PressButton(kMin, kMax);
    world.SendKey(kMax, kMin);
    EXPECT_TRUE(world.AdvanceClock(INT64_MAX));

    const std::vector<SandboxEffect> expected = {
        StateFx(1, {0, 0, kMax, kMax}),       Fx(Kind::CursorMove, 0, kMax, 0),
        StateFx(1, {kMin, kMin, kMax, kMax}), Fx(Kind::CursorMove, 0, kMin + 1, kMin),
        StateFx(1, {kMax, kMax, kMax, kMax}), StateFx(1, {0, 0, kMax, kMax}),
        Fx(Kind::CursorMove, 0, kMax, 0),     StateFx(1, {kMin, kMax, 1, 1}),
        Fx(Kind::CursorMove, 0, kMin, kMax),  Fx(Kind::MouseButton, 0, kMin, kMax, kMin, kMax),
        Fx(Kind::Key, 0, kMax, kMin),         At(Fx(Kind::Wait, 0, kMaxWaitMs), kMaxWaitMs),
    };
    EXPECT_EQ(world.Effects(), expected);
}

// Checks everything the world promises about itself; returns the first broken promise, or "".
std::string BrokenPromise(const SimulatedDesktop& world) {
    std::set<std::int32_t> live;
    // Closed windows stay in the list and must keep the text and size limits too. Only their ids
    // are left out of the live set.
    for (const SandboxWindowSpec& window : world.Windows()) {
        if (!window.closed) live.insert(window.id);
        if (window.title.size() > kMaxWorldText) return "title too long";
        if (window.text.size() > kMaxWorldText) return "text too long";
        if (window.width < 1 || window.height < 1) return "a size below 1";
    }
    // Comparing the sets finds a missing or stray id, and comparing the sizes finds a repeated
    // one. An order of 1, 2, 2 with 1 and 2 live has equal sets, but 3 entries against 2.
    std::multiset<std::int32_t> listed(world.ZOrder().begin(), world.ZOrder().end());
    if (std::set<std::int32_t>(listed.begin(), listed.end()) != live || listed.size() != live.size())
        return "the z-order does not list each live window once";
    bool pastTopmost = false;
    for (const std::int32_t id : world.ZOrder()) {
        // The pointer is used unchecked because the comparison above has already shown that each
        // listed id is live. The band check must therefore stay after it.
        const bool topmost = world.FindWindow(id)->topmost;
        if (topmost && pastTopmost) return "a topmost window behind another";
        pastTopmost = pastTopmost || !topmost;
    }
    if (world.ForegroundId() != 0 && !world.FindWindow(world.ForegroundId())) return "the foreground is not live";
    if (world.ClockMs() < 0 || world.ClockMs() > kMaxClockMs) return "the clock is out of range";
    if (world.Effects().size() > kMaxEffects) return "too many effects";
    if (world.ClipboardText().size() > kMaxWorldText) return "clipboard too long";
    // Starting from 0 also catches a negative time in the first record. Equal times are accepted,
    // since many effects can happen without a wait between them.
    std::int32_t lastTime = 0;
    for (const SandboxEffect& effect : world.Effects()) {
        if (effect.text.size() > kMaxEffectText) return "effect text too long";
        if (effect.time < lastTime) return "effect times go back";
        lastTime = effect.time;
    }
    return "";
}

TEST(SimulatedDesktopRandom, ARandomRunKeepsTheWorldConsistentAtEveryStep) {
    // The fixed seed makes a failing step repeatable. The standard fixes this generator's output
    // but not how the distributions use it, so another standard library may give a different run.
    std::mt19937 random(20240611);
    // Both ends are included, and 64 bits leave room for the full 32-bit coordinate range.
    const auto pick = [&](std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };
    const auto coordinate = [&]() -> std::int32_t {
        // Half of the draws fall near the monitors, where windows meet and overlap. The other half
        // are split between the two extremes and the whole range, to keep the overflow cases in
        // play.
        switch (pick(0, 5)) {
            case 0: return kMin;
            case 1: return kMax;
            case 2: return static_cast<std::int32_t>(pick(kMin, kMax));
            default: return static_cast<std::int32_t>(pick(-3000, 3000));
        }
    };
    const auto text = [&] {
        // About one text in four may reach 600 characters, which is past the world's limit of 256.
        // The others stay short and include the empty text.
        return std::u16string(static_cast<std::size_t>(pick(0, 3) == 0 ? pick(0, 600) : pick(0, 5)), u'w');
    };

    SimulatedDesktop world;
    ASSERT_TRUE(world.AddMonitor(Screen(0, 0, 1920, 1080)));
    ASSERT_TRUE(world.AddMonitor(Screen(1920, -200, 1280, 1024)));
    // Twelve windows leave four of the 16 places free, so adding windows during the run meets both
    // the accepted and the refused case.
    for (std::int32_t id = 1; id <= 12; ++id)
        ASSERT_TRUE(world.AddWindow(Window(id, {static_cast<std::int32_t>(pick(-500, 3000)), 100, 640, 480},
                                           pick(0, 3) == 0, static_cast<WindowState>(pick(0, 2)))));
    ASSERT_TRUE(world.SetForegroundWindow(1));
    std::int32_t nextId = 13;
    // The range includes 0 and the next unused id, and ids of closed windows remain in it. Many
    // steps therefore aim at no live window.
    const auto anyId = [&] { return static_cast<std::int32_t>(pick(0, nextId)); };

    for (int step = 0; step < 4000; ++step) {
        world.SetCurrentLine(static_cast<std::uint16_t>(step));
        const std::int32_t id = anyId();
        // Null for a closed or unknown id, so the cases that edit the window directly test it
        // first, while the world's own methods take the raw id. The pointer is fetched anew at
        // each step because adding a window may move the list.
        SandboxWindowSpec* window = world.FindWindow(id);
        switch (pick(0, 22)) {
            case 0: world.MoveWindowTo(id, coordinate(), coordinate()); break;
            case 1: world.SetWindowBounds(id, coordinate(), coordinate(), coordinate(), coordinate()); break;
            case 2: world.SetWindowTopmost(id, pick(0, 1) == 1); break;
            case 3: world.ActivateWindow(id); break;
            case 4: world.SetWindowTitle(id, text()); break;
            // Index 2 is past the two monitors, so some of these calls must be refused.
            case 5: world.SendWindowToMonitor(id, static_cast<std::size_t>(pick(0, 2)), pick(0, 1) == 1); break;
            case 6: world.RaiseInZOrder(id); break;
            case 7:  // close, as the window builtins do
                if (window) {
                    // The three steps belong together. Without the removal the z-order would list
                    // a closed window, and without the new choice the foreground would name one.
                    window->closed = true;
                    world.RemoveFromZOrder(id);
                    if (world.ForegroundId() == id) world.PickNextForeground(id);
                }
                break;
            case 8:  // minimize
                if (window && window->state != WindowState::Minimized) {
                    // The earlier state must be saved before it is overwritten, as ActivateWindow
                    // reads this flag to decide how to restore. The test above skips windows
                    // already minimized, for which the flag would wrongly become false.
                    window->restoreMaximized = window->state == WindowState::Maximized;
                    window->state = WindowState::Minimized;
                    world.LogWindowState(*window);
                    if (world.ForegroundId() == id) world.PickNextForeground(id);
                }
                break;
            case 9:  // maximize, hide or show
                if (window) {
                    if (pick(0, 1) == 0)
                        window->state = WindowState::Maximized;
                    else
                        window->hidden = !window->hidden;
                    world.LogWindowState(*window);
                }
                break;
            case 10:  // to the bottom
                if (window) {
                    // The flag has to go before the window moves to the back, or a topmost window
                    // would stand behind normal ones and break the band rule.
                    window->topmost = false;
                    world.RemoveFromZOrder(id);
                    world.ZOrder().push_back(id);
                    world.LogZOrderPosition(id);
                }
                break;
            case 11:
                if (nextId < 40) {
                    // Read before the call, as a successful add changes the size. Closed windows
                    // count here, so room never comes back once the list is full. The id is new
                    // and the size valid, which leaves room as the only reason to refuse.
                    const bool room = world.Windows().size() < kMaxWindows;
                    EXPECT_EQ(world.AddWindow(Window(nextId, {coordinate(), coordinate(), 10, 10}, pick(0, 1) == 1)),
                              room);
                    // The id is used up even when the window was refused, so later steps can also
                    // draw ids that never entered the world.
                    ++nextId;
                }
                break;
            case 12: world.MoveCursor(coordinate(), coordinate()); break;
            case 13:
                world.PressButton(static_cast<std::int32_t>(pick(1, 3)), static_cast<std::int32_t>(pick(1, 4)));
                break;
            case 14: world.TypeText(text()); break;
            case 15: world.SendKey(pick(0, 1) == 0 ? 8 : 13, static_cast<std::int32_t>(pick(0, 2))); break;
            case 16: world.SetClipboard(static_cast<ClipboardContent>(pick(0, 3)), text()); break;
            case 17: world.PasteClipboard(); break;
            // The range covers negative waits and waits above the 60000 cap. Ten full waits use up
            // the ten minutes, so many later steps run against a clock held at its limit.
            case 18: world.AdvanceClock(pick(-1000, 90000)); break;
            case 19: world.ShowMessageBox(text(), text(), static_cast<std::uint8_t>(pick(0, 5)), 0); break;
            case 20: world.AppendEffect(Fx(Kind::Print, 0, 0, 0, 0, 0, text())); break;
            // The id may be a window other than the foreground one, or none at all. The choice
            // must still end on a live window or on 0.
            case 21: world.PickNextForeground(id); break;
            default: world.WindowAtPoint(coordinate(), coordinate()); break;
        }
        // Checking after each step ties a failure to the step that caused it. Steps continue after
        // the run has stopped, so the promises are checked in that condition too.
        const std::string broken = BrokenPromise(world);
        ASSERT_EQ(broken, "") << "after step " << step;
    }
    // Either limit will do, the clock or the log. If neither were reached, the run would not have
    // shown that the world stays consistent at its limits.
    EXPECT_TRUE(world.Stopped()) << "the run went long enough to reach a limit";
}

}  // namespace
}  // namespace vn::sandbox
