/*
 * Condenses a settings snapshot into the small values the hook procedures can test cheaply on each
 * event, and decides which hooks should be installed and when to reinstall them. The functions
 * keep no state, so equal input gives equal results and they may be called in any order. Those
 * that look at triggers share one walk that skips disabled groups and actions; group-level hotkey
 * switches are left to the visitors. Zero stands for "none" in the published keys and masks.
 */
#include "Input/Hooks/HookManagerDecisions.h"

#include <algorithm>
#include <limits>

namespace vn::input {
namespace {

// The hook bit of global event kinds 0-6 (mouse_left, mouse_middle, mouse_right, mouse_x1, mouse_x2,
// wheel_vertical, wheel_horizontal).
constexpr std::uint8_t kHookBitOfKind[7] = {0, 2, 1, 3, 4, 5, 6};

bool HasWheelZone(const std::vector<config::ExclusionZone>& zones) {
    return std::any_of(zones.begin(), zones.end(), [](const config::ExclusionZone& zone) {
        return zone.active && (zone.vertical_wheel || zone.horizontal_wheel);
    });
}

// The walk cannot be stopped early, so visitors accumulate their result with "||". The group is
// passed along because hotkeys_enabled is not checked here.
template <typename Visit>
void ForEachLiveTrigger(const config::Settings& settings, Visit visit) {
    for (const config::ApplicationGroup& group : settings.application_groups) {
        if (!group.enabled) continue;
        for (const config::Action& action : group.actions) {
            if (!action.enabled) continue;
            for (const config::Trigger& trigger : action.triggers) visit(group, trigger);
        }
    }
}

}  // namespace

GlobalMouseMasks GlobalMouseEventMasks(const config::Settings& settings) {
    GlobalMouseMasks masks;
    bool seen[7] = {};
    for (const config::GlobalEvent& event : settings.global_events) {
        const auto kind = static_cast<std::size_t>(event.kind);
        // The range check also protects the seven-entry arrays. A kind is marked seen before its
        // switches are read, so a disabled first entry still shuts out a later enabled one.
        // Example: mouse_middle is kind 1, hook bit 2, mask value 4.
        if (kind >= 7 || seen[kind]) continue;
        seen[kind] = true;
        const auto bit = static_cast<std::uint8_t>(1u << kHookBitOfKind[kind]);
        if (event.enabled) masks.enabled |= bit;
        if (event.consume_event) masks.consume |= bit;
    }
    return masks;
}

std::uint8_t DrawButtonMask(const config::Settings& settings) {
    std::uint8_t mask = 0;
    // Numbers of 5 and above are dropped, which keeps the draw key's slot out of the button mask.
    for (const config::ButtonNumber button : settings.general.draw_buttons)
        if (button < 5) mask |= static_cast<std::uint8_t>(1u << button);
    return mask;
}

HookThreadSettings HookThreadSettingsFrom(const config::Settings& settings, bool gestureCaptureAvailable) {
    const config::GeneralSettings& general = settings.general;
    HookThreadSettings out;
    out.ignoreModifierMask = general.ignore_modifier_keys;
    out.drawButtonMask = gestureCaptureAvailable ? DrawButtonMask(settings) : 0;
    // Capped before the cast, since a larger value would turn negative: 3000000000 becomes
    // 2147483647.
    out.wheelModifierWindowMs = static_cast<std::int32_t>(
        std::min<std::uint32_t>(general.wheel_modifier_window_ms, std::numeric_limits<std::int32_t>::max()));
    out.bubblingDisabled = general.disable_global_action_bubbling;
    // One flag covers the global zones and those of the groups; disabled groups are counted too.
    bool wheelZones = HasWheelZone(settings.exclusion_zones);
    for (const config::ApplicationGroup& group : settings.application_groups)
        wheelZones = wheelZones || HasWheelZone(group.exclusion_zones);
    out.wheelZonesExist = wheelZones;
    bool consuming = false;
    ForEachLiveTrigger(settings, [&](const config::ApplicationGroup& group, const config::Trigger& trigger) {
        // Lets the keyboard hook skip the consume lookup when no live hotkey could ask for it.
        consuming = consuming || (group.hotkeys_enabled && trigger.type == config::TriggerType::Hotkey &&
                                  trigger.hotkey.mode == config::HotkeyMode::Unregistered &&
                                  trigger.hotkey.consume_final_key && trigger.hotkey.key != 0);
    });
    out.consumingUnregisteredHotkeysExist = consuming;
    const config::StopAllActionsHotkey& stopAll = general.stop_all_actions_hotkey;
    // Key 0 alone switches stop-all off in the hook, so the modifiers can be copied even when it
    // is disabled.
    out.stopAllKey = stopAll.enabled ? stopAll.hotkey.key : 0;
    out.stopAllModifiers = stopAll.hotkey.modifiers;
    out.drawKey = gestureCaptureAvailable ? general.draw_key : 0;
    out.sendKeysForAppCommands = general.send_keys_for_app_commands;
    out.spaceBoundary = settings.text_expansion.space_boundary_enabled;
    out.tabBoundary = settings.text_expansion.tab_boundary_enabled;
    out.enterBoundary = settings.text_expansion.enter_boundary_enabled;
    out.punctuationBoundary = settings.text_expansion.punctuation_boundary_enabled;
    out.interCharacterDelayMs = static_cast<std::int32_t>(
        std::min<std::uint32_t>(general.type_text_inter_char_delay_ms, std::numeric_limits<std::int32_t>::max()));
    return out;
}

std::int64_t MaxLeaseSeconds(std::uint32_t configured) {
    return std::clamp<std::int64_t>(configured, 1, 86400);
}

bool MouseFeaturesNeeded(const config::Settings& settings) {
    // The cheap tests come first; the walk over all triggers runs only when nothing else has
    // settled the answer.
    if (!settings.general.draw_buttons.empty() || settings.general.draw_key != 0) return true;
    if (GlobalMouseEventMasks(settings).enabled != 0) return true;
    if (settings.autocorrect.enabled) return true;
    if (!settings.text_expansion.enabled) return false;
    bool abbreviation = false;
    ForEachLiveTrigger(settings, [&](const config::ApplicationGroup&, const config::Trigger& trigger) {
        abbreviation = abbreviation ||
                       (trigger.type == config::TriggerType::TextExpansion && !trigger.text_expansion.pattern.empty());
    });
    return abbreviation;
}

std::vector<std::pair<std::uint32_t, config::ModifierBits>> UnregisteredHotkeyPairs(const config::Settings& settings) {
    std::vector<std::pair<std::uint32_t, config::ModifierBits>> pairs;
    ForEachLiveTrigger(settings, [&](const config::ApplicationGroup& group, const config::Trigger& trigger) {
        if (!group.hotkeys_enabled || trigger.type != config::TriggerType::Hotkey ||
            trigger.hotkey.mode != config::HotkeyMode::Unregistered || trigger.hotkey.key == 0)
            return;
        const std::pair<std::uint32_t, config::ModifierBits> pair{trigger.hotkey.key, trigger.hotkey.modifiers};
        // A linear search keeps settings order; the same key with other modifiers is a separate
        // pair.
        if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) pairs.push_back(pair);
    });
    return pairs;
}

