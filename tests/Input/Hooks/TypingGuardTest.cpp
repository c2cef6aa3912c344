/*
 * Exercises the guard that holds back the user's keys while the program types text, and gives them
 * back afterwards. The normal path is StartTyping, TryHold for the keys that arrive,
 * OnCompletionMarker when the output is through, ReplayHeldBackKeys from a timer, and
 * OnReplayEndMarker once the replay has come round. Upkeep is the way out when a marker fails to
 * arrive. The current time is an argument, so the tests move it by hand, and a recording sink
 * keeps what would have been sent.
 */
#include <gtest/gtest.h>

#include "Input/Hooks/TypingGuard.h"
#include "Input/Injection/InjectedInputTags.h"
#include "Input/Injection/RecordingInputSink.h"

namespace vn::input {
namespace {

using namespace std::chrono_literals;
using Held = TypingGuard::HeldKey;

// The fields are the virtual key, the flags, the scan code and the modifiers held at the press.
Held Press(std::uint8_t vk, std::uint8_t modifiers = 0) { return {vk, 0, 0, modifiers}; }
Held Release(std::uint8_t vk) { return {vk, TypingGuard::kKeyUp, 0, 0}; }

struct GuardFixture {
    TypingGuard guard;
    RecordingInputSink sink;
    InputTime now = InputTime{} + 1h;

    // The replay timer's ticks until it stops; returns the number of Send calls.
    std::size_t ReplayUntilDone() {
        // The limit of 2000 rounds keeps a replay that never finishes from hanging the test.
        // Answering the end marker at once plays the part of the hook that would see it return.
        for (int i = 0; i < 2000 && guard.ReplayHeldBackKeys(now, sink); ++i) {
            now += 30ms;
            if (guard.ReplayInFlight()) guard.OnReplayEndMarker();
        }
        return sink.CallCount();
    }
};

// Follows one key through the whole cycle. Two held entries become three records, since the replay
// closes with a marker key that tells the guard when its own keys have gone through.
TEST(TypingGuardTest, KeyTypedDuringOutputIsReplayedWithItsModifiersAndEndMarker) {
    GuardFixture f;
    EXPECT_TRUE(f.guard.StartTyping(f.now));
    EXPECT_TRUE(f.guard.TryHold(Press('X', 0x2), false));
    EXPECT_TRUE(f.guard.TryHold(Release('X'), false));
    EXPECT_TRUE(f.guard.OnCompletionMarker());
    EXPECT_TRUE(f.guard.ReplayPending());
    EXPECT_TRUE(f.guard.ReplayHeldBackKeys(f.now, f.sink));
    const auto records = f.sink.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].ki.wVk, 'X');
    // The modifiers noted at the press travel in the low bits of the extra info, here 0x2.
    EXPECT_EQ(records[0].ki.dwExtraInfo, kReplayedKeyTagBase | 0x2);
    EXPECT_EQ(records[1].ki.dwFlags, kKeyEventKeyUp);
    EXPECT_EQ(records[2].ki.wVk, kMarkerVirtualKey);
    EXPECT_EQ(records[2].ki.dwExtraInfo, kReplayEndMarkerTag);
    EXPECT_TRUE(f.guard.ReplayInFlight());
    f.guard.OnReplayEndMarker();
    EXPECT_FALSE(f.guard.Active());
    EXPECT_TRUE(f.guard.HoldAll());
    // False means that nothing is left to send, which is how the replay timer learns to stop.
    EXPECT_FALSE(f.guard.ReplayHeldBackKeys(f.now, f.sink));
}

// A press that went through before typing began needs its release to go through too, or the key
// would seem stuck. While hold-all is on, the release is held with everything else, as the second
// guard shows.
TEST(TypingGuardTest, ReleaseOfAKeyPressedBeforeTypingPassesUnlessHoldAll) {
    GuardFixture f;
    f.guard.StartTyping(f.now);
    f.guard.OnMouseButtonPress();  // clears hold-all
    EXPECT_FALSE(f.guard.TryHold(Release('A'), false));
    GuardFixture g;
    g.guard.StartTyping(g.now);
    EXPECT_TRUE(g.guard.TryHold(Release('A'), false));
}

