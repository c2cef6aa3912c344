#pragma once
// Gesture definitions (the drawn examples a stroke is matched against) and gesture profiles.
#include <cstdint>
#include <string>
#include <vector>

namespace vn::config {

struct PatternPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const PatternPoint&) const = default;
};

// A several-finger example: one path per finger, each with at least one point.
struct MultiPointPattern {
    std::vector<std::vector<PatternPoint>> finger_paths;

    bool operator==(const MultiPointPattern&) const = default;
};

struct GestureDefinition {
    std::string id;    // what triggers name
    std::string name;  // display name; saved files carry it as a comment beside each reference
    std::vector<std::vector<PatternPoint>> point_patterns;  // single-stroke examples
    std::vector<MultiPointPattern> multi_point_patterns;

    bool operator==(const GestureDefinition&) const = default;
};

struct GestureProfile {
    std::string id;
    std::string name;  // shown in the tray menu

    bool operator==(const GestureProfile&) const = default;
};

}  // namespace vn::config
