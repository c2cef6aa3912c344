/*
 * Searches loaded settings for entries that conflict with each other or have nothing to run, and
 * appends issues to the caller's list. The checks take the settings as const and only report, so
 * they do not depend on one another and their order decides just the order of the issues. The
 * functions at the top answer questions the checks have in common, such as whether two actions can
 * be active in the same profile. How far disabled groups and actions are passed over differs from
 * check to check.
 */
#include "Settings/LoadTimeChecks.h"

#include <algorithm>
#include <string_view>

#include "Settings/KeyNames.h"
#include "Settings/LoadTimeRepairs.h"
#include "Settings/QualifierPattern.h"

namespace vn::config {

// An empty list counts as every profile, so it overlaps with any other list, an empty one
// included. {"p1", "p2"} and {"p2"} overlap, {"p1"} and {"p2"} do not.
bool ProfilesOverlap(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.empty() || b.empty()) return true;
    return std::any_of(a.begin(), a.end(),
                       [&b](const std::string& id) { return std::find(b.begin(), b.end(), id) != b.end(); });
}

// Puts the draw buttons into the same bit form as a trigger's modifiers, so that one & finds a
// clash. A button listed twice changes nothing, and no buttons give 0.
ModifierBits DrawButtonModifierBits(const GeneralSettings& general) {
    ModifierBits bits = 0;
    for (const ButtonNumber button : general.draw_buttons) {
        switch (button) {
            case kButtonLeft: bits |= kModifierMouseLeft; break;
            case kButtonRight: bits |= kModifierMouseRight; break;
            case kButtonMiddle: bits |= kModifierMouseMiddle; break;
            case kButtonX1: bits |= kModifierMouseX1; break;
            case kButtonX2: bits |= kModifierMouseX2; break;
            default: break;  // the draw key and unknown numbers hold no modifier bit
        }
    }
    return bits;
}

// True only if the engine is available and the selected text is more than white space.
bool HasRunnableBody(const Settings& settings, const ActionBody& body) {
    const std::string& engine = body.engine;
    // These three engines need no registration. Any other name must equal the `engine_key` of a
    // registered plugin exactly, including letter case.
    if (engine != "steps" && engine != "script" && engine != "ahk") {
        if (engine.empty()) return false;
        const bool offered = std::any_of(settings.plugins.begin(), settings.plugins.end(),
                                         [&engine](const PluginRegistration& plugin) { return plugin.engine_key == engine; });
        if (!offered) return false;
    }
    const std::string& text = body.SelectedText();
    // An empty text gives npos as well, so it needs no test of its own. A script that holds
    // nothing but a comment still counts as runnable.
    return text.find_first_not_of(std::string_view(" \t\r\n")) != std::string::npos;
}

// Returns the first enabled action in the group with a wheel trigger that fits, or null. The
// pointer refers into `group`, so it must not outlive it. `gestureAction` itself is not left out
// of the search, since one action can carry both kinds of trigger.
const Action* FindWheelTriggerAction(const ApplicationGroup& group, const Action& gestureAction,
                                     ModifierBits keyboardBits, const Trigger& gestureTrigger,
                                     WheelDirection direction) {
    for (const Action& action : group.actions) {
        if (!action.enabled || !ProfilesOverlap(action.profile_ids, gestureAction.profile_ids)) continue;
        for (const Trigger& trigger : action.triggers) {
            if (trigger.type != TriggerType::Wheel || trigger.wheel_direction != direction) continue;
            // Exact equality, not overlap: a wheel trigger with ctrl does not fit a gesture that
            // holds ctrl and shift.
            if (trigger.wheel_modifiers != keyboardBits) continue;
            // Rules the trigger out only when both buttons are set and differ; a button unset on
            // either side fits any other.
            if (trigger.wheel_button && gestureTrigger.gesture_button && *trigger.wheel_button != *gestureTrigger.gesture_button)
                continue;
            // An empty gesture id on the wheel trigger accepts every gesture.
            if (!trigger.wheel_gesture_id.empty() && trigger.wheel_gesture_id != gestureTrigger.gesture_id) continue;
            return &action;
        }
    }
    return nullptr;
}

