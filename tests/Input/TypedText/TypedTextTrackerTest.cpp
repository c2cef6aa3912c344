/*
 * Exercises the tracker by typing strings at it and comparing which keys it swallowed and what it
 * offered to the queue. Type advances a simulated clock and feeds each key to OnKeyDown; a
 * swallowed key goes with a queued expansion, correction or undo. Complete then plays the part of
 * the program that carries out the replacement, so tests that go on typing after a correction was
 * accepted call it first.
 */
#include <gtest/gtest.h>

#include "Input/TypedText/FakeKeyboard.h"

namespace vn::input::testing {
namespace {

using namespace std::chrono_literals;

struct TrackerFixture {
    FakeUsLayout layout;
    RecordingQueue queue;
    // Members are initialised in the order they are declared, so layout and queue have to stand
    // above the tracker built from them.
    TypedTextTracker tracker{layout, PlatformCharacterTypes(), queue};
    config::AutocorrectSettings settings;
    InputTime now = InputTime{} + 1h;

    TrackerFixture() { settings.enabled = true; }
    // Hands over the settings as they stand at the call, so a test changes its switches first and
    // calls this again after a later change.
    void UseList(std::string_view text) { tracker.ConfigureAutocorrect(settings, AutocorrectList::Load(text).list); }
    // Types the text; returns the keys that were swallowed, as characters.
    std::string Type(std::string_view text, config::ModifierBits extra = 0) {
        std::string swallowed;
        for (const char c : text) {
            const auto [vk, shift] = KeyFor(c);
            const config::ModifierBits modifiers = extra | (shift ? config::kModifierShift : 0);
            // Each key comes 50 ms after the one before, so typing "teh " moves the clock 200 ms.
            now += 50ms;
            if (tracker.OnKeyDown(vk, 0, modifiers, now)) swallowed += c;
        }
        return swallowed;
    }
    // The program types the boundary and marks its replacement complete.
    void Complete(char16_t boundary = u' ', bool applied = true) {
        // A boundary of 0 skips the injected key, as for an undo or an Enter ending. Otherwise the
        // key is noted before the completion, since the typed one was swallowed and the next word
        // starts after its replacement.
        if (boundary) tracker.NoteInjectedKey(boundary == u' ' ? 0x20 : 0xE7, boundary);
        tracker.OnReplacementCompleted(now, applied);
    }
};

TEST(TypedTextTrackerTest, AnAbbreviationEndedBySpaceIsQueued) {
    TrackerFixture f;
    // The empty pattern and the second "btw" must make no difference: one typed "btw " still
    // queues a single expansion.
    f.tracker.SetExpansionPatterns({u"btw", u"", u"btw", u"omw"});
    EXPECT_EQ(f.Type("btw "), " ");
    EXPECT_EQ(f.queue.expansions, std::vector<std::u16string>{u"btw"});
    EXPECT_EQ(f.Type("abtw "), "");
    EXPECT_EQ(f.Type("omw."), ".");
    EXPECT_EQ(f.queue.expansionKinds.back(), BoundaryKind::Character);
    EXPECT_EQ(f.Type("omw;"), "");  // a semicolon is no boundary
}

TEST(TypedTextTrackerTest, WithoutTheSpaceBoundaryASpaceIsPartOfTheAbbreviation) {
    TrackerFixture f;
    f.tracker.SetExpansionPatterns({u"on my way"});
    f.tracker.SetBoundarySwitches({false, true, true, true});
    EXPECT_EQ(f.Type("on my way\t"), "\t");
    EXPECT_EQ(f.queue.expansionKinds, std::vector<BoundaryKind>{BoundaryKind::Tab});
}

TEST(TypedTextTrackerTest, CaretMovesAndShortcutsEmptyTheBufferAndSpoilTheWord) {
    TrackerFixture f;
    f.tracker.SetExpansionPatterns({u"btw"});
    f.UseList("teh\tthe\n");
    f.Type("bt");
    f.tracker.OnKeyDown(kVkLeft, 0, 0, f.now);
    EXPECT_EQ(f.Type("w "), "");
    f.Type("te");
    f.tracker.OnKeyDown('Z', 0, config::kModifierCtrl, f.now);
    EXPECT_EQ(f.Type("h "), "");
    EXPECT_TRUE(f.queue.corrections.empty());
    // With correct_after_caret_move, a word after a caret move is corrected.
    f.settings.correct_after_caret_move = true;
    f.UseList("teh\tthe\n");
    f.tracker.OnKeyDown(kVkLeft, 0, 0, f.now);
    EXPECT_EQ(f.Type("teh "), " ");
}

TEST(TypedTextTrackerTest, MisspelledWordIsQueuedWithItsBoundary) {
    TrackerFixture f;
    f.UseList("teh\tthe\nrecieve\treceive\n");
    f.tracker.Reset();
    EXPECT_EQ(f.Type("teh "), "");  // after a reset the first word's start is unknown
    EXPECT_EQ(f.Type("teh "), " ");
    ASSERT_EQ(f.queue.corrections.size(), 1u);
    EXPECT_EQ(f.queue.corrections[0].word, u"teh");
    EXPECT_EQ(f.queue.corrections[0].kind, BoundaryKind::Space);
    f.Complete();
    EXPECT_EQ(f.Type("Recieve!"), "!");
    EXPECT_EQ(f.queue.corrections[1].caseForm, CorrectionCaseForm::Capitalized);
    EXPECT_EQ(f.queue.corrections[1].kind, BoundaryKind::Character);
    f.Complete(u'!');
    EXPECT_EQ(f.Type("teh\n"), "\n");
    EXPECT_EQ(f.queue.corrections[2].kind, BoundaryKind::Enter);
}

TEST(TypedTextTrackerTest, EnterAndTabFollowTheirSwitches) {
    TrackerFixture f;
    f.settings.correct_at_enter = false;
    f.settings.correct_at_tab = false;
    f.UseList("teh\tthe\n");
    // The leading space gives the next word a known start, so the empty results below come from
    // the switches and not from an unknown beginning.
    f.Type(" ");
    EXPECT_EQ(f.Type("teh\n"), "");
    EXPECT_EQ(f.Type("teh\t"), "");
}

TEST(TypedTextTrackerTest, ApostrophesInsideAndAfterWords) {
    TrackerFixture f;
    f.UseList("dont\tdon't\ndon't\tdo not\nit\tIT\n");
    f.Type(" ");
    // The closing apostrophe is not part of the looked-up word: "dont" matches and the apostrophe
    // travels beside it. Inside "don't", below, it belongs to the word.
    EXPECT_EQ(f.Type("dont' "), " ");
    EXPECT_EQ(f.queue.corrections.back().word, u"dont");
    EXPECT_EQ(f.queue.corrections.back().apostrophe, u'\'');
    f.Complete();
    EXPECT_EQ(f.Type("don't "), " ");
    EXPECT_EQ(f.queue.corrections.back().word, u"don't");
    EXPECT_EQ(f.queue.corrections.back().apostrophe, 0);
    f.Complete();
    // it'2: the apostrophe ends "it" (not eligible), the digit starts a new word.
    EXPECT_EQ(f.Type("it'2 "), "");
    EXPECT_EQ(f.queue.corrections.size(), 2u);
}

TEST(TypedTextTrackerTest, WordsThatAreNeverCorrected) {
    TrackerFixture f;
    const std::string longTypo(65, 'a');
    f.UseList("t2h\tthe\na\tb\nab\tAB\n");
    f.Type(" ");
    EXPECT_EQ(f.Type(longTypo + " "), "");
    EXPECT_EQ(f.Type("ab2 "), "");
    EXPECT_EQ(f.Type("a "), "");
    EXPECT_TRUE(f.queue.corrections.empty());
}

TEST(TypedTextTrackerTest, BackspaceRightAfterACorrectionUndoesIt) {
    TrackerFixture f;
    f.UseList("teh\tthe\n");
    f.Type(" teh ");
    f.Complete();
    EXPECT_TRUE(f.tracker.UndoArmed());
    EXPECT_EQ(f.Type("\b"), "\b");
    ASSERT_EQ(f.queue.corrections.size(), 2u);
    EXPECT_TRUE(f.queue.corrections[1].undo);
    EXPECT_EQ(f.queue.corrections[1].word, u"teh");
    f.Complete(0);
    // Without undo_keeps_ending the typed word is back as an edited word: ending it corrects nothing.
    EXPECT_EQ(f.tracker.Words().Word(), u"teh");
    EXPECT_TRUE(f.tracker.Words().Edited());
    // Correcting again here would reverse the user's undo, since "teh" is still on the list.
    EXPECT_EQ(f.Type(" "), "");
}

TEST(TypedTextTrackerTest, BackspaceJustDeletesAfterEnterLaterOrWithUndoOff) {
    const struct {
        const char* name;
        const char* ending;
        bool undoWithBackspace;
        std::chrono::seconds wait;
    } rows[] = {
        {"enter", "\n", true, 0s},
        {"too late", " ", true, 11s},
        {"undo off", " ", false, 0s},
    };
    for (const auto& row : rows) {
        TrackerFixture f;
        f.settings.undo_with_backspace = row.undoWithBackspace;
        f.UseList("teh\tthe\n");
        f.Type(" teh");
        f.Type(row.ending);
        f.Complete(row.ending[0] == ' ' ? u' ' : 0);
        // Type adds its own 50 ms, so the late Backspace comes 11.05 s after the completion and
        // the other two 50 ms after it.
        f.now += row.wait;
        EXPECT_EQ(f.Type("\b"), "") << row.name;
        EXPECT_EQ(f.queue.corrections.size(), 1u) << row.name;
    }
}

TEST(TypedTextTrackerTest, BackspacingIntoThePreviousWordMakesItNotFresh) {
    TrackerFixture f;
    f.UseList("teh\tthe\ntehx\tthex\n");
    f.Type(" abc ");
    f.Type("\b");    // back over the space: inside "abc"
    EXPECT_EQ(f.Type("teh "), "");  // "abcteh" on screen: not fresh
    f.Type("ab ");
    f.Type("\b\b\b");  // over the space and the whole word "ab"
    // The first Backspace takes the space, the next two "b" and "a". The caret is then right
    // behind the space that ended "abcteh", where a new word can start.
    EXPECT_TRUE(f.tracker.Words().Fresh());
    EXPECT_EQ(f.Type("teh "), " ");
}

TEST(TypedTextTrackerTest, ReplayedAndInjectedKeysDecideFreshness) {
    TrackerFixture f;
    f.UseList("teh\tthe\n");
    f.tracker.NoteInjectedKey(0xE7, u'x');  // the program typed a letter
    EXPECT_EQ(f.Type("teh "), "");
    f.tracker.NoteInjectedKey(0xE7, u'.');  // and then a punctuation mark
    EXPECT_EQ(f.Type("teh "), " ");
}

TEST(TypedTextTrackerTest, KeysWithoutACharacterAndDeadKeyPairs) {
    TrackerFixture f;
    f.tracker.SetExpansionPatterns({u"`q"});
    EXPECT_FALSE(f.tracker.OnKeyDown(kVkDeadPair, 0, 0, f.now));
    EXPECT_EQ(f.tracker.ExpansionBuffer(), u"`q");
    EXPECT_FALSE(f.tracker.OnKeyDown(0x1B, 0, 0, f.now));  // a control unit empties the buffer
    EXPECT_EQ(f.tracker.ExpansionBuffer(), u"");
    EXPECT_FALSE(f.tracker.OnKeyDown(kVkShift, 0, 0, f.now));
}

TEST(TypedTextTrackerTest, AWordLongerThanEveryAbbreviationNeverExpands) {
    TrackerFixture f;
    f.tracker.SetExpansionPatterns({u"btw"});
    // With a buffer limited to three units, the end of "xbtw" is just "btw", which would look like
    // a match; the tracker must still know that the word began earlier.
    EXPECT_EQ(f.Type("xbtw "), "");
    EXPECT_LE(f.tracker.ExpansionBuffer().size(), 3u);
}

TEST(TypedTextTrackerTest, MarksJoinTheWordAndTheCorrectionCountsCodePoints) {
    TrackerFixture f;
    // The list text is UTF-8, where C3 A9 is e-acute. A hex escape runs on over hex digits, and
    // the z and the backslash after \xA9 end it here.
    f.UseList("caf\xC3\xA9z\tcaf\xC3\xA9\n");
    f.Type(" caf");
    f.tracker.OnKeyDown(0xE2, 0, 0, f.now);
    EXPECT_EQ(f.Type("z "), " ");
    f.Complete();
    // The four letters and the space make 5, where the UTF-8 bytes would make 6.
    EXPECT_EQ(f.tracker.Words().LastWordLength(), 5u);  // "café" and the space
}

TEST(TypedTextTrackerTest, RefusedQueueingPassesTheKey) {
    TrackerFixture f;
    f.tracker.SetExpansionPatterns({u"btw"});
    f.UseList("teh\tthe\n");
    f.queue.acceptExpansions = false;
    f.queue.acceptCorrections = false;
    EXPECT_EQ(f.Type(" btw teh "), "");
    // No replacement was accepted, so no completion will come; a state other than Idle would wait
    // for one in vain.
    EXPECT_EQ(f.tracker.State(), CorrectionState::Idle);
}

}  // namespace
}  // namespace vn::input::testing
