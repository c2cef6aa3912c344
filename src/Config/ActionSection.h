#pragma once
// Action bodies: the `script` table of actions, global events, snippets and group references, and the
// global before and after actions of the document.
#include "Config/Toml.h"

#include "Config/Action.h"
#include "Config/ConfigIssue.h"

namespace vn::config {

// engine and the three built-in bodies always, one "<engine>_body" key per plugin body, the plugin
// time-out when set, and ahk_wait only when it is false.
toml::table WriteActionBody(const ActionBody& body);
// Reads into the body the caller gives (normally a default one); keys that are missing keep its values.
// `location` carries the caller's key prefix ("script.", "before.", "after.").
void ReadActionBody(const toml::table& table, ActionBody& body, ConfigIssueList& issues, const IssueLocation& location);

}  // namespace vn::config
