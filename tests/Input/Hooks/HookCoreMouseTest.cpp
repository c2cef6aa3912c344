/*
 * Sends synthetic mouse messages through a hook core on a fake platform and checks what comes
 * back. A message has two results here: the verdict, which tells whether the system still sees it,
 * and the events it leaves in a queue for later handling. Drain empties that queue, so a test can
 * discard the events of its setup before the step it is about. Capture mode, lease, foreground
 * trust, enabled state and published settings all steer the verdict, and tests or table rows start
 * from a fresh fixture so that none of this carries over. Time moves only when a test advances the
 * platform clock.
 */
#include <gtest/gtest.h>

#include "Input/Hooks/HookCoreFixture.h"

namespace vn::input::testing {
namespace {

using namespace std::chrono_literals;
using V = HookVerdict;

// std::get throws when the payload holds another type, so reading an event through this also
// checks its kind.
const CaptureButtonEvent& AsButton(const InputEvent& event) { return std::get<CaptureButtonEvent>(event.payload); }

// Four messages leave three events: the start, one move and the release. The second move repeats
// the point {15, 20} and adds nothing. Moves pass even during the capture, since swallowing them
// in a mouse hook would freeze the pointer, while the press and release are kept from the window
// below.
TEST(HookCoreMouseTest, CapturePressAndReleaseAreSwallowed) {
    HookFixture f;
    EXPECT_EQ(f.Mouse(kWmRButtonDown, {10, 20}), V::Swallow);
    EXPECT_TRUE(f.core.CaptureActive());
    EXPECT_EQ(f.Mouse(kWmMouseMove, {15, 20}), V::Pass);
    EXPECT_EQ(f.Mouse(kWmMouseMove, {15, 20}), V::Pass);  // the same point is not sent twice
    EXPECT_EQ(f.Mouse(kWmRButtonUp, {30, 20}), V::Swallow);
    EXPECT_FALSE(f.core.CaptureActive());
    // The first capture of a fresh core has sequence 1, and the release event carries the same
    // number, which ties the two together.
    EXPECT_EQ(f.core.LastEndedSequence(), 1);
    const auto events = f.Drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(AsButton(events[0]).isStart);
    EXPECT_EQ(AsButton(events[0]).window, f.platform.windowAtPoint);
    EXPECT_EQ(AsButton(events[0]).group, f.index->GlobalGroup());
    EXPECT_EQ(events[1].payload.index(), kCaptureMove);
    EXPECT_TRUE(AsButton(events[2]).isUp);
    EXPECT_EQ(AsButton(events[2]).captureSequence, 1);
}

// The press of the left button (0) is reported with isStart false and does not end the capture.
// Its release is swallowed without an event, because a window that never saw the press must not
// get a lone release.
TEST(HookCoreMouseTest, AnotherButtonDuringACaptureIsSwallowedWithItsRelease) {
    HookFixture f;
    f.Mouse(kWmRButtonDown);
    f.Drain();
    EXPECT_EQ(f.Mouse(kWmLButtonDown), V::Swallow);
    EXPECT_EQ(f.Mouse(kWmLButtonUp), V::Swallow);
    const auto events = f.Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(AsButton(events[0]).button, 0);
    EXPECT_FALSE(AsButton(events[0]).isStart);
    EXPECT_TRUE(f.core.CaptureActive());
}

TEST(HookCoreMouseTest, TaggedAndForeignInput) {
    // Where input comes from is decided by the flags, the tag and the foreground together. The tag
    // counts only with the injected flag, and the lower-integrity flag overrides it: the fourth
    // row carries the right tag and a trusted foreground and still does not capture.
    const struct {
        const char* name;
        std::uint32_t flags;
        std::uint64_t extra;
        bool trusted;
        HookVerdict press;
        bool captures;
    } kRows[] = {
        {"own tagged input passes and never captures", kMouseHookInjected, kOwnInputTag, true, V::Pass, false},
        {"injected input into the trusted foreground is the user's", kMouseHookInjected, 0, true, V::Swallow, true},
        {"injected input into an untrusted foreground is foreign", kMouseHookInjected, 0, false, V::Pass, false},
        {"lower-integrity input is foreign even when tagged", kMouseHookInjected | kMouseHookLowerIlInjected,
         kOwnInputTag, true, V::Pass, false},
        {"a tag on input not marked injected counts for nothing", 0, kOwnInputTag, true, V::Swallow, true},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        HookFixture f;
        // The fixture starts out with a trusted foreground, and passing null twice withdraws that
        // trust.
        if (!row.trusted) f.core.SetForegroundTrust(nullptr, nullptr);
        EXPECT_EQ(f.Mouse(kWmRButtonDown, {1, 1}, 0, row.flags, row.extra), row.press);
        EXPECT_EQ(f.core.CaptureActive(), row.captures);
    }
}

// The check is remembered for the window it was asked for. Two injected moves over the same
// foreground give one check, and the third, after the handle changes to 7, gives the second.
TEST(HookCoreMouseTest, ForeignInputAsksForTheForegroundCheckOncePerWindow) {
    HookFixture f;
    f.core.SetForegroundTrust(nullptr, nullptr);
    f.Mouse(kWmMouseMove, {}, 0, kMouseHookInjected);
    f.Mouse(kWmMouseMove, {}, 0, kMouseHookInjected);
    EXPECT_EQ(f.platform.foregroundChecks, 1);
    f.platform.foreground = fakes::FakeHandle(7);
    f.Mouse(kWmMouseMove, {}, 0, kMouseHookInjected);
    EXPECT_EQ(f.platform.foregroundChecks, 2);
}

// Trust is withdrawn between press and release, so the release counts as foreign. It must still
// end the capture, or the core would wait for a release that has already happened. The queue then
// shows a capture-ended event in place of a second button event.
TEST(HookCoreMouseTest, ForeignReleaseOfTheCaptureButtonEndsItAndIsSwallowed) {
    HookFixture f;
    f.Mouse(kWmRButtonDown);
    f.core.SetForegroundTrust(nullptr, nullptr);
    EXPECT_EQ(f.Mouse(kWmRButtonUp, {}, 0, kMouseHookInjected), V::Swallow);
    EXPECT_FALSE(f.core.CaptureActive());
    EXPECT_EQ(f.Kinds(), (std::vector<std::size_t>{kCaptureButton, kCaptureEnded}));
}

// A lease blocks presses, releases, moves and wheel turns of the user while the program's own
// tagged input goes through. A release passes if its press came before the lease, so that no
// window is left with a button that seems held.
TEST(HookCoreMouseTest, LeaseSwallowsUserInputButNotOwnInput) {
    HookFixture f;
    f.StartLease();
    EXPECT_EQ(f.Mouse(kWmLButtonDown), V::Swallow);
    EXPECT_EQ(f.Mouse(kWmLButtonUp), V::Swallow);
    EXPECT_EQ(f.Mouse(kWmMouseMove), V::Swallow);
    // The wheel delta sits in the high word of the mouse data, and 120 is one notch upwards.
    EXPECT_EQ(f.Mouse(kWmMouseWheel, {}, 120u << 16), V::Swallow);
    EXPECT_EQ(f.Mouse(kWmMouseMove, {}, 0, kMouseHookInjected, kOwnInputTag), V::Pass);
    EXPECT_EQ(f.Mouse(kWmMButtonUp), V::Pass);  // its press was not swallowed
    // Once the deadline passed, the hook clears it itself.
    f.platform.now += 61s;
    EXPECT_EQ(f.Mouse(kWmMouseMove), V::Pass);
    EXPECT_EQ(f.leases.ConsumeUntilDeadline(), 0);
}

TEST(HookCoreMouseTest, RecordedMovesAreThrottled) {
    // A move is recorded if it is far enough or late enough after the last one. Three pixels after
    // 10 ms are dropped, but four pixels after 10 ms are kept, and so is a move of no distance
    // after 15 ms.
    const struct { ScreenPoint second; std::chrono::milliseconds after; bool recorded; } kRows[] = {
        {{103, 100}, 10ms, false}, {{103, 100}, 20ms, true}, {{104, 100}, 10ms, true}, {{100, 100}, 15ms, true}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.after.count());
        HookFixture f;
        f.core.SetCaptureMode(CaptureMode::MacroRecording);
        f.Mouse(kWmMouseMove, {100, 100});
        f.platform.now += row.after;
        f.Mouse(kWmMouseMove, row.second);
        EXPECT_EQ(f.Kinds().size(), row.recorded ? 2u : 1u);
    }
}

// Two sources have to agree that Ctrl is down: the flag the core keeps from key messages, and the
// keys the platform reports. With both set the press belongs to the application and no capture
// starts.
TEST(HookCoreMouseTest, IgnoredModifierKeepsTheDrawButtonOut) {
    HookFixture f;
    f.Key(0xA2, false);             // left Ctrl
    f.platform.keysDown = {0xA2};  // still down for the system
    EXPECT_EQ(f.Mouse(kWmRButtonDown), V::Pass);
    EXPECT_FALSE(f.core.CaptureActive());
    // A Ctrl flag the system no longer sees is dropped at the press.
    f.platform.keysDown.clear();
    EXPECT_EQ(f.Mouse(kWmRButtonDown), V::Swallow);
}

// The wheel turn itself passes, but it is remembered and added to the modifiers of a following
// draw press. The limit includes 500 ms, and at 600 ms the turn is forgotten.
TEST(HookCoreMouseTest, RecentWheelTurnsBecomeModifiersOfTheStroke) {
    const struct { std::chrono::milliseconds after; config::ModifierBits expected; } kRows[] = {
        {400ms, config::kModifierWheelUp}, {500ms, config::kModifierWheelUp}, {600ms, 0}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.after.count());
        HookFixture f;
        EXPECT_EQ(f.Mouse(kWmMouseWheel, {}, 120u << 16), V::Pass);
        f.platform.now += row.after;
        f.Mouse(kWmRButtonDown);
        const auto events = f.Drain();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(AsButton(events[0]).modifiers, row.expected);
    }
}

