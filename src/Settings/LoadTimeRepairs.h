#pragma once
// The three repairs run on a freshly read record before it is published: they remove what cannot stand
// (a second Global group, profile ids that name no profile) and switch off what cannot work (a global
// event that would swallow a draw button). Each records what it did as an issue and changes nothing else.
#include <string>
#include <vector>
#include "Settings/ConfigIssue.h"
#include "Settings/Settings.h"

namespace vn::config {

// Keeps the first group marked Global (enabled or not) and removes every later one, each with issue 10.
// The action comments of a removed group go with it, so that the comments of the groups behind it stay
// paired with their own actions. True when a group was removed.
bool DiscardExtraGlobalGroups(Settings& settings, ConfigIssueList& issues);

// Removes from every group's and every action's profile_ids the ids that name no gesture profile (all of
// them when there are no profiles), with issue 11 (value: the ids left) and the list's path appended to
// `cleaned`. True when `cleaned` is not empty afterwards.
bool RemoveStaleProfileIds(Settings& settings, ConfigIssueList& issues, std::vector<std::string>& cleaned);

// A global mouse-button event cannot swallow a button that draws gestures: its consume_event is switched
// off, with issue 12.
void ForceConsumeEventOff(Settings& settings, ConfigIssueList& issues);

// Where the passes place their issues: the group (kind 9) and the action inside it (kind 10).
IssueLocation GroupLocation(const ApplicationGroup& group);
IssueLocation ActionLocation(const ApplicationGroup& group, const Action& action);

}  // namespace vn::config
