/*
 * Checks how corrections reach a window, typed or pasted, and how overlapping pastes share one
 * saved clipboard. A paste goes through BeginPaste, RecordOwnPaste and FinishPaste in that order:
 * the first one counted in saves the clipboard, and the last one out restores it unless the
 * sequence number has moved past the recorded paste. FakeClipboard counts those saves and
 * restores, FakeOwner catches the pasted text, and RecordingInputSink keeps the key records that
 * ApplyCorrection sends. The remaining tests cover the delay between typed characters and the
 * Shift keys around a paste.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Input/Autocorrect/AutocorrectList.h"
#include "Input/Injection/InjectedInputTags.h"
#include "Input/Injection/RecordingInputSink.h"
#include "Input/TextOutput/ShiftRelease.h"
#include "Input/TextOutput/TextInjector.h"

namespace vn::input {
namespace {

using namespace std::chrono_literals;

// The flag lives outside this object because the state drops its saved copy before the tests look
// at the result.
struct FakeSaved final : ISavedClipboard {
    std::vector<char> bytes{'p', 'w'};
    bool* zeroed;
    explicit FakeSaved(bool* z) : zeroed(z) {}
    void Zero() noexcept override {
        std::fill(bytes.begin(), bytes.end(), '\0');
        *zeroed = true;
    }
};

// The operations capture this object's address, so it has to stay in place for as long as the
// state uses them; the tests declare it before the state for that reason.
struct FakeClipboard {
    int snapshots = 0;
    int restores = 0;
    bool zeroed = false;
    std::uint32_t sequence = 10;
    SharedClipboardState::Operations Operations() {
        // The order is fixed by the Operations type: save, restore, read the sequence number.
        return {[this] {
                    ++snapshots;
                    return std::unique_ptr<ISavedClipboard>(new FakeSaved(&zeroed));
                },
                [this](const ISavedClipboard&) {
                    ++restores;
                    return true;
                },
                [this] { return sequence; }};
    }
};

TEST(SharedClipboardStateTest, TwoPastesSaveAndRestoreOnceAndZeroTheCopy) {
    FakeClipboard fake;
    SharedClipboardState state(fake.Operations());
    const auto first = state.BeginPaste(true, [] { return true; });
    const auto second = state.BeginPaste(true, [] { return true; });
    EXPECT_TRUE(first.countedIn && second.countedIn && first.offered);
    // The clipboard's number and the recorded number are both 12, so the content still counts as
    // our own paste and may be replaced by the saved one. The first FinishPaste takes the count
    // from 2 to 1 and restores nothing; the second takes it to 0 and does.
    fake.sequence = 12;
    state.RecordOwnPaste(12);
    state.FinishPaste();
    EXPECT_EQ(fake.restores, 0);
    state.FinishPaste();
    EXPECT_EQ(fake.snapshots, 1);
    EXPECT_EQ(fake.restores, 1);
    EXPECT_TRUE(fake.zeroed);
    EXPECT_FALSE(state.HasSavedClipboard());
}

TEST(SharedClipboardStateTest, ACopyAfterThePasteSkipsTheRestore) {
    FakeClipboard fake;
    SharedClipboardState state(fake.Operations());
    state.BeginPaste(true, [] { return true; });
    state.RecordOwnPaste(12);
    // 13 is past the recorded 12, so a restore would overwrite what the user just copied. The
    // saved bytes are wiped all the same.
    fake.sequence = 13;  // the user copied something
    state.FinishPaste();
    EXPECT_EQ(fake.restores, 0);
    EXPECT_TRUE(fake.zeroed);
}

TEST(SharedClipboardStateTest, WithoutRestoreNothingCountsIn) {
    FakeClipboard fake;
    SharedClipboardState state(fake.Operations());
    // With restoring off, no snapshot is taken and the count stays at 0, so the FinishPaste below
    // must not push it to -1.
    const auto offer = state.BeginPaste(false, [] { return true; });
    EXPECT_FALSE(offer.countedIn);
    state.FinishPaste();  // a stray count-out changes nothing
    EXPECT_EQ(state.PastesInProgress(), 0);
    EXPECT_EQ(fake.snapshots, 0);
}

// ApplyCorrection gets its owner from a factory and destroys it itself, so the pasted text is
// written to a string that the test holds.
class FakeOwner final : public IPasteOwner {
public:
    bool accept = true;
    std::u16string* pasted;
    explicit FakeOwner(std::u16string* out) : pasted(out) {}
    bool SetText(std::u16string text) override {
        text_ = std::move(text);
        return accept;
    }
    bool PasteText(std::chrono::milliseconds, const std::stop_token&) override {
        *pasted = text_;
        return true;
    }
    // Equal to the number FakeClipboard starts with, so a paste through this owner does not look
    // like a later copy by the user.
    std::uint32_t SequenceNumber() const override { return 10; }
    bool PumpMessagesFor(std::chrono::milliseconds, const std::stop_token&) override { return true; }

private:
    std::u16string text_;
};

// The list has to contain "teh", because the lookup result is used without a check. The word is
// copied without a terminator, so wordLength has to give its exact length.
AutocorrectMatchEvent::Payload Teh(const std::shared_ptr<const AutocorrectList>& list) {
    AutocorrectMatchEvent::Payload payload;
    payload.list = list;
    payload.entry = list->Lookup(u"teh", false)->entry;
    payload.boundaryKind = 0;
    payload.boundaryCharacter = u' ';
    payload.wordLength = 3;
    std::copy_n(u"teh", 3, payload.word);
    return payload;
}

// Each character is sent as a press and a release. Only the presses are read, since otherwise "he"
// would come out as "hhee"; the scan code field carries the UTF-16 unit.
std::u16string TypedUnits(const std::vector<InputRecord>& records) {
    std::u16string out;
    for (const auto& r : records)
        if ((r.ki.dwFlags & kKeyEventUnicode) && !(r.ki.dwFlags & kKeyEventKeyUp)) out += static_cast<char16_t>(r.ki.wScan);
    return out;
}

TEST(TextInjectorTest, TypedCorrectionErasesTypesAndCompletesWithoutCountingTheClipboard) {
    const auto list = AutocorrectList::Load("teh\tthe\n").list;
    RecordingInputSink sink;
    ScopedInputSink scope(sink);
    FakeClipboard fake;
    SharedClipboardState state(fake.Operations());
    TypingSettings settings;  // use_clipboard off, restore_clipboard on: nothing is counted in or out
    // No owner factory is needed here, as the clipboard is not used.
    ApplyCorrection(Teh(list), settings, std::stop_token{}, nullptr, state);
    const auto records = sink.Records();
    int backspaces = 0;
    for (const auto& r : records)
        if (r.ki.wVk == 0x08 && !(r.ki.dwFlags & kKeyEventKeyUp)) ++backspaces;
    // "teh" and "the" share their first letter, so two letters are erased and only "he" is typed.
    EXPECT_EQ(backspaces, 2);
    EXPECT_EQ(TypedUnits(records), u"he");
    ASSERT_GE(records.size(), 3u);
    // The output ends with the space pressed, the space released and the marker, which puts the
    // press third from the end.
    EXPECT_EQ(records[records.size() - 3].ki.wVk, 0x20);
    EXPECT_EQ(records.back().ki.dwExtraInfo, kCompletionAppliedMarkerTag);
    EXPECT_EQ(state.PastesInProgress(), 0);
    EXPECT_EQ(fake.snapshots, 0);
}

TEST(TextInjectorTest, PastedCorrectionSavesAndRestoresTheClipboard) {
    const auto list = AutocorrectList::Load("teh\tthe\n").list;
    RecordingInputSink sink;
    ScopedInputSink scope(sink);
    FakeClipboard fake;
    SharedClipboardState state(fake.Operations());
    TypingSettings settings;
    settings.useClipboard = true;
    std::u16string pasted;
    // The single paste is both the first in and the last out, so it saves and restores once. Only
    // "he" is pasted, and no character is typed as well.
    ApplyCorrection(Teh(list), settings, std::stop_token{}, [&] { return std::make_unique<FakeOwner>(&pasted); }, state);
    EXPECT_EQ(pasted, u"he");
    EXPECT_EQ(TypedUnits(sink.Records()), u"");
    EXPECT_EQ(fake.snapshots, 1);
    EXPECT_EQ(fake.restores, 1);
    EXPECT_EQ(state.PastesInProgress(), 0);
}

TEST(TextInjectorTest, AStoppedCorrectionTypesOnlyTheSwallowedKey) {
    const auto list = AutocorrectList::Load("teh\tthe\n").list;
    RecordingInputSink sink;
    ScopedInputSink scope(sink);
    std::stop_source stop;
    stop.request_stop();
    SharedClipboardState state;
    auto payload = Teh(list);
    // For an undo the swallowed key is Backspace rather than the space. The stop came before the
    // start, so just its press and release and the plain marker go out, not the applied one.
    payload.undo = true;
    ApplyCorrection(payload, {}, stop.get_token(), nullptr, state);
    const auto records = sink.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].ki.wVk, 0x08);
    EXPECT_EQ(records[2].ki.dwExtraInfo, kCompletionMarkerTag);
}

TEST(TextInjectorTest, TypingWaitsTheDelayBeforeEachCharacter) {
    RecordingInputSink sink;
    ScopedInputSink scope(sink);
    EXPECT_TRUE(TypeUnicodeText(u"ab", 30ms, std::stop_token{}));
    const auto entries = sink.Entries();
    // Two characters give four entries: a pause and one send for each, with press and release in
    // the same send.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(std::get<std::chrono::milliseconds>(entries[0]), 30ms);
}

TEST(ShiftReleaseTest, HeldShiftIsReleasedAroundThePasteKeys) {
    const std::vector<InputRecord> keys(4);
    const auto wrapped = WrapWithShiftRelease(keys, true, true);
    // Two Shift releases, the four keys and two presses make 8. 0xA0 and 0xA1 are the left and
    // right Shift: released at 0 and 1 so that they don't alter the paste keys at 2 to 5, and
    // pressed again from 6 on.
    ASSERT_EQ(wrapped.size(), 8u);
    EXPECT_EQ(wrapped[0].ki.wVk, 0xA0);
    EXPECT_TRUE(wrapped[0].ki.dwFlags & kKeyEventKeyUp);
    EXPECT_EQ(wrapped[1].ki.wVk, 0xA1);
    EXPECT_EQ(wrapped[6].ki.wVk, 0xA0);
    EXPECT_FALSE(wrapped[6].ki.dwFlags & kKeyEventKeyUp);
    EXPECT_EQ(WrapWithShiftRelease(keys, false, false).size(), 4u);
}

}  // namespace
}  // namespace vn::input
