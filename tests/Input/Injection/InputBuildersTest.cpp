/*
 * Checks the functions that turn keys, text and mouse actions into input records, without sending
 * anything. Most tests walk a table of inputs and compare the record fields with the values
 * SendInput expects. The key, text and move records must carry the program's own tag, while
 * markers carry the tag they are given. For text, Describe first checks the raw press and release
 * pairs and then shortens each to a string, so the tables stay readable.
 */
#include <gtest/gtest.h>

#include "Input/Injection/InjectedInputTags.h"
#include "Input/Injection/InputBuilders.h"

namespace vn::input {
namespace {

TEST(InputBuildersTest, ExtendedKeysAreExactlyTheListedOnes) {
    const std::uint32_t kExtended[] = {3, 33, 34, 35, 36, 37, 38, 39, 40, 44, 45, 46, 91, 92, 93, 111, 144, 163, 165};
    // The sweep goes on past 255, so codes outside the virtual-key range must also come back as
    // not extended.
    for (std::uint32_t key = 0; key < 300; ++key) {
        SCOPED_TRACE(key);
        const bool listed = std::find(std::begin(kExtended), std::end(kExtended), key) != std::end(kExtended);
        EXPECT_EQ(scripting::IsExtendedKey(key), listed);
    }
    EXPECT_FALSE(scripting::IsExtendedKey(13));  // Enter
}

TEST(InputBuildersTest, KeyRecordsCarryTheTagAndFlags) {
    // Release and extended are separate bits that add up: letting go of Left (37) needs both,
    // letting go of Enter (13) only the key-up bit.
    const struct { std::uint16_t key; bool release; std::uint32_t flags; } kRows[] = {
        {13, false, 0}, {13, true, kKeyEventKeyUp}, {163, false, kKeyEventExtendedKey},
        {37, true, kKeyEventExtendedKey | kKeyEventKeyUp}, {'A', false, 0}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.key);
        const InputRecord record = MakeKeyRecord(row.key, row.release);
        EXPECT_EQ(record.type, InputRecordType::Keyboard);
        EXPECT_EQ(record.ki.wVk, row.key);
        // The key is named by wVk alone, so the scan code stays 0.
        EXPECT_EQ(record.ki.wScan, 0);
        EXPECT_EQ(record.ki.dwFlags, row.flags);
        EXPECT_EQ(record.ki.time, 0u);
        EXPECT_EQ(record.ki.dwExtraInfo, kOwnInputTag);
    }
}

// Each group as a compact string: "E" an Enter group, "u:XXXX" a Unicode group of that unit.
std::vector<std::string> Describe(const std::vector<scripting::InputGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& group : groups) {
        EXPECT_EQ(group.size(), 2u);
        // The checks above do not stop the test, so a group of the wrong size is skipped before
        // group[1] is read. Its missing string then also fails the comparison in the caller.
        if (group.size() != 2) continue;
        const auto& down = group[0].ki;
        const auto& up = group[1].ki;
        EXPECT_EQ(down.dwExtraInfo, kOwnInputTag);
        EXPECT_EQ(up.dwExtraInfo, kOwnInputTag);
        // The release must repeat the flags of the press and add only the key-up bit.
        EXPECT_EQ(up.dwFlags, down.dwFlags | kKeyEventKeyUp);
        if (down.wVk == 13) {
            EXPECT_EQ(down.dwFlags, 0u);  // Enter is not extended
            out.push_back("E");
        } else {
            EXPECT_EQ(down.dwFlags, kKeyEventUnicode);
            // For Unicode input the virtual key must be 0, and the UTF-16 unit travels in wScan.
            EXPECT_EQ(down.wVk, 0);
            EXPECT_EQ(up.wScan, down.wScan);
            char text[16];
            std::snprintf(text, sizeof text, "u:%04X", down.wScan);
            out.push_back(text);
        }
    }
    return out;
}

TEST(InputBuildersTest, UnicodeTextBecomesOneGroupPerUnitOrLineBreak) {
    const struct { std::u16string text; std::vector<std::string> groups; } kRows[] = {
        {u"a\r\nb", {"u:0061", "E", "u:0062"}},
        {u"a\r\rb", {"u:0061", "E", "E", "u:0062"}},
        {u"\n", {"E"}},
        {u"\n\r", {"E", "E"}},
        {u"", {}},
        {u"\xE9", {"u:00E9"}},
        {u"\U0001F600", {"u:D83D", "u:DE00"}},
    };
    // Only CR followed by LF joins into one Enter; "\n\r" and "\r\r" give two. U+1F600 lies
    // outside 16 bits, so it becomes the surrogates D83D and DE00, each with its own press and
    // release.
    for (const auto& row : kRows) {
        SCOPED_TRACE(testing::PrintToString(row.groups));
        EXPECT_EQ(Describe(scripting::BuildUnicodeTextInput(row.text)), row.groups);
    }
}

