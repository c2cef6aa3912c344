#pragma once
// Entries of the `application_groups` array, with their qualifiers, actions and zones inside.
#include <vector>

#include "Config/Toml.h"

#include "Config/Action.h"
#include "Config/ApplicationGroup.h"
#include "Config/ConfigIssue.h"

namespace vn::config {

// Writes the first comment entry of each action back into the action's table.
toml::table WriteApplicationGroup(const ApplicationGroup& group, const std::vector<ActionComment>& comments);
// Fills `group` in place and appends the `comments` of its actions; true when the group has an id (the
// frame appends it then, and records issue 3 otherwise).
bool ReadApplicationGroup(const toml::table& table, ApplicationGroup& group, std::vector<ActionComment>& comments,
                          ConfigIssueList& issues);

}  // namespace vn::config
