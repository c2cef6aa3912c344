// The monitor queries of a dry run and WindowSendToMonitorName, on monitors at (0, 0, 1920, 1080)
// named "DELL U2720Q" and (1920, 0, 1280, 1024) with no name of its own, and one window on the first.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Sandbox/SandboxBuiltinFixture.h"  // tests/Sandbox
#include "Sandbox/SandboxBuiltins.h"
#include "Sandbox/SimulatedDesktop.h"

namespace vn::sandbox {
namespace {

using scripting::BuiltinHandler;
using scripting::Value;
using test_support::Bool;
using test_support::Integer;
using test_support::Lines;
using test_support::TextValue;
using test_support::Win;

// The id appears as "w4" in the effect lines below, and the handle 0x100000004 in the last test is
// chosen because its low 32 bits equal it.
constexpr std::int32_t kEditor = 4;

// Builds the two-monitor world afresh for each test. The set-up checks are EXPECT rather than
// ASSERT because a constructor cannot return early the way a fatal GoogleTest assertion needs to.
class SandboxDisplayBuiltins : public test_support::SandboxBuiltinFixture {
protected:
    SandboxDisplayBuiltins() {
        SimulatedMonitor first = test_support::MonitorAt(0);
        first.name = u"DELL U2720Q";
        first.dpi = 144;
        SimulatedMonitor second = test_support::MonitorAt(1920, 1280, 1024);
        // Moves the top of the work area away from the monitor's own top edge, so a y of 24 shows
        // that the work area was read and not the full rectangle.
        second.workY = 24;  // a taskbar on top
        EXPECT_TRUE(world_.AddMonitor(first));
        EXPECT_TRUE(world_.AddMonitor(second));
        EXPECT_TRUE(world_.AddWindow(test_support::WindowSpec(kEditor, u"notes.txt - Editor", {100, 100, 800, 600})));
    }