// State 3 is used up by a single press: it passes, the state returns to 0 and the platform is told
// once. The release has to pass as well because its press did, and the next press captures as
// usual.
TEST(HookCoreMouseTest, EnabledStateThreeLetsOnePressThrough) {
    HookFixture f;
    f.core.EnabledState() = 3;
    EXPECT_EQ(f.Mouse(kWmRButtonDown), V::Pass);
    EXPECT_EQ(f.core.EnabledState().load(), 0);
    EXPECT_EQ(f.platform.reenabled, 1);
    EXPECT_EQ(f.Mouse(kWmRButtonUp), V::Pass);
    EXPECT_EQ(f.Mouse(kWmRButtonDown), V::Swallow);
    EXPECT_TRUE(f.core.CaptureActive());
}

TEST(HookCoreMouseTest, DisabledOrSuspendedPassesEverything) {
    for (std::uint8_t state : {1, 2}) {
        HookFixture f;
        f.core.EnabledState() = state;
        // The lease would swallow this input, so the passes below show that the enabled state is
        // checked ahead of it.
        f.StartLease();
        EXPECT_EQ(f.Mouse(kWmRButtonDown), V::Pass);
        EXPECT_EQ(f.Key('A', false), V::Pass);
        EXPECT_TRUE(f.Drain().empty());
    }
}

