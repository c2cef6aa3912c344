// The dialog builtins of a dry run: they check their arguments as the real ones do, log what would have
// been shown and answer at once; message boxes take the request's scripted answers 7 and 6 in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sandbox/SandboxBuiltinFixture.h"  // tests/Sandbox
#include "Sandbox/SandboxBuiltins.h"
#include "Sandbox/SimulatedDesktop.h"

namespace vn::sandbox {
namespace {

using scripting::BuiltinHandler;
using scripting::Value;
using test_support::ErrorText;
using test_support::Lines;
using test_support::TextValue;

// `count` item lines, each followed by a separator line.
std::u16string ItemLines(int count, bool separators = false) {
    // ItemLines(2, true) gives "item\n-\nitem\n-\n": the count is of items, so with separators
    // there are twice as many lines.
    std::u16string text;
    for (int i = 0; i < count; ++i) {
        text += u"item\n";
        if (separators) text += u"-\n";
    }
    return text;
}

// The scripted answers are Windows button ids, 7 for No and 6 for Yes. They wait in the world in
// the order added, and a box that is shown takes the next one.
class SandboxDialogBuiltins : public test_support::SandboxBuiltinFixture {
protected:
    SandboxDialogBuiltins() {
        EXPECT_TRUE(world_.AddMessageBoxAnswer(7));
        EXPECT_TRUE(world_.AddMessageBoxAnswer(6));
    }

