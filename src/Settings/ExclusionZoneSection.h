#pragma once
// Exclusion zone tables: the top-level `exclusion_zones` entries and those inside groups.
#include <string_view>
#include <vector>

#include "Settings/Toml.h"

#include "Settings/ConfigIssue.h"
#include "Settings/ExclusionZone.h"

namespace vn::config {

toml::table WriteExclusionZone(const ExclusionZone& zone);
// Fills the record in place; a zone is never dropped. `location` names the zone (kind 11, its number).
void ReadExclusionZone(const toml::table& table, ExclusionZone& zone, ConfigIssueList& issues,
                       const IssueLocation& location);

// A group's `exclusion_zones` array: one zone table per zone, without schema_version.
toml::array WriteExclusionZoneList(const std::vector<ExclusionZone>& zones);
// Reads each table element of `array` into a fresh zone and appends it to `zones`; other elements are
// skipped. Zones are numbered from 1 by the tables read, so a skipped element takes no number; issues
// name the zone under `ownerId`'s group (the top-level list has an empty owner).
void ReadExclusionZoneList(const toml::array& array, std::string_view ownerId, std::vector<ExclusionZone>& zones,
                           ConfigIssueList& issues);

}  // namespace vn::config
