/*
 * Checks what a message box will contain and return, without opening one. A button set gives the
 * buttons and the result of cancelling, the options may override the cancel result and the default
 * button, and heading, text and icon decide which rows appear. Rows are told apart by fixed ids
 * rather than by position, since rows with no content are left out. The last test covers the
 * licence text, which is brought to one form of line ends before it is shown.
 */
#include "Presentation/Dialogs/MessageBox.h"

#include <gtest/gtest.h>

#include "Presentation/Dialogs/LicenseTerms.h"

namespace vn::app {
namespace {

using dialogs::DialogIcon;
using dialogs::DialogRowKind;

// The numbers are the Windows dialog ids, such as 1 for OK, 2 for Cancel and 7 for No. A set
// without a Cancel button cancels with one of its own results, such as No for set 2. The unknown
// set 42 gets a lone OK button yet cancels with Cancel.
TEST(MessageBoxModel, ButtonSetsAndTheirCancelResults) {
    const struct {
        int set;
        std::vector<int> results;
        int cancel;
    } kRows[] = {
        {0, {1}, kResultOk},       {1, {1, 2}, kResultCancel},    {2, {6, 7}, kResultNo},
        {3, {6, 7, 2}, kResultCancel}, {4, {4, 2}, kResultCancel}, {5, {3, 4, 5}, kResultAbort},
        {6, {8}, kResultClose},    {42, {1}, kResultCancel},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.set);
        const auto set = static_cast<MessageBoxButtonSet>(row.set);
        std::vector<int> results;
        for (const auto& button : ButtonsOf(set)) results.push_back(button.result);
        EXPECT_EQ(results, row.results);
        EXPECT_EQ(EffectiveCancelResult(set, {}), row.cancel);
        MessageBoxOptions chosen;
        // A chosen result replaces the set's own even where the set has no such button, as with
        // Yes for set 0.
        chosen.cancelResult = kResultYes;
        EXPECT_EQ(EffectiveCancelResult(set, chosen), kResultYes);
    }
}

// Primary and default are separate flags: making No the default moves the Enter key's target but
// leaves Yes as the primary button. A result that no button has, such as 99, falls back to index
// 0.
TEST(MessageBoxModel, TheDefaultButtonIsTheLastMatchAndTheFirstStaysPrimary) {
    MessageBoxOptions options;
    options.defaultButton = kResultNo;
    const auto rows = BuildMessageBoxRows(u"Body", MessageBoxButtonSet::YesNo, MessageBoxIcon::None, options);
    ASSERT_EQ(rows.size(), 2u);
    const auto& buttons = rows[1].buttons;
    ASSERT_EQ(rows[1].kind, DialogRowKind::ButtonRow);
    EXPECT_EQ(rows[1].id, 6);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].text, u"Yes");
    EXPECT_TRUE(buttons[0].primary);
    EXPECT_FALSE(buttons[0].isDefault);
    EXPECT_EQ(buttons[1].text, u"No");
    EXPECT_FALSE(buttons[1].primary);
    EXPECT_TRUE(buttons[1].isDefault);
    EXPECT_EQ(DefaultButtonIndex(MessageBoxButtonSet::YesNoCancel, 99), 0);
    EXPECT_EQ(DefaultButtonIndex(MessageBoxButtonSet::YesNoCancel, kResultCancel), 2);
}

// With an icon, the heading, or the text if the heading is empty, goes into the icon's row 1.
// Without one, a heading gets row 2. Row 3 appears only for text that has not already been used
// beside the icon.
TEST(MessageBoxModel, MessageRowsByHeadingTextAndIcon) {
    const struct {
        std::u16string_view heading, text;
        MessageBoxIcon icon;
        std::vector<std::pair<int, DialogRowKind>> rows;
        std::u16string_view firstText;
    } kRows[] = {
        {u"Title", u"Body", MessageBoxIcon::Warning, {{1, DialogRowKind::IconText}, {3, DialogRowKind::Text}}, u"Title"},
        {u"", u"Body", MessageBoxIcon::Error, {{1, DialogRowKind::IconText}}, u"Body"},
        {u"Title", u"", MessageBoxIcon::Information, {{1, DialogRowKind::IconText}}, u"Title"},
        {u"Title", u"Body", MessageBoxIcon::None, {{2, DialogRowKind::Heading}, {3, DialogRowKind::Text}}, u"Title"},
        {u"", u"Body", MessageBoxIcon::None, {{3, DialogRowKind::Text}}, u"Body"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(static_cast<int>(row.icon));
        std::vector<dialogs::DialogRow> rows;
        BuildMessageRows(rows, row.heading, row.text, row.icon);
        // This must stop the test on a mismatch, because the loop indexes both lists and the line
        // after it reads row 0.
        ASSERT_EQ(rows.size(), row.rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].id, row.rows[i].first);
            EXPECT_EQ(rows[i].kind, row.rows[i].second);
        }
        EXPECT_EQ(rows[0].text, row.firstText);
    }
    std::vector<dialogs::DialogRow> warning, question;
    BuildMessageRows(warning, u"", u"x", MessageBoxIcon::Warning);
    BuildMessageRows(question, u"", u"x", MessageBoxIcon::Question);
    EXPECT_EQ(warning[0].icon, DialogIcon::Warning);
    EXPECT_EQ(warning[0].glyph, 0);
    // A question borrows the Neutral icon, so its row has to carry a glyph of its own; the warning
    // leaves the glyph at 0.
    EXPECT_EQ(question[0].icon, DialogIcon::Neutral);
    EXPECT_EQ(question[0].glyph, 0xE9CE);
}