TEST(HookCoreMouseTest, GlobalButtonEventsAndTheirConsumeFlag) {
    const struct { bool consume; HookVerdict verdict; } kRows[] = {{true, V::Swallow}, {false, V::Pass}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.consume);
        HookFixture f;
        f.Publish([&](HookPublication& p) {
            // Bit 0 stands for the left button in both masks. The enabled bit makes the press and
            // release queue events, and the consume bit changes nothing but the verdict.
            p.globalEnabledMask = 0x1;
            p.globalConsumeMask = row.consume ? 0x1 : 0;
        });
        EXPECT_EQ(f.Mouse(kWmLButtonDown), row.verdict);
        EXPECT_EQ(f.Mouse(kWmLButtonUp), row.verdict);
        const auto events = f.Drain();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_FALSE(std::get<GlobalButtonEvent>(events[0].payload).isUp);
        EXPECT_TRUE(std::get<GlobalButtonEvent>(events[1].payload).isUp);
        EXPECT_EQ(std::get<GlobalButtonEvent>(events[1].payload).window, f.platform.windowAtPoint);
    }
}

TEST(HookCoreMouseTest, GlobalWheelEventsAndCaptureWheel) {
    HookFixture f;
    // 0x60 enables the vertical wheel (0x20) and the horizontal wheel (0x40), but only the
    // horizontal one is consumed. That is why the first turn below passes and the second is
    // swallowed.
    f.Publish([](HookPublication& p) { p.globalEnabledMask = 0x60; p.globalConsumeMask = 0x40; });
    EXPECT_EQ(f.Mouse(kWmMouseWheel, {}, 120u << 16), V::Pass);
    // Shifting the unsigned form of -120 leaves 0xFF88 in the high word, which must be read back
    // as a signed 16-bit number to give -120 again.
    EXPECT_EQ(f.Mouse(kWmMouseHWheel, {}, static_cast<std::uint32_t>(-120) << 16), V::Swallow);
    const auto events = f.Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(std::get<GlobalWheelEvent>(events[0].payload).delta, 120);
    EXPECT_EQ(std::get<GlobalWheelEvent>(events[1].payload).delta, -120);
    f.Mouse(kWmRButtonDown);
    // The vertical wheel has no consume bit, so it is the running capture that swallows this turn.
    // The turn is reported twice, first as a global event and then as a capture event.
    EXPECT_EQ(f.Mouse(kWmMouseWheel, {}, 120u << 16), V::Swallow);
    EXPECT_EQ(f.Kinds(), (std::vector<std::size_t>{kCaptureButton, kGlobalWheel, kCaptureWheel}));
}

