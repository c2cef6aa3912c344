#pragma once
// general.stop_all_actions_hotkey: a table {modifiers, key} while enabled, the boolean false when not.
#include "Settings/Toml.h"

#include "Settings/ConfigIssue.h"
#include "Settings/GeneralSettings.h"

namespace vn::config {

void WriteStopAllActionsHotkey(toml::table& general, const StopAllActionsHotkey& hotkey);
// A missing key changes nothing; false disables the hotkey; a table sets it when its key parses and its
// modifiers hold ctrl, alt or win (else issue 1 or 13 and nothing changes); anything else is issue 1.
void ReadStopAllActionsHotkey(const toml::table& general, StopAllActionsHotkey& hotkey, ConfigIssueList& issues);

}  // namespace vn::config