TEST(MessageBoxModel, AMessageDialogListsDetailsThenTheBoxThenChoices) {
    MessageDialog dialog;
    dialog.text = u"Explanation";
    // A detail makes two rows, label then value, numbered from 100: the second pair gets 102 and
    // 103. Three pairs thus end at 105, before the box's heading (4) and the box (5).
    dialog.details = {{u"A", u"C:\\a"}, {u"B", u"C:\\b"}, {u"C", u"C:\\c"}};
    dialog.detailsHeading = u"Details:";
    dialog.detailsText = u"line\nline";
    dialog.choices = {{2001, u"Browse", u"Find it"}, {2002, u"Close", u""}};
    const auto rows = dialog.BuildRows();
    std::vector<int> ids;
    for (const auto& row : rows) ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<int>{3, 100, 101, 102, 103, 104, 105, 4, 5, 2001, 2002}));
    EXPECT_TRUE(rows[1].muted);
    EXPECT_EQ(rows[2].kind, DialogRowKind::ValueText);
    EXPECT_EQ(rows[2].text, u"C:\\a");
    EXPECT_TRUE(rows[7].muted);
    EXPECT_EQ(rows[8].kind, DialogRowKind::ReadOnlyBox);
    EXPECT_EQ(rows[8].maxHeightPercent, 25);
    EXPECT_EQ(rows[9].kind, DialogRowKind::Choice);
    EXPECT_EQ(rows[9].detail, u"Find it");
}

TEST(MessageBoxModel, JoinLinesWithMoreShowsTenLines) {
    std::vector<std::u16string> lines;
    // Twelve lines, "line a" to "line l", exceed the limit of ten by two. Exactly ten lines get no
    // closing remark.
    for (int i = 1; i <= 12; ++i) lines.push_back(u"line " + std::u16string(1, static_cast<char16_t>(u'a' + i - 1)));
    const std::vector<std::u16string> ten(lines.begin(), lines.begin() + 10);
    std::u16string expectedTen;
    for (const auto& line : ten) expectedTen += (expectedTen.empty() ? u"" : u"\n") + line;
    EXPECT_EQ(JoinLinesWithMore(ten), expectedTen);
    EXPECT_EQ(JoinLinesWithMore(lines), expectedTen + u"\n...and 2 more");
    // Empty lines at the start leave no blank lines behind.
    EXPECT_EQ(JoinLinesWithMore({u"", u"", u"x", u"y"}), u"x\ny");
    EXPECT_EQ(JoinLinesWithMore({}), u"");
}

TEST(LicenseTerms, LineEndsAndAByteOrderMarkGiveOneText) {
    const std::u16string expected = u"1. One\r\n\r\n2. Two \u00E9\r\n";
    // Bare line feeds become CR LF, and existing pairs are not doubled. The third literal is split
    // after the byte order mark because a hex escape takes in as many hex digits as follow, so the
    // "1" would become part of it.
    for (std::string_view bytes : {std::string_view("1. One\n\n2. Two \xC3\xA9\n"),
                                   std::string_view("1. One\r\n\r\n2. Two \xC3\xA9\r\n"),
                                   std::string_view("\xEF\xBB\xBF" "1. One\r\n\r\n2. Two \xC3\xA9\n")}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(NormalizeLicenseTermsText(bytes), expected);
    }
    EXPECT_EQ(NormalizeLicenseTermsText(""), u"");
}

}  // namespace
}  // namespace vn::app
