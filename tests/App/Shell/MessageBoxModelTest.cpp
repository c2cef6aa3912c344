/*
 * Checks the parts of the message box that need no window: which buttons each set shows, which
 * result stands for cancelling, and how heading and body become one text.
 */
#include <gtest/gtest.h>

#include "App/Shell/MessageBox.h"

namespace vn::app {
namespace {

TEST(MessageBoxModel, ButtonSetsAndTheirCancelResults) {
    // Unused button slots are zero and count gives the number in use. YesNo has no cancel button,
    // so its cancel result is No.
    const struct {
        MessageBoxButtons buttons;
        ButtonIds ids;
        int cancel;
    } kRows[] = {
        {MessageBoxButtons::Ok, {{1, 0, 0}, 1}, kResultOk},
        {MessageBoxButtons::OkCancel, {{1, 2, 0}, 2}, kResultCancel},
        {MessageBoxButtons::YesNo, {{6, 7, 0}, 2}, kResultNo},
        {MessageBoxButtons::YesNoCancel, {{6, 7, 2}, 3}, kResultCancel},
        {MessageBoxButtons::RetryCancel, {{4, 2, 0}, 2}, kResultCancel},
        {MessageBoxButtons::AbortRetryIgnore, {{3, 4, 5}, 3}, kResultAbort},
        {MessageBoxButtons::Close, {{8, 0, 0}, 1}, kResultClose},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(static_cast<int>(row.buttons));
        const ButtonIds ids = ButtonsOf(row.buttons);
        EXPECT_EQ(ids.count, row.ids.count);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ids.ids[i], row.ids.ids[i]);
        EXPECT_EQ(DefaultCancelResult(row.buttons), row.cancel);
        EXPECT_EQ(EffectiveCancelResult(row.buttons, {}), row.cancel);
        MessageBoxOptions chosen;
        chosen.cancelResult = kResultYes;
        // A chosen result wins for every set, even for Ok or Close, which have no such button.
        EXPECT_EQ(EffectiveCancelResult(row.buttons, chosen), kResultYes);
    }
}

TEST(MessageBoxModel, HeadingAndBodyJoinWithABlankLine) {
    EXPECT_EQ(JoinHeadingAndBody(u"Start?", u"Body"), u"Start?\n\nBody");
    // The blank line appears only between two non-empty parts.
    EXPECT_EQ(JoinHeadingAndBody(u"", u"Body"), u"Body");
    EXPECT_EQ(JoinHeadingAndBody(u"Start?", u""), u"Start?");
}

}  // namespace
}  // namespace vn::app
