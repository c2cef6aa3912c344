#pragma once
// The `hint_window`, `gesture_trail` and `display_message` tables, and the migration of the owner keys
// that came before the one renderer plugin. The document frame calls each reader only when its table
// exists and adds schema_version to each written table. Readers update the record in place: a bad value
// keeps the field, a missing key sets the rewrite request.
#include <string_view>
#include <vector>

#include "Settings/Toml.h"

#include "Settings/ConfigIssue.h"
#include "Settings/PresentationSettings.h"

namespace vn::config {

struct Settings;

// One line of the hint window: font_family, font_size_pt, font_bold, font_italic, text_color_argb.
toml::table WriteLabelFont(const HintLabelFont& font);
// `location` carries the line's key prefix ("group_label." and so on; none for the flat legacy keys).
void ReadLabelFont(const toml::table& table, HintLabelFont& font, ConfigIssueList& issues,
                   const IssueLocation& location, bool& rewriteRequest);

toml::table WriteHintWindow(const HintWindowSettings& hintWindow);
// Flat font keys without any line table are converted to the three line tables (issue 7).
void ReadHintWindow(const toml::table& table, HintWindowSettings& hintWindow, ConfigIssueList& issues,
                    bool& rewriteRequest);
toml::table WriteDisplayMessage(const DisplayMessageSettings& displayMessage);
void ReadDisplayMessage(const toml::table& table, DisplayMessageSettings& displayMessage, ConfigIssueList& issues,
                        bool& rewriteRequest);
// Called once per load, right after the document's renderer_plugin was read. A disabled hint owner
// becomes internal with the hint window switched off; an empty renderer plugin is taken from the first
// non-empty legacy owner key. Raises no issue and leaves the rewrite request alone: the writers never
// write the legacy keys, so the next save drops them.
void MigrateLegacyOwnerKeys(const toml::table& document, Settings& settings);

toml::table WriteGestureTrail(const GestureTrailSettings& gestureTrail);
// Entries of the two button lists are appended to the record's lists.
void ReadGestureTrail(const toml::table& table, GestureTrailSettings& gestureTrail, ConfigIssueList& issues,
                      bool& rewriteRequest);
toml::table WriteColorsByButton(const ButtonColor& entry);
toml::table WriteWidthsByButton(const ButtonWidth& entry);
// Read one list entry and append it when it is valid; an invalid entry is dropped with issue 2.
void ReadColorsByButton(const toml::table& table, std::vector<ButtonColor>& list, ConfigIssueList& issues,
                        const IssueLocation& location);
void ReadWidthsByButton(const toml::table& table, std::vector<ButtonWidth>& list, ConfigIssueList& issues,
                        const IssueLocation& location);
// The trail overlay uses RGB FF00FF as its transparency key, so a trail in that colour would be invisible:
// such a colour is returned with blue FE and issue 8 (the colour as read for value). Others pass unchanged.
ColorArgb NudgeTransparencyKeyColor(ColorArgb color, ConfigIssueList& issues, const IssueLocation& location,
                                    std::string_view keyPath);

}  // namespace vn::config