WantedHooks ChooseHooks(const HookFlags& flags) {
    // Any of these three outweighs the modes below, so a suspended manager wants no hooks even
    // during a macro recording.
    if (!flags.started || flags.disabledByRecovery || flags.suspended) return {};
    return {true, flags.trainingMode || flags.macroRecording || flags.pluginPreview || flags.mouseFeaturesNeeded};
}

bool HealthCheckWantsReinstall(std::uint64_t gapMs, std::optional<std::uint32_t> lastInputTick,
                               std::uint32_t lastHookCallTick) {
    if (!lastInputTick) return false;
    const std::uint64_t capped = std::min<std::uint64_t>(gapMs, std::numeric_limits<std::uint32_t>::max());
    if (capped < 280) return false;
    // Signed, so it holds across the tick wrap, and a hook call later than the last input gives a
    // negative value. Example: input at 1000 and hook call at 940 gives 60, reinstall; a call at
    // 960 gives 40, no reinstall.
    const auto sinceHook = static_cast<std::int32_t>(*lastInputTick - lastHookCallTick);
    return sinceHook > 50;
}

std::uint64_t ActiveProfileBit(const config::Settings& settings, std::string_view activeProfileId) {
    if (activeProfileId.empty()) return 0;
    const auto& profiles = settings.gesture_profiles;
    // The result has 64 bits, and a shift by 64 or more would be undefined; a profile past that
    // limit gets 0, like an unknown id.
    const std::size_t limit = std::min<std::size_t>(profiles.size(), 64);
    for (std::size_t i = 0; i < limit; ++i)
        if (profiles[i].id == activeProfileId) return std::uint64_t{1} << i;
    return 0;
}

}  // namespace vn::input
