// The Display builtins against Wine's one monitor (\\.\DISPLAY1, 1280 x 800, "Display1", 96 DPI),
// its pixels and its brightness services, which answer nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "Builtins/ContextCallRows.h"
#include "Builtins/Display/MonitorBrightness.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Support/CapturedLines.h"
#include "Support/Win32/ColouredWindow.h"

namespace vn::scripting {
namespace {

using namespace testing;

TEST(DisplayBuiltinsWin32, TheMonitorItsNamesAndAPixel) {
    const vn::testing::ColouredWindow window({100, 100, 300, 250}, RGB(0x12, 0x34, 0x56));
    ExecutionContext context;
    const Value path = *CallBuiltin(Bi_DisplayMonitorGetDevicePathFromPoint, {I(5), I(5)}, context).value;
    EXPECT_EQ(path.AsText().substr(0, 4), u"\\\\?\\");
    RunContextCallRows(
        {
            {"enumerate", Bi_DisplayMonitorEnumerateAll, {}, I(1)},
            {"width", Bi_DisplayMonitorGetEnumeratedWidthAt, {I(0), B(false)}, I(1280)},
            {"height", Bi_DisplayMonitorGetEnumeratedHeightAt, {I(0), B(true)}, I(800)},
            {"dpi", Bi_DisplayMonitorGetEnumeratedDpiAt, {I(0)}, I(96)},
            {"friendly", Bi_DisplayMonitorGetEnumeratedFriendlyNameAt, {I(0)}, T(u"Display1")},
            {"path", Bi_DisplayMonitorGetEnumeratedDevicePathAt, {I(0)}, path},
            {"far off", Bi_DisplayMonitorGetRectWidthFromPoint, {I(-50000), I(90000), B(false)}, I(1280)},
            {"dpi at", Bi_DisplayMonitorGetDpiFromPoint, {I(5), I(5)}, I(96)},
            {"by name", Bi_DisplayMonitorExistsByName, {T(u"display1")}, B(true)},
            {"by path", Bi_DisplayMonitorGetRectHeightFromName, {path, B(false)}, I(800)},
            {"pixel", Bi_DisplayGetPixelColorFromPoint, {I(150), I(150)}, I(0x123456)},
            {"off screen", Bi_DisplayGetPixelColorFromPoint, {I(-5000), I(-5000)}, I(-1)},
        },
        context);
    // A snapshot entry whose monitor handle is no longer one: no names.
    context.enumeratedMonitors[0].monitor = 0x7FFF1234;
    EXPECT_EQ(CallBuiltin(Bi_DisplayMonitorGetEnumeratedDevicePathAt, {I(0)}, context).value, T(u""));
    EXPECT_EQ(CallBuiltin(Bi_DisplayMonitorGetEnumeratedDpiAt, {I(0)}, context).value, I(96));
}

TEST(DisplayBuiltinsWin32, WithoutDdcOrAPanelBrightnessIsUnavailable) {
    vn::testing::CapturedLines lines;
    // On a thread of its own, as on a run's thread: the WMI session's apartment comes and goes there.
    // (Made on the test program's main thread, it kept a later case's window from taking typed keys.)
    std::thread run([] {
        ExecutionContext context;
        RunContextCallRows(
            {
                {"get", Bi_DisplayMonitorGetBrightnessFromPoint, {I(5), I(5)}, I(-1)},
                {"set", Bi_DisplayMonitorSetBrightnessFromName, {T(u"Display1"), I(50)}, B(false)},
                {"unknown", Bi_DisplayMonitorChangeBrightnessFromName, {T(u"Display9"), I(5)}, I(-1)},
            },
            context);
    });
    run.join();
    ASSERT_EQ(lines.System().size(), 3u);
    EXPECT_EQ(lines.System()[0].substr(0, 54), u"DisplayMonitorGetBrightnessFromPoint: Display1 didn't ");
    EXPECT_EQ(lines.System()[2], u"DisplayMonitorChangeBrightnessFromName: no connected monitor is named Display9.");
}

}  // namespace
}  // namespace vn::scripting
