/*
 * Checks that held modifiers are let go before other input and pressed again afterwards.
 * ReleaseHeldModifiers compares the wanted modifiers with pressedKeys, sends the releases and
 * raises suppression counters in the shared state. Restore on the returned object lowers the
 * counters and presses again what is still held. The recording sink must be in place before the
 * release, so that each call lands in it.
 */
#include <gtest/gtest.h>

#include "Input/Injection/InjectedInputTags.h"
#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/ModifierRelease.h"
#include "Input/Injection/RecordingInputSink.h"

namespace vn::input {
namespace {

using Entry = RecordingInputSink::Entry;

std::vector<Entry> OneCallEach(std::initializer_list<InputRecord> records) {
    std::vector<Entry> entries;
    // One entry stands for one sink call. Restore is expected to send its presses singly, while
    // the releases go out together.
    for (const auto& record : records) entries.emplace_back(std::vector<InputRecord>{record});
    return entries;
}

TEST(ModifierReleaseTest, ReleasesInOrderInOneCallWithTheMenuMaskBeforeAltAndWin) {
    RecordingInputSink sink;
    ScopedInputSink scope(sink);
    HookSharedState state;
    state.pressedKeys.Insert(0xA2);  // left Ctrl
    state.pressedKeys.Insert(0xA5);  // right Alt
    state.pressedKeys.Insert(0xA0);  // left Shift: not asked for
    auto release = ReleaseHeldModifiers(config::kModifierCtrl | config::kModifierAlt, 'K', state);
    ASSERT_TRUE(release);
    // The 0xFC tap comes just before Alt goes up, because Alt pressed and released with nothing in
    // between would open the window's menu.
    EXPECT_EQ(sink.Entries(), std::vector<Entry>{Entry(std::vector<InputRecord>{
                                  MakeKeyRecord(0xA2, true), MakeKeyRecord(0xFC, false), MakeKeyRecord(0xFC, true),
                                  MakeKeyRecord(0xA5, true)})});
    EXPECT_EQ(sink.Records()[3].ki.dwFlags, kKeyEventKeyUp | kKeyEventExtendedKey);  // right Alt
    EXPECT_EQ(state.suppressionCounters[0xA2].load(), 1);
    // The trigger key is suppressed too, although no release is sent for it.
    EXPECT_EQ(state.suppressionCounters['K'].load(), 1);

    sink.Clear();
    state.pressedKeys.Erase(0xA5);  // the user let go of Alt meanwhile
    release->Restore();
    // Only Ctrl comes back, since pressing Alt again would leave it stuck. The counters of both
    // keys still have to return to 0.
    EXPECT_EQ(sink.Entries(), OneCallEach({MakeKeyRecord(0xA2, false, kRestoredModifierTag)}));
    EXPECT_EQ(state.suppressionCounters[0xA2].load(), 0);
    EXPECT_EQ(state.suppressionCounters['K'].load(), 0);
    release->Restore();  // once
    EXPECT_EQ(sink.CallCount(), 1u);
}

TEST(ModifierReleaseTest, NoPressAgainAfterANewHookGeneration) {
    RecordingInputSink sink;
    ScopedInputSink scope(sink);
    HookSharedState state;
    state.pressedKeys.Insert(0x5B);  // left Win
    auto release = ReleaseHeldModifiers(config::kModifierWin, 0, state);
    ASSERT_TRUE(release);
    sink.Clear();
    // After new hooks the old record of held keys no longer counts, so Win is not pressed again.
    // Its counter must drop all the same, or the key would stay suppressed.
    state.generation.fetch_add(1);
    release->Restore();
    EXPECT_TRUE(sink.Entries().empty());
    EXPECT_EQ(state.suppressionCounters[0x5B].load(), 0);
}

TEST(ModifierReleaseTest, NothingHeldReleasesNothing) {
    RecordingInputSink sink;
    ScopedInputSink scope(sink);
    HookSharedState state;
    // The result is empty both when no modifier is asked for and when the one asked for is not
    // held, so a caller must test it before calling Restore.
    EXPECT_FALSE(ReleaseHeldModifiers(0, 0, state));
    EXPECT_FALSE(ReleaseHeldModifiers(config::kModifierShift, 0, state));
    EXPECT_TRUE(sink.Entries().empty());
}

}  // namespace
}  // namespace vn::input
