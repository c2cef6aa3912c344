/*
 * Exercises the decision whether a registered hotkey runs, is dropped or counts as auto-repeat. A
 * fake platform holds key state, input origin, hook generation and clock as plain fields, so a
 * test sets the situation and then fires an id. Fire asks Decide and calls Arm only for Run. Arm
 * sets the hook guard and starts the poll timer, and a later Decide or OnPollTick uses that guard
 * to tell a held key from a new press. Tests that expect a repeat must first mark the key as down.
 */
#include <gtest/gtest.h>

#include <map>

#include "Input/Hotkeys/RegisteredHotkeyHandler.h"

namespace vn::input {
namespace {

constexpr std::uint32_t kK = 'K';
constexpr config::ModifierBits kCtrlAlt = config::kModifierCtrl | config::kModifierAlt;

// Keys that were never set read as up with origin 0, because operator[] on the maps inserts a zero
// value. Origin 0 is what the tests use for the user's own press.
struct FakeGuardPlatform final : IHotkeyGuardPlatform {
    std::map<std::uint32_t, bool> down;
    std::map<std::uint32_t, std::uint8_t> origin;
    std::uint32_t generation = 7;
    bool freshPress = false;
    std::optional<std::uint32_t> delay = 1;
    std::uint32_t now = 5000;
    std::uint32_t guardKey = 0, guardTime = 0, guardThreshold = 0;
    bool timer = false;
    int timerStarts = 0;

