/*
 * Chooses the action an input fires by ranking the matching triggers and keeping the lowest rank.
 * The rules for each trigger type turn a trigger into four numbers, or into nothing when it does
 * not match; ranks are compared from left to right, so an earlier slot outweighs all later ones.
 * The lookups with fallback search the given group first and turn to the global group only when
 * nothing matched there, however well a global trigger would rank. The remaining functions scan
 * the settings for what could fire, without a concrete input.
 */
#include "Input/TriggerLookup.h"

#include <algorithm>
#include <array>
#include <limits>

namespace vn::input {

bool ActionAdmitted(const config::Action& action, std::string_view activeProfileId) {
    if (!action.enabled) return false;
    if (action.profile_ids.empty()) return true;
    return std::find(action.profile_ids.begin(), action.profile_ids.end(), activeProfileId) != action.profile_ids.end();
}

// An empty list counts as the largest possible: any limited action beats one for all profiles.
std::size_t ActionProfileCount(const config::Action& action) {
    return action.profile_ids.empty() ? std::numeric_limits<std::size_t>::max() : action.profile_ids.size();
}

namespace {

using config::TriggerTiming;
using config::TriggerType;

using Rank = std::array<std::size_t, 4>;  // lower is better, compared in order

// Visits the admitted actions' triggers of one type and keeps the best by `rank` (nothing when `rank`
// gives no value: the trigger does not match).
template <typename RankOf>
ActionMatch FindBest(const config::ApplicationGroup& group, TriggerType type, std::string_view activeProfileId, RankOf rankOf) {
    ActionMatch best;
    Rank bestRank{};
    for (const config::Action& action : group.actions) {
        if (!ActionAdmitted(action, activeProfileId)) continue;
        for (const config::Trigger& trigger : action.triggers) {
            if (trigger.type != type) continue;
            const std::optional<Rank> rank = rankOf(action, trigger);
            if (!rank) continue;
            // bestRank starts as all zeros, the lowest rank there is, so the first match has to
            // enter through !best; by comparison alone nothing could win.
            if (!best || *rank < bestRank) {
                best = {&action, &trigger};
                bestRank = *rank;
            }
        }
    }
    return best;
}

bool GestureModifiersMatch(const config::Trigger& trigger, const GestureKey& key) {
    const config::ModifierBits wanted = trigger.gesture_modifiers;
    // Zero is no wildcard: such a trigger demands that no modifier was held or added.
    if (wanted == 0) return key.pressModifiers == 0 && key.addedModifiers == 0;
    // One side must equal the wanted set exactly, and the two are never combined. If Ctrl+Shift is
    // wanted, Ctrl at the press with Shift added later matches under no timing.
    switch (trigger.gesture_timing) {
        case TriggerTiming::Before: return key.pressModifiers == wanted;
        case TriggerTiming::After: return key.addedModifiers == wanted;
        case TriggerTiming::Either: return key.pressModifiers == wanted || key.addedModifiers == wanted;
    }
    return false;  // any other stored timing never matches
}

// Drops everything but keyboard modifiers from the input's side. The trigger's side stays as
// stored, so chords, sequences and wheel turns need exactly the held modifier keys.
config::ModifierBits Keyboard(config::ModifierBits modifiers) { return modifiers & config::kKeyboardModifiers; }

TriggerHit InGroupOrFallback(const ApplicationGroupIndex& index, const config::ApplicationGroup& group, WindowHandle window,
                             const ActiveProfile& profile, auto find) {
    // The same `find`, and so the same key, serves both groups. Gestures take their own path
    // because their region cell depends on the group's layout.
    if (const ActionMatch match = find(group)) return {match.action, &group, match.trigger};
    if (const config::ApplicationGroup* global = FallbackGroup(index, group, window, profile.bit)) {
        if (const ActionMatch match = find(*global)) return {match.action, global, match.trigger};
    }
    return {};
}

}  // namespace

namespace {

// The gesture rules for one trigger: its rank, or nothing when it does not match the key.
std::optional<Rank> GestureRank(const config::ApplicationGroup& group, const config::Action& action,
                                const config::Trigger& trigger, const GestureKey& key) {
    const bool regions = group.region_layout.enabled;
    if (trigger.gesture_id != key.gestureId) return std::nullopt;
    if (!GestureModifiersMatch(trigger, key)) return std::nullopt;
    // An unset button matches any draw button, but ranks below a set one.
    if (trigger.gesture_button && *trigger.gesture_button != key.button) return std::nullopt;
    if (regions) {
        if (!key.cell) return std::nullopt;
        if (std::find(trigger.region_cells.begin(), trigger.region_cells.end(), *key.cell) == trigger.region_cells.end()) {
            return std::nullopt;  // a trigger without cells never matches here
        }
    }
    // A timing counts as more specific only when there are modifiers to time.
    const bool timed = trigger.gesture_modifiers != 0 && trigger.gesture_timing != TriggerTiming::Either;
    // With regions on, fewer cells win before anything else: a trigger with 2 cells on an action
    // for all profiles, {2, max, 1, 1}, beats one with 4 cells limited to a single profile, {4, 1,
    // 0, 0}. With regions off the first slot is 0 for every trigger and the profile count decides
    // first.
    return Rank{regions ? trigger.region_cells.size() : 0, ActionProfileCount(action), trigger.gesture_button ? 0u : 1u,
                timed ? 0u : 1u};
}

}  // namespace

ActionMatch FindGestureAction(const config::ApplicationGroup& group, const GestureKey& key, std::string_view activeProfileId) {
    return FindBest(group, TriggerType::Gesture, activeProfileId,
                    [&](const config::Action& action, const config::Trigger& trigger) {
                        return GestureRank(group, action, trigger, key);
                    });
}

ActionMatch FindGestureAction(const CompiledApplicationGroup& compiled, const GestureKey& key, std::string_view activeProfileId) {
    // The hash only skips entries cheaply; GestureRank still compares the id itself, so ids with
    // equal hashes are not confused. The trigger type is not checked here, so the table must hold
    // gesture triggers only. Ties go to its earlier entry.
    const std::uint64_t hash = GestureIdHash(key.gestureId);
    ActionMatch best;
    Rank bestRank{};
    for (const GestureTriggerEntry& entry : compiled.gestureTriggers) {
        if (entry.idHash != hash || !ActionAdmitted(*entry.action, activeProfileId)) continue;
        const std::optional<Rank> rank = GestureRank(*compiled.group, *entry.action, *entry.trigger, key);
        if (rank && (!best || *rank < bestRank)) {
            best = {entry.action, entry.trigger};
            bestRank = *rank;
        }
    }
    return best;
}

ActionMatch FindChordAction(const config::ApplicationGroup& group, const ChordKey& key, std::string_view activeProfileId) {
    return FindBest(group, TriggerType::Chord, activeProfileId,
                    [&](const config::Action& action, const config::Trigger& trigger) -> std::optional<Rank> {
                        // For a key chord both sides hold the same nonzero key and the button is
                        // not compared; for a button chord both keys are 0 and the buttons decide.
                        if (trigger.chord_key != key.chordKey) return std::nullopt;
                        if (trigger.chord_key == 0 && trigger.chord_button != key.chordButton) return std::nullopt;
                        if (trigger.chord_held_button && *trigger.chord_held_button != key.drawButton) return std::nullopt;
                        // Either skips this test; any other stored timing must equal the actual
                        // order of the presses.
                        if (trigger.chord_timing != TriggerTiming::Either &&
                            trigger.chord_timing != (key.pressedBefore ? TriggerTiming::Before : TriggerTiming::After)) {
                            return std::nullopt;
                        }
                        if (trigger.chord_modifiers != Keyboard(key.modifiers)) return std::nullopt;
                        // The profile count outweighs the other two: an action for 1 profile with
                        // neither a held button nor a timing, {1, 1, 1, 0}, beats one for 2
                        // profiles with both, {2, 0, 0, 0}.
                        return Rank{ActionProfileCount(action), trigger.chord_held_button ? 0u : 1u,
                                    trigger.chord_timing != TriggerTiming::Either ? 0u : 1u, 0};
                    });
}

ActionMatch FindSequenceAction(const config::ApplicationGroup& group, const SequenceKey& key, std::string_view activeProfileId) {
    return FindBest(group, TriggerType::MouseSequence, activeProfileId,
                    [&](const config::Action& action, const config::Trigger& trigger) -> std::optional<Rank> {
                        if (trigger.first_press != key.first) return std::nullopt;
                        // One-press and two-press triggers never match each other's input, so the
                        // second press is compared only when there is one.
                        if (trigger.two_presses != key.hasSecond) return std::nullopt;
                        if (key.hasSecond && trigger.second_press != key.second) return std::nullopt;
                        if (trigger.sequence_modifiers != Keyboard(key.modifiers)) return std::nullopt;
                        // Only the profile count ranks sequences; equal counts fall to list order.
                        return Rank{ActionProfileCount(action), 0, 0, 0};
                    });
}

ActionMatch FindWheelAction(const config::ApplicationGroup& group, const WheelKey& key, std::string_view activeProfileId) {
    return FindBest(group, TriggerType::Wheel, activeProfileId,
                    [&](const config::Action& action, const config::Trigger& trigger) -> std::optional<Rank> {
                        if (trigger.wheel_direction != key.direction) return std::nullopt;
                        if (trigger.wheel_button && *trigger.wheel_button != key.drawButton) return std::nullopt;
                        if (trigger.wheel_modifiers != Keyboard(key.modifiers)) return std::nullopt;
                        const bool bound = !trigger.wheel_gesture_id.empty();
                        // A bound trigger fires only while its own gesture is the recognised one;
                        // an unbound one matches whatever the gesture is, even none.
                        if (bound && trigger.wheel_gesture_id != key.gestureId) return std::nullopt;
                        // Being bound outweighs the profile count: a bound trigger open to all
                        // profiles, {0, max, ...}, beats an unbound one limited to one profile,
                        // {1, 1, ...}.
                        return Rank{bound ? 0u : 1u, ActionProfileCount(action), trigger.wheel_button ? 0u : 1u, 0};
                    });
}

const config::ApplicationGroup* FallbackGroup(const ApplicationGroupIndex& index, const config::ApplicationGroup& group,
                                              WindowHandle window, std::uint64_t activeProfileBit) {
    if (index.Settings().general.disable_global_action_bubbling || group.is_global || !group.bubble_up_to_global) {
        return nullptr;
    }
    const config::ApplicationGroup* global = index.GlobalGroup();
    if (!global) return nullptr;
    // A global group ignored only in full screen still serves other windows; the window's state is
    // queried in that case alone.
    if (global->is_ignored && (!global->ignore_only_when_fullscreen || index.IsWindowFullScreen(window))) return nullptr;
    if (!global->gestures_enabled) return nullptr;  // this gate holds for every trigger type that falls back
    if (!index.AppliesInProfile(*global, activeProfileBit)) return nullptr;
    return global;
}

TriggerHit FindGestureActionWithFallback(const ApplicationGroupIndex& index, const GestureStroke& stroke,
                                         const ActiveProfile& profile) {
    if (!stroke.group) return {};
    // The index's gesture table when the group is one of its own, else the plain scan.
    auto find = [&](const config::ApplicationGroup& group, const GestureKey& key) {
        const CompiledApplicationGroup* compiled = index.Compiled(group);
        return compiled ? FindGestureAction(*compiled, key, profile.id) : FindGestureAction(group, key, profile.id);
    };
    if (const ActionMatch match = find(*stroke.group, stroke.key)) return {match.action, stroke.group, match.trigger};
    const config::ApplicationGroup* global = FallbackGroup(index, *stroke.group, stroke.window, profile.bit);
    if (!global) return {};
    // The global layout can differ from the group's own, so the cell is swapped before the second
    // search; the rest of the key stays the same.
    GestureKey globalKey = stroke.key;
    globalKey.cell = stroke.globalCell;
    if (const ActionMatch match = find(*global, globalKey)) return {match.action, global, match.trigger};
    return {};
}

TriggerHit LookupChordAction(const ApplicationGroupIndex& index, const config::ApplicationGroup& group, WindowHandle window,
                             const ChordKey& key, const ActiveProfile& profile) {
    return InGroupOrFallback(index, group, window, profile,
                             [&](const config::ApplicationGroup& g) { return FindChordAction(g, key, profile.id); });
}

TriggerHit LookupSequenceAction(const ApplicationGroupIndex& index, const config::ApplicationGroup& group,
                                WindowHandle window, const SequenceKey& key, const ActiveProfile& profile) {
    return InGroupOrFallback(index, group, window, profile,
                             [&](const config::ApplicationGroup& g) { return FindSequenceAction(g, key, profile.id); });
}

bool CanStartSequence(const config::ApplicationGroup& group, config::ButtonNumber button, std::uint32_t drawButtonMask,
                      std::string_view activeProfileId) {
    for (const config::Action& action : group.actions) {
        if (!ActionAdmitted(action, activeProfileId)) continue;
        for (const config::Trigger& trigger : action.triggers) {
            // For mask 6 (buttons 1 and 2), a second press of 2 tests 1 << 2 = 4, which is set,
            // while 3 tests 8 and fails. The check against 32 must come first, because shifting a
            // 32-bit value by 32 or more is undefined.
            if (trigger.type == TriggerType::MouseSequence && trigger.first_press == button && trigger.two_presses &&
                trigger.second_press < 32 && (drawButtonMask & (1u << trigger.second_press)) != 0) {
                return true;
            }
        }
    }
    return false;
}

bool AnyChordTrigger(const config::Settings& settings, bool withKey) {
    for (const config::ApplicationGroup& group : settings.application_groups) {
        for (const config::Action& action : group.actions) {
            // Profiles are not looked at, so the answer holds whichever one becomes active.
            if (!action.enabled) continue;
            for (const config::Trigger& trigger : action.triggers) {
                if (trigger.type == TriggerType::Chord && (trigger.chord_key != 0) == withKey) return true;
            }
        }
    }
    return false;
}

namespace {

void AppendOnce(std::vector<std::string>& ids, const std::string& id) {
    // The search covers ids from earlier calls too, so one list can gather several groups without
    // duplicates.
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

}  // namespace

void CollectGestureIds(const config::ApplicationGroup& group, std::vector<std::string>& ids) {
    for (const config::Action& action : group.actions) {
        for (const config::Trigger& trigger : action.triggers) {
            if (trigger.type == TriggerType::Gesture) AppendOnce(ids, trigger.gesture_id);
        }
    }
}

void CollectWheelGestureIds(const config::ApplicationGroup& group, std::vector<std::string>& ids) {
    for (const config::Action& action : group.actions) {
        for (const config::Trigger& trigger : action.triggers) {
            // An empty id marks a wheel trigger that is not bound to a gesture, so it adds
            // nothing.
            if (trigger.type == TriggerType::Wheel && !trigger.wheel_gesture_id.empty()) AppendOnce(ids, trigger.wheel_gesture_id);
        }
    }
}

}  // namespace vn::input
