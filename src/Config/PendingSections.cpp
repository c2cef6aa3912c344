// Sections of config.toml whose readers and writers are not built yet, kept together so that what
// remains is visible at a glance. Each stand-in keeps the document frame working: a block writes an
// empty table (the frame adds schema_version) and reads nothing, so the record keeps its defaults; an
// entry writes an empty table and reads back as a default entry, so lists keep their length.
// A section that gets its real reader and writer moves them into a file of its own and deletes its
// stand-ins here; the frame (SettingsDocument.cpp) does not change.
#include "Config/ApplicationGroupSection.h"
#include "Config/ExclusionZoneSection.h"
#include "Config/PluginSections.h"
#include "Config/PresentationSections.h"
#include "Config/Settings.h"

namespace vn::config {

toml::table WriteApplicationGroup(const ApplicationGroup&, const std::vector<ActionComment>&) { return {}; }
bool ReadApplicationGroup(const toml::table&, ApplicationGroup&, std::vector<ActionComment>&, ConfigIssueList&) {
    return true;
}

}  // namespace vn::config
