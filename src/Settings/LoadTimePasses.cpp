/*
 * Brings a freshly read record into its final shape and then inspects it. RunLoadTimePasses
 * applies the repairs in place, collecting their issues behind the reader's, and hands the
 * repaired record to RunLoadTimeChecks, which takes it as const and appends to a separate warning
 * list. Checks that work on one group's triggers of one type go through ForEachGroup, which
 * gathers the candidates for them; the others receive the whole settings.
 */
#include "Settings/LoadTimePasses.h"

#include <utility>

#include "Settings/LoadTimeChecks.h"
#include "Settings/LoadTimeRepairs.h"
#include "Settings/TriggerConflictChecks.h"

namespace vn::config {

namespace {

// Runs a per-group conflict check on each qualifying group, groups in list order.
template <typename Check>
void ForEachGroup(const Settings& settings, bool (*qualifies)(const ApplicationGroup&), TriggerType type, Check&& check) {
    for (const ApplicationGroup& group : settings.application_groups) {
        if (!qualifies(group)) continue;
        // The check receives a view into this local list, so it must not keep the span after it
        // returns.
        const std::vector<TriggerCandidate> candidates = CollectTriggerCandidates(group, type);
        // A conflict needs two triggers, so a group with one candidate or none is passed over.
        if (candidates.size() < 2) continue;
        check(group, candidates);
    }
}

}  // namespace

// Each call appends to the same list, so the order of the calls is the order of the warnings;
// moving one changes what the caller sees.
void RunLoadTimeChecks(const Settings& settings, ConfigIssueList& warnings) {
    CheckBeforeTimedModifiers(settings, warnings);
    CheckGestureRegionCells(settings, warnings);
    ForEachGroup(settings, TakesPartInGestureChecks, TriggerType::Gesture,
                 [&](const ApplicationGroup& group, std::span<const TriggerCandidate> candidates) {
                     CheckGestureTriggerTies(group, candidates, group.region_layout.enabled, warnings);
                 });
    CheckRegisteredUnregisteredHotkeys(settings, warnings);
    ForEachGroup(settings, TakesPartInHotkeyChecks, TriggerType::Hotkey,
                 [&](const ApplicationGroup& group, std::span<const TriggerCandidate> candidates) {
                     CheckShadowedTriggers(group, candidates, warnings);
                 });
    CheckHotkeyEndsInDrawKey(settings, warnings);
    ForEachGroup(settings, TakesPartInGestureChecks, TriggerType::Wheel,
                 [&](const ApplicationGroup& group, std::span<const TriggerCandidate> candidates) {
                     CheckWheelTriggerTies(group, candidates, warnings);
                 });
    CheckGestureWheelModifiers(settings, warnings);
    ForEachGroup(settings, TakesPartInGestureChecks, TriggerType::Chord,
                 [&](const ApplicationGroup& group, std::span<const TriggerCandidate> candidates) {
                     CheckChordTriggerTies(group, candidates, warnings);
                 });
    ForEachGroup(settings, TakesPartInGestureChecks, TriggerType::MouseSequence,
                 [&](const ApplicationGroup& group, std::span<const TriggerCandidate> candidates) {
                     CheckTapSequenceTies(group, candidates, warnings);
                 });
    CheckTextExpansionShadowing(settings, warnings);
    CheckEmptyBeforeAfter(settings, warnings);
    CheckRegexQualifiers(settings, warnings);
}

LoadTimePassResult RunLoadTimePasses(Settings& settings, ConfigIssueList readerIssues) {
    LoadTimePassResult result;
    result.repair_issues = std::move(readerIssues);
    // Discarding goes first so that a group about to vanish raises no issue about its profile ids
    // and adds no path to the cleaned list.
    result.multiple_global_groups = DiscardExtraGlobalGroups(settings, result.repair_issues);
    result.removed_profile_references = RemoveStaleProfileIds(settings, result.repair_issues, result.cleaned_profile_paths);
    ForceConsumeEventOff(settings, result.repair_issues);
    RunLoadTimeChecks(settings, result.warning_issues);
    return result;
}

}  // namespace vn::config
