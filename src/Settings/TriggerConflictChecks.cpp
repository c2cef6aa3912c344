/*
 * Finds triggers of different actions in one application group that compete for the same input,
 * and records an issue for each such pair of actions. CollectTriggerCandidates gathers the usable
 * triggers of one type in group order, and the check functions hand such lists to WalkPairs with a
 * rule. A rule returns nullopt for no conflict, or the text for the issue's value, which may be
 * empty. Candidates point into the group, so its actions and triggers must not be moved or changed
 * while a list is in use.
 */
#include "Settings/TriggerConflictChecks.h"

#include <algorithm>
#include <utility>

#include "Base/Text/Utf.h"
#include "Settings/KeyNames.h"
#include "Settings/LoadTimeChecks.h"
#include "Settings/LoadTimeRepairs.h"

namespace vn::config {

namespace {

// Both lists empty (all profiles), or both restricted to the same number of profiles.
bool SameProfileCount(const Action& a, const Action& b) {
    // Only the counts are compared: {1, 2} and {2, 3} pass. Whether the lists share a profile is
    // left to ProfilesOverlap.
    return a.profile_ids.size() == b.profile_ids.size();
}

// A trigger that names no button matches one that does, so this asks only whether both could fire.
// The rules compare has_value separately, because naming a button makes a trigger more specific.
bool SameButtonWhenBothName(const std::optional<ButtonNumber>& a, const std::optional<ButtonNumber>& b) {
    return !a || !b || *a == *b;
}

// Every candidate against every later one of another action; each (earlier, later) action pair is
// reported once, however many of their triggers conflict.
template <typename Rule>
void WalkPairs(const ApplicationGroup& group, std::span<const TriggerCandidate> candidates, ConfigIssueCode code,
               ConfigIssueList& issues, Rule&& rule) {
    // Holds the action pairs already reported, in candidate order. Since candidates follow the
    // order of the group's actions, the first member is the earlier action.
    std::vector<std::pair<const Action*, const Action*>> reported;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        for (std::size_t j = i + 1; j < candidates.size(); ++j) {
            const TriggerCandidate& first = candidates[i];
            const TriggerCandidate& second = candidates[j];
            // Two triggers of the same action start the same thing, so they are no conflict.
            if (first.action == second.action) continue;
            std::optional<std::string> value = rule(first, second);
            if (!value) continue;
            const std::pair<const Action*, const Action*> pair{first.action, second.action};
            // The first conflicting trigger pair supplies the issue's value; later ones between
            // the same two actions are dropped.
            if (std::find(reported.begin(), reported.end(), pair) != reported.end()) continue;
            reported.push_back(pair);
            // The issue is located at the earlier action, and the fields set below name the later
            // one.
            ConfigIssue& issue = issues.emplace_back(ActionLocation(group, *first.action), code, "triggers", std::move(*value));
            issue.other_group_id = group.id;
            issue.other_action_id = second.action->id;
        }
}

// Decides whether two modifier sets can tie under their timings. The result is the same when both
// triggers are swapped.
bool GestureModifiersTie(ModifierBits mi, ModifierBits mj, TriggerTiming ti, TriggerTiming tj) {
    // Without modifiers the timing is irrelevant: two empty sets tie, an empty and a non-empty one
    // do not.
    if (mi == 0 || mj == 0) return mi == 0 && mj == 0;
    if (ti == tj && ti != TriggerTiming::Either) return mi == mj;
    // Two different fixed timings tie only with disjoint sets: ctrl and alt do, ctrl and ctrl+alt
    // do not, as they share ctrl.
    if (ti != TriggerTiming::Either && tj != TriggerTiming::Either) return (mi & mj) == 0;
    // At least one timing is Either here, so equal or disjoint sets tie, but a partial overlap
    // such as ctrl against ctrl+shift does not.
    return mi == mj || (mi & mj) == 0;
}

// One common cell is enough; an empty list shares nothing.
bool RegionCellsShared(const std::vector<RegionCell>& a, const std::vector<RegionCell>& b) {
    return std::any_of(a.begin(), a.end(), [&b](const RegionCell& cell) { return std::find(b.begin(), b.end(), cell) != b.end(); });
}

}  // namespace

std::vector<TriggerCandidate> CollectTriggerCandidates(const ApplicationGroup& group, TriggerType type) {
    std::vector<TriggerCandidate> candidates;
    for (const Action& action : group.actions) {
        if (!action.enabled) continue;
        for (const Trigger& trigger : action.triggers) {
            if (trigger.type != type) continue;
            // Key 0 and, below, an empty pattern mark triggers with nothing to match. Two of them
            // would compare equal and be reported as a conflict.
            if (type == TriggerType::Hotkey && trigger.hotkey.key == 0) continue;
            if (type == TriggerType::TextExpansion && trigger.text_expansion.pattern.empty()) continue;
            candidates.push_back({&action, &trigger});
        }
    }
    return candidates;
}

bool TakesPartInGestureChecks(const ApplicationGroup& group) {
    return group.enabled && !group.is_ignored && group.gestures_enabled;
}

// Unlike the gesture test, this does not look at is_ignored: an ignored group with hotkeys enabled
// still takes part.
bool TakesPartInHotkeyChecks(const ApplicationGroup& group) { return group.enabled && group.hotkeys_enabled; }

// Works in two stages: the first tests ask whether one gesture could match both triggers, the
// later ones whether both are equally specific. With `regions` false the region cells are not
// looked at.
std::optional<std::string> GestureTriggersTie(const TriggerCandidate& i, const TriggerCandidate& j, bool regions) {
    const Trigger& a = *i.trigger;
    const Trigger& b = *j.trigger;
    if (a.gesture_id != b.gesture_id) return std::nullopt;
    // In region mode a trigger without cells ties with nothing.
    if (regions && (a.region_cells.empty() || b.region_cells.empty() || !RegionCellsShared(a.region_cells, b.region_cells)))
        return std::nullopt;
    if (!SameButtonWhenBothName(a.gesture_button, b.gesture_button)) return std::nullopt;
    if (!GestureModifiersTie(a.gesture_modifiers, b.gesture_modifiers, a.gesture_timing, b.gesture_timing))
        return std::nullopt;
    if (!ProfilesOverlap(i.action->profile_ids, j.action->profile_ids)) return std::nullopt;
    // Equally specific: otherwise the dispatch prefers the more specific one, whichever comes first.
    if (regions && a.region_cells.size() != b.region_cells.size()) return std::nullopt;
    if (!SameProfileCount(*i.action, *j.action)) return std::nullopt;
    if (a.gesture_button.has_value() != b.gesture_button.has_value()) return std::nullopt;
    // Either counts only together with modifiers, as the timing means nothing without them. Ctrl
    // with Either against alt with After passes the modifier test as disjoint, yet is ruled out
    // here.
    const bool aEither = a.gesture_modifiers != 0 && a.gesture_timing == TriggerTiming::Either;
    const bool bEither = b.gesture_modifiers != 0 && b.gesture_timing == TriggerTiming::Either;
    if (aEither != bEither) return std::nullopt;
    // An empty string still means a tie; only nullopt means none.
    return std::string();
}

// Follows the same two stages as the gesture rule, but wheel triggers carry no timing, so their
// modifiers must simply be equal.
std::optional<std::string> WheelTriggersTie(const TriggerCandidate& i, const TriggerCandidate& j) {
    const Trigger& a = *i.trigger;
    const Trigger& b = *j.trigger;
    if (a.wheel_direction != b.wheel_direction || a.wheel_modifiers != b.wheel_modifiers) return std::nullopt;
    if (a.wheel_gesture_id != b.wheel_gesture_id) return std::nullopt;
    if (!SameButtonWhenBothName(a.wheel_button, b.wheel_button)) return std::nullopt;
    if (!ProfilesOverlap(i.action->profile_ids, j.action->profile_ids)) return std::nullopt;
    if (!SameProfileCount(*i.action, *j.action)) return std::nullopt;
    if (a.wheel_button.has_value() != b.wheel_button.has_value()) return std::nullopt;
    return std::string();
}

// Equal patterns conflict whether or not they follow case. Different ones conflict only when both
// follow case and share a form: "ab" has "Ab" and "AB", "aB" has "AB", so the result is "AB".
std::optional<std::string> TextExpansionShadows(const TriggerCandidate& i, const TriggerCandidate& j) {
    if (!ProfilesOverlap(i.action->profile_ids, j.action->profile_ids)) return std::nullopt;
    const TextExpansionPattern& a = i.trigger->text_expansion;
    const TextExpansionPattern& b = j.trigger->text_expansion;
    std::optional<std::string> shared;
    if (a.pattern == b.pattern) {
        shared = a.pattern;
    } else {
        // The pointer can be null even when case is followed, namely when the pattern has no other
        // form.
        const TextExpansionCaseForms* formsA = a.follow_case ? a.case_forms.get() : nullptr;
        const TextExpansionCaseForms* formsB = b.follow_case ? b.case_forms.get() : nullptr;
        if (formsA && formsB) {
            for (const std::u16string* mine : {&formsA->capitalized, &formsA->all_upper}) {
                // An empty form means "none"; without this skip two missing forms would count as a
                // shared one.
                if (mine->empty()) continue;
                if (*mine == formsB->capitalized || *mine == formsB->all_upper) {
                    shared = base::Utf16ToUtf8(*mine);
                    break;
                }
            }
        }
    }
    if (!shared || !SameProfileCount(*i.action, *j.action)) return std::nullopt;
    return shared;
}

void CheckGestureTriggerTies(const ApplicationGroup& group, std::span<const TriggerCandidate> candidates, bool regions,
                             ConfigIssueList& issues) {
    WalkPairs(group, candidates, ConfigIssueCode::GestureTie, issues,
              [regions](const TriggerCandidate& i, const TriggerCandidate& j) { return GestureTriggersTie(i, j, regions); });
}

void CheckShadowedTriggers(const ApplicationGroup& group, std::span<const TriggerCandidate> candidates,
                           ConfigIssueList& issues) {
    // Modifiers, key and mode must all match, so the same combination in another mode is not
    // reported. The issue's value is the combination as text.
    WalkPairs(group, candidates, ConfigIssueCode::HotkeyShadowed, issues,
              [](const TriggerCandidate& i, const TriggerCandidate& j) -> std::optional<std::string> {
                  const HotkeySpec& a = i.trigger->hotkey;
                  const HotkeySpec& b = j.trigger->hotkey;
                  if (a.modifiers != b.modifiers || a.key != b.key || a.mode != b.mode) return std::nullopt;
                  if (!ProfilesOverlap(i.action->profile_ids, j.action->profile_ids)) return std::nullopt;
                  if (!SameProfileCount(*i.action, *j.action)) return std::nullopt;
                  return KeyComboText(a.modifiers, a.key);
              });
}

void CheckWheelTriggerTies(const ApplicationGroup& group, std::span<const TriggerCandidate> candidates,
                           ConfigIssueList& issues) {
    WalkPairs(group, candidates, ConfigIssueCode::WheelTie, issues, WheelTriggersTie);
}

void CheckChordTriggerTies(const ApplicationGroup& group, std::span<const TriggerCandidate> candidates,
                           ConfigIssueList& issues) {
    WalkPairs(group, candidates, ConfigIssueCode::ChordTie, issues,
              [](const TriggerCandidate& i, const TriggerCandidate& j) -> std::optional<std::string> {
                  const Trigger& a = *i.trigger;
                  const Trigger& b = *j.trigger;
                  if (a.chord_key != b.chord_key) return std::nullopt;
                  // The button matters only when no key completes the chord; with a key set,
                  // chord_button has no meaning and must not keep two chords apart.
                  if (a.chord_key == 0 && a.chord_button != b.chord_button) return std::nullopt;
                  if (a.chord_modifiers != b.chord_modifiers) return std::nullopt;
                  if (!SameButtonWhenBothName(a.chord_held_button, b.chord_held_button)) return std::nullopt;
                  const bool aEither = a.chord_timing == TriggerTiming::Either;
                  const bool bEither = b.chord_timing == TriggerTiming::Either;
                  // Different fixed timings cannot tie. After against Either passes here but fails
                  // the aEither comparison below, so in the end only equal timings are reported.
                  if (a.chord_timing != b.chord_timing && !aEither && !bEither) return std::nullopt;
                  if (!ProfilesOverlap(i.action->profile_ids, j.action->profile_ids)) return std::nullopt;
                  if (!SameProfileCount(*i.action, *j.action)) return std::nullopt;
                  if (a.chord_held_button.has_value() != b.chord_held_button.has_value()) return std::nullopt;
                  if (aEither != bEither) return std::nullopt;
                  return std::string();
              });
}

void CheckTapSequenceTies(const ApplicationGroup& group, std::span<const TriggerCandidate> candidates,
                          ConfigIssueList& issues) {
    // Tap sequences are reported under the same issue code as chords.
    WalkPairs(group, candidates, ConfigIssueCode::ChordTie, issues,
              [](const TriggerCandidate& i, const TriggerCandidate& j) -> std::optional<std::string> {
                  const Trigger& a = *i.trigger;
                  const Trigger& b = *j.trigger;
                  if (a.first_press != b.first_press || a.two_presses != b.two_presses) return std::nullopt;
                  // The line above made two_presses equal, so testing one side is enough; a
                  // single-press trigger's second_press is ignored.
                  if (a.two_presses && a.second_press != b.second_press) return std::nullopt;
                  if (a.sequence_modifiers != b.sequence_modifiers) return std::nullopt;
                  if (!ProfilesOverlap(i.action->profile_ids, j.action->profile_ids)) return std::nullopt;
                  if (!SameProfileCount(*i.action, *j.action)) return std::nullopt;
                  return std::string();
              });
}

// Collects and checks in one go for the whole settings record. Each group gets its own candidate
// list, so patterns are compared only within a group, and disabled or ignored groups are passed
// over.
void CheckTextExpansionShadowing(const Settings& settings, ConfigIssueList& issues) {
    for (const ApplicationGroup& group : settings.application_groups) {
        if (!group.enabled || group.is_ignored) continue;
        const std::vector<TriggerCandidate> candidates = CollectTriggerCandidates(group, TriggerType::TextExpansion);
        WalkPairs(group, candidates, ConfigIssueCode::TextExpansionShadowed, issues, TextExpansionShadows);
    }
}

}  // namespace vn::config