// With hold-all off, order is still kept per key. If the new A passed at once, the application
// would get it before the older A that waits for the replay.
TEST(TypingGuardTest, AfterAClickAKeyStillWaitsBehindItsOwnHeldEntries) {
    GuardFixture f;
    f.guard.StartTyping(f.now);
    EXPECT_TRUE(f.guard.TryHold(Press('A'), false));
    EXPECT_TRUE(f.guard.TryHold(Release('A'), false));
    f.guard.OnMouseButtonPress();  // clears hold-all
    EXPECT_FALSE(f.guard.TryHold(Press('B'), false));  // other keys pass at once
    EXPECT_FALSE(f.guard.TryHold(Release('B'), false));
    // A's next press and release go after the held ones, not ahead of them.
    EXPECT_TRUE(f.guard.TryHold(Press('A'), false));
    EXPECT_TRUE(f.guard.TryHold(Release('A'), false));
    EXPECT_TRUE(f.guard.OnCompletionMarker());
    f.ReplayUntilDone();
    const auto records = f.sink.Records();
    ASSERT_EQ(records.size(), 5u);  // two presses with their releases, then the end marker
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i].ki.wVk, 'A');
        EXPECT_EQ((records[i].ki.dwFlags & kKeyEventKeyUp) != 0, i % 2 == 1);
    }
    // Once they are given back, A passes again.
    EXPECT_FALSE(f.guard.Active());
}

// A group is a press with its release, so five letters take five Send calls. They make 11 records,
// as the end marker shares the last call, and record 2 is the press of the second letter.
TEST(TypingGuardTest, WithADelayOneGroupGoesOutPerTick) {
    GuardFixture f;
    f.guard.SetTypingDelay(30ms);
    f.guard.StartTyping(f.now);
    for (const char c : std::string("HELLO")) {
        f.guard.TryHold(Press(static_cast<std::uint8_t>(c)), false);
        f.guard.TryHold(Release(static_cast<std::uint8_t>(c)), false);
    }
    f.guard.OnCompletionMarker();
    EXPECT_EQ(f.ReplayUntilDone(), 5u);
    const auto records = f.sink.Records();
    ASSERT_EQ(records.size(), 11u);
    EXPECT_EQ(records[2].ki.wVk, 'E');
}

// The same 11 records as with a delay, but from one call, after which the buffer is empty.
TEST(TypingGuardTest, WithoutADelayEverythingGoesOutInOneTimerCall) {
    GuardFixture f;
    f.guard.StartTyping(f.now);
    for (const char c : std::string("HELLO")) {
        f.guard.TryHold(Press(static_cast<std::uint8_t>(c)), false);
        f.guard.TryHold(Release(static_cast<std::uint8_t>(c)), false);
    }
    f.guard.OnCompletionMarker();
    EXPECT_TRUE(f.guard.ReplayHeldBackKeys(f.now, f.sink));
    EXPECT_EQ(f.sink.Records().size(), 11u);
    EXPECT_EQ(f.guard.HeldCount(), 0u);
}

// The false result tells the caller that no output was under way, and hold-all stays on for the
// next one.
TEST(TypingGuardTest, CompletionMarkerWhenNotTypingChangesNothing) {
    GuardFixture f;
    EXPECT_FALSE(f.guard.OnCompletionMarker());
    EXPECT_FALSE(f.guard.Active());
    EXPECT_TRUE(f.guard.HoldAll());
}

