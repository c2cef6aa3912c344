/*
 * Checks the rules beneath the mouse builtins without touching the real mouse: which button a
 * script's number means, how wide coordinates are narrowed, and when a changed pointer speed is
 * put back. The speed tests run a MouseSpeedRestore against a recording platform, whose speed
 * field stands for the system setting and whose log shows what was written. The order there is
 * SetSpeed first, then RestoreAtExit, with any change by the user made in between.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Builtins/Mouse/MouseButtons.h"
#include "Builtins/Mouse/MouseSpeedRestore.h"
#include "../SynthesisedInput/RecordingInputPlatform.h"

namespace vn::scripting {
namespace {

// Numbers 0 to 4 name fixed buttons and ignore the swap, while 5 and 6 follow it: 5 is left
// normally and right when swapped. 1LL << 40 has to be refused at full width, since its low 32
// bits are 0 and would pass for the left button.
TEST(MouseButtonsTest, ResolvesButtonsAndTheSwap) {
    const ResolvedMouseButton left{0, 1}, right{1, 2}, middle{2, 4}, x1{3, 5}, x2{4, 6};
    const struct {
        std::int64_t button;
        bool swapped;
        std::optional<ResolvedMouseButton> events;
    } kRows[] = {
        {0, false, left},  {1, false, right}, {2, false, middle}, {3, false, x1},     {4, false, x2},
        {5, false, left},  {6, false, right}, {5, true, right},   {6, true, left},    {0, true, left},
        {1, true, right},  {7, false, {}},    {-1, false, {}},    {1LL << 40, false, {}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.button);
        EXPECT_EQ(ResolveMouseButton(row.button, row.swapped), row.events);
    }
}

// A plain cast would keep the low 32 bits and turn 10^12 into -727379968, on the opposite side of
// the screen.
TEST(MouseButtonsTest, SaturatesCoordinates) {
    EXPECT_EQ(SaturateToInt32(1'000'000'000'000), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(SaturateToInt32(-1'000'000'000'000), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(SaturateToInt32(-5), -5);
}

// SPI_SETMOUSESPEED cannot be tried for real under Wine (it stores 0), so the rules are checked here.
TEST(MouseSpeedRestoreTest, ClampsAndRestoresTheSpeedBeforeTheFirstChange) {
    testing::RecordingInputPlatform platform;
    platform.speed = 10;
    MouseSpeedRestore record;
    EXPECT_TRUE(record.SetSpeed(platform, 0));
    EXPECT_EQ(platform.speed, 1);
    EXPECT_TRUE(record.SetSpeed(platform, 99));
    EXPECT_EQ(platform.speed, 20);
    // Goes back to 10, the speed before the first change, not to the 1 that the second call
    // replaced. The restore is logged as quiet, where the two sets were broadcast.
    record.RestoreAtExit(platform);
    EXPECT_EQ(platform.speed, 10);
    EXPECT_EQ(platform.log, (std::vector<std::string>{"speed 1 broadcast", "speed 20 broadcast", "speed 10 quiet"}));
}

// The speed is restored only while it still has the value that was set, here 15. A 7 found at exit
// is the user's choice and stays, and a 10 needs no write. A set that failed leaves nothing to
// undo.
TEST(MouseSpeedRestoreTest, LeavesASpeedTheUserChanged) {
    const struct {
        const char* name;
        int userSpeedAfter;  // 0: untouched
        bool setWorks;
        bool expectRestore;
    } kRows[] = {
        {"untouched", 0, true, true},
        {"user changed it", 7, true, false},
        {"user set it back", 10, true, false},
        {"set failed", 0, false, false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        testing::RecordingInputPlatform platform;
        platform.speed = 10;
        platform.speedWorks = row.setWorks;
        MouseSpeedRestore record;
        EXPECT_EQ(record.SetSpeed(platform, 15), row.setWorks);
        if (row.userSpeedAfter != 0) platform.speed = row.userSpeedAfter;
        // Drops the entries made by SetSpeed, so that whatever the log holds afterwards comes from
        // the restore.
        platform.log.clear();
        // Lets writes work again for the failed row, so an empty log there means that no restore
        // was tried, not that the platform refused it.
        platform.speedWorks = true;
        record.RestoreAtExit(platform);
        EXPECT_EQ(!platform.log.empty(), row.expectRestore);
    }
}

// Without a speed read beforehand there is no value to go back to, so the restore does nothing.
TEST(MouseSpeedRestoreTest, NothingWhenTheSpeedCannotBeRead) {
    testing::RecordingInputPlatform platform;
    platform.speed = std::nullopt;
    MouseSpeedRestore record;
    EXPECT_TRUE(record.SetSpeed(platform, 5));  // the set itself worked
    platform.log.clear();
    record.RestoreAtExit(platform);
    EXPECT_TRUE(platform.log.empty());
}

}  // namespace
}  // namespace vn::scripting
