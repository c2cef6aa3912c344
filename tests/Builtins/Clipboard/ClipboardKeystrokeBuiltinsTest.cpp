// The paste and copy builtins' keystrokes, recorded instead of sent, over the in-memory clipboard and a
// staged keyboard.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "../String/BuiltinCallSupport.h"
#include "Builtins/Clipboard/ClipboardKeystrokes.h"
#include "ClipboardTestSupport.h"
#include "Input/Injection/HookThreadSettings.h"
#include "Input/Injection/InjectedInputTags.h"
#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/ModifierWaits.h"
#include "Input/Injection/PendingExpansionBoundary.h"
#include "Input/Injection/RecordingInputSink.h"

namespace vn::scripting::testing {
namespace {

using namespace std::chrono_literals;
using input::InputRecord;

// Runs the paste and copy builtins with a staged keyboard and a recording sink, and checks which
// key records go out, in what order and in how many calls. A paste places its text first, then
// sends Ctrl+V and, inside an expansion, lifts a held Shift around it and completes the pending
// boundary once. A copy waits for held modifiers, sends Ctrl+C, waits for the clipboard to change
// and reads the text. The fixture's one ExecutionContext carries the boundary and the stop token
// from call to call, so the order of calls within a test matters.
class HeldKeys final : public input::IKeyStateSource {
public:
    bool IsKeyDown(std::uint32_t key) const override { return held.contains(key); }
    std::set<std::uint32_t> held;
};

// A sink that also plays the target window: something to do at its first call.
class ReactingSink final : public input::IInputSink {
public:
    std::uint32_t Send(std::span<const InputRecord> records) override {
        const std::uint32_t sent = recording.Send(records);
        // The callback is emptied before it runs, so it fires once even if it leads to another
        // Send. It runs after the records are stored, as a target reacts to keys it has already
        // received.
        if (onFirstSend) std::exchange(onFirstSend, {})();
        return sent;
    }
    void Pause(std::chrono::milliseconds delay) override { recording.Pause(delay); }
    input::RecordingInputSink recording;
    std::function<void()> onFirstSend;
};

// Carries the same tag as the records the builtins send; without it the comparisons would not
// match.
InputRecord Key(std::uint16_t key, bool release) { return input::MakeKeyRecord(key, release, input::kOwnInputTag); }

// Ctrl goes down first and comes up last, so the letter is pressed and released while Ctrl is
// held.
const std::vector<InputRecord> kChordV = {Key(0x11, false), Key(0x56, false), Key(0x56, true), Key(0x11, true)};
const std::vector<InputRecord> kChordC = {Key(0x11, false), Key(0x43, false), Key(0x43, true), Key(0x11, true)};

std::vector<InputRecord> Join(std::initializer_list<std::vector<InputRecord>> parts) {
    std::vector<InputRecord> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// What completing a Space boundary sends: the space pressed and released, then the completion
// marker.
std::vector<InputRecord> SpaceBoundaryInputs() {
    return {Key(0x20, false), Key(0x20, true), input::MakeMarkerRecord(input::kCompletionMarkerTag)};
}

class KeystrokeTest : public ClipboardTest {
protected:
    // Without a delay a chord goes out in one Send call, which most of these tests rely on. The
    // settings are published beyond this object, so the destructor sets the delay to 30 for
    // whatever runs next.
    KeystrokeTest() { SetDelay(0); }
    ~KeystrokeTest() override { SetDelay(30); }
    static void SetDelay(int ms) {
        input::HookThreadSettings settings;
        settings.interCharacterDelayMs = ms;
        input::PublishHookThreadSettings(settings);
    }
    // The context and the caller share the boundary, so a test can still ask for its state after
    // the paste. A new one replaces the one the context held.
    std::shared_ptr<input::PendingExpansionBoundary> NewBoundary() {
        auto boundary = std::make_shared<input::PendingExpansionBoundary>(input::BoundaryKind::Space, u'\0', 0);
        context.trigger.expansion_boundary = boundary;
        return boundary;
    }
    CallOutcome Paste(std::u16string text) { return CallBuiltin(Bi_ClipboardPasteReplacementText, {T(text)}, context); }
    CallOutcome Copy(std::int64_t timeoutMs) { return CallBuiltin(Bi_ClipboardCopySelection, {I(timeoutMs)}, context); }

    ExecutionContext context;
    HeldKeys keys;
    ReactingSink sink;

private:
    // Declared after the keys and the sink they refer to, so they are installed later and removed
    // before those are destroyed.
    input::ScopedKeyStateSource keysScope_{keys};
    input::ScopedInputSink sinkScope_{sink};
};

TEST_F(KeystrokeTest, APasteOutsideAnExpansionSendsTheBareChordInOneCall) {
    keys.held = {input::kVirtualKeyLeftShift};
    EXPECT_EQ(*Paste(u"text").value, B(true));
    // One entry means one Send call. Shift is held but not lifted, because the context has no
    // boundary.
    EXPECT_EQ(sink.recording.Entries(), (std::vector<input::RecordingInputSink::Entry>{kChordV}));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetText, {}).value, T(u"text"));
}

TEST_F(KeystrokeTest, APasteInAnExpansionLiftsHeldShiftAndCompletesTheBoundaryOnce) {
    keys.held = {input::kVirtualKeyLeftShift};
    const auto boundary = NewBoundary();
    EXPECT_EQ(*Paste(u"first").value, B(true));
    // The held left Shift is released before the chord, so the target sees Ctrl+V and not
    // Ctrl+Shift+V, and is pressed again afterwards because the user still holds it.
    const std::vector<InputRecord> chord =
        Join({{Key(0xA0, true)}, kChordV, {Key(0xA0, false)}});
    EXPECT_EQ(sink.recording.Records(), Join({chord, SpaceBoundaryInputs()}));
    EXPECT_TRUE(boundary->Completed());

    sink.recording.Clear();
    EXPECT_EQ(*Paste(u"second").value, B(true));
    // The second paste still lifts Shift, but the boundary is already complete and sends no
    // further space.
    EXPECT_EQ(sink.recording.Records(), chord);
}

TEST_F(KeystrokeTest, ABoundaryNotCompletedByOutputIsLeftToTheRunner) {
    keys.held = {input::kVirtualKeyRightShift};
    const auto boundary = NewBoundary();
    boundary->SetCompletesWithFirstOutput(false);
    EXPECT_EQ(*Paste(u"x").value, B(true));
    EXPECT_EQ(sink.recording.Records(), Join({{Key(0xA1, true)}, kChordV, {Key(0xA1, false)}}));
    EXPECT_FALSE(boundary->Completed());
}

TEST_F(KeystrokeTest, TheCaseFormAppliesToTheFirstPasteOnly) {
    const struct {
        std::uint8_t form;
        std::u16string first;
    } kRows[] = {{0, u"hello world"}, {1, u"Hello world"}, {2, u"HELLO WORLD"}, {7, u"hello world"}};
    // Form 1 raises the first letter and form 2 the whole text; 0 and the unknown 7 leave it as it
    // is. Each row needs a new boundary because its first paste uses the form up.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.form);
        NewBoundary()->SetCaseForm(row.form);
        ASSERT_EQ(*Paste(u"hello world").value, B(true));
        EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetText, {}).value, T(row.first));
        ASSERT_EQ(*Paste(u"hello world").value, B(true));
        EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetText, {}).value, T(u"hello world"));
    }
}