// Covers an output whose completion marker does not come. After 400 ms of silence typing goes on,
// and at 500 ms Upkeep ends it and asks for the replay timer. The upkeep timer has to stay on
// because the held A is still to be replayed.
TEST(TypingGuardTest, SilenceEndsTypingAndReplaysHeldKeys) {
    GuardFixture f;
    f.guard.StartTyping(f.now);
    f.guard.TryHold(Press('A'), false);
    f.now += 400ms;
    EXPECT_FALSE(f.guard.Upkeep(f.now, false, f.sink).startReplayTimer);
    f.now += 100ms;
    const auto result = f.guard.Upkeep(f.now, false, f.sink);
    EXPECT_TRUE(result.startReplayTimer);
    EXPECT_TRUE(result.keepUpkeepTimer);
    EXPECT_FALSE(f.guard.Typing());
}

// A slow typing delay must not look like silence. With 600 ms between characters, 1000 ms are
// still tolerated and 1100 ms are not. NoteOwnOutput starts the count again, so the second wait is
// measured from there and not from StartTyping.
TEST(TypingGuardTest, SilenceLimitGrowsWithTheTypingDelay) {
    GuardFixture f;
    f.guard.SetTypingDelay(600ms);
    f.guard.StartTyping(f.now);
    f.guard.TryHold(Press('A'), false);
    f.now += 1000ms;
    f.guard.Upkeep(f.now, false, f.sink);
    EXPECT_TRUE(f.guard.Typing());  // a 600-ms pause between characters is still typing
    f.guard.NoteOwnOutput(f.now);
    f.now += 1100ms;
    f.guard.Upkeep(f.now, false, f.sink);
    EXPECT_FALSE(f.guard.Typing());
}

TEST(TypingGuardTest, TenSecondsOfTypingEndIt) {
    GuardFixture f;
    f.guard.StartTyping(f.now);
    // The steps add up to 10 s, and output is noted in each of them so that the silence limit
    // cannot be what ends typing. With nothing held, the upkeep timer may stop too.
    for (int i = 0; i < 100; ++i) {
        f.now += 100ms;
        f.guard.NoteOwnOutput(f.now);
        f.guard.Upkeep(f.now, false, f.sink);
    }
    EXPECT_FALSE(f.guard.Typing());
    EXPECT_FALSE(f.guard.Upkeep(f.now, false, f.sink).keepUpkeepTimer);
}

// The marker is sent but never reported back. Without the time limit the guard would stay active
// and go on waiting for it.
TEST(TypingGuardTest, LostEndMarkerIsForgottenAfterHalfASecond) {
    GuardFixture f;
    f.guard.StartTyping(f.now);
    f.guard.TryHold(Press('A'), false);
    f.guard.OnCompletionMarker();
    f.guard.ReplayHeldBackKeys(f.now, f.sink);
    EXPECT_TRUE(f.guard.ReplayInFlight());
    f.now += 500ms;
    const auto result = f.guard.Upkeep(f.now, true, f.sink);
    EXPECT_FALSE(f.guard.ReplayInFlight());
    EXPECT_FALSE(f.guard.Active());
    EXPECT_FALSE(result.keepUpkeepTimer);
}

TEST(TypingGuardTest, AFullBufferKeepsRoomForTheReleasesOfHeldPresses) {
    GuardFixture f;
    f.guard.StartTyping(f.now);
    f.guard.TryHold(Press(0xA2), false);  // Ctrl held down during the output
    std::size_t held = 1;
    // The loop offers far more keys than fit, and it ends when TryHold refuses one. The refusal
    // comes before the capacity is reached, because every held press without its release keeps a
    // place reserved.
    for (int i = 0; i < 1000; ++i) {
        const auto vk = static_cast<std::uint8_t>('A' + i % 26);
        if (!f.guard.TryHold(Press(vk), false)) break;
        ++held;
        if (!f.guard.TryHold(Release(vk), false)) break;
        ++held;
    }
    EXPECT_FALSE(f.guard.HoldAll());
    EXPECT_LT(held, TypingGuard::kCapacity);
    // The release of the held Ctrl still fits and is held, so it cannot overtake its press.
    EXPECT_TRUE(f.guard.TryHold(Release(0xA2), false));
    // Once hold-all is off, new keys pass.
    EXPECT_FALSE(f.guard.TryHold(Press('Q'), false));
    f.guard.OnCompletionMarker();
    f.ReplayUntilDone();
    const auto records = f.sink.Records();
    // The last Ctrl record decides the state. It must be a release: had that one passed at once,
    // the press replayed later would leave Ctrl down.
    bool ctrlDown = false;
    for (const auto& record : records)
        if (record.ki.wVk == 0xA2) ctrlDown = (record.ki.dwFlags & kKeyEventKeyUp) == 0;
    EXPECT_FALSE(ctrlDown);
}

