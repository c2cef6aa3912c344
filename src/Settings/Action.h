#pragma once
// Actions and action bodies. A body keeps the text of every engine at once; `engine` picks the one
// that runs.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Settings/Trigger.h"

namespace vn::config {

struct ActionBody {
    std::string engine;  // "steps", "script", "ahk", a plugin engine's key; empty: nothing to run
    std::string steps_body;
    std::string script_body;
    std::string ahk_body;
    std::map<std::string, std::string> plugin_bodies;  // by engine key, ascending
    std::optional<std::uint32_t> plugin_timeout_ms;
    bool ahk_wait = true;

    // The text of the selected engine; an empty text when a plugin engine has no entry.
    const std::string& SelectedText() const;

    bool operator==(const ActionBody&) const = default;
};

// A body whose `engine` is `engineKey` and whose text for that engine is `text` (an empty key stores the
// text nowhere).
ActionBody MakeActionBody(std::string_view engineKey, std::string_view text);

// The body when it is present, names an engine and its selected text holds something other than blanks
// (space, tab, CR, LF); null otherwise.
const ActionBody* RunnableActionBody(const std::optional<ActionBody>& body);

struct Action {
    std::string id;
    std::string name;
    std::string category;
    bool enabled = true;
    std::vector<Trigger> triggers;
    ActionBody body;
    std::string note;
    std::vector<std::string> profile_ids;  // empty: every profile

    bool operator==(const Action&) const = default;
};

// The `comments` text of an action, kept beside the action records.
struct ActionComment {
    std::string group_id;
    std::string action_id;
    std::string comments;

    bool operator==(const ActionComment&) const = default;
};

}  // namespace vn::config
