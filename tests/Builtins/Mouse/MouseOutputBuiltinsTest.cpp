/*
 * Runs the mouse output builtins against recorders and compares the texts of what they would have
 * sent. Button, wheel and move events end up in the input sink, while placing the cursor for a
 * click goes through the platform and lands in its log. A click therefore leaves traces in both:
 * first the cursor position, then the button events. An invalid button, an unknown window or a
 * failed cursor call has to leave the sink empty.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Input/Injection/InputBuilders.h"
#include "../SynthesisedInput/RecordText.h"
#include "../SynthesisedInput/RecordingInputPlatform.h"
#include "../String/BuiltinCallSupport.h"

namespace vn::scripting {
namespace {

using namespace testing;
using Calls = std::vector<std::string>;

// The member order matters: the sink and the platform are built before the two scopes that refer
// to them, and are destroyed after them.
struct MouseScope {
    MouseScope() : sinkScope(sink), platformScope(platform) {}
    input::RecordingInputSink sink;
    RecordingInputPlatform platform;
    input::ScopedInputSink sinkScope;
    ScopedInputPlatformOverride platformScope;
};

// An arbitrary handle that belongs to no real window. The platform knows it only when a test lists
// it in windows.
constexpr WindowHandle kWindow = static_cast<WindowHandle>(0x77);

// An event is written as its Windows flags in hex, then its data in decimal. Down and up share one
// text, and a double click puts all four events in one. The data is unsigned, so a scroll of -120
// shows as 2^32 - 120 = 4294967176. Scroll amounts keep their low 32 bits, making 2^32 + 240 into
// 240, whereas coordinates saturate.
TEST(MouseOutputTest, ClicksAndButtons) {
    const struct {
        const char* name;
        BuiltinHandler handler;
        std::vector<Value> args;
        bool swapped;
        Calls calls;
        std::string cursor;
    } kRows[] = {
        {"left click", Bi_MouseClick, {I(10), I(20), I(0)}, false, {"m0002/0 m0004/0"}, "setcursor 10,20"},
        {"primary swapped", Bi_MouseClick, {I(10), I(20), I(5)}, true, {"m0008/0 m0010/0"}, "setcursor 10,20"},
        {"secondary swapped", Bi_MouseClick, {I(10), I(20), I(6)}, true, {"m0002/0 m0004/0"}, "setcursor 10,20"},
        {"left stays left", Bi_MouseClick, {I(1), I(2), I(0)}, true, {"m0002/0 m0004/0"}, "setcursor 1,2"},
        {"double click", Bi_MouseDoubleClick, {I(-5), I(7), I(2)}, false, {"m0020/0 m0040/0 m0020/0 m0040/0"},
         "setcursor -5,7"},
        {"x1", Bi_MouseClick, {I(0), I(0), I(3)}, false, {"m0080/1 m0100/1"}, "setcursor 0,0"},
        {"x2 down", Bi_MouseButtonDown, {I(4)}, false, {"m0080/2"}, ""},
        {"right up", Bi_MouseButtonUp, {I(1)}, false, {"m0010/0"}, ""},
        {"wheel", Bi_MouseScrollVertical, {I(-120)}, false, {"m0800/4294967176"}, ""},
        {"hwheel low bits", Bi_MouseScrollHorizontal, {I((1LL << 32) + 240)}, false, {"m1000/240"}, ""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // New recorders for each row, so the logs hold that row's events alone.
        MouseScope scope;
        scope.platform.swapped = row.swapped;
        EXPECT_EQ(*CallBuiltin(row.handler, row.args).value, B(true));
        EXPECT_EQ(CallTexts(scope.sink), row.calls);
        // An empty cursor text demands an empty log: pressing, releasing and scrolling must not
        // place the cursor.
        EXPECT_EQ(scope.platform.log, row.cursor.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.cursor});
    }
}

// The rows sit just outside the valid buttons 0 to 6, or further off. The client point call also
// passes a null window and still reports the button, so the button is checked before the window.
TEST(MouseOutputTest, ABadButtonFailsBeforeAnythingMoves) {
    MouseScope scope;
    const std::string bad = ErrorText(base::StringId::MouseButtonInvalid);
    EXPECT_EQ(CallBuiltin(Bi_MouseClick, {I(5), I(5), I(7)}).error, bad);
    EXPECT_EQ(CallBuiltin(Bi_MouseDoubleClick, {I(5), I(5), I(-1)}).error, bad);
    EXPECT_EQ(CallBuiltin(Bi_MouseButtonDown, {I(9)}).error, bad);
    EXPECT_EQ(CallBuiltin(Bi_MouseClickAtClientPoint, {Value::Window(WindowHandle::Null), I(1), I(1), I(9)}).error, bad);
    EXPECT_TRUE(scope.platform.log.empty());
    EXPECT_TRUE(CallTexts(scope.sink).empty());
    // If the cursor can't be placed, the click is dropped and the builtin answers false; otherwise
    // it would land wherever the cursor happened to be.
    scope.platform.setCursorWorks = false;
    EXPECT_EQ(*CallBuiltin(Bi_MouseClick, {I(5), I(5), I(0)}).value, B(false));
    EXPECT_TRUE(CallTexts(scope.sink).empty());
}

// A client offset is scaled by the ratio of the two DPI values and then added to the origin: from
// 96 to 144, 10 becomes 15 and 20 becomes 30, giving 115,80. In a right-to-left window x counts
// leftwards, so 500 - 15 = 485. The edge row's sum, 2147485000, is past the 32-bit range and stops
// at 2147483647.
TEST(MouseOutputTest, ClientPoints) {
    const struct {
        const char* name;
        app::ClientOrigin origin;
        std::int64_t x, y;
        std::string cursor;
    } kRows[] = {
        {"same dpi", {{100, 50}, 96, 96, 1}, 10, 20, "setcursor 110,70"},
        {"96 to 144", {{100, 50}, 96, 144, 1}, 10, 20, "setcursor 115,80"},
        {"right to left", {{500, 50}, 96, 144, -1}, 10, 20, "setcursor 485,80"},
        {"edge", {{2147483000, 0}, 96, 96, 1}, 2000, 0, "setcursor 2147483647,0"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        MouseScope scope;
        scope.platform.windows = {kWindow};
        scope.platform.origin = row.origin;
        EXPECT_EQ(*CallBuiltin(Bi_MouseClickAtClientPoint, {Value::Window(kWindow), I(row.x), I(row.y), I(0)}).value, B(true));
        EXPECT_EQ(scope.platform.log, std::vector<std::string>{row.cursor});
        EXPECT_EQ(CallTexts(scope.sink), Calls{"m0002/0 m0004/0"});
    }
    // Here the window isn't listed, so the answer is false, not an error, and the cursor stays
    // put.
    MouseScope scope;
    EXPECT_EQ(*CallBuiltin(Bi_MouseClickAtClientPoint, {Value::Window(kWindow), I(1), I(1), I(0)}).value, B(false));
    EXPECT_TRUE(scope.platform.log.empty());
}

// Moves are absolute over the virtual screen: its far edge is 65535, and a point past the 32-bit
// range stops at the range's end.
TEST(MouseOutputTest, MovesSaturateInsteadOfWrapping) {
    const std::int32_t maxInt = std::numeric_limits<std::int32_t>::max();
    const std::int32_t minInt = std::numeric_limits<std::int32_t>::min();
    // The real virtual screen of the machine running the test, so the expected values are derived
    // from it instead of being written down.
    const input::ScreenRect screen = input::CurrentVirtualScreen();
    // Where y = 200 lands on the 0 to 65535 scale, with the fraction dropped. Dividing by the
    // height minus 1 puts the last pixel row exactly on 65535. With top 0 and height 1080, 200 *
    // 65535 / 1079 gives 12147.
    const std::string cursorY = std::to_string(static_cast<std::int32_t>((200.0 - screen.top) * 65535.0 / double(screen.Height() - 1)));
    const struct {
        const char* name;
        BuiltinHandler handler;
        std::vector<Value> args;
        std::string call;
    } kRows[] = {
        {"to", Bi_MouseMoveTo, {I(screen.right - 1), I(screen.top)}, "mC001@65535,0"},
        {"by", Bi_MouseMoveBy, {I(screen.left - 100), I(screen.top - 200)}, "mC001@0,0"},
        {"by 10^12", Bi_MouseMoveBy, {I(1'000'000'000'000), I(0)}, "mC001@" + std::to_string(maxInt) + "," + cursorY},
        {"by -10^12", Bi_MouseMoveBy, {I(-1'000'000'000'000), I(0)}, "mC001@" + std::to_string(minInt) + "," + cursorY},
        {"to far", Bi_MouseMoveTo, {I(maxInt), I(minInt)}, "mC001@" + std::to_string(maxInt) + "," + std::to_string(minInt)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        MouseScope scope;
        // The starting point for the relative moves: adding left - 100 and top - 200 to it lands
        // on the screen's top left corner, which is 0,0 on the absolute scale.
        scope.platform.cursor = input::ScreenPoint{100, 200};
        EXPECT_EQ(*CallBuiltin(row.handler, row.args).value, B(true));
        EXPECT_EQ(CallTexts(scope.sink), Calls{row.call});
    }
    MouseScope scope;
    // A relative move with no readable cursor position has nothing to add to, so it answers false
    // and sends nothing.
    scope.platform.cursor.reset();
    EXPECT_EQ(*CallBuiltin(Bi_MouseMoveBy, {I(1), I(1)}).value, B(false));
    EXPECT_TRUE(CallTexts(scope.sink).empty());
}

}  // namespace
}  // namespace vn::scripting
