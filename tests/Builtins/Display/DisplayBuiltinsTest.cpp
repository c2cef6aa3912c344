// The Display builtins and the brightness rules on a fake pair of monitors: a 1920 x 1080 one left of
// a 1280 x 800 primary.
#include <gtest/gtest.h>

#include <limits>
#include <mutex>
#include <thread>

#include "Builtins/ContextCallRows.h"
#include "Builtins/Display/FakeDisplay.h"
#include "Builtins/Display/MonitorBrightness.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Support/CapturedLines.h"
#include "Support/Gate.h"

namespace vn::scripting {
namespace {

using namespace testing;

// The parts between the # signs identify the monitor. The tests look this path up in another
// letter case too, so comparisons can't depend on case.
constexpr std::u16string_view kLeftPath = u"\\\\?\\DISPLAY#AAA0001#4&1a&0&UID1#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";
constexpr std::u16string_view kRightPath = u"\\\\?\\DISPLAY#BBB0002#4&2b&0&UID2#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";
// The two extremes make a plain 64-bit sum of a brightness and a change overflow, or test an index
// far out of range.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

class DisplayBuiltins : public ::testing::Test {
protected:
    // By the time this body runs the members exist and the override is already in place. It is
    // filled in afterwards, and tests go on changing it between calls, since the builtins read the
    // fake afresh.
    DisplayBuiltins() {
        // Each entry holds the handle, the full rectangle, the work area and the DPI. Rectangles
        // are left, top, right, bottom, so the left monitor is 0 - (-1920) = 1920 wide. The work
        // areas are 40 pixels shorter, and the DPI values differ, so that a result shows which
        // rectangle or monitor it came from.
        display.monitors = {
            {MonitorNumber(1), {-1920, 0, 0, 1080}, {-1920, 0, 0, 1040}, 144},
            {MonitorNumber(2), {0, 0, 1280, 800}, {0, 0, 1280, 760}, 96},
        };
        // The GDI name is the link from a monitor to its display path. The numbers are crossed on
        // purpose, monitor 1 being DISPLAY2, and one path below spells its name in lower case, so
        // neither position nor exact spelling finds the right one.
        display.gdiNames = {{MonitorNumber(1), u"\\\\.\\DISPLAY2"}, {MonitorNumber(2), u"\\\\.\\DISPLAY1"}};
        // The system's path order differs from the monitor order.
        display.paths = {{u"\\\\.\\display1", std::u16string(kRightPath), u"Model B"},
                         {u"\\\\.\\DISPLAY2", std::u16string(kLeftPath), u"Model A"}};
        // Only the primary has a physical monitor to talk to. The reading is minimum, current,
        // maximum: 5 in 0 to 10, which is 50 %.
        display.physicalOf[MonitorNumber(2)] = {21};
        display.physical[21].reading = RawBrightness{0, 5, 10};
    }

