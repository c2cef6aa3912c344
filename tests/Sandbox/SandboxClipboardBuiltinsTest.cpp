// The clipboard builtins of a dry run, on a world whose request brought no clipboard text and one
// window, "notes.txt - Editor", in the foreground.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sandbox/SandboxBuiltinFixture.h"  // tests/Sandbox
#include "Sandbox/SandboxBuiltins.h"
#include "Sandbox/SimulatedDesktop.h"

namespace vn::sandbox {
namespace {

using test_support::Integer;
using test_support::Lines;
using test_support::TextValue;

// Drives the clipboard handlers against one simulated world and checks what each call leaves in
// three places: the returned value, the effect log and the sequence number. Clipboard, saved copy,
// clock and sequence carry over from call to call within a test, so the order of the statements
// matters. NewEffects returns only what was logged since its last call, so each expected list
// covers just the calls in between.
constexpr std::int32_t kEditor = 7;

class SandboxClipboardBuiltins : public test_support::SandboxBuiltinFixture {
protected:
    // The window has to be in the world before it can be brought to the foreground. EXPECT is used
    // because the fatal ASSERT macros return from the function, which a constructor does not
    // allow.
    SandboxClipboardBuiltins() {
        EXPECT_TRUE(world_.AddWindow(test_support::WindowSpec(kEditor, u"notes.txt - Editor", {0, 0, 800, 600})));
        EXPECT_TRUE(world_.SetForegroundWindow(kEditor));
    }

    // A fresh world starts at 1, and the tests count upwards from there.
    std::int64_t Sequence() { return Ok(&Sb_ClipboardGetSequenceNumber).AsInteger(); }
    bool Has(std::int64_t kind) { return Ok(&Sb_ClipboardHasFormat, {Integer(kind)}).AsBool(); }
};

TEST_F(SandboxClipboardBuiltins, EachFormatIsReadOnlyAsItselfAndTheKindsAskAboutTheRightCodes) {
    EXPECT_EQ(Ok(&Sb_ClipboardGetText).AsText(), u"");
    EXPECT_FALSE(Has(0));
    EXPECT_EQ(Sequence(), 1);

    const struct {
        scripting::BuiltinHandler set;
        int code;
        bool text, html, rtf;  // ClipboardHasFormat 0, 2 and 3 afterwards
    } kRows[] = {
        {&Sb_ClipboardSetText, 1, true, false, false},
        {&Sb_ClipboardSetHtml, 3, false, true, false},  // HTML is kind 2 but code 3
        {&Sb_ClipboardSetRtf, 2, false, false, true},   // RTF is kind 3 but code 2
    };
    std::int64_t sequence = 1;
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.code);
        // The rows share one world, so each set must also drop the format the row before it left
        // behind. Reading a format that is not there gives empty text and not a failure.
        EXPECT_TRUE(Ok(row.set, {TextValue(u"<b>x</b>")}).AsBool());
        EXPECT_EQ(NewEffects(), (Lines{"clip " + std::to_string(row.code) + " <b>x</b>"}));
        // One step for each set: 2, 3 and 4 after the three rows.
        EXPECT_EQ(Sequence(), ++sequence);
        EXPECT_EQ(Has(0), row.text);
        EXPECT_EQ(Has(2), row.html);
        EXPECT_EQ(Has(3), row.rtf);
        EXPECT_FALSE(Has(1));
        EXPECT_FALSE(Has(4));
        EXPECT_EQ(Ok(&Sb_ClipboardGetText).AsText(), row.text ? u"<b>x</b>" : u"");
        EXPECT_EQ(Ok(&Sb_ClipboardGetHtml).AsText(), row.html ? u"<b>x</b>" : u"");
        EXPECT_EQ(Ok(&Sb_ClipboardGetRtf).AsText(), row.rtf ? u"<b>x</b>" : u"");
    }
    // Kinds 0 to 4 are answered with true or false; 5 and -1 lie just outside and fail the call.
    EXPECT_EQ(Error(&Sb_ClipboardHasFormat, {Integer(5)}), test_support::ErrorText(base::StringId::ClipboardFormatInvalid));
    EXPECT_EQ(Error(&Sb_ClipboardHasFormat, {Integer(-1)}), test_support::ErrorText(base::StringId::ClipboardFormatInvalid));
    EXPECT_EQ(Sequence(), sequence) << "reads change nothing";
    EXPECT_TRUE(NewEffects().empty());
}

