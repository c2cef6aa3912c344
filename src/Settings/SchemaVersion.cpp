/*
 * Stamps an entry, taken by value, with the version and then moves it into its parent. The stamp
 * must come first, because the moved entry is what gets stored.
 */
#include "Settings/SchemaVersion.h"

#include <string>

namespace vn::config {

void AddSchemaVersion(toml::table& destination, std::string_view key, toml::table entry) {
    entry.insert_or_assign("schema_version", std::string(kSchemaVersion));
    destination.insert_or_assign(key, std::move(entry));
}

void AddSchemaVersion(toml::array& destination, toml::table entry) {
    entry.insert_or_assign("schema_version", std::string(kSchemaVersion));
    destination.push_back(std::move(entry));
}

}  // namespace vn::config