    FakeDisplay display;
    // Must follow the display it refers to: members are destroyed in reverse order, so the
    // override ends while the fake still exists.
    ScopedDisplaySystemOverride scope{display};
    ExecutionContext context;
};

// Percentages are rounded to the nearest whole number, 1 of 3 giving 33 and 2 of 3 giving 67, and
// readings outside the range are clamped. A range with no width, or an inverted one, gives 0 and
// no division by zero. The 0xFFFFFFFF rows need 64-bit arithmetic, as the value times 100 doesn't
// fit in 32 bits.
TEST(BrightnessMaths, PercentRawAndTargetsStayInRange) {
    const struct {
        std::int64_t raw, minimum, maximum, percent;
    } kPercents[] = {
        {5, 0, 10, 50}, {0, 0, 10, 0}, {10, 0, 10, 100}, {-3, 0, 10, 0}, {99, 0, 10, 100},
        {1, 0, 3, 33}, {2, 0, 3, 67}, {7, 7, 7, 0}, {5, 9, 2, 0},
        {0xFFFFFFFF, 0, 0xFFFFFFFF, 100}, {0x7FFFFFFF, 0, 0xFFFFFFFF, 50},
    };
    for (const auto& row : kPercents) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(BrightnessPercent(row.raw, row.minimum, row.maximum), row.percent);
    }
    EXPECT_EQ(BrightnessRaw(60, 0, 10), 6);
    // Half of 4,294,967,295 is 2,147,483,647.5, and the half is rounded up.
    EXPECT_EQ(BrightnessRaw(50, 0, 0xFFFFFFFF), 0x80000000);
    // With no usable range the minimum is the answer, whatever the percentage.
    EXPECT_EQ(BrightnessRaw(40, 9, 9), 9);
    EXPECT_EQ(BrightnessRaw(40, 9, 2), 9);
    // Set ignores the base, and Change adds to it. The sum has to be limited without overflowing:
    // 50 plus kMax - 10 is past the largest 64-bit value, yet the target must be 100.
    const struct {
        BrightnessMode mode;
        std::int64_t base, value, target;
    } kTargets[] = {
        {BrightnessMode::Set, 30, 150, 100}, {BrightnessMode::Set, 30, -5, 0},
        {BrightnessMode::Change, 30, 5, 35}, {BrightnessMode::Change, 100, kMax, 100},
        {BrightnessMode::Change, 0, kMin, 0}, {BrightnessMode::Change, 50, kMax - 10, 100},
    };
    for (const auto& row : kTargets) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(BrightnessTarget(row.mode, row.base, row.value), row.target);
    }
}

TEST_F(DisplayBuiltins, PointsPickTheMonitorTheyLieOnOrTheNearest) {
    // Red is the low byte here, 0x11, and has to come out as the high byte of 0x112233, so red and
    // blue change places.
    display.pixel = 0x00332211;  // the system's 0x00BBGGRR
    const Value none = T(u"");
    // The boolean picks the work area when true and the full rectangle when false: 760 against 800
    // for the primary's height. A row without an expected value wants the call to fail, as with a
    // text coordinate or a call that leaves out the boolean.
    RunContextCallRows(
        {
            {"pixel", Bi_DisplayGetPixelColorFromPoint, {I(5), I(5)}, I(0x112233)},
            {"dpi left", Bi_DisplayMonitorGetDpiFromPoint, {I(-5), I(5)}, I(144)},
            {"dpi far off", Bi_DisplayMonitorGetDpiFromPoint, {I(99999), I(-99999)}, I(144)},
            // Only the low 32 bits of a coordinate count: 2^32 + 5 is 5.
            {"x low bits", Bi_DisplayMonitorGetRectXFromPoint, {I((std::int64_t{1} << 32) + 5), I(5), B(false)}, I(0)},
            {"y", Bi_DisplayMonitorGetRectYFromPoint, {I(5), I(5), B(true)}, I(0)},
            {"width", Bi_DisplayMonitorGetRectWidthFromPoint, {I(-5), I(5), B(false)}, I(1920)},
            {"height work", Bi_DisplayMonitorGetRectHeightFromPoint, {I(5), I(5), B(true)}, I(760)},
            {"height full", Bi_DisplayMonitorGetRectHeightFromPoint, {I(5), I(5), B(false)}, I(800)},
            {"path", Bi_DisplayMonitorGetDevicePathFromPoint, {I(5), I(5)}, T(kRightPath)},
            {"friendly", Bi_DisplayMonitorGetFriendlyNameFromPoint, {I(-5), I(5)}, T(u"Model A")},
            {"text argument", Bi_DisplayMonitorGetDpiFromPoint, {T(u"5"), I(5)}, std::nullopt},
            {"one argument", Bi_DisplayMonitorGetRectXFromPoint, {I(5), I(5)}, std::nullopt},
        },
        context);
    // A pixel that can't be read gives -1, which no colour from 0 to 0xFFFFFF can equal.
    display.pixel.reset();
    EXPECT_EQ(CallBuiltin(Bi_DisplayGetPixelColorFromPoint, {I(-1), I(-1)}, context).value, I(-1));
    // The monitor is still there, but without its GDI name no display path can be tied to it, so
    // the name comes back empty.
    display.gdiNames.erase(MonitorNumber(1));
    EXPECT_EQ(CallBuiltin(Bi_DisplayMonitorGetFriendlyNameFromPoint, {I(-5), I(5)}, context).value, none);
}