TEST(InputBuildersTest, AbsoluteMovesScaleOverTheVirtualScreen) {
    const struct { ScreenPoint point; ScreenRect screen; std::int32_t dx, dy; } kRows[] = {
        {{0, 0}, {0, 0, 1280, 800}, 0, 0},
        {{1279, 799}, {0, 0, 1280, 800}, 65535, 65535},
        {{640, 400}, {0, 0, 1280, 800}, 32793, 32808},
        {{-1920, 0}, {-1920, 0, 1280, 1080}, 0, 0},
        {{5, 5}, {0, 0, 1, 1}, 0, 0},  // below two pixels
    };
    // The offset from the screen's left or top edge is scaled by 65535 / (size - 1) and cut down,
    // not rounded: 400 * 65535 / 799 = 32808.5 gives 32808. A one-pixel screen would divide by
    // zero, so it yields 0.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.point.x);
        const InputRecord record = MakeAbsoluteMouseMove(row.point, row.screen);
        EXPECT_EQ(record.type, InputRecordType::Mouse);
        // This is MOUSEEVENTF_MOVE (0x0001) with VIRTUALDESK (0x4000) and ABSOLUTE (0x8000), which
        // makes the coordinates span all monitors.
        EXPECT_EQ(record.mi.dwFlags, 0xC001u);
        EXPECT_EQ(record.mi.dx, row.dx);
        EXPECT_EQ(record.mi.dy, row.dy);
        EXPECT_EQ(record.mi.dwExtraInfo, kOwnInputTag);
    }
}

TEST(InputBuildersTest, ButtonFlagsFollowTheSwap) {
    const struct { std::uint32_t button; bool swapped; ButtonFlags flags; } kRows[] = {
        {0, false, {kMouseEventLeftDown, kMouseEventLeftUp, 0}},
        {1, false, {kMouseEventRightDown, kMouseEventRightUp, 0}},
        {0, true, {kMouseEventRightDown, kMouseEventRightUp, 0}},
        {1, true, {kMouseEventLeftDown, kMouseEventLeftUp, 0}},
        {2, true, {kMouseEventMiddleDown, kMouseEventMiddleUp, 0}},
        {3, false, {kMouseEventXDown, kMouseEventXUp, kXButton1}},
        {4, false, {kMouseEventXDown, kMouseEventXUp, kXButton2}},
        {9, false, {kMouseEventRightDown, kMouseEventRightUp, 0}},
    };
    // Swapping exchanges only buttons 0 and 1; the middle button keeps its flags. Both X buttons
    // share the same flags and differ only in mouseData, and an unknown number such as 9 is
    // treated as the right button.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.button);
        const ButtonFlags flags = ButtonInputFlags(row.button, row.swapped);
        EXPECT_EQ(flags.press, row.flags.press);
        EXPECT_EQ(flags.release, row.flags.release);
        EXPECT_EQ(flags.mouseData, row.flags.mouseData);
    }
}

TEST(InputBuildersTest, MarkerAndWheelRecords) {
    const InputRecord marker = MakeMarkerRecord(kCompletionAppliedMarkerTag);
    EXPECT_EQ(marker.ki.wVk, kMarkerVirtualKey);
    // A marker is a lone release, so it never leaves a key down.
    EXPECT_EQ(marker.ki.dwFlags, kKeyEventKeyUp);
    EXPECT_EQ(marker.ki.dwExtraInfo, kCompletionAppliedMarkerTag);
    const InputRecord wheel = MakeWheelRecord(true, -120);
    EXPECT_EQ(wheel.mi.dwFlags, kMouseEventHWheel);
    // The wheel amount is signed but is stored in an unsigned field, so -120 wraps to 4294967176.
    EXPECT_EQ(wheel.mi.mouseData, static_cast<std::uint32_t>(-120));
    EXPECT_TRUE(IsReplayedKeyTag(0x564E6740));
    // The last tag of the range: 0x40 to 0x5F is 32 values, and 0x60 is the first one outside.
    EXPECT_TRUE(IsReplayedKeyTag(0x564E675F));
    EXPECT_FALSE(IsReplayedKeyTag(0x564E6760));
    EXPECT_FALSE(IsReplayedKeyTag(kOwnInputTag));
}

}  // namespace
}  // namespace vn::input
