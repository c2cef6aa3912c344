/*
 * Checks that a password buffer hands its text over on a move and keeps nothing, and that the wipe
 * helpers leave strings empty.
 */
#include "Storage/SecurePasswordBuffer.h"

#include <gtest/gtest.h>

namespace vn::config {
namespace {

TEST(SecurePasswordBuffer, MovingEmptiesTheSource) {
    // Empty, short and long texts, because a move may copy inline storage but hand over a heap
    // block.
    const std::u16string_view kPasswords[] = {u"", u"short", u"a much longer password than fits inline"};
    for (const std::u16string_view password : kPasswords) {
        SCOPED_TRACE(password.size());
        SecurePasswordBuffer source(password);
        EXPECT_EQ(source.View(), password);
        SecurePasswordBuffer moved(std::move(source));
        EXPECT_EQ(moved.View(), password);
        EXPECT_TRUE(source.Empty());  // NOLINT(bugprone-use-after-move): the contract under test
        SecurePasswordBuffer assigned(u"old");
        assigned = std::move(moved);
        EXPECT_EQ(assigned.View(), password);
        EXPECT_TRUE(moved.Empty());  // NOLINT(bugprone-use-after-move)
    }
}

TEST(SecurePasswordBuffer, WipingOverwritesAndEmpties) {
    std::u16string text = u"secret";
    // Taken before the wipe, since afterwards the string is empty and only this pointer still
    // reaches the six old characters.
    const char16_t* data = text.data();
    WipeText(text);
    EXPECT_TRUE(text.empty());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(data[i], u'\0');  // the short text's own buffer
    std::string bytes = "plain text";
    WipeBytes(bytes);
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace vn::config
