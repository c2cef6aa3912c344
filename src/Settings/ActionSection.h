#pragma once
// Action tables inside an application group, and action bodies: the `script` table of actions, global
// events, snippets and group references, and the global before and after actions of the document.
#include "Settings/Toml.h"

#include "Settings/Action.h"
#include "Settings/ActionComments.h"
#include "Settings/ApplicationGroup.h"
#include "Settings/ConfigIssue.h"

namespace vn::config {

// Every field, `triggers` and `profile_ids` always (possibly empty). The group writer adds `comments`
// and `schema_version`.
toml::table WriteAction(const Action& action);
// Reads one table of the group's `actions` array and appends the action to `group`, and its `comments`
// text to the recorder. A table without an id records issue 3 and appends nothing; bad triggers are
// left out one by one. Repeated ids are kept.
void ReadAction(const toml::table& table, ApplicationGroup& group, ActionCommentRecorder& comments,
                ConfigIssueList& issues);

// engine and the three built-in bodies always, one "<engine>_body" key per plugin body, the plugin
// time-out when set, and ahk_wait only when it is false.
toml::table WriteActionBody(const ActionBody& body);
// Reads into the body the caller gives (normally a default one); keys that are missing keep its values.
// `location` carries the caller's key prefix ("script.", "before.", "after.").
void ReadActionBody(const toml::table& table, ActionBody& body, ConfigIssueList& issues, const IssueLocation& location);

}  // namespace vn::config
