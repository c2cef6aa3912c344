#pragma once
// Every section table, top-level array entry, action table and global before/after body of config.toml
// carries schema_version = "1.0". No reader looks at it.
#include <string_view>

#include "Settings/Toml.h"

namespace vn::config {

inline constexpr std::string_view kSchemaVersion = "1.0";

// Sets `schema_version` in `entry` (replacing one that is there) and moves the entry under `key`.
void AddSchemaVersion(toml::table& destination, std::string_view key, toml::table entry);
// The same for an entry appended to an array of tables.
void AddSchemaVersion(toml::array& destination, toml::table entry);

}  // namespace vn::config