// The rows depend on their order: the first reads before anything has been enumerated and gets 0,
// and the later ones read what the second row stored. An index is judged by all its 64 bits,
// unlike a coordinate: 2^32 cut to 32 bits would be index 0 and give 144, not 0.
TEST_F(DisplayBuiltins, TheSnapshotIsReadByIndexAndNamesAreLookedUpNow) {
    RunContextCallRows(
        {
            {"before any snapshot", Bi_DisplayMonitorGetEnumeratedXAt, {I(0), B(false)}, I(0)},
            {"enumerate", Bi_DisplayMonitorEnumerateAll, {}, I(2)},
            {"x 0", Bi_DisplayMonitorGetEnumeratedXAt, {I(0), B(false)}, I(-1920)},
            {"y 1", Bi_DisplayMonitorGetEnumeratedYAt, {I(1), B(true)}, I(0)},
            {"width 1", Bi_DisplayMonitorGetEnumeratedWidthAt, {I(1), B(false)}, I(1280)},
            {"height 0 work", Bi_DisplayMonitorGetEnumeratedHeightAt, {I(0), B(true)}, I(1040)},
            {"dpi 0", Bi_DisplayMonitorGetEnumeratedDpiAt, {I(0)}, I(144)},
            {"path 0", Bi_DisplayMonitorGetEnumeratedDevicePathAt, {I(0)}, T(kLeftPath)},
            {"name 1", Bi_DisplayMonitorGetEnumeratedFriendlyNameAt, {I(1)}, T(u"Model B")},
            {"index -1", Bi_DisplayMonitorGetEnumeratedXAt, {I(-1), B(false)}, I(0)},
            {"index size", Bi_DisplayMonitorGetEnumeratedWidthAt, {I(2), B(false)}, I(0)},
            {"index 2^32", Bi_DisplayMonitorGetEnumeratedDpiAt, {I(std::int64_t{1} << 32)}, I(0)},
            {"text index size", Bi_DisplayMonitorGetEnumeratedDevicePathAt, {I(2)}, T(u"")},
            {"text index min", Bi_DisplayMonitorGetEnumeratedFriendlyNameAt, {I(kMin)}, T(u"")},
        },
        context);
    // Unplugged since the snapshot: the stored values stay, the names go.
    display.gdiNames.erase(MonitorNumber(1));
    display.monitors.erase(display.monitors.begin());
    // The geometry comes from the snapshot, so index 0 is still the monitor that has gone. Its
    // device path is looked up at the time of the call and is empty.
    EXPECT_EQ(CallBuiltin(Bi_DisplayMonitorGetEnumeratedDpiAt, {I(0)}, context).value, I(144));
    EXPECT_EQ(CallBuiltin(Bi_DisplayMonitorGetEnumeratedDevicePathAt, {I(0)}, context).value, T(u""));
    // A new enumeration replaces the count of two with what is connected now.
    EXPECT_EQ(CallBuiltin(Bi_DisplayMonitorEnumerateAll, {}, context).value, I(1));
}

