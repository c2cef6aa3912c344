#pragma once
// The frame of config.toml: its top-level keys, one per member of Settings (the action comments travel
// inside the application groups). WriteSettings builds the document by calling each section's writer;
// ReadSettings fills a record by calling each section's reader. The frame itself owns the rules for
// missing and mistyped sections, schema_version, the assembly of the thirteen global events and the
// keys no section owns: global_before_action, global_after_action, renderer_plugin, renderer_styles,
// button_styles and renderer_shuffle.
#include "Settings/Toml.h"

#include "Settings/ConfigIssue.h"
#include "Settings/Settings.h"

namespace vn::config {

// The whole document; every section table and top-level entry carries schema_version = "1.0".
toml::table WriteSettings(const Settings& settings);

// Fills `settings`, which holds the default record on entry: every member the document does not supply
// keeps its value. Issues are appended in the order they are raised. `rewriteRequest` is only ever set,
// when the document lacks something the writer always writes. Nothing in the document can make this fail.
void ReadSettings(const toml::table& document, Settings& settings, ConfigIssueList& issues, bool& rewriteRequest);

}  // namespace vn::config
