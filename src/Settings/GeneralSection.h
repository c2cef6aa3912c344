#pragma once
// The `general` table. The document frame (SettingsDocument) calls ReadGeneral only when the document
// has a `general` table, and adds schema_version to what WriteGeneral returns.
#include "Settings/Toml.h"

#include "Settings/ConfigIssue.h"
#include "Settings/GeneralSettings.h"

namespace vn::config {

toml::table WriteGeneral(const GeneralSettings& general);
// Updates the record in place; issues carry location kind 1; a missing key sets the rewrite request.
void ReadGeneral(const toml::table& table, GeneralSettings& general, ConfigIssueList& issues, bool& rewriteRequest);

}  // namespace vn::config
