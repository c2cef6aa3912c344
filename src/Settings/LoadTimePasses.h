#pragma once
// The fixed sequence of repairs and checks that runs on every record ReadSettings has filled, before it
// is published. The configuration store calls RunLoadTimePasses once per load.
#include <string>
#include <vector>
#include "Settings/ConfigIssue.h"
#include "Settings/Settings.h"

namespace vn::config {

struct LoadTimePassResult {
    bool multiple_global_groups = false;            // a second Global group was discarded
    bool removed_profile_references = false;        // some profile_ids list was cleaned
    std::vector<std::string> cleaned_profile_paths; // "application_groups['g']" or "...actions['a']"
    ConfigIssueList repair_issues;                  // the reader's issues, then the repairs' (codes 1-13)
    ConfigIssueList warning_issues;                 // the checks' (codes 100-113), in the order raised
};

// Runs the three repairs on `settings`, then every check on the repaired record. `readerIssues` are the
// issues ReadSettings raised; they open the repair list.
LoadTimePassResult RunLoadTimePasses(Settings& settings, ConfigIssueList readerIssues);

// The checks alone (steps after the repairs), appended to `warnings` in their fixed order.
void RunLoadTimeChecks(const Settings& settings, ConfigIssueList& warnings);

}  // namespace vn::config
