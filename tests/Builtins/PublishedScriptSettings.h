#pragma once
// Settings a test publishes for the builtins, as the shell publishes its current record: set
// PublishedSettings() and make PublishedSettingsSource the script settings source.
#include <memory>

#include "Settings/Settings.h"

namespace vn::scripting::testing {

inline std::shared_ptr<const config::Settings>& PublishedSettings() {
    static std::shared_ptr<const config::Settings> settings;
    return settings;
}

inline std::shared_ptr<const config::Settings> PublishedSettingsSource() { return PublishedSettings(); }

}  // namespace vn::scripting::testing