TEST(TypingGuardTest, ReplayedKeysTypedIntoANewReplacementAreHeldFirst) {
    GuardFixture f;
    f.guard.StartTyping(f.now);
    f.guard.TryHold(Press('A'), false);
    f.guard.TryHold(Release('A'), false);
    f.guard.TryHold(Press(' '), false);
    f.guard.TryHold(Release(' '), false);
    f.guard.OnCompletionMarker();
    f.guard.SetTypingDelay(30ms);
    // With the delay set, this tick sends just the press and release of A, and the space stays in
    // the buffer.
    f.guard.ReplayHeldBackKeys(f.now, f.sink);  // A goes out
    // The replayed A completes another abbreviation: typing starts again; the user's B is held after
    // the replayed keys that arrive meanwhile.
    f.guard.StartTyping(f.now);
    EXPECT_TRUE(f.guard.TryHold(Press('B'), false));
    // The last argument marks a key that comes from the replay. Such a key is older than what the
    // user types now, so it goes in front of the buffer, ahead of the waiting space and of B.
    EXPECT_TRUE(f.guard.TryHold({'A', TypingGuard::kKeyUp, 0, 0}, true));
    EXPECT_EQ(f.guard.Held(0).virtualKey, 'A');
    EXPECT_EQ(f.guard.Held(1).virtualKey, ' ');
    f.guard.OnCompletionMarker();
    f.ReplayUntilDone();
    std::string order;
    for (const auto& record : f.sink.Records())
        if (!(record.ki.dwFlags & kKeyEventKeyUp)) order += static_cast<char>(record.ki.wVk);
    // A was pressed in the first replay, and its held entry is a release, which adds no letter.
    // The second replay then brings the space and B.
    EXPECT_EQ(order, "A B");
}

// Flush works in the middle of typing, without waiting for a marker. It sends two records and no
// end marker, and the guard is then as good as new, with hold-all on.
TEST(TypingGuardTest, FlushSendsEverythingAndStartsOver) {
    GuardFixture f;
    f.guard.StartTyping(f.now);
    f.guard.TryHold(Press('A', 0x1), false);
    // The two flags end up in different places: the extended flag in the record's flags, the
    // already-down flag as a bit in the extra info. The scan code 7 is handed on unchanged.
    f.guard.TryHold({'B', TypingGuard::kExtended | TypingGuard::kAlreadyDown, 7, 0}, false);
    f.guard.Flush(f.sink);
    const auto records = f.sink.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].ki.dwExtraInfo, kReplayedKeyTagBase | 0x1);
    EXPECT_EQ(records[1].ki.dwFlags, kKeyEventExtendedKey);
    EXPECT_EQ(records[1].ki.wScan, 7);
    EXPECT_EQ(records[1].ki.dwExtraInfo, kReplayedKeyTagBase | kReplayedKeyAlreadyDownBit);
    EXPECT_FALSE(f.guard.Active());
    EXPECT_EQ(f.guard.HeldCount(), 0u);
    EXPECT_TRUE(f.guard.HoldAll());
}

}  // namespace
}  // namespace vn::input
