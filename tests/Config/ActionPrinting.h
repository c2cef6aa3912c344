#pragma once
// GoogleTest prints triggers, actions and groups as the TOML they write, so a failed comparison shows
// readable values instead of bytes.
#include <ostream>

#include "Config/Toml.h"

#include "Config/TriggerSection.h"

namespace vn::config {

inline void PrintTo(const Trigger& trigger, std::ostream* out) { *out << "\n" << WriteTrigger(trigger) << "\n"; }

}  // namespace vn::config