// All device paths have to be tried before any model name. One pass over the monitors that tested
// both names would stop at monitor 1, whose model name is now the text of the right monitor's
// path.
TEST_F(DisplayBuiltins, NamesFindDevicePathsBeforeModelNames) {
    // The left monitor's model name is the right one's device path: the device path wins.
    display.paths[1].friendlyName = std::u16string(kRightPath);
    // A path whose GDI name belongs to no monitor. Its model name is listed, but there is nothing
    // to return for it.
    display.paths.push_back({u"\\\\.\\DISPLAY9", u"\\\\?\\DISPLAY#GONE#1#{x}", u"Gone"});
    // A name must match in full, though in any letter case: "model b" finds monitor 2 while
    // "Model" alone finds none. An empty name matches nothing.
    const struct {
        std::u16string_view name;
        std::optional<std::uintptr_t> monitor;
    } kNames[] = {
        {kRightPath, 2},
        {u"\\\\?\\display#aaa0001#4&1A&0&uid1#{E6F07B5F-EE97-4A90-B076-33F57BF4EAA7}", 1},
        {u"model b", 2},
        {u"Gone", std::nullopt},
        {u"", std::nullopt},
        {u"Model", std::nullopt},
    };
    for (const auto& row : kNames) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.name));
        const auto found = FindMonitorByName(display, row.name);
        // Stops the test here on a mismatch, so the expected number below is read only when there
        // is one.
        ASSERT_EQ(found.has_value(), row.monitor.has_value());
        if (found) {
            EXPECT_EQ(found->monitor, MonitorNumber(*row.monitor));
        }
    }
    // An unknown name gives 0 for a rectangle value, the same as the real top edge of Model B. The
    // exists builtin is what tells the two apart.
    RunContextCallRows(
        {
            {"exists", Bi_DisplayMonitorExistsByName, {T(u"MODEL B")}, B(true)},
            {"exists not", Bi_DisplayMonitorExistsByName, {T(u"Model C")}, B(false)},
            {"x", Bi_DisplayMonitorGetRectXFromName, {T(kLeftPath), B(false)}, I(-1920)},
            {"y", Bi_DisplayMonitorGetRectYFromName, {T(u"Model B"), B(true)}, I(0)},
            {"width", Bi_DisplayMonitorGetRectWidthFromName, {T(u"Model B"), B(false)}, I(1280)},
            {"height", Bi_DisplayMonitorGetRectHeightFromName, {T(u"Model B"), B(true)}, I(760)},
            {"none", Bi_DisplayMonitorGetRectHeightFromName, {T(u"Model C"), B(true)}, I(0)},
        },
        context);
}

// The rows share one monitor, and each starts from the raw value the one before it wrote. The
// first change aims at 51 %, which is raw 5 again, so it goes one unit further to 6 and answers
// 60, the percentage actually reached. A change of 0 gets no such push.
TEST_F(DisplayBuiltins, DdcChangesMoveCoarseMonitorsAndClampTargets) {
    vn::testing::CapturedLines lines;
    RunContextCallRows(
        {
            {"get", Bi_DisplayMonitorGetBrightnessFromPoint, {I(5), I(5)}, I(50)},
            // Raw 0..10 at 5: +1 % rounds back to raw 5, so one raw unit up: 60.
            {"change +1", Bi_DisplayMonitorChangeBrightnessFromPoint, {I(5), I(5), I(1)}, I(60)},
            {"set 150", Bi_DisplayMonitorSetBrightnessFromPoint, {I(5), I(5), I(150)}, B(true)},
            {"get after", Bi_DisplayMonitorGetBrightnessFromName, {T(u"Model B")}, I(100)},
            {"change max", Bi_DisplayMonitorChangeBrightnessFromName, {T(u"Model B"), I(kMax)}, I(100)},
            {"set -5", Bi_DisplayMonitorSetBrightnessFromName, {T(u"Model B"), I(-5)}, B(true)},
            {"change min", Bi_DisplayMonitorChangeBrightnessFromPoint, {I(5), I(5), I(kMin)}, I(0)},
            {"change 0", Bi_DisplayMonitorChangeBrightnessFromPoint, {I(5), I(5), I(0)}, I(0)},
        },
        context);
    // One write for each change or set, in row order, and none for the two reads. Writes happen
    // even when the value stays the same, as in the last two.
    EXPECT_EQ(display.physical[21].written, (std::vector<std::uint32_t>{6, 10, 10, 0, 0, 0}));
    EXPECT_TRUE(lines.System().empty());
    // WMI is the second choice and must not even be connected to when DDC/CI has answered.
    EXPECT_EQ(display.wmiConnections, 0);
}

