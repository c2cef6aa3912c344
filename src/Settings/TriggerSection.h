#pragma once
// One table of an action's `triggers` array: `type` and the keys of that type.
#include "Settings/Toml.h"

#include "Settings/ConfigIssue.h"
#include "Settings/Trigger.h"

namespace vn::config {

// `type`, then the keys of that type only. Values the reader never takes (the parts of other types,
// the case forms) are not written.
toml::table WriteTrigger(const Trigger& trigger);
// Fills `out`, which the caller default-constructs, and returns false when the trigger is dropped
// (issue 2 or 3); the caller keeps the record only on true. Repairs (issues 1 and 5) keep the trigger,
// and issues raised before a drop stay in the list. `location` is the action's; issue keys get the
// prefix "triggers.".
bool ReadTrigger(const toml::table& table, Trigger& out, ConfigIssueList& issues, const IssueLocation& location);
// The `modifier_handling` key: missing means leave_held (a fresh record holds release_and_restore); an
// unknown name gives leave_held with issue 1.
ModifierHandling ReadModifierHandling(const toml::table& table, const IssueLocation& location,
                                      ConfigIssueList& issues);

}  // namespace vn::config