TEST_F(SandboxClipboardBuiltins, EveryChangeCountsOnceAndSavingCountsNothing) {
    EXPECT_TRUE(Ok(&Sb_ClipboardSetText, {TextValue(u"")}).AsBool());
    EXPECT_TRUE(Has(0)) << "an empty text is still text";
    EXPECT_EQ(Sequence(), 2);
    // Nothing has been saved yet, but the restore still counts as a change: 2 becomes 3, logged
    // with code 0 and no text.
    EXPECT_TRUE(Ok(&Sb_ClipboardRestore).AsBool());
    EXPECT_EQ(Sequence(), 3);
    EXPECT_EQ(NewEffects(), (Lines{"clip 1 ", "clip 0 "})) << "restoring before any save empties the clipboard";

    EXPECT_TRUE(Ok(&Sb_ClipboardSetRtf, {TextValue(u"{\\rtf1 saved}")}).AsBool());
    // The set made the sequence 4 and the save leaves it there; the clear makes it 5 and the
    // restore 6. The saved copy keeps its format, so it comes back as RTF.
    EXPECT_TRUE(Ok(&Sb_ClipboardSave).AsBool());
    EXPECT_EQ(Sequence(), 4);
    EXPECT_TRUE(Ok(&Sb_ClipboardClear).AsBool());
    EXPECT_TRUE(Ok(&Sb_ClipboardRestore).AsBool());
    EXPECT_EQ(Sequence(), 6);
    EXPECT_EQ(NewEffects(), (Lines{"clip 2 {\\rtf1 saved}", "clip 0 ", "clip 2 {\\rtf1 saved}"}));
    EXPECT_EQ(Ok(&Sb_ClipboardGetRtf).AsText(), u"{\\rtf1 saved}");

    // Text is cut to 256 units in the clipboard itself and not only in the log.
    EXPECT_TRUE(Ok(&Sb_ClipboardSetText, {TextValue(std::u16string(300, u'c'))}).AsBool());
    EXPECT_EQ(world_.ClipboardText(), std::u16string(256, u'c'));
    EXPECT_EQ(world_.Effects().back().text, std::u16string(256, u'c'));
    // A cut between the halves of a pair takes the whole pair.
    EXPECT_TRUE(Ok(&Sb_ClipboardSetText, {TextValue(std::u16string(255, u'c') + u"\U0001F600")}).AsBool());
    // The input is 255 units plus a surrogate pair, 257 in all. A cut at 256 would leave half of
    // the pair, so 255 units stay.
    EXPECT_EQ(world_.ClipboardText(), std::u16string(255, u'c'));
}

TEST_F(SandboxClipboardBuiltins, WaitsMoveTheSimulatedClockAndACopyFindsNoSelection) {
    // A negative time-out counts as no wait, and 120000 is cut to the one-minute limit of a single
    // wait. Both answer false, as the clipboard did not change.
    EXPECT_FALSE(Ok(&Sb_ClipboardWaitForChange, {Integer(-5)}).AsBool());
    EXPECT_TRUE(NewEffects().empty());
    EXPECT_FALSE(Ok(&Sb_ClipboardWaitForChange, {Integer(120000)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"wait 60000"}));
    EXPECT_EQ(world_.ClockMs(), 60000);

    // Setting the text on the world directly, as a request does, logs nothing and leaves the
    // sequence at 1; only the builtins count changes.
    world_.SetClipboardText(u"kept");
    // The answer is empty and not "kept": text that was already there must not pass for the copied
    // selection.
    EXPECT_EQ(Ok(&Sb_ClipboardCopySelection, {Integer(1000)}).AsText(), u"");
    EXPECT_EQ(NewEffects(), (Lines{"combo w7 ^c", "wait 1000"}));
    EXPECT_EQ(world_.ClipboardText(), u"kept");
    EXPECT_EQ(Sequence(), 1);

    // Past the clock's limit the wait fails at once and the clock stays.
    for (int i = 0; i < 8; ++i) (void)Ok(&Sb_ClipboardWaitForChange, {Integer(60000)});
    // 60000 + 1000 + 8 * 60000 = 541000. Another 60000 would make 601000, past the limit of
    // 600000, and the next check relies on that.
    ASSERT_EQ(world_.ClockMs(), 541000);
    (void)NewEffects();
    EXPECT_EQ(Error(&Sb_ClipboardCopySelection, {Integer(60000)}),
              test_support::ErrorText(base::StringId::RunStepLimitExceeded));
    EXPECT_EQ(NewEffects(), (Lines{"combo w7 ^c"})) << "the copy keys went before the wait failed";
    // The wait is refused whole; the clock is not moved up to the limit first.
    EXPECT_EQ(world_.ClockMs(), 541000);
}

TEST_F(SandboxClipboardBuiltins, PasteReplacementTextSetsPressesAndPastes) {
    Spec(kEditor).text = u"Dear ";
    EXPECT_TRUE(Ok(&Sb_ClipboardPasteReplacementText, {TextValue(u"Ann")}).AsBool());
    // The order is fixed: clipboard first, then the keys to the foreground window, then the text
    // added at the end of what the window held.
    EXPECT_EQ(NewEffects(), (Lines{"clip 1 Ann", "combo w7 ^v", "text w7 Dear Ann"}));

    // Id 0 leaves no window in the foreground. The keys are then logged for w0 and no window text
    // changes, but the call still succeeds and the clipboard keeps the new text.
    ASSERT_TRUE(world_.SetForegroundWindow(0));
    EXPECT_TRUE(Ok(&Sb_ClipboardPasteReplacementText, {TextValue(u"Bob")}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"clip 1 Bob", "combo w0 ^v"}));
    EXPECT_EQ(Ok(&Sb_ClipboardGetText).AsText(), u"Bob");
}

}  // namespace
}  // namespace vn::sandbox
