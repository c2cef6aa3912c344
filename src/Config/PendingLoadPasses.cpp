// The repair and check passes are not built yet. Until they are, a loaded record is used as the readers
// left it: nothing is repaired and nothing is reported. The pass that gets built replaces its stand-in
// here (and this file goes when none is left); the store's order of calls does not change.
#include "Config/LoadPasses.h"

namespace vn::config {

RepairResults RunLoadRepairs(Settings&, ConfigIssueList&) { return {}; }

void RunLoadChecks(const Settings&, ConfigIssueList&) {}

}  // namespace vn::config
