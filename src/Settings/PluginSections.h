#pragma once
// Entries of the `plugins` and `snippets` arrays.
#include "Settings/Toml.h"

#include "Settings/ConfigIssue.h"
#include "Settings/PluginRegistration.h"

namespace vn::config {

toml::table WritePluginRegistration(const PluginRegistration& plugin);
// True when the entry is complete; the frame appends it then, and records issue 3 at plugins.id otherwise.
bool ReadPluginRegistration(const toml::table& table, PluginRegistration& plugin, ConfigIssueList& issues);
toml::table WriteSnippet(const Snippet& snippet);
// True when the snippet has an id; the frame appends it then.
bool ReadSnippet(const toml::table& table, Snippet& snippet, ConfigIssueList& issues);

}  // namespace vn::config
