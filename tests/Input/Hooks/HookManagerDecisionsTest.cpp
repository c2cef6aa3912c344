/*
 * Checks the plain functions that turn settings, state flags and tick counts into decisions about
 * the hooks: which to install, when to reinstall them and what the hook thread gets to know. No
 * hook is installed here, since inputs go in as values and results are compared as values. The
 * tables sit close to the limits, so a changed comparison shows up as a failing row.
 */
#include <gtest/gtest.h>

#include "Input/Hooks/HookManagerDecisions.h"

namespace vn::input {
namespace {

// Starts from default settings and changes the entry of the given kind. The entry must already
// exist in the defaults, because nothing is added when no kind matches.
config::Settings WithGlobalEvent(config::GlobalEventKind kind, bool enabled, bool consume) {
    config::Settings settings;
    for (auto& event : settings.global_events) {
        if (event.kind != kind) continue;
        event.enabled = enabled;
        event.consume_event = consume;
    }
    return settings;
}

TEST(HookManagerDecisionsTest, GlobalMouseEventsMapToHookBits) {
    using K = config::GlobalEventKind;
    // The masks are a pair of enabled bits and consume bits. The bits do not follow the order of
    // the rows: right is 0x02 and middle 0x04. Load is no mouse event, so it sets no bit even when
    // enabled and consuming.
    const struct { K kind; bool consume; GlobalMouseMasks masks; } kRows[] = {
        {K::MouseLeft, true, {0x01, 0x01}},  {K::MouseMiddle, false, {0x04, 0}}, {K::MouseRight, true, {0x02, 0x02}},
        {K::MouseX1, false, {0x08, 0}},      {K::MouseX2, false, {0x10, 0}},    {K::WheelVertical, true, {0x20, 0x20}},
        {K::WheelHorizontal, false, {0x40, 0}}, {K::Load, true, {0, 0}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        EXPECT_EQ(GlobalMouseEventMasks(WithGlobalEvent(row.kind, true, row.consume)), row.masks);
    }
}

// The result stays between 1 second and 86400 seconds, which is one day, so a setting of 0 still
// gives a usable lease.
TEST(HookManagerDecisionsTest, LeaseCapIsClamped) {
    EXPECT_EQ(MaxLeaseSeconds(0), 1);
    EXPECT_EQ(MaxLeaseSeconds(300), 300);
    EXPECT_EQ(MaxLeaseSeconds(100000), 86400);
}

TEST(HookManagerDecisionsTest, HookThreadSettingsFollowTheSnapshot) {
    config::Settings settings;
    // Buttons 0 and 1 become bits 0 and 1, hence the mask 0x3. Button 5 is out of range and adds
    // no bit.
    settings.general.draw_buttons = {0, 1, 5};
    settings.general.draw_key = 0x14;
    settings.general.ignore_modifier_keys = config::kModifierShift;
    settings.general.type_text_inter_char_delay_ms = 12;
    settings.general.stop_all_actions_hotkey.enabled = false;
    const HookThreadSettings withCapture = HookThreadSettingsFrom(settings, true);
    EXPECT_EQ(withCapture.drawButtonMask, 0x3);
    EXPECT_EQ(withCapture.drawKey, 0x14);
    EXPECT_EQ(withCapture.ignoreModifierMask, config::kModifierShift);
    EXPECT_EQ(withCapture.interCharacterDelayMs, 12);
    EXPECT_EQ(withCapture.stopAllKey, 0u);
    // Without capture the draw button and draw key are both cleared, so no press can start a
    // stroke. The stop-all key does not depend on capture, as the last check shows.
    const HookThreadSettings withoutCapture = HookThreadSettingsFrom(settings, false);
    EXPECT_EQ(withoutCapture.drawButtonMask, 0);
    EXPECT_EQ(withoutCapture.drawKey, 0);
    settings.general.stop_all_actions_hotkey.enabled = true;
    // The test sets only the enabled flag, so 0x78 is the default key from the settings.
    EXPECT_EQ(HookThreadSettingsFrom(settings, false).stopAllKey, 0x78u);
}

TEST(HookManagerDecisionsTest, FlagsChooseTheHooks) {
    // Being started is enough for the first hook. The second also needs training, recording, a
    // preview or a feature that uses the mouse. Recovery and suspension win over all of these and
    // turn both off.
    const struct { HookFlags flags; WantedHooks wanted; } kRows[] = {
        {{}, {false, false}},
        {{.started = true}, {true, false}},
        {{.started = true, .trainingMode = true}, {true, true}},
        {{.started = true, .macroRecording = true}, {true, true}},
        {{.started = true, .pluginPreview = true}, {true, true}},
        {{.started = true, .mouseFeaturesNeeded = true}, {true, true}},
        {{.started = true, .disabledByRecovery = true, .mouseFeaturesNeeded = true}, {false, false}},
        {{.started = true, .suspended = true, .trainingMode = true}, {false, false}},
    };
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ChooseHooks(kRows[i].flags), kRows[i].wanted);
    }
}

TEST(HookManagerDecisionsTest, MouseHookOnlyWhenTheConfigurationNeedsIt) {
    config::Settings settings;
    // Draw buttons and text expansion are removed first so that nothing asks for the mouse. After
    // that a draw key alone is enough to need the hook again.
    settings.general.draw_buttons.clear();
    settings.text_expansion.enabled = false;
    EXPECT_FALSE(MouseFeaturesNeeded(settings));
    EXPECT_TRUE(MouseFeaturesNeeded(WithGlobalEvent(config::GlobalEventKind::MouseLeft, true, false)));
    settings.general.draw_key = 0x14;
    EXPECT_TRUE(MouseFeaturesNeeded(settings));
}

TEST(HookManagerDecisionsTest, HealthCheckReinstallsAfterAStallWithNewerInput) {
    // A reinstall needs a long gap and input clearly newer than the hook's last call: a gap of 300
    // with a lead of 60 is enough, a gap of 200 or a lead of 50 is not. The lead is taken in
    // unsigned 32-bit arithmetic, so 5 - 0xFFFFFFC0 gives 69 across the wrap. The gap needs all 64
    // bits, as the low half of 1 << 40 is zero.
    const struct { std::uint64_t gap; std::optional<std::uint32_t> lastInput; std::uint32_t lastHook; bool reinstall; } kRows[] = {
        {300, 1060, 1000, true},  {200, 1060, 1000, false}, {300, 1050, 1000, false},
        {300, std::nullopt, 0, false}, {400, 5, 0xFFFFFFC0u, true},  // the tick count wrapped
        {1ull << 40, 2000, 1000, true},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.gap);
        EXPECT_EQ(HealthCheckWantsReinstall(row.gap, row.lastInput, row.lastHook), row.reinstall);
    }
}

TEST(HookManagerDecisionsTest, ProfileBitsStopAtSixtyFour) {
    config::Settings settings;
    // The position in the list is the bit number, so p0 to p63 fill the 64 bits and p64 gets none.
    // The second p1 added below sits at position 65, and the lookup still answers with the first
    // one, bit 1.
    for (int i = 0; i < 65; ++i) settings.gesture_profiles.push_back({"p" + std::to_string(i), ""});
    settings.gesture_profiles.push_back({"p1", ""});
    EXPECT_EQ(ActiveProfileBit(settings, "p0"), 1u);
    EXPECT_EQ(ActiveProfileBit(settings, "p1"), 2u);
    EXPECT_EQ(ActiveProfileBit(settings, "p63"), 1ull << 63);
    EXPECT_EQ(ActiveProfileBit(settings, "p64"), 0u);
    EXPECT_EQ(ActiveProfileBit(settings, ""), 0u);
}

}  // namespace
}  // namespace vn::input
