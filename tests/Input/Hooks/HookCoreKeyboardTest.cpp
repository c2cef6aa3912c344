/*
 * Feeds key records to the hook core and checks three things: the verdict on each record, the
 * shared picture of held keys, and the events or posts that result. Flags and tags on a record
 * decide whether it counts as the user's, the program's own or another program's. Output the
 * program sends goes to a recording sink, so where the hook should see it, the test feeds it back
 * by hand. Many tests depend on history, since the verdict on a release follows from what became
 * of its press.
 */
#include <gtest/gtest.h>

#include "Input/Hooks/HookCoreFixture.h"
#include "Input/Injection/InputSink.h"
#include "Input/Injection/ModifierRelease.h"
#include "Input/Injection/RecordingInputSink.h"

namespace vn::input::testing {
namespace {

using namespace std::chrono_literals;
using V = HookVerdict;
constexpr std::uint32_t kShift = 0xA0, kCtrl = 0xA2, kA = 'A';

TEST(HookCoreKeyboardTest, LeaseSwallowsKeysButLetsModifierReleasesPass) {
    HookFixture f;
    f.StartLease();
    EXPECT_EQ(f.Key(kA, false), V::Swallow);
    EXPECT_EQ(f.Key(kA, true), V::Swallow);
    // A modifier's press is swallowed like any key, but its release passes, so a modifier held
    // since before the lease cannot stay stuck down in an application.
    EXPECT_EQ(f.Key(kShift, false), V::Swallow);
    EXPECT_EQ(f.Key(kShift, true), V::Pass);
    // The program's own keys pass, or its output would be blocked by its own lease.
    EXPECT_EQ(f.OwnKey(kA, false), V::Pass);
    EXPECT_EQ(f.OwnKey(kA, true), V::Pass);
}

TEST(HookCoreKeyboardTest, StopAllKeyStillWorksDuringALease) {
    HookFixture f;
    f.Publish([](HookPublication& p) {
        p.settings.stopAllKey = 0x13;  // Pause
        p.settings.stopAllModifiers = config::kModifierCtrl;
    });
    f.StartLease();
    // The lease does not stop the core from counting Ctrl towards the combination.
    f.Key(kCtrl, false);
    EXPECT_EQ(f.Key(0x13, false), V::Swallow);
    EXPECT_EQ(f.platform.stopAllPosts, 1);
    EXPECT_EQ(f.Key(0x13, false), V::Swallow);  // auto-repeat is no new match
    EXPECT_EQ(f.platform.stopAllPosts, 1);
}

TEST(HookCoreKeyboardTest, OwnKeysAreTrackedAndPass) {
    HookFixture f;
    EXPECT_EQ(f.OwnKey(kA, false), V::Pass);
    EXPECT_TRUE(f.shared.injectedKeys.Contains(kA));
    EXPECT_FALSE(f.shared.pressedKeys.Contains(kA));
    // Origin 2 is the program's own key, 0 the user's and 1 another program's, as the checks below
    // show.
    EXPECT_EQ(f.core.KeyOrigin(kA), 2);
    EXPECT_EQ(f.OwnKey(kA, true), V::Pass);
    EXPECT_FALSE(f.shared.injectedKeys.Contains(kA));
    f.Key(kA, false);
    EXPECT_EQ(f.core.KeyOrigin(kA), 0);
    f.core.SetForegroundTrust(nullptr, nullptr);
    f.Key('B', false, kKeyHookInjected);
    EXPECT_EQ(f.core.KeyOrigin('B'), 1);
}

// The restore after an action looks at the key picture, then presses the keys still held. The user's
// release may land between the two: the press that follows it in the input stream is swallowed, so no
// key stays down with no hand on it. In the other order the press passes and the release lifts it.
TEST(HookCoreKeyboardTest, ARestoredModifierPassesOnlyWhileTheUserStillHoldsItsKey) {
    for (const bool releasedBeforeThePress : {true, false}) {
        SCOPED_TRACE(releasedBeforeThePress);
        HookFixture f;
        RecordingInputSink sink;
        ScopedInputSink scope(sink);
        EXPECT_EQ(f.Key(kCtrl, false), V::Pass);
        // Sends a release for the held Ctrl into the sink and returns an object that can press it
        // again later.
        auto release = ReleaseHeldModifiers(config::kModifierCtrl, 'K', f.shared);
        ASSERT_TRUE(release);
        const InputRecord up = sink.Records().back();
        // The recorded release comes back through the hook with its own tag. It must not erase the
        // knowledge that the user's hand is still on the key, or Restore would send nothing.
        EXPECT_EQ(f.Key(kCtrl, true, kKeyHookInjected, up.ki.dwExtraInfo), V::Pass);
        sink.Clear();
        release->Restore();  // looks while the user holds Ctrl
        ASSERT_EQ(sink.Records().size(), 1u);
        const InputRecord press = sink.Records()[0];
        ASSERT_EQ(press.ki.wVk, kCtrl);
        if (releasedBeforeThePress) {
            EXPECT_EQ(f.Key(kCtrl, true), V::Pass);
            // The press was sent while Ctrl was held but arrives after the user let go. No further
            // release would follow it, so passing it would leave Ctrl down.
            EXPECT_EQ(f.Key(kCtrl, false, kKeyHookInjected, press.ki.dwExtraInfo), V::Swallow);
            EXPECT_FALSE(f.shared.injectedKeys.Contains(kCtrl));
        } else {
            // Here the press is let through and tracked as the program's, and the user's own
            // release comes after it.
            EXPECT_EQ(f.Key(kCtrl, false, kKeyHookInjected, press.ki.dwExtraInfo), V::Pass);
            EXPECT_TRUE(f.shared.injectedKeys.Contains(kCtrl));
            EXPECT_EQ(f.Key(kCtrl, true), V::Pass);
        }
        EXPECT_FALSE(f.shared.pressedKeys.Contains(kCtrl));
    }
}

// Another program's SendInput with a generic modifier reaches the hook as it was given under Wine; the
// picture holds the side the system gives it, so the modifier release finds and lifts it.
TEST(HookCoreKeyboardTest, GenericModifiersAreKeptAsTheirSideSpecificKeys) {
    // For Shift the scan code tells the side: 0x10 with scan 0x36 becomes 0xA1. Ctrl and Alt have
    // the same scan code on both sides, so the extended flag decides: 0x11 with it becomes 0xA3,
    // without it 0xA2.
    const struct { std::uint32_t vk, scan, flags, specific; } kRows[] = {
        {0x10, 0x2A, 0, 0xA0}, {0x10, 0x36, 0, 0xA1}, {0x11, 0x1D, 0, 0xA2},
        {0x11, 0x1D, kKeyHookExtended, 0xA3}, {0x12, 0x38, 0, 0xA4}, {0x12, 0x38, kKeyHookExtended, 0xA5},
    };
    for (const auto& row : kRows) {
        HookFixture f;
        f.core.OnKeyboard({kWmKeyDown, row.vk, row.scan, row.flags | kKeyHookInjected, 0, 0});
        EXPECT_TRUE(f.shared.pressedKeys.Contains(row.specific)) << row.specific;
        EXPECT_FALSE(f.shared.pressedKeys.Contains(row.vk)) << row.specific;
        f.core.OnKeyboard({kWmKeyUp, row.vk, row.scan, row.flags | kKeyHookInjected | kKeyHookUp, 0, 0});
        EXPECT_FALSE(f.shared.pressedKeys.Contains(row.specific)) << row.specific;
    }
    HookFixture f;
    f.core.OnKeyboard({kWmKeyDown, 0x11, 0x1D, kKeyHookInjected, 0, 0});
    EXPECT_EQ(f.core.CurrentModifiers(), config::kModifierCtrl);
    f.core.OnKeyboard({kWmKeyDown, 0x11, 0x1D, kKeyHookInjected, 0, 0});  // auto-repeat
    // Pressed twice as the generic 0x11 and released once as 0xA2. Both names lead to one entry
    // and a repeat adds no second hold, so a single release clears it.
    f.core.OnKeyboard({kWmKeyUp, 0xA2, 0x1D, kKeyHookInjected | kKeyHookUp, 0, 0});
    EXPECT_EQ(f.core.CurrentModifiers(), 0);
    EXPECT_FALSE(f.shared.pressedKeys.Contains(0xA2));
}

// A tag is just a number that any sender could put in a record, so it is believed only with the
// injected flag and without the lower integrity one.
TEST(HookCoreKeyboardTest, TagsCountOnlyOnInjectedInputFromTheSameLevel) {
    const struct { const char* name; std::uint32_t flags; bool tracked; } kRows[] = {
        {"injected", kKeyHookInjected, true},
        {"lower integrity", kKeyHookInjected | kKeyHookLowerIlInjected, false},
        {"not injected", 0, false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        HookFixture f;
        f.Key(kA, false, row.flags, kOwnInputTag);
        EXPECT_EQ(f.shared.injectedKeys.Contains(kA), row.tracked);
        // A completion marker is swallowed only when its tag counts.
        const auto marker = f.Key(0xE8, true, row.flags, kCompletionMarkerTag);
        EXPECT_EQ(marker, row.tracked ? V::Swallow : V::Pass);
    }
}

// The stale flag is cleared by another program's press, not its release. The user's A was
// swallowed in the lease; the foreign press of A then passes, so the application has seen A go
// down. If the flag stayed, the release that follows would be swallowed and A would remain down
// there.
TEST(HookCoreKeyboardTest, ForeignReleaseClearsAStaleSwallowedFlag) {
    HookFixture f;
    f.StartLease();
    EXPECT_EQ(f.Key(kA, false), V::Swallow);
    f.leases.ClearAll();
    f.core.SetForegroundTrust(nullptr, nullptr);
    EXPECT_EQ(f.Key(kA, false, kKeyHookInjected), V::Pass);  // another program's key
    EXPECT_FALSE(f.core.KeySwallowed(kA));
    f.core.SetForegroundTrust(f.platform.foreground, f.platform.foreground);
    EXPECT_EQ(f.Key(kA, true), V::Pass);
}

TEST(HookCoreKeyboardTest, ForeignReleaseOfASwallowedPressIsSwallowed) {
    HookFixture f;
    f.StartLease();
    f.Key(kA, false);
    f.Key(kShift, false);
    f.leases.ClearAll();
    f.core.SetForegroundTrust(nullptr, nullptr);
    // The application never saw A go down, so its release is kept from it, even though another
    // program sends it.
    EXPECT_EQ(f.Key(kA, true, kKeyHookInjected), V::Swallow);
    // A modifier's release passes even after a swallowed press, and the picture drops the key as
    // well.
    EXPECT_EQ(f.Key(kShift, true, kKeyHookInjected), V::Pass);
    EXPECT_FALSE(f.shared.pressedKeys.Contains(kShift));
    EXPECT_EQ(f.core.CurrentModifiers(), 0);
}

TEST(HookCoreKeyboardTest, DrawKeyCapturesLikeAButton) {
    HookFixture f;
    f.Publish([](HookPublication& p) { p.settings.drawKey = 0x14; });  // Caps Lock
    EXPECT_EQ(f.Key(0x14, false), V::Swallow);
    EXPECT_TRUE(f.core.CaptureActive());
    // Button 5 marks a capture started by the draw key.
    EXPECT_EQ(f.core.CaptureButton(), 5);
    EXPECT_EQ(f.Key(0x14, false), V::Swallow);  // auto-repeat
    EXPECT_EQ(f.Key(kA, false), V::Swallow);    // keys during a capture
    EXPECT_EQ(f.Key(kShift, false), V::Swallow);
    EXPECT_EQ(f.Key(kShift, true), V::Pass);    // modifier releases pass
    EXPECT_EQ(f.Key(0x14, true), V::Swallow);
    EXPECT_FALSE(f.core.CaptureActive());
    // Six records give five events. The draw key's press and release arrive as button events with
    // three key events between them, so one record queues nothing.
    EXPECT_EQ(f.Kinds(), (std::vector<std::size_t>{kCaptureButton, kCaptureKey, kCaptureKey, kCaptureKey,
                                                   kCaptureButton}));
    // The swallowed press is remembered past the end of the capture, so its release does not reach
    // an application alone.
    EXPECT_EQ(f.Key(kA, true), V::Swallow);  // its press was swallowed
}

// The hook only reports these hotkeys and lets the keys through. Of the three presses of A one is
// queued: the second is a repeat, and the third comes after Ctrl is up, so its pair {A, 0} is not
// in the set.
TEST(HookCoreKeyboardTest, UnregisteredHotkeysAreQueuedOncePerPress) {
    HookFixture f;
    f.core.UnregisteredHotkeys().Publish({{kA, config::kModifierCtrl}});
    f.Key(kCtrl, false);
    EXPECT_EQ(f.Key(kA, false), V::Pass);
    EXPECT_EQ(f.Key(kA, false), V::Pass);  // repeat
    f.Key(kA, true);
    f.Key(kCtrl, true);
    EXPECT_EQ(f.Key(kA, false), V::Pass);  // without Ctrl
    const auto events = f.Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<HotkeyEvent>(events[0].payload).modifiers, config::kModifierCtrl);
    EXPECT_EQ(std::get<HotkeyEvent>(events[0].payload).foregroundWindow, f.platform.foreground);
}

TEST(HookCoreKeyboardTest, SuppressedRepeatsAreSwallowed) {
    HookFixture f;
    f.Key(kCtrl, false);
    // The count belongs to one key. While it is above zero a repeated press is swallowed, and at
    // zero repeats pass again.
    f.shared.suppressionCounters[kCtrl] = 1;
    EXPECT_EQ(f.Key(kCtrl, false), V::Swallow);
    f.shared.suppressionCounters[kCtrl] = 0;
    EXPECT_EQ(f.Key(kCtrl, false), V::Pass);
}

TEST(HookCoreKeyboardTest, MacroRecordingRecordsKeys) {
    HookFixture f;
    f.core.SetCaptureMode(CaptureMode::MacroRecording);
    // Recording only watches: keys are queued as events and still reach the application.
    EXPECT_EQ(f.Key(kA, false), V::Pass);
    EXPECT_EQ(f.Key(kA, true), V::Pass);
    EXPECT_EQ(f.Kinds(), (std::vector<std::size_t>{kRecordedKey, kRecordedKey}));
}

// A tracker that completes a replacement on one key.
class OneKeyTracker final : public ITypedTextTracker {
public:
    bool Active() const override { return true; }
    void Reset() override { ++resets; }
    void NoteInjectedKey(std::uint32_t, char16_t) override {}
    // True tells the core that this press completes a replacement, so a space alone is enough to
    // start typed output.
    bool OnKeyDown(std::uint32_t vk, std::uint32_t, config::ModifierBits, InputTime) override { return vk == ' '; }
    void OnReplacementCompleted(InputTime, bool applied) override { completions.push_back(applied); }
    int resets = 0;
    std::vector<bool> completions;
};

TEST(HookCoreKeyboardTest, KeysTypedDuringOutputAreHeldAndReplayedAfterTheMarker) {
    HookFixture f;
    OneKeyTracker tracker;
    f.core.SetTypedTextTracker(&tracker);
    // This press starts the output and is itself not held back: the three held keys counted below
    // are the release of space and the press and release of X.
    EXPECT_EQ(f.Key(' ', false), V::Swallow);
    EXPECT_TRUE(f.core.Guard().Typing());
    EXPECT_EQ(f.platform.typingPosts, std::vector<int>{0});
    EXPECT_EQ(f.Key(' ', true), V::Swallow);  // held: hold-all
    EXPECT_EQ(f.Key('X', false), V::Swallow);
    EXPECT_EQ(f.Key('X', true), V::Swallow);
    EXPECT_EQ(f.core.Guard().HeldCount(), 3u);
    // The output itself must pass while the user's keys are held, or it would wait behind them.
    EXPECT_EQ(f.OwnKey('Y', false), V::Pass);
    // The marker is a tagged release of 0xE8 that shows the output has gone through the hook. This
    // tag reports the replacement as applied, and only now may the held keys follow.
    EXPECT_EQ(f.Key(0xE8, true, kKeyHookInjected, kCompletionAppliedMarkerTag), V::Swallow);
    EXPECT_EQ(tracker.completions, std::vector<bool>{true});
    EXPECT_TRUE(f.core.Guard().ReplayPending());
    EXPECT_EQ(f.platform.typingPosts, (std::vector<int>{0, 1}));

    RecordingInputSink sink;
    ScopedInputSink scope(sink);
    // The test makes this call itself, since the scripted platform only notes the post of 1.
    f.core.FlushHeldBackKeys();
    const auto records = sink.Records();
    ASSERT_EQ(records.size(), 3u);
    // Replay keeps the typed order, so index 1 is the press of X, after the release of space.
    EXPECT_EQ(records[1].ki.wVk, 'X');
    EXPECT_TRUE(IsReplayedKeyTag(records[1].ki.dwExtraInfo));
    EXPECT_FALSE(f.core.Guard().ReplayPending());
    // The replayed records have been sent but not fed back through the hook, and new keys are
    // still held so that they cannot overtake them.
    EXPECT_TRUE(f.core.Guard().HoldAll());
}

TEST(HookCoreKeyboardTest, StopAllDuringTypedOutputIsSwallowedAndPosted) {
    HookFixture f;
    OneKeyTracker tracker;
    f.core.SetTypedTextTracker(&tracker);
    f.Publish([](HookPublication& p) { p.settings.stopAllKey = 0x13; });
    f.Key(' ', false);
    // The stop key is checked ahead of the hold; if it were held, it could not end the output it
    // is meant to stop.
    EXPECT_EQ(f.Key(0x13, false), V::Swallow);
    EXPECT_EQ(f.platform.stopAllPosts, 1);
    EXPECT_EQ(f.core.Guard().HeldCount(), 0u);
}

TEST(HookCoreKeyboardTest, ResyncRebuildsThePictureWithoutTheProgramsKeys) {
    HookFixture f;
    f.OwnKey('B', false);
    f.Key('C', false);
    // What the system reports as down: Shift under both its names, A, and B, which the program
    // pressed above. C is missing, as if its release had been lost.
    f.platform.keysDown = {kShift, 0x10, kA, 'B'};
    const auto generation = f.shared.generation.load();
    f.core.ResyncKeyboardState();
    EXPECT_TRUE(f.shared.pressedKeys.Contains(kShift));
    EXPECT_TRUE(f.shared.pressedKeys.Contains(kA));
    EXPECT_FALSE(f.shared.pressedKeys.Contains(0x10));  // the generic key is left out
    EXPECT_FALSE(f.shared.pressedKeys.Contains('B'));   // held by the program
    EXPECT_FALSE(f.shared.pressedKeys.Contains('C'));   // no longer down
    EXPECT_EQ(f.core.CurrentModifiers(), config::kModifierShift);
    // The generation rises by one for the whole rebuild, which lets a reader notice that the
    // picture was replaced.
    EXPECT_EQ(f.shared.generation.load(), generation + 1);
}

TEST(UnregisteredHotkeySetTest, FilterAndPairs) {
    UnregisteredHotkeySet set;
    EXPECT_FALSE(set.Contains(kA, 0));
    // A pair matches only with exactly its modifiers, so A with Ctrl does not cover A alone. Key
    // 300 lies beyond the 0 to 255 range of virtual keys and is left out.
    set.Publish({{kA, config::kModifierCtrl}, {0x70, 0}, {300, 0}});
    EXPECT_TRUE(set.Contains(kA, config::kModifierCtrl));
    EXPECT_FALSE(set.Contains(kA, 0));
    EXPECT_TRUE(set.Contains(0x70, 0));
    EXPECT_FALSE(set.MayContainKey(300));
    // Publishing replaces the whole set, including the filter by key, so nothing of A remains.
    set.Publish({{'B', 0}});
    EXPECT_FALSE(set.MayContainKey(kA));
    EXPECT_TRUE(set.Contains('B', 0));
}

}  // namespace
}  // namespace vn::input::testing