// With the text not placed, Ctrl+V would paste whatever the clipboard held before.
TEST_F(KeystrokeTest, AFailedPlacingSendsNoChordAndLeavesTheBoundary) {
    const auto boundary = NewBoundary();
    clipboard.SetHeldByOther(true);
    EXPECT_EQ(*Paste(u"x").value, B(false));
    EXPECT_TRUE(sink.recording.Entries().empty());
    EXPECT_FALSE(boundary->Completed());
}

TEST_F(KeystrokeTest, ADelayPacesEveryRecordAndAStopCutsThePausesShort) {
    SetDelay(2);
    EXPECT_EQ(*Paste(u"x").value, B(true));
    // With a delay set, each of the four records gets its own Send call.
    EXPECT_EQ(sink.recording.CallCount(), 4u);
    EXPECT_EQ(sink.recording.Records(), kChordV);

    // Asked to stop before the first record: nothing goes, the boundary stays for the runner.
    sink.recording.Clear();
    const auto boundary = NewBoundary();
    std::stop_source stop;
    context.stopToken = stop.get_token();
    stop.request_stop();
    EXPECT_EQ(*Paste(u"y").value, B(false));
    EXPECT_TRUE(sink.recording.Entries().empty());
    EXPECT_FALSE(boundary->Completed());

    // Asked to stop after the first record: the rest go at once, without their pauses, so Ctrl is not
    // left down.
    SetDelay(100);
    // A stop cannot be taken back, so this paste needs a new source. The boundary is still the
    // uncompleted one from the paste before.
    std::stop_source later;
    context.stopToken = later.get_token();
    sink.onFirstSend = [&later] { later.request_stop(); };
    EXPECT_EQ(*Paste(u"z").value, B(true));
    const auto entries = sink.recording.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(std::get<0>(entries[0]), (std::vector{kChordV[0]}));
    // The three remaining chord records and the three of the boundary go out together in the
    // second call.
    EXPECT_EQ(std::get<0>(entries[1]), Join({{kChordV[1], kChordV[2], kChordV[3]}, SpaceBoundaryInputs()}));
}

