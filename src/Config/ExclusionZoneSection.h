#pragma once
// One exclusion zone table: the top-level `exclusion_zones` entries and those inside groups.
#include "Config/Toml.h"

#include "Config/ConfigIssue.h"
#include "Config/ExclusionZone.h"

namespace vn::config {

toml::table WriteExclusionZone(const ExclusionZone& zone);
// Fills the record in place; a zone is never dropped. `location` names the zone (kind 11, its number).
void ReadExclusionZone(const toml::table& table, ExclusionZone& zone, ConfigIssueList& issues,
                       const IssueLocation& location);

}  // namespace vn::config