void CheckBeforeTimedModifiers(const Settings& settings, ConfigIssueList& issues) {
    const ModifierBits drawBits = DrawButtonModifierBits(settings.general);
    const ModifierBits ignoreBits = settings.general.ignore_modifier_keys;
    // With no bits on either side, neither test below could succeed, so the walk is skipped.
    if (drawBits == 0 && ignoreBits == 0) return;
    for (const ApplicationGroup& group : settings.application_groups)
        for (const Action& action : group.actions)
            for (const Trigger& trigger : action.triggers) {
                if (trigger.type != TriggerType::Gesture || trigger.gesture_timing != TriggerTiming::Before) continue;
                // Two separate tests, so one trigger can raise both issues. A single shared bit is
                // enough for each. Disabled groups and actions are examined too.
                if (trigger.gesture_modifiers & drawBits)
                    issues.emplace_back(ActionLocation(group, action), ConfigIssueCode::BeforeModifierDrawButton, "modifiers",
                                        std::string());
                if (trigger.gesture_modifiers & ignoreBits)
                    issues.emplace_back(ActionLocation(group, action), ConfigIssueCode::BeforeModifierIgnoreKey, "modifiers",
                                        std::string());
            }
}

void CheckGestureRegionCells(const Settings& settings, ConfigIssueList& issues) {
    for (const ApplicationGroup& group : settings.application_groups) {
        // An empty cell list is reported only where the region layout is switched on. Each trigger
        // counts by itself, so an action with two such gestures gets two issues.
        if (!group.region_layout.enabled) continue;
        for (const Action& action : group.actions)
            for (const Trigger& trigger : action.triggers)
                if (trigger.type == TriggerType::Gesture && trigger.region_cells.empty())
                    issues.emplace_back(ActionLocation(group, action), ConfigIssueCode::NoRegionCell, "region_cells",
                                        std::string());
    }
}

// Collects the hotkeys of all enabled groups and actions into two lists by mode, then looks for an
// unregistered partner for each registered one. The search crosses group borders, and a
// combination is reported at most once.
void CheckRegisteredUnregisteredHotkeys(const Settings& settings, ConfigIssueList& issues) {
    // Holds pointers into `settings`, which stays unchanged during the check, so nothing is
    // copied.
    struct Entry {
        const ApplicationGroup* group;
        const Action* action;
        const HotkeySpec* hotkey;
    };
    std::vector<Entry> registered;
    std::vector<Entry> unregistered;
    for (const ApplicationGroup& group : settings.application_groups) {
        if (!group.enabled || !group.hotkeys_enabled) continue;
        for (const Action& action : group.actions) {
            if (!action.enabled) continue;
            for (const Trigger& trigger : action.triggers) {
                // Hotkeys without a final key are left out, as two of them would otherwise look
                // like the same combination.
                if (trigger.type != TriggerType::Hotkey || trigger.hotkey.key == 0) continue;
                (trigger.hotkey.mode == HotkeyMode::Registered ? registered : unregistered)
                    .push_back({&group, &action, &trigger.hotkey});
            }
        }
    }
    if (unregistered.empty()) return;
    std::vector<const HotkeySpec*> reported;
    // HotkeySpec's own == would not do here: it also compares the mode, which always differs
    // between the two lists.
    const auto sameCombo = [](const HotkeySpec& a, const HotkeySpec& b) {
        return a.modifiers == b.modifiers && a.key == b.key;
    };
    for (const Entry& entry : registered) {
        // `reported` holds only combinations that led to an issue. A registered hotkey whose
        // profiles met no partner is not in it, so a later one with the same keys and other
        // profiles is still examined.
        if (std::any_of(reported.begin(), reported.end(),
                        [&](const HotkeySpec* done) { return sameCombo(*done, *entry.hotkey); }))
            continue;
        const auto partner = std::find_if(unregistered.begin(), unregistered.end(), [&](const Entry& other) {
            return sameCombo(*other.hotkey, *entry.hotkey) && ProfilesOverlap(other.action->profile_ids, entry.action->profile_ids);
        });
        if (partner == unregistered.end()) continue;
        // The issue is placed at the registered hotkey's action, and the two ids below point to
        // its partner. The reference is used at once, before the list grows again.
        ConfigIssue& issue = issues.emplace_back(ActionLocation(*entry.group, *entry.action),
                                                 ConfigIssueCode::RegisteredAndUnregistered, "triggers",
                                                 KeyComboText(entry.hotkey->modifiers, entry.hotkey->key));
        issue.other_group_id = partner->group->id;
        issue.other_action_id = partner->action->id;
        reported.push_back(entry.hotkey);
    }
}

