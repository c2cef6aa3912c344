#pragma once
// Application groups: a set of windows described by qualifiers, with the actions that apply there, how
// input is treated there, what runs before and after each action, and exclusion zones.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Settings/Action.h"
#include "Settings/Enumerations.h"
#include "Settings/ExclusionZone.h"

namespace vn::config {

struct RegionLayout {
    bool enabled = false;
    std::uint8_t rows = 1;  // 1 to 255 when read
    std::uint8_t cols = 1;

    bool operator==(const RegionLayout&) const = default;
};

struct Qualifier {
    QualifierKind kind = QualifierKind::ExecutableName;
    MatchType match_type = MatchType::Exact;
    std::string value;
    bool case_sensitive = false;

    bool operator==(const Qualifier&) const = default;
};

// What runs before (or after) each action of a group: the global body, the group's own, or nothing.
struct ScriptReference {
    ScriptReferenceMode mode = ScriptReferenceMode::Inherited;
    ActionBody body;

    bool operator==(const ScriptReference&) const = default;
};

// The body a reference selects when it is runnable: inherited takes the global body, explicit the
// reference's own; null for none or when the chosen body has nothing to run.
const ActionBody* ResolveGroupScriptBody(const ScriptReference& reference, const std::optional<ActionBody>& globalBody);

struct ApplicationGroup {
    std::string id;
    std::string name;
    bool enabled = true;
    std::vector<Qualifier> qualifiers;
    QualifierMatchMode qualifier_match_mode = QualifierMatchMode::All;
    bool is_global = false;
    bool bubble_up_to_global = true;
    bool is_ignored = false;
    bool ignore_only_when_fullscreen = false;
    bool gestures_enabled = true;
    bool hotkeys_enabled = true;
    bool mouse_buttons_draw = true;
    std::vector<std::string> profile_ids;  // empty: every profile
    bool auto_disable_while_focused = false;
    std::optional<std::uint32_t> cancel_timeout_ms;  // set: replaces general.cancel_timeout_ms here
    RegionLayout region_layout;
    ScriptReference before;
    ScriptReference after;
    std::vector<Action> actions;
    std::vector<ExclusionZone> exclusion_zones;

    bool operator==(const ApplicationGroup&) const = default;
};

}  // namespace vn::config
