#pragma once
// The `hint_window`, `gesture_trail` and `display_message` tables, and the migration of the owner keys
// that came before the one renderer plugin. The document frame calls each reader only when its table
// exists and adds schema_version to each written table.
#include "Config/Toml.h"

#include "Config/ConfigIssue.h"
#include "Config/PresentationSettings.h"

namespace vn::config {

struct Settings;

toml::table WriteHintWindow(const HintWindowSettings& hintWindow);
void ReadHintWindow(const toml::table& table, HintWindowSettings& hintWindow, ConfigIssueList& issues,
                    bool& rewriteRequest);
toml::table WriteGestureTrail(const GestureTrailSettings& gestureTrail);
void ReadGestureTrail(const toml::table& table, GestureTrailSettings& gestureTrail, ConfigIssueList& issues,
                      bool& rewriteRequest);
toml::table WriteDisplayMessage(const DisplayMessageSettings& displayMessage);
void ReadDisplayMessage(const toml::table& table, DisplayMessageSettings& displayMessage, ConfigIssueList& issues,
                        bool& rewriteRequest);
// Called once per load, right after the document's renderer_plugin was read.
void MigrateLegacyOwnerKeys(const toml::table& document, Settings& settings);

}  // namespace vn::config