// Each physical monitor is changed from its own reading and within its own range, but the answer
// is that of the first one which could be both read and written. Here that is 33, at 15 %.
TEST_F(DisplayBuiltins, DdcAnswersFromTheFirstSuccessAndSetsTheRest) {
    display.physicalOf[MonitorNumber(2)] = {31, 32, 33, 34};
    display.physical[31].reading.reset();                 // read fails: skipped
    display.physical[32] = {RawBrightness{0, 20, 100}, false, {}};  // write fails: skipped
    display.physical[33].reading = RawBrightness{0, 10, 200};
    display.physical[34].reading = RawBrightness{10, 10, 20};
    EXPECT_EQ(MonitorBrightnessDdc(display, MonitorNumber(2), BrightnessMode::Change, 10), 15);
    EXPECT_EQ(display.physical[33].written, (std::vector<std::uint32_t>{30}));  // 5 % + 10 = 15 % of 200
    EXPECT_EQ(display.physical[34].written, (std::vector<std::uint32_t>{11}));  // 0 % + 10 = 10 % of 10..20
    EXPECT_TRUE(display.physical[32].written.empty());
    // The handles are all closed, including those of the monitors that failed, or they would leak.
    EXPECT_EQ(display.closed, (std::vector<std::uintptr_t>{31, 32, 33, 34}));
    // Reading needs no write, so monitor 32 now counts: 20 in 0 to 100.
    EXPECT_EQ(MonitorBrightnessDdc(display, MonitorNumber(2), BrightnessMode::Get, 0), 20);  // the first reading
    display.ddcAvailable = false;
    // No value, which differs from a brightness of 0, tells the caller that DDC/CI had no answer.
    EXPECT_EQ(MonitorBrightnessDdc(display, MonitorNumber(2), BrightnessMode::Get, 0), std::nullopt);
}

// With no physical monitors DDC/CI has nothing to offer, so these calls fall through to WMI. Its
// instance name must match the monitor's device path, which is why only the right monitor gets an
// answer. Failure is -1 for a read or a change and false for a set.
TEST_F(DisplayBuiltins, WmiAnswersWhenDdcDoesNotAndSilenceIsReported) {
    display.physicalOf.clear();
    // 140 is above the scale on purpose. It reads as 100, and the change of -30 starts from that
    // clamped value, giving 70 and not 110.
    display.panel = FakeDisplay::Panel{u"DISPLAY\\BBB0002\\4&2b&0&UID2_0", 140};
    vn::testing::CapturedLines lines;
    RunContextCallRows(
        {
            {"get clamps", Bi_DisplayMonitorGetBrightnessFromPoint, {I(5), I(5)}, I(100)},
            {"change", Bi_DisplayMonitorChangeBrightnessFromPoint, {I(5), I(5), I(-30)}, I(70)},
            {"set", Bi_DisplayMonitorSetBrightnessFromName, {T(kRightPath), I(150)}, B(true)},
            {"left has no panel", Bi_DisplayMonitorGetBrightnessFromPoint, {I(-5), I(5)}, I(-1)},
            {"left set", Bi_DisplayMonitorSetBrightnessFromPoint, {I(-5), I(5), I(3)}, B(false)},
            {"unnamed", Bi_DisplayMonitorGetBrightnessFromName, {T(u"")}, I(-1)},
            {"unknown", Bi_DisplayMonitorChangeBrightnessFromName, {T(u"Model C"), I(1)}, I(-1)},
        },
        context);
    EXPECT_EQ(display.wmiSets, (std::vector<std::uint8_t>{70, 100}));
    // Each connection made is released again, also when the monitor had no matching panel.
    EXPECT_EQ(display.wmiConnections, display.wmiReleases);
    // One line for each of the four calls that failed, in order, starting with the name of the
    // builtin so that a script's author can find the call. The three successes write nothing.
    EXPECT_EQ(lines.System(),
              (std::vector<std::u16string>{
                  u"DisplayMonitorGetBrightnessFromPoint: Model A didn't answer a brightness request. On an external "
                  u"monitor, turn on DDC/CI in the monitor's own menu; some docks, adapters and TVs don't pass DDC/CI "
                  u"through.",
                  u"DisplayMonitorSetBrightnessFromPoint: Model A didn't answer a brightness request. On an external "
                  u"monitor, turn on DDC/CI in the monitor's own menu; some docks, adapters and TVs don't pass DDC/CI "
                  u"through.",
                  u"DisplayMonitorGetBrightnessFromName: no connected monitor is named .",
                  u"DisplayMonitorChangeBrightnessFromName: no connected monitor is named Model C.",
              }));
    // No friendly name: the device path names the monitor; a long name is cut to 2,048 characters.
    display.paths[1].friendlyName.clear();
    EXPECT_EQ(CallBuiltin(Bi_DisplayMonitorGetBrightnessFromPoint, {I(-5), I(5)}, context).value, I(-1));
    EXPECT_NE(lines.System().back().find(kLeftPath), std::u16string::npos);
    // The 5,000 characters don't fit. The limit checked below is on the whole line, with the
    // builtin's name and the wording around the monitor's name.
    EXPECT_EQ(CallBuiltin(Bi_DisplayMonitorGetBrightnessFromName, {T(std::u16string(5000, u'n'))}, context).value, I(-1));
    EXPECT_EQ(lines.System().back().size(), 2048u);
}

