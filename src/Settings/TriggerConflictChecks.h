#pragma once
// Within one application group, two actions can carry triggers that the same input satisfies equally
// well; the dispatch then always runs the one listed first. These checks report each such pair once, on
// the earlier action, naming the later one (key "triggers"). They change nothing.
#include <optional>
#include <span>
#include <string>
#include <vector>
#include "Settings/ConfigIssue.h"
#include "Settings/Settings.h"

namespace vn::config {

// One (action, trigger) pair of a group; both point into the record being checked.
struct TriggerCandidate {
    const Action* action = nullptr;
    const Trigger* trigger = nullptr;
};

// The triggers of `type` of the group's enabled actions, actions and triggers in list order. Hotkey
// candidates leave out triggers without a key; text-expansion ones those with an empty pattern.
std::vector<TriggerCandidate> CollectTriggerCandidates(const ApplicationGroup& group, TriggerType type);

// Groups the gesture, wheel, chord and tap-sequence checks look at: enabled, not ignored, gestures on.
bool TakesPartInGestureChecks(const ApplicationGroup& group);
// Groups the hotkey check looks at: enabled with hotkeys on (being ignored does not matter).
bool TakesPartInHotkeyChecks(const ApplicationGroup& group);

// Pair rules: nothing when the two do not conflict, else the issue's value text.
std::optional<std::string> GestureTriggersTie(const TriggerCandidate& i, const TriggerCandidate& j, bool regions);
std::optional<std::string> WheelTriggersTie(const TriggerCandidate& i, const TriggerCandidate& j);
std::optional<std::string> TextExpansionShadows(const TriggerCandidate& i, const TriggerCandidate& j);

void CheckGestureTriggerTies(const ApplicationGroup& group, std::span<const TriggerCandidate> candidates,
                             bool regions, ConfigIssueList& issues);                                    // 103
void CheckShadowedTriggers(const ApplicationGroup& group, std::span<const TriggerCandidate> candidates,
                           ConfigIssueList& issues);                                                    // 106
void CheckWheelTriggerTies(const ApplicationGroup& group, std::span<const TriggerCandidate> candidates,
                           ConfigIssueList& issues);                                                    // 109
void CheckChordTriggerTies(const ApplicationGroup& group, std::span<const TriggerCandidate> candidates,
                           ConfigIssueList& issues);                                                    // 110
void CheckTapSequenceTies(const ApplicationGroup& group, std::span<const TriggerCandidate> candidates,
                          ConfigIssueList& issues);                                                     // 110
void CheckTextExpansionShadowing(const Settings& settings, ConfigIssueList& issues);                    // 111

}  // namespace vn::config