void CheckHotkeyEndsInDrawKey(const Settings& settings, ConfigIssueList& issues) {
    const std::uint32_t drawKey = settings.general.draw_key;
    // Zero means no draw key. Without this return, every hotkey that has no final key would match.
    if (drawKey == 0) return;
    for (const ApplicationGroup& group : settings.application_groups) {
        if (!group.enabled || !group.hotkeys_enabled) continue;
        for (const Action& action : group.actions) {
            if (!action.enabled) continue;
            // Modifiers play no part: with caps_lock as draw key, ctrl+caps_lock is reported as
            // well.
            for (const Trigger& trigger : action.triggers)
                if (trigger.type == TriggerType::Hotkey && trigger.hotkey.key == drawKey)
                    issues.emplace_back(ActionLocation(group, action), ConfigIssueCode::HotkeyEndsInDrawKey, "triggers",
                                        KeyComboText(trigger.hotkey.modifiers, trigger.hotkey.key));
        }
    }
}

// Finds gestures that need a wheel turn as modifier while a wheel trigger in the same group
// answers to that turn.
void CheckGestureWheelModifiers(const Settings& settings, ConfigIssueList& issues) {
    for (const ApplicationGroup& group : settings.application_groups) {
        if (!group.enabled || group.is_ignored || !group.gestures_enabled) continue;
        for (const Action& action : group.actions) {
            if (!action.enabled) continue;
            for (const Trigger& trigger : action.triggers) {
                if (trigger.type != TriggerType::Gesture || trigger.gesture_timing == TriggerTiming::Before) continue;
                const ModifierBits modifiers = trigger.gesture_modifiers;
                if ((modifiers & (kModifierWheelUp | kModifierWheelDown)) == 0) continue;
                // Mouse and wheel bits are dropped, because FindWheelTriggerAction compares this
                // value for equality with the keys of the wheel trigger.
                const ModifierBits keyboardBits = modifiers & kKeyboardModifiers;
                const Action* found = nullptr;
                const char* direction = nullptr;
                if (modifiers & kModifierWheelUp) {
                    found = FindWheelTriggerAction(group, action, keyboardBits, trigger, WheelDirection::Up);
                    direction = "up";
                }
                // Down is tried only if up found nothing, so a gesture with both wheel bits gives
                // one issue, which names the direction that matched.
                if (!found && (modifiers & kModifierWheelDown)) {
                    found = FindWheelTriggerAction(group, action, keyboardBits, trigger, WheelDirection::Down);
                    direction = "down";
                }
                // `direction` may be set although nothing was found. Past this line it is never
                // null, because `found` is only set together with it.
                if (!found) continue;
                ConfigIssue& issue = issues.emplace_back(ActionLocation(group, action),
                                                         ConfigIssueCode::GestureWheelModifierNeverRuns, "triggers",
                                                         std::string(direction));
                issue.other_group_id = group.id;
                issue.other_action_id = found->id;
            }
        }
    }
}

void CheckEmptyBeforeAfter(const Settings& settings, ConfigIssueList& issues) {
    for (const ApplicationGroup& group : settings.application_groups) {
        if (group.before.mode == ScriptReferenceMode::Explicit && !HasRunnableBody(settings, group.before.body))
            issues.emplace_back(GroupLocation(group), ConfigIssueCode::NothingToRun, "before", std::string());
        if (group.after.mode == ScriptReferenceMode::Explicit && !HasRunnableBody(settings, group.after.body))
            issues.emplace_back(GroupLocation(group), ConfigIssueCode::NothingToRun, "after", std::string());
    }
    // Both global bodies share this location; the "before" or "after" text in the issue tells them
    // apart.
    const IssueLocation global{IssueLocationKind::GlobalBeforeAfter, {}, {}, {}};
    // An unset global body is no issue, and testing for it first also guards the dereference.
    if (settings.global_before_action && !HasRunnableBody(settings, *settings.global_before_action))
        issues.emplace_back(global, ConfigIssueCode::NothingToRun, "before", std::string());
    if (settings.global_after_action && !HasRunnableBody(settings, *settings.global_after_action))
        issues.emplace_back(global, ConfigIssueCode::NothingToRun, "after", std::string());
}

// Only regex qualifiers are tried, since a value such as "a(" can be wrong as a pattern and still
// be fine as plain text. The issue carries the pattern itself, because a group can hold several.
// Disabled groups are checked too.
void CheckRegexQualifiers(const Settings& settings, ConfigIssueList& issues) {
    for (const ApplicationGroup& group : settings.application_groups)
        for (const Qualifier& qualifier : group.qualifiers)
            if (qualifier.match_type == MatchType::Regex && !QualifierPatternCompiles(qualifier.value))
                issues.emplace_back(GroupLocation(group), ConfigIssueCode::RegexQualifierInvalid, "qualifiers",
                                    qualifier.value);
}

}  // namespace vn::config