TEST_F(DisplayBuiltins, AStoppedRunGivesUpWaitingForAHungRequest) {
    // A DDC/CI request that hangs in the driver holds the brightness lock.
    class HungDisplay final : public IDisplaySystem {
    public:
        // Two gates make the timing certain without sleeping: the first opens once the request is
        // inside the driver call, and the second keeps it there until the test lets go.
        vn::testing::Gate entered, release;
        std::optional<std::uint32_t> PixelAt(input::ScreenPoint) override { return std::nullopt; }
        input::MonitorHandle MonitorOfPoint(input::ScreenPoint) override { return MonitorNumber(1); }
        app::MonitorGeometry GeometryOf(input::MonitorHandle) override { return {}; }
        std::vector<app::MonitorGeometry> Monitors() override { return {}; }
        std::vector<app::DisplayPathNames> DisplayPaths() override { return {}; }
        std::u16string GdiDeviceName(input::MonitorHandle) override { return {}; }
        bool LoadMonitorConfigurationApi() override { return true; }
        std::vector<PhysicalMonitorHandle> OpenPhysicalMonitors(input::MonitorHandle) override { return {PhysicalNumber(1)}; }
        void ClosePhysicalMonitors(std::vector<PhysicalMonitorHandle>& m) override { m.clear(); }
        // Stands for the hanging driver. It runs on the holder thread, within the request that has
        // the brightness lock.
        std::optional<RawBrightness> ReadBrightness(PhysicalMonitorHandle) override {
            entered.Open();
            release.Wait();
            return RawBrightness{0, 40, 100};
        }
        bool WriteBrightness(PhysicalMonitorHandle, std::uint32_t) override { return true; }
        // No WMI session, so the missing result below can't have come from the other route.
        std::unique_ptr<IWmiBrightnessSession> ConnectWmiRoot() override { return nullptr; }
    } hung;
    std::optional<std::int64_t> first;
    // The empty stop token can't be stopped, so this request stays until its reading arrives.
    std::thread holder([&] { first = ChangeMonitorBrightness(hung, MonitorNumber(1), BrightnessMode::Get, 0, u"A", {}); });
    // Without this wait the second request could get to the lock first, and the test would prove
    // nothing.
    hung.entered.Wait();
    std::stop_source stop;
    // Stopped before the call is made, so the second request has to give up at once. If it waited
    // for the lock regardless, the test would hang, because the gate that frees the holder is
    // opened by this same thread further down.
    stop.request_stop();
    EXPECT_EQ(ChangeMonitorBrightness(hung, MonitorNumber(1), BrightnessMode::Get, 0, u"B", stop.get_token()),
              std::nullopt);
    hung.release.Open();
    // Has to come before first is read, as the other thread writes it, and before the display and
    // the gates that thread uses are destroyed.
    holder.join();
    EXPECT_EQ(first, 40);
}

