/*
 * Checks the table of messages the main window handles: each id must be unique, lie in a fixed
 * range above the base and avoid the offsets listed as foreign. It also pins which messages carry
 * a token in place of their data and which carry a plain value. Two ids are fixed to exact
 * numbers.
 */
#include "App/Shell/MainWindowMessages.h"

#include <gtest/gtest.h>

#include <set>

namespace vn::app {
namespace {

TEST(MainWindowMessages, IdsAreDistinctPrivateAndOffOtherWindowsOffsets) {
    // Offsets used by other windows of the program, or not at all.
    const std::set<std::uint32_t> kForeign = {0x00, 0x02, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x1A};
    std::set<std::uint32_t> seen;
    for (const auto& info : kMainWindowMessages) {
        SCOPED_TRACE(std::string(info.name));
        const std::uint32_t id = MessageId(info.message);
        // insert reports false for an id already seen, which is how a duplicate shows.
        EXPECT_TRUE(seen.insert(id).second);
        EXPECT_GE(id, kAppMessageBase);
        EXPECT_LT(id, kAppMessageBase + 0x40);
        // The foreign list holds offsets, so the base is subtracted before the lookup.
        EXPECT_FALSE(kForeign.contains(id - kAppMessageBase));
    }
}

TEST(MainWindowMessages, PayloadsTravelAsTokens) {
    const struct {
        MainWindowMessage message;
        MessagePayload payload;
    } kRows[] = {
        {MainWindowMessage::MainThreadCall, MessagePayload::Token},
        {MainWindowMessage::SwitchGestureProfile, MessagePayload::Token},
        {MainWindowMessage::MinimizeWindowToTray, MessagePayload::Token},
        {MainWindowMessage::WindowHiddenByScript, MessagePayload::Token},
        {MainWindowMessage::HandBackDrawButton, MessagePayload::Token},
        {MainWindowMessage::OpenConsole, MessagePayload::Token},
        {MainWindowMessage::WindowShownByScript, MessagePayload::Value},  // a handle, never dereferenced
        {MainWindowMessage::SetEnabledState, MessagePayload::Value},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(MessageId(row.message));
        // Without this flag, a message absent from the table would pass, because the inner check
        // would never execute.
        bool found = false;
        for (const auto& info : kMainWindowMessages)
            if (info.message == row.message) {
                found = true;
                EXPECT_EQ(info.payload, row.payload);
            }
        EXPECT_TRUE(found);
    }
    // Literal numbers catch a renumbering that the range and uniqueness checks above would let
    // through.
    EXPECT_EQ(MessageId(MainWindowMessage::MainThreadCall), 0x8018u);
    EXPECT_EQ(MessageId(MainWindowMessage::SwitchGestureProfile), 0x8017u);
}

}  // namespace
}  // namespace vn::app
