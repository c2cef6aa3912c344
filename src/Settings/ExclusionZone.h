#pragma once
// A rectangle in which the program leaves chosen buttons and wheel turns to the application.
#include <cstdint>
#include <string>
#include <vector>

#include "Settings/ButtonNumber.h"
#include "Settings/Enumerations.h"

namespace vn::config {

struct ExclusionZone {
    std::string description;
    bool active = true;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;   // not part of the zone
    std::int32_t bottom = 0;  // not part of the zone
    ZoneAnchor anchor = ZoneAnchor::Fixed;
    ZoneEdgeMode left_mode = ZoneEdgeMode::FixedEdge;
    ZoneEdgeMode top_mode = ZoneEdgeMode::FixedEdge;
    ZoneSizeMode width_mode = ZoneSizeMode::Fixed;
    ZoneSizeMode height_mode = ZoneSizeMode::Fixed;
    bool vertical_wheel = false;
    bool horizontal_wheel = false;
    std::vector<ButtonNumber> buttons;

    bool operator==(const ExclusionZone&) const = default;
};

}  // namespace vn::config