TEST_F(KeystrokeTest, ARefusedRecordMakesThePasteFalse) {
    sink.recording.SetRefusedPerCall(1);
    EXPECT_EQ(*Paste(u"x").value, B(false));
}

TEST_F(KeystrokeTest, CopySendsCtrlCAndReadsWhatTheTargetCopied) {
    // The change happens while the chord is being sent, so the copy must note the clipboard's
    // state before sending. Noted afterwards, the change would be missed and the copy would time
    // out.
    sink.onFirstSend = [this] { clipboard.ReplaceFromOutside({{kCfUnicodeText, TextBlock(u"selected")}}); };
    EXPECT_EQ(*Copy(1000).value, T(u"selected"));
    EXPECT_EQ(sink.recording.Records(), kChordC);
    EXPECT_EQ(clock.Elapsed(), 0ms);
}

TEST_F(KeystrokeTest, CopyWaitsForTheNewOwnerToCloseTheClipboard) {
    sink.onFirstSend = [this] {
        clipboard.ReplaceFromOutside({{kCfUnicodeText, TextBlock(u"late")}});
        clipboard.SetHeldByOther(true);
    };
    clock.At(100ms, [this] { clipboard.SetHeldByOther(false); });
    EXPECT_EQ(*Copy(1000).value, T(u"late"));
    EXPECT_GE(clock.Elapsed(), 100ms);
    // The copy keeps trying after it has seen the change, and reads soon after the owner lets go
    // at 100 ms instead of using up its 1000 ms.
    EXPECT_LT(clock.Elapsed(), 150ms);
}

TEST_F(KeystrokeTest, CopyGivesUpOnHeldModifiersNoChangeStopsAndRefusals) {
    const struct {
        const char* name;
        std::int64_t timeoutMs;
        std::set<std::uint32_t> held;
        bool stop;
        std::uint32_t refused;
        bool chordSent;
        std::chrono::milliseconds waited;
    } kRows[] = {
        {"Ctrl held to the deadline", 50, {0x11}, false, 0, false, 50ms},
        {"right Windows key held", 30, {0x5C}, false, 0, false, 30ms},
        {"negative time-out, nothing copied", -5, {}, false, 0, true, 0ms},
        {"nothing copied", 40, {}, false, 0, true, 40ms},
        {"longest wait", 100000, {}, false, 0, true, 60000ms},
        {"stopped", 1000, {}, true, 0, true, 0ms},
        {"input refused", 1000, {}, false, 1, true, 0ms},
    };
    // Each row answers with empty text, so the reasons show only in whether the chord went out and
    // how long was waited. Modifiers held to the deadline prevent the chord; a stop or a refused
    // record ends the copy after it, without waiting.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        ScriptedClock freshClock;
        const ScopedWaiterOverride useClock(freshClock);
        // The sink and the keys belong to the fixture, so what the row before left in them is
        // cleared or overwritten here.
        sink.recording.Clear();
        sink.recording.SetRefusedPerCall(row.refused);
        keys.held = row.held;
        std::stop_source stop;
        context.stopToken = stop.get_token();
        if (row.stop) stop.request_stop();
        EXPECT_EQ(*Copy(row.timeoutMs).value, T(u""));
        EXPECT_EQ(!sink.recording.Entries().empty(), row.chordSent);
        EXPECT_EQ(freshClock.Elapsed(), row.waited);
    }
}

TEST(ModifierWaitsTest, AppendShiftInputsPutsLeftBeforeRight) {
    std::vector<InputRecord> records;
    input::AppendShiftInputs(records, true, true, true);
    input::AppendShiftInputs(records, false, true, false);
    input::AppendShiftInputs(records, false, false, false);
    // The last argument selects release. The first call releases left, then right; the second
    // presses right only; the third, with neither side set, adds nothing.
    EXPECT_EQ(records, (std::vector<InputRecord>{Key(0xA0, true), Key(0xA1, true), Key(0xA1, false)}));
}

}  // namespace
}  // namespace vn::scripting::testing