    // Serves the rectangle queries, which take a work-area flag after the point. The DPI, device
    // path and name queries take the point alone, so the tests call those through Ok directly.
    std::int64_t FromPoint(BuiltinHandler handler, std::int64_t x, std::int64_t y, bool workArea = false) {
        return Ok(handler, {Integer(x), Integer(y), Bool(workArea)}).AsInteger();
    }
    bool Exists(std::u16string name) { return Ok(&Sb_DisplayMonitorExistsByName, {TextValue(std::move(name))}).AsBool(); }
};

TEST_F(SandboxDisplayBuiltins, APointFindsTheMonitorHoldingItElseTheNearest) {
    const struct {
        std::int64_t x, y;
        std::int64_t left;
    } kRows[] = {
        {2500, 500, 1920},
        {5000, 500, 1920},  // nearest
        {-100, 500, 0},
        {0x100000000ll + 2500, 500, 1920},  // clamped to the 32-bit range, not cut to its low bits
        {-0x100000000ll, 500, 0},
    };
    for (const auto& row : kRows)
        EXPECT_EQ(FromPoint(&Sb_DisplayMonitorGetRectXFromPoint, row.x, row.y), row.left) << row.x;
    EXPECT_EQ(FromPoint(&Sb_DisplayMonitorGetRectYFromPoint, 2500, 500, true), 24);
    EXPECT_EQ(FromPoint(&Sb_DisplayMonitorGetRectWidthFromPoint, 2500, 500), 1280);
    // The work area is 40 shorter than the monitor: 1024 - 40 = 984. The full height would be
    // 1024, so this value also proves that the flag was honoured.
    EXPECT_EQ(FromPoint(&Sb_DisplayMonitorGetRectHeightFromPoint, 2500, 500, true), 984);
    EXPECT_EQ(Ok(&Sb_DisplayMonitorGetDpiFromPoint, {Integer(10), Integer(10)}).AsInteger(), 144);
    EXPECT_EQ(Ok(&Sb_DisplayMonitorGetDevicePathFromPoint, {Integer(2500), Integer(10)}).AsText(), u"SANDBOX\\SCREEN2");
    EXPECT_EQ(Ok(&Sb_DisplayMonitorGetFriendlyNameFromPoint, {Integer(10), Integer(10)}).AsText(), u"DELL U2720Q");
    // A monitor without a name of its own answers with empty text; its device path is not put in
    // its place.
    EXPECT_EQ(Ok(&Sb_DisplayMonitorGetFriendlyNameFromPoint, {Integer(2500), Integer(10)}).AsText(), u"");
    EXPECT_TRUE(NewEffects().empty());
}

// Device paths end in the monitor's place in the world, counted from 1, so the monitor at x 1920
// is SCREEN2. The test goes from plain lookups to a name clash and then to a world that has no
// second monitor.
TEST_F(SandboxDisplayBuiltins, NamesFindDevicePathsFirstInAnyCaseThenTheMonitorsOwnNames) {
    EXPECT_TRUE(Exists(u"sandbox\\screen2"));
    EXPECT_TRUE(Exists(u"SANDBOX\\Screen1"));
    EXPECT_TRUE(Exists(u"dell u2720q"));
    EXPECT_FALSE(Exists(u"SANDBOX\\SCREEN3"));
    EXPECT_FALSE(Exists(u""));
    // A path must match as a whole: this one is the beginning of both device paths and still finds
    // neither.
    EXPECT_FALSE(Exists(u"SANDBOX\\SCREEN"));
    const std::vector<Value> second{TextValue(u"sandbox\\screen2"), Bool(true)};
    EXPECT_EQ(Ok(&Sb_DisplayMonitorGetRectXFromName, second).AsInteger(), 1920);
    EXPECT_EQ(Ok(&Sb_DisplayMonitorGetRectYFromName, second).AsInteger(), 24);
    EXPECT_EQ(Ok(&Sb_DisplayMonitorGetRectWidthFromName, second).AsInteger(), 1280);
    EXPECT_EQ(Ok(&Sb_DisplayMonitorGetRectHeightFromName, second).AsInteger(), 984);
    // An unknown name is no error: the call succeeds and the size is 0.
    EXPECT_EQ(Ok(&Sb_DisplayMonitorGetRectWidthFromName, {TextValue(u"nowhere"), Bool(false)}).AsInteger(), 0);

    // A monitor named after another's device path does not shadow that monitor.
    SimulatedDesktop shadowed;
    SimulatedMonitor first = test_support::MonitorAt(0);
    // The first monitor's own name now equals the second one's device path. Trying path and name
    // monitor by monitor would stop at the first and answer 0; the expected 1920 needs every path
    // tried before any name.
    first.name = u"SANDBOX\\SCREEN2";
    ASSERT_TRUE(shadowed.AddMonitor(first));
    ASSERT_TRUE(shadowed.AddMonitor(test_support::MonitorAt(1920)));
    // The builtins reach their desktop through this pointer, so repointing it swaps the world
    // while world_ stays as the fixture built it.
    context_.sandboxWorld = &shadowed;
    EXPECT_EQ(Ok(&Sb_DisplayMonitorGetRectXFromName, {TextValue(u"SANDBOX\\SCREEN2"), Bool(false)}).AsInteger(), 1920);
    ASSERT_TRUE(shadowed.Monitors().size() == 2);
    SimulatedDesktop one;
    ASSERT_TRUE(one.AddMonitor(test_support::MonitorAt(0)));
    context_.sandboxWorld = &one;
    // Device paths exist just for the monitors present, so SCREEN2 is unknown in a world of one.
    EXPECT_FALSE(Exists(u"sandbox\\screen2"));
}

// EnumerateAll fills context_.enumeratedMonitors and the At queries read from it by index. The
// order of calls therefore matters: the first checks run before any enumeration, the later ones
// after it.
TEST_F(SandboxDisplayBuiltins, TheSnapshotIsTakenInWorldOrderAndReadOnlyWithinBothLists) {
    const auto at = [&](BuiltinHandler handler, std::int64_t index, bool workArea = false) {
        return Ok(handler, {Integer(index), Bool(workArea)}).AsInteger();
    };
    EXPECT_EQ(at(&Sb_DisplayMonitorGetEnumeratedXAt, 0), 0);
    EXPECT_EQ(Ok(&Sb_DisplayMonitorGetEnumeratedDevicePathAt, {Integer(0)}).AsText(), u"") << "before any enumeration";
    EXPECT_EQ(Ok(&Sb_DisplayMonitorGetEnumeratedDpiAt, {Integer(0)}).AsInteger(), 0);

    EXPECT_EQ(Ok(&Sb_DisplayMonitorEnumerateAll).AsInteger(), 2);
    // Stops the test here on a wrong size, because the next line indexes the second entry.
    ASSERT_EQ(context_.enumeratedMonitors.size(), 2u);
    // The handle field is 0 even for the second entry, so it cannot be used to tell simulated
    // monitors apart.
    EXPECT_EQ(context_.enumeratedMonitors[1].monitor, 0u);
    EXPECT_EQ(at(&Sb_DisplayMonitorGetEnumeratedXAt, 1), 1920);
    EXPECT_EQ(at(&Sb_DisplayMonitorGetEnumeratedYAt, 1, true), 24);
    EXPECT_EQ(at(&Sb_DisplayMonitorGetEnumeratedWidthAt, 0, true), 1920);
    EXPECT_EQ(at(&Sb_DisplayMonitorGetEnumeratedHeightAt, 0, true), 1040);
    EXPECT_EQ(at(&Sb_DisplayMonitorGetEnumeratedHeightAt, 1), 1024);
    // Index 2 is one past the end. Out-of-range indexes on either side answer 0 instead of ending
    // the run.
    EXPECT_EQ(at(&Sb_DisplayMonitorGetEnumeratedXAt, 2), 0);
    EXPECT_EQ(at(&Sb_DisplayMonitorGetEnumeratedWidthAt, -1), 0);
    EXPECT_EQ(Ok(&Sb_DisplayMonitorGetEnumeratedDpiAt, {Integer(0)}).AsInteger(), 144);
    EXPECT_EQ(Ok(&Sb_DisplayMonitorGetEnumeratedDpiAt, {Integer(-1)}).AsInteger(), 0);
    EXPECT_EQ(Ok(&Sb_DisplayMonitorGetEnumeratedDpiAt, {Integer(2)}).AsInteger(), 0);
    EXPECT_EQ(Ok(&Sb_DisplayMonitorGetEnumeratedDevicePathAt, {Integer(1)}).AsText(), u"SANDBOX\\SCREEN2");
    EXPECT_EQ(Ok(&Sb_DisplayMonitorGetEnumeratedFriendlyNameAt, {Integer(0)}).AsText(), u"DELL U2720Q");

    // Edges at the end of the 32-bit range hold there instead of wrapping.
    SimulatedDesktop edge;
    // The right edge would be INT32_MAX - 10 + 1920, beyond the range. It is held at INT32_MAX,
    // which leaves a width of 10.
    SimulatedMonitor far = test_support::MonitorAt(INT32_MAX - 10);
    ASSERT_TRUE(edge.AddMonitor(far));
    context_.sandboxWorld = &edge;
    // Enumerating again replaces the two entries of the earlier snapshot with the one monitor of
    // the new world.
    EXPECT_EQ(Ok(&Sb_DisplayMonitorEnumerateAll).AsInteger(), 1);
    EXPECT_EQ(context_.enumeratedMonitors[0].monitorRect.right, INT32_MAX);
    EXPECT_EQ(at(&Sb_DisplayMonitorGetEnumeratedWidthAt, 0), 10);
}

TEST_F(SandboxDisplayBuiltins, AWorldWithoutMonitorsAnswersNeutrally) {
    SimulatedDesktop bare;
    context_.sandboxWorld = &bare;
    // Stale entries are put in first, so the empty list afterwards shows that enumerating clears
    // the old snapshot even when it finds nothing.
    context_.enumeratedMonitors.resize(3);
    EXPECT_EQ(Ok(&Sb_DisplayMonitorEnumerateAll).AsInteger(), 0);
    EXPECT_TRUE(context_.enumeratedMonitors.empty());
    EXPECT_EQ(FromPoint(&Sb_DisplayMonitorGetRectWidthFromPoint, 1, 1), 0);
    // With no monitor to ask, the point query falls back to 96, the standard Windows DPI, whereas
    // an enumerated index out of range gives 0.
    EXPECT_EQ(Ok(&Sb_DisplayMonitorGetDpiFromPoint, {Integer(1), Integer(1)}).AsInteger(), 96);
    EXPECT_EQ(Ok(&Sb_DisplayMonitorGetDevicePathFromPoint, {Integer(1), Integer(1)}).AsText(), u"");
    EXPECT_FALSE(Exists(u"SANDBOX\\SCREEN1"));
}

TEST_F(SandboxDisplayBuiltins, SendingToAMonitorByNameMovesTheWindowAndTheCursorFollows) {
    world_.SetCursor(500, 400);
    EXPECT_TRUE(Ok(&Sb_WindowSendToMonitorName, {Win(kEditor), TextValue(u"SANDBOX\\SCREEN2"), Bool(true)}).AsBool());
    // The window keeps its size and its offset of (100, 100) from the work area's corner: 1920 +
    // 100 = 2020 and 24 + 100 = 124. The cursor is scaled between the full rectangles instead:
    // 1920 + 500 * 1280 / 1920 = 2253 and 400 * 1024 / 1080 = 379, fractions dropped.
    EXPECT_EQ(NewEffects(), (Lines{"state w4 s0 f0 2020,124 800x600", "cursor 2253,379"}));

    // Unknown names and unknown windows make the call answer false without an error. The last
    // handle would pass for the editor if it were cut to its low 32 bits.
    const struct {
        Value window;
        std::u16string name;
    } kRows[] = {
        {Win(kEditor), u"nowhere"},
        {Win(kEditor), u""},
        {Win(99), u"SANDBOX\\SCREEN1"},
        {Value::Window(static_cast<scripting::WindowHandle>(0x100000004ull)), u"SANDBOX\\SCREEN1"},
    };
    for (const auto& row : kRows)
        EXPECT_FALSE(Ok(&Sb_WindowSendToMonitorName, {row.window, TextValue(row.name), Bool(true)}).AsBool());
    Spec(kEditor).closed = true;
    EXPECT_FALSE(Ok(&Sb_WindowSendToMonitorName, {Win(kEditor), TextValue(u"DELL U2720Q"), Bool(true)}).AsBool());
    // Covers the rejected rows and the closed window together, since the effects of the successful
    // move were already taken above.
    EXPECT_TRUE(NewEffects().empty());
}

}  // namespace
}  // namespace vn::sandbox
