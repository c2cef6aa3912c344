#pragma once
// One entry of the `global_events` array. The document frame assembles the entries into the thirteen
// events in kind order.
#include <optional>

#include "Settings/Toml.h"

#include "Settings/ConfigIssue.h"
#include "Settings/GlobalEvent.h"

namespace vn::config {

toml::table WriteGlobalEvent(const GlobalEvent& event);
// Nothing when the entry is dropped for a missing (issue 3) or unknown (issue 2) kind.
std::optional<GlobalEvent> ReadGlobalEvent(const toml::table& table, ConfigIssueList& issues);

}  // namespace vn::config
