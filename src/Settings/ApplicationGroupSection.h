#pragma once
// Entries of the `application_groups` array, with their qualifiers, before/after references, region
// layout, actions and zones inside.
#include "Settings/Toml.h"

#include "Settings/ActionComments.h"
#include "Settings/ApplicationGroup.h"
#include "Settings/ConfigIssue.h"

namespace vn::config {

// Every key of the group; `cancel_timeout_ms` only when set. Each action table gets its comment from
// `comments` (which pairs repeated ids by order, so one lookup serves all groups of a document) and
// `schema_version`.
toml::table WriteApplicationGroup(const ApplicationGroup& group, ActionCommentLookup& comments);
// Fills `group` in place and records the `comments` of its actions; true when the group has an id (the
// frame appends it then, and records issue 3 otherwise). Without an id nothing else is read.
bool ReadApplicationGroup(const toml::table& table, ApplicationGroup& group, ActionCommentRecorder& comments,
                          ConfigIssueList& issues);

toml::table WriteQualifier(const Qualifier& qualifier);
// True when the qualifier stays in the group: its kind and match type are known names and its value is
// not empty (issues 2 and 3 otherwise). Whether a regex compiles is checked later, at load.
// `groupLocation` is the group's; issue keys get the prefix "qualifiers.".
bool ReadQualifier(const toml::table& table, Qualifier& qualifier, ConfigIssueList& issues,
                   const IssueLocation& groupLocation);

// `mode` and the body under `script`.
toml::table WriteScriptReference(const ScriptReference& reference);
// Never drops the reference: an unknown mode keeps the current one with issue 1. `location` carries the
// prefix "before." or "after.".
void ReadScriptReference(const toml::table& table, ScriptReference& reference, ConfigIssueList& issues,
                         const IssueLocation& location);

}  // namespace vn::config
