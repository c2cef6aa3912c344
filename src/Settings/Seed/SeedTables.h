#pragma once
// The three tables of the default seed: gesture definitions, application groups and actions, each a
// list of rows added in table order. Each table is built on its first use (thread-safe) and never
// changes afterwards.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Settings/ApplicationGroup.h"
#include "Settings/Gesture.h"
#include "Settings/Seed/DefaultSeedText.h"
#include "Settings/Trigger.h"

namespace vn::config {

// The seed version of this program: every row below carries it, and a merged record keeps it in
// general.seed_version.
inline constexpr std::uint32_t kCurrentSeedVersion = 1;

// Stands for the global group: the first group flagged is_global, whatever its id.
inline constexpr std::string_view kSeedGlobalGroupId = "seed-group-global";

struct SeedGestureEntry {
    std::uint32_t version = kCurrentSeedVersion;
    std::string_view id;
    DefaultSeedText name{};
    std::vector<std::vector<PatternPoint>> point_patterns;
};

struct SeedGroupEntry {
    std::uint32_t version = kCurrentSeedVersion;
    std::string_view id;
    DefaultSeedText name{};
    bool is_global = false;
    bool is_ignored = false;
    std::vector<Qualifier> qualifiers;
    std::int32_t qualifier_match_mode = 1;  // 0 all, 1 any
};

struct SeedActionEntry {
    std::uint32_t version = kCurrentSeedVersion;
    std::string_view group_id;
    std::string_view id;
    DefaultSeedText name{};
    std::vector<Trigger> triggers;
    std::string steps;  // a steps document; empty: the action has no body
};

// 29 gestures, 14 groups (the global group last), 97 actions in 12 groups.
const std::vector<SeedGestureEntry>& SeedGestureShapes();
const std::vector<SeedGroupEntry>& SeedApplicationGroups();
const std::vector<SeedActionEntry>& SeedActions();

// A gesture trigger on one seed gesture: no modifiers, either timing, any button, no region cells.
Trigger MakeGestureTrigger(std::string_view gestureId);
// Ctrl+Shift+Alt+O, registered, consuming the O key.
Trigger MakeOpenSettingsHotkey();

}  // namespace vn::config