TEST(HookCoreMouseTest, WithoutDrawButtonsNoPressIsSwallowed) {
    HookFixture f;
    f.Publish([](HookPublication& p) { p.settings.drawButtonMask = 0; });
    for (std::uint32_t message : {kWmLButtonDown, kWmRButtonDown, kWmMButtonDown, kWmXButtonDown}) {
        // The high word 1 names the first extra button, which the X-button message needs to be
        // told from the second.
        EXPECT_EQ(f.Mouse(message, {}, 1u << 16), V::Pass);
    }
    EXPECT_FALSE(f.core.CaptureActive());
}

// In this mode the right button's press and release are swallowed and queued as preview events.
// Moves and the left button pass and leave no event.
TEST(HookCoreMouseTest, PluginPreviewTakesTheRightButton) {
    HookFixture f;
    f.core.SetCaptureMode(CaptureMode::PluginPreview);
    EXPECT_EQ(f.Mouse(kWmMouseMove), V::Pass);
    EXPECT_EQ(f.Mouse(kWmRButtonDown), V::Swallow);
    EXPECT_EQ(f.Mouse(kWmRButtonUp), V::Swallow);
    EXPECT_EQ(f.Mouse(kWmLButtonDown), V::Pass);
    EXPECT_EQ(f.Kinds(), (std::vector<std::size_t>{kPluginPreview, kPluginPreview}));
}

TEST(HookCoreMouseTest, ClassifiesMessagesAndModifierKeys) {
    // The X-button messages are shared by two buttons, so the high word decides: 1 gives button 3
    // and 2 gives button 4.
    EXPECT_EQ(ClassifyMouseMessage(kWmXButtonDown, 1u << 16), (MouseButtonMessage{true, 3, false}));
    EXPECT_EQ(ClassifyMouseMessage(kWmXButtonUp, 2u << 16), (MouseButtonMessage{true, 4, true}));
    EXPECT_EQ(ClassifyMouseMessage(kWmMButtonUp, 0), (MouseButtonMessage{true, 2, true}));
    EXPECT_EQ(ClassifyMouseMessage(kWmMouseMove, 0), MouseButtonMessage{});
    // Left keys take the even slots and right keys the odd ones. The codes that name no side,
    // 0x11, 0x10 and 0x12, fall into the left slots 0, 2 and 4, and a key that is no modifier
    // gives -1.
    const struct { std::uint32_t key; int slot; } kSlots[] = {
        {0xA2, 0}, {0x11, 0}, {0xA3, 1}, {0x10, 2}, {0xA1, 3}, {0x12, 4}, {0xA5, 5}, {0x5B, 6}, {0x5C, 7}, {'A', -1}};
    for (const auto& row : kSlots) EXPECT_EQ(ModifierSlot(row.key), row.slot) << row.key;
}

}  // namespace
}  // namespace vn::input::testing