    bool KeyDown(std::uint32_t key) override { return down[key]; }
    std::uint8_t KeyOrigin(std::uint32_t key) override { return origin[key]; }
    std::uint32_t HookGeneration() override { return generation; }
    bool FreshPressSeen() override { return freshPress; }
    std::optional<std::uint32_t> KeyboardDelay() override { return delay; }
    std::uint32_t TickNow() override { return now; }
    void ArmHookGuard(std::uint32_t key, std::uint32_t time, std::uint32_t threshold) override {
        guardKey = key, guardTime = time, guardThreshold = threshold;
        // Arming forgets an earlier fresh press, so one press lets the hotkey run once and the
        // next Fire is a repeat again.
        freshPress = false;
    }
    // Key 0 stands for no guard. Time and threshold keep their old values, so only guardKey tells
    // whether a guard is set.
    void ClearHookGuard() override { guardKey = 0; }
    void StartPollTimer() override {
        // Counts only starts from the stopped state. A count of 2 therefore proves that the timer
        // was stopped in between.
        if (!timer) ++timerStarts;
        timer = true;
    }
    void StopPollTimer() override { timer = false; }
};

struct HandlerFixture {
    // Must stay declared before handler: members are built in declaration order, and the handler's
    // constructor is given the platform.
    FakeGuardPlatform platform;
    RegisteredHotkeyHandler handler{platform};
    // This is the state in which a hotkey may run. The positions follow the row names further
    // down: recovery, capture, recording, training, the disabled or suspended number, and whether
    // there is a group index.
    HotkeyManagerState state{false, false, false, false, 0, true};
    // The order matters, since ids count up from 100: K with Ctrl+Alt is 100 and J with Win is
    // 101.
    HandlerFixture() { handler.SetRegistered({{kK, kCtrlAlt}, {'J', config::kModifierWin}}); }
    HotkeyOutcome Fire(int id) {
        HotkeyKey key;
        const HotkeyOutcome outcome = handler.Decide(id, state, key);
        // Arming after any other outcome would guard a key whose hotkey never ran.
        if (outcome == HotkeyOutcome::Run) handler.Arm(id, key);
        return outcome;
    }
};

TEST(RegisteredHotkeyHandlerTest, IdsAndOrigins) {
    HandlerFixture f;
    EXPECT_EQ(f.Fire(kStopAllHotkeyId), HotkeyOutcome::StopAll);
    EXPECT_EQ(f.Fire(kMacroStopHotkeyId), HotkeyOutcome::StopRecording);
    EXPECT_EQ(f.Fire(3), HotkeyOutcome::UnknownId);
    // With two hotkeys registered, 102 is the first id past the end.
    EXPECT_EQ(f.Fire(102), HotkeyOutcome::UnknownId);
    HotkeyKey key;
    // Calls Decide directly to look at the key it hands back, without arming a guard.
    EXPECT_EQ(f.handler.Decide(101, f.state, key), HotkeyOutcome::Run);
    EXPECT_EQ(key, (HotkeyKey{'J', config::kModifierWin}));
    // Only the user's own press fires a registered hotkey: another program's or our own input does not.
    for (const std::uint8_t origin : {1, 2}) {
        f.platform.origin[kK] = origin;
        EXPECT_EQ(f.Fire(100), HotkeyOutcome::NotFromUser) << int(origin);
    }
    f.platform.origin[kK] = 0;
    EXPECT_EQ(f.Fire(100), HotkeyOutcome::Run);
}

TEST(RegisteredHotkeyHandlerTest, EveryInactiveStateDropsTheHotkey) {
    const struct {
        const char* name;
        HotkeyManagerState state;
        HotkeyOutcome expected;
    } kRows[] = {
        {"recovery", {true, false, false, false, 0, true}, HotkeyOutcome::NotFromUser},
        {"capture", {false, true, false, false, 0, true}, HotkeyOutcome::Inactive},
        {"recording", {false, false, true, false, 0, true}, HotkeyOutcome::Inactive},
        {"training", {false, false, false, true, 0, true}, HotkeyOutcome::Inactive},
        {"disabled", {false, false, false, false, 1, true}, HotkeyOutcome::Inactive},
        {"suspended", {false, false, false, false, 2, true}, HotkeyOutcome::Inactive},
        {"next stroke passes", {false, false, false, false, 3, true}, HotkeyOutcome::Run},
        {"no group index", {false, false, false, false, 0, false}, HotkeyOutcome::Inactive},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row keeps the guard of one row from turning the next result into
        // Repeat.
        HandlerFixture f;
        f.state = row.state;
        // Recovery reports NotFromUser rather than Inactive, and of the nonzero numbers 3 still
        // runs, so a plain test for nonzero would be wrong.
        EXPECT_EQ(f.Fire(100), row.expected);
        // The stop-all hotkey still works in every state.
        EXPECT_EQ(f.Fire(kStopAllHotkeyId), HotkeyOutcome::StopAll);
    }
}

TEST(RegisteredHotkeyHandlerTest, AHeldKeyRunsOnceAndAFreshPressRunsAgain) {
    HandlerFixture f;
    // Without this the key would read as up, and each Fire would clear the guard and run, as the
    // last step of this test shows.
    f.platform.down[kK] = true;
    EXPECT_EQ(f.Fire(100), HotkeyOutcome::Run);
    EXPECT_EQ(f.platform.guardKey, kK);
    EXPECT_EQ(f.platform.guardTime, 5000u);
    // The fake's default keyboard delay of 1 gives 750 ms.
    EXPECT_EQ(f.platform.guardThreshold, 750u);
    EXPECT_TRUE(f.platform.timer);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f.Fire(100), HotkeyOutcome::Repeat);  // auto-repeat
    // Another registered hotkey is not held back by this one's guard.
    EXPECT_EQ(f.Fire(101), HotkeyOutcome::Run);
    // Only the last hotkey that ran is guarded. Running 101 replaced the guard of 100, so 100 runs
    // again although K still reads as down.
    EXPECT_EQ(f.Fire(100), HotkeyOutcome::Run);
    EXPECT_EQ(f.Fire(100), HotkeyOutcome::Repeat);
    // Released and pressed again: the hook saw a fresh press.
    f.platform.freshPress = true;
    EXPECT_EQ(f.Fire(100), HotkeyOutcome::Run);
    EXPECT_EQ(f.Fire(100), HotkeyOutcome::Repeat);
    // A fresh press seen by an earlier hook (the hooks were put back since) does not count.
    f.platform.freshPress = true;
    // The guard was armed under generation 7, so the flag no longer belongs to the hook that is
    // being asked.
    f.platform.generation = 8;
    EXPECT_EQ(f.Fire(100), HotkeyOutcome::Repeat);
    // The key reads as up: the guard is cleared and the hotkey runs at once.
    f.platform.down[kK] = false;
    EXPECT_EQ(f.Fire(100), HotkeyOutcome::Run);
}

TEST(RegisteredHotkeyHandlerTest, ThePollClearsTheGuardOnceTheKeyIsUp) {
    HandlerFixture f;
    f.platform.down[kK] = true;
    EXPECT_EQ(f.Fire(100), HotkeyOutcome::Run);
    // K is still down, so this tick must leave both the timer and the remembered id alone.
    f.handler.OnPollTick();
    EXPECT_TRUE(f.platform.timer);
    EXPECT_EQ(f.handler.LastId(), 100);
    f.platform.down[kK] = false;
    // With the key up, one tick undoes all that Arm set up: timer, last id and hook guard.
    f.handler.OnPollTick();
    EXPECT_FALSE(f.platform.timer);
    EXPECT_EQ(f.handler.LastId(), 0);
    EXPECT_EQ(f.platform.guardKey, 0u);
    f.platform.down[kK] = true;  // pressed again before the next WM_HOTKEY: a new press
    // K reads as down just as in a repeat. It runs only because the tick already dropped the
    // guard.
    EXPECT_EQ(f.Fire(100), HotkeyOutcome::Run);
    // One start for each of the two runs, as the tick stopped the timer between them.
    EXPECT_EQ(f.platform.timerStarts, 2);
}

TEST(RegisteredHotkeyHandlerTest, RepeatThresholdFollowsTheKeyboardDelay) {
    const struct {
        std::optional<std::uint32_t> delay;
        std::uint32_t expected;
    } kRows[] = {{0, 650}, {1, 750}, {2, 1000}, {3, 1250}, {7, 1250}, {std::nullopt, 1250}};
    // From 1 to 3 the threshold is 500 plus 250 per step, so 2 gives 500 + 500 = 1000. Delay 0
    // gives 650 instead of 500, and a larger or unreadable delay falls back to the longest value,
    // 1250.
    for (const auto& row : kRows) {
        EXPECT_EQ(RepeatThresholdMs(row.delay), row.expected);
        HandlerFixture f;
        f.platform.delay = row.delay;
        EXPECT_EQ(f.Fire(100), HotkeyOutcome::Run);
        // The hook guard and the handler must work with the same threshold, so both are checked
        // against the row.
        EXPECT_EQ(f.platform.guardThreshold, row.expected);
        EXPECT_EQ(f.handler.ThresholdMs(), row.expected);
    }
}

TEST(RegisteredHotkeyHandlerTest, SystemModifierFlags) {
    // The 0x4000 bit is MOD_NOREPEAT of RegisterHotKey and is present even with no modifier. The
    // low bits are Alt 1, Ctrl 2, Shift 4 and Win 8, so all four together add 0xF.
    EXPECT_EQ(SystemHotkeyModifiers(0), 0x4000u);
    EXPECT_EQ(SystemHotkeyModifiers(config::kModifierCtrl), 0x4002u);
    EXPECT_EQ(SystemHotkeyModifiers(config::kModifierShift), 0x4004u);
    EXPECT_EQ(SystemHotkeyModifiers(config::kModifierAlt), 0x4001u);
    EXPECT_EQ(SystemHotkeyModifiers(config::kModifierWin), 0x4008u);
    EXPECT_EQ(SystemHotkeyModifiers(0xF), 0x400Fu);
}

}  // namespace
}  // namespace vn::input
