#pragma once
// The `gesture_matching`, `text_expansion` and `autocorrect` tables.
#include "Settings/Toml.h"

#include "Settings/ConfigIssue.h"
#include "Settings/InputSettings.h"

namespace vn::config {

toml::table WriteGestureMatching(const GestureMatchingSettings& gestureMatching);
void ReadGestureMatching(const toml::table& table, GestureMatchingSettings& gestureMatching, ConfigIssueList& issues,
                         bool& rewriteRequest);
toml::table WriteTextExpansion(const TextExpansionSettings& textExpansion);
// Raises no issue.
void ReadTextExpansion(const toml::table& table, TextExpansionSettings& textExpansion, bool& rewriteRequest);
toml::table WriteAutocorrect(const AutocorrectSettings& autocorrect);
// Raises no issue and never requests a rewrite.
void ReadAutocorrect(const toml::table& table, AutocorrectSettings& autocorrect);

}  // namespace vn::config
