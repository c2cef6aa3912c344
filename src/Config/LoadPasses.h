#pragma once
// The passes a freshly read configuration goes through before it is used: three repairs that change the
// record (a second Global group discarded, references to missing profiles removed, consume_event forced
// off where it may not be on) and thirteen checks that only report. The configuration store runs them
// in a fixed order between reading and publishing; each appends its issues to the one list it is given.
#include <string>
#include <vector>

#include "Config/ConfigIssue.h"
#include "Config/Settings.h"

namespace vn::config {

struct RepairResults {
    bool discardedGlobalGroups = false;
    // One location text per group or action whose profile_ids lost stale ids; not empty exactly when
    // stale profile ids were removed.
    std::vector<std::string> profileIdCleanups;
};

// DiscardExtraGlobalGroups, RemoveStaleProfileIds, ForceConsumeEventOff, in this order.
RepairResults RunLoadRepairs(Settings& settings, ConfigIssueList& issues);

// The check passes in their order, the per-group ones over the groups that qualify for each.
void RunLoadChecks(const Settings& settings, ConfigIssueList& issues);

}  // namespace vn::config
