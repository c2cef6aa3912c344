/*
 * Covers the builtins that read or change the mouse's state: cursor position and shape, held
 * buttons, the clipping rectangle and the pointer speed. Each test installs a recording platform
 * first, sets its fields as the system state, then calls the builtins and checks their answers,
 * the platform's fields or its log. State that can't be read answers 0 instead of stopping the
 * script.
 */
#include <gtest/gtest.h>

#include "../SynthesisedInput/RecordingInputPlatform.h"
#include "../String/BuiltinCallSupport.h"

namespace vn::scripting {
namespace {

using namespace testing;

TEST(MouseStateBuiltinsTest, CursorAndShape) {
    RecordingInputPlatform platform;
    ScopedInputPlatformOverride use(platform);
    platform.cursor = input::ScreenPoint{-5, 700};
    platform.shape = 4;
    EXPECT_EQ(*CallBuiltin(Bi_MouseGetCursorX, {}).value, I(-5));
    EXPECT_EQ(*CallBuiltin(Bi_MouseGetCursorY, {}).value, I(700));
    EXPECT_EQ(*CallBuiltin(Bi_MouseGetCursorShape, {}).value, I(4));
    platform.cursor.reset();
    EXPECT_EQ(*CallBuiltin(Bi_MouseGetCursorX, {}).value, I(0));
    EXPECT_EQ(*CallBuiltin(Bi_MouseGetCursorY, {}).value, I(0));
    // An argument too many is an error, so the call yields no value at all.
    EXPECT_FALSE(CallBuiltin(Bi_MouseGetCursorX, {I(1)}).value);
}

// Only the physical right button is held. Button 5 starts out as the left one and reads as up;
// after the swap it means the right one and reads as down. Button 1 is the right button either
// way.
TEST(MouseStateBuiltinsTest, ButtonStateFollowsTheSwap) {
    RecordingInputPlatform platform;
    ScopedInputPlatformOverride use(platform);
    platform.keysDown = {2};  // VK_RBUTTON
    EXPECT_EQ(*CallBuiltin(Bi_MouseIsButtonDown, {I(5)}).value, B(false));
    platform.swapped = true;
    EXPECT_EQ(*CallBuiltin(Bi_MouseIsButtonDown, {I(5)}).value, B(true));
    EXPECT_EQ(*CallBuiltin(Bi_MouseIsButtonDown, {I(1)}).value, B(true));
    EXPECT_EQ(CallBuiltin(Bi_MouseIsButtonDown, {I(7)}).error, ErrorText(base::StringId::MouseButtonInvalid));
}

// The script gives position and size, the platform gets edges: 10,20 with size 30 by 40 becomes
// 10,20,40,60. An empty or negative size answers false and leaves the clipping alone. Arguments
// are cut to their low 32 bits first, so 0x100000005 is 5, but the sums saturate: 2147483000 +
// 2147483647 stops at 2147483647, while -2147483000 + 2147483647 is 647.
TEST(MouseStateBuiltinsTest, LockToRect) {
    const struct {
        const char* name;
        std::vector<Value> args;
        bool expected;
        std::string clip;
    } kRows[] = {
        {"plain", {I(10), I(20), I(30), I(40)}, true, "clip 10,20,40,60"},
        {"zero width", {I(10), I(20), I(0), I(40)}, false, ""},
        {"negative height", {I(10), I(20), I(5), I(-1)}, false, ""},
        {"low 32 bits", {I(0x100000005), I(0), I(0x100000001), I(1)}, true, "clip 5,0,6,1"},
        {"sum saturates", {I(2147483000), I(-2147483000), I(2147483647), I(2147483647)}, true,
         "clip 2147483000,-2147483000,2147483647,647"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        RecordingInputPlatform platform;
        ScopedInputPlatformOverride use(platform);
        EXPECT_EQ(*CallBuiltin(Bi_MouseLockToRect, row.args).value, B(row.expected));
        EXPECT_EQ(platform.log, row.clip.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.clip});
    }
    RecordingInputPlatform platform;
    ScopedInputPlatformOverride use(platform);
    EXPECT_EQ(*CallBuiltin(Bi_MouseUnlock, {}).value, B(true));
    EXPECT_EQ(platform.log, std::vector<std::string>{"clip none"});
}

// The speed is clamped to 1 to 20 at full width. Cutting 1LL << 40 to 32 bits would give 0 and end
// at 1 instead of 20.
TEST(MouseStateBuiltinsTest, Speed) {
    RecordingInputPlatform platform;
    ScopedInputPlatformOverride use(platform);
    platform.speed = 12;
    EXPECT_EQ(*CallBuiltin(Bi_MouseGetSpeed, {}).value, I(12));
    EXPECT_EQ(*CallBuiltin(Bi_MouseSetSpeed, {I(1LL << 40)}).value, B(true));
    EXPECT_EQ(platform.speed, 20);
    EXPECT_EQ(*CallBuiltin(Bi_MouseSetSpeed, {I(-3)}).value, B(true));
    EXPECT_EQ(platform.speed, 1);
    platform.speed.reset();
    EXPECT_EQ(*CallBuiltin(Bi_MouseGetSpeed, {}).value, I(0));
}

}  // namespace
}  // namespace vn::scripting