TEST(MatchWmiInstanceToDevicePath, ComparesThreeSegmentsIgnoringCase) {
    const struct {
        std::u16string_view instance, path;
        bool match;
    } kCases[] = {
        {u"DISPLAY\\ABC1234\\5&1a2b3c4d&0&UID4352_0", u"\\\\?\\DISPLAY#ABC1234#5&1a2b3c4d&0&UID4352#{e6f07b5f}", true},
        {u"DISPLAY\\Default_Monitor\\0000&0000_0",
         u"\\\\?\\DISPLAY#Default_Monitor#0000&0000#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}", true},
        {u"display\\abc1234\\5&1A2B3C4D&0&uid4352_12", u"\\\\?\\DISPLAY#ABC1234#5&1a2b3c4d&0&UID4352#{x}", true},
        {u"DISPLAY\\ABC1234\\5&1a2b3c4d&0&UID4352_0", u"\\\\?\\DISPLAY#ABC1234#5&1a2b3c4d&0&UID4353#{x}", false},
        {u"DISPLAY\\ABC1234\\5&1a2b3c4d&0&UID4352_0", u"\\\\?\\DISPLAY#ABC1234#5&1a2b3c4d&0&UID4352#", false},
        {u"DISPLAY\\ABC1234\\5&1a2b3c4d&0&UID4352_0", u"\\\\?\\DISPLAY#ABC1234#5&1a2b3c4d&0&UID4352", false},
        {u"DISPLAY\\ABC1234\\5&1a2b3c4d&0&UID4352_0", u"\\\\.\\DISPLAY#ABC1234#5&1a2b3c4d&0&UID4352#{x}", false},
        {u"DISPLAY\\ABC1234\\5&1a2b3c4d&0&UID4352_0", u"\\\\?\\", false},
        {u"DISPLAY\\ABC1234\\5&1a2b3c4d&0&UID4352", u"\\\\?\\DISPLAY#ABC1234#5&1a2b3c4d&0&UID4352#{x}", false},
        {u"DISPLAY\\ABC1234\\5&1a2b3c4d&0&UID4352_", u"\\\\?\\DISPLAY#ABC1234#5&1a2b3c4d&0&UID4352#{x}", false},
        {u"DISPLAY\\ABC1234\\5&1a2b3c4d&0&UID4352_0a", u"\\\\?\\DISPLAY#ABC1234#5&1a2b3c4d&0&UID4352#{x}", false},
        {u"_0", u"\\\\?\\##_#{x}", false},
        {u"DISPLAY\\ABC1234\\5&1a\\UID4352_0", u"\\\\?\\DISPLAY#ABC1234#5&1a\\UID4352#{x}", false},
        {u"DISPLAY\\ABC1234_0", u"\\\\?\\DISPLAY#ABC1234##{x}", false},
        {u"", u"", false},
    };
    for (const auto& row : kCases) {
        // Many rows share the same instance or differ by one character, so both strings are needed
        // to tell which row failed.
        SCOPED_TRACE(base::Utf16ToUtf8(row.instance) + " / " + base::Utf16ToUtf8(row.path));
        EXPECT_EQ(MatchWmiInstanceToDevicePath(row.instance, row.path), row.match);
    }
}

}  // namespace
}  // namespace vn::scripting