    // The builtin takes the message ahead of the title, while the log joins them title first.
    std::u16string Box(std::u16string buttons, std::u16string icon = u"Question") {
        return Ok(&Sb_UIShowMessageBox, {TextValue(u"Send it?"), TextValue(u"Mail"), TextValue(std::move(buttons)),
                                         TextValue(std::move(icon))})
            .AsText();
    }
};

TEST_F(SandboxDialogBuiltins, MessageBoxesTakeTheScriptedAnswersInOrderThenTheirFirstButton) {
    EXPECT_EQ(Box(u"YesNo"), u"No");
    EXPECT_EQ(Box(u"YesNo"), u"Yes");
    // Both scripted answers are used up, so the set's first button answers.
    EXPECT_EQ(Box(u"YesNo"), u"Yes");
    // t4 is the length of "Mail" and tells where the title ends in the joined text. The a field
    // holds the id of the button answered, scripted or not.
    EXPECT_EQ(NewEffects(), (Lines{"box s2 i4 a7 t4 MailSend it?", "box s2 i4 a6 t4 MailSend it?",
                                   "box s2 i4 a6 t4 MailSend it?"}));
}

TEST_F(SandboxDialogBuiltins, AnAnswerThatFitsNoButtonIsUsedUpAndTheFirstButtonAnswers) {
    // Drops the two answers the fixture added. Assigning into the same object keeps the context's
    // pointer to world_ valid.
    world_ = SimulatedDesktop();
    ASSERT_TRUE(world_.AddMessageBoxAnswer(6));
    EXPECT_EQ(Box(u"OKCancel", u"None"), u"OK");
    EXPECT_EQ(Box(u"AbortRetryIgnore", u"Error"), u"Abort");
    // 6 is Yes, which OKCancel does not have, so that box answers OK (1). The answer is gone all
    // the same: the second box has none left and answers Abort (3).
    EXPECT_EQ(NewEffects(), (Lines{"box s1 i0 a1 t4 MailSend it?", "box s5 i3 a3 t4 MailSend it?"}));
}

TEST_F(SandboxDialogBuiltins, ArgumentsAreCheckedButtonsFirstAndNoAnswerIsUsedOnAFailure) {
    const std::string buttons = ErrorText(base::StringId::UnrecognizedMessageBoxButtons);
    const std::string icon = ErrorText(base::StringId::UnrecognizedMessageBoxIcon);
    const std::string noMenuItem = ErrorText(base::StringId::MenuItemsEmpty);
    const std::string tooManyMenuItems = ErrorText(base::StringId::MenuItemsTooMany);
    // Message and title stay fixed, so only the buttons and the icon can cause the error.
    const auto box = [](std::u16string b, std::u16string i) {
        return std::vector<Value>{TextValue(u"m"), TextValue(u"t"), TextValue(std::move(b)), TextValue(std::move(i))};
    };
    const auto picker = [](std::u16string items) {
        return std::vector<Value>{TextValue(u"p"), TextValue(u"t"), TextValue(std::move(items))};
    };
    const struct {
        const char* name;
        BuiltinHandler handler;
        std::vector<Value> args;
        std::string error;
    } kRows[] = {
        {"okcancel", &Sb_UIShowMessageBox, box(u"okcancel", u"None"), buttons},
        {"info", &Sb_UIShowMessageBox, box(u"OK", u"info"), icon},
        {"both wrong", &Sb_UIShowMessageBox, box(u"Yes", u"info"), buttons},
        {"separator only", &Sb_UIShowMenu, {TextValue(u"-")}, noMenuItem},
        {"empty menu", &Sb_UIShowMenu, {TextValue(u"\n\n")}, noMenuItem},
        {"101 menu lines", &Sb_UIShowMenu, {TextValue(ItemLines(101, true))}, tooManyMenuItems},
        {"empty picker", &Sb_UIShowListPicker, picker(u"\r\n"), ErrorText(base::StringId::ListItemsEmpty)},
        {"5001 items", &Sb_UIShowListPicker, picker(ItemLines(5001)), ErrorText(base::StringId::ListItemsTooMany)},
        {"5001 choices", &Sb_UIShowInputBoxWithChoices,
         {TextValue(u"p"), TextValue(u"t"), TextValue(ItemLines(5001)), TextValue(u"d")},
         ErrorText(base::StringId::ListItemsTooMany)},
    };
    // The "both wrong" row settles the order of the checks: with a bad button set and a bad icon,
    // the buttons' error is reported.
    for (const auto& row : kRows) EXPECT_EQ(Error(row.handler, row.args), row.error) << row.name;
    EXPECT_TRUE(NewEffects().empty());
    // A failed call must not take an answer: had one of the rows used it up, this box would say
    // Yes.
    EXPECT_EQ(Box(u"YesNo"), u"No") << "the first scripted answer is still there";
}

TEST_F(SandboxDialogBuiltins, MenusAndPickersAnswerAsDismissedAndLogTheItemsAsWritten) {
    // 100 items with their separators make 200 lines and are accepted, while 101 items fail above:
    // separators do not count towards the limit.
    const std::u16string menu = ItemLines(100, true);
    EXPECT_EQ(Ok(&Sb_UIShowMenu, {TextValue(menu)}).AsInteger(), -1);
    // Nobody is there to choose, so the answer is -1, as for a dismissed menu. The log keeps the
    // first 256 units of the raw text, separators included.
    EXPECT_EQ(NewEffects(), (Lines{"choices -1 " + base::Utf16ToUtf8(menu.substr(0, 256))}));
    // 5000 items is the largest list accepted; one more fails in the test above.
    EXPECT_EQ(Ok(&Sb_UIShowListPicker, {TextValue(u"Pick"), TextValue(u"Title"), TextValue(ItemLines(5000))}).AsInteger(), -1);
    EXPECT_EQ(NewEffects(), (Lines{"choices -1 " + base::Utf16ToUtf8(ItemLines(5000).substr(0, 256))}))
        << "the prompt and title are not logged";
}

TEST_F(SandboxDialogBuiltins, InputBoxesAnswerTheirDefaultTextWhole) {
    const std::u16string longDefault(400, u'd');
    // The default comes back with all 400 units although logged text is cut at 256: the limit
    // applies to the log and not to the script's value.
    EXPECT_EQ(Ok(&Sb_UIShowInputBox, {TextValue(u"Name?"), TextValue(u""), TextValue(longDefault)}).AsText(), longDefault);
    // An empty list of suggestions is accepted here, whereas the list picker fails on an empty
    // list.
    EXPECT_EQ(Ok(&Sb_UIShowInputBoxWithChoices, {TextValue(u"City?"), TextValue(u"Trip"), TextValue(u""), TextValue(u"Oslo")})
                  .AsText(),
              u"Oslo");
    EXPECT_EQ(NewEffects(), (Lines{"input t0 Name?", "input t4 TripCity?"})) << "the suggestions are not logged";
}

TEST_F(SandboxDialogBuiltins, LongTitlesKeep64UnitsAheadOfTheMessageAndAFullLogFailsTheBox) {
    const std::u16string title(100, u't');
    const std::u16string message(300, u'm');
    EXPECT_EQ(Ok(&Sb_UIShowMessageBox, {TextValue(message), TextValue(title), TextValue(u"OK"), TextValue(u"None")}).AsText(),
              u"OK");
    ASSERT_EQ(world_.Effects().size(), 1u);
    EXPECT_EQ(world_.Effects()[0].height, 64);
    // The title is cut to 64 units and the message gets the rest of the 256, here 192 of its 300,
    // so a long title cannot push the message out of the log.
    EXPECT_EQ(world_.Effects()[0].text, std::u16string(64, u't') + std::u16string(192, u'm'));
    (void)NewEffects();

    // With no room left the world is stopped, so the box fails and does not answer without a
    // record.
    FillTheLog();
    EXPECT_EQ(Error(&Sb_UIShowMessageBox, {TextValue(u"m"), TextValue(u"t"), TextValue(u"YesNo"), TextValue(u"None")}),
              ErrorText(base::StringId::RunStepLimitExceeded));
}

}  // namespace
}  // namespace vn::sandbox
