#pragma once
// A documented builtin of a connected plugin, as the plugin host delivers it and the script editor lists
// it (its category is the plugin's prefix).
#include <cstdint>
#include <string>
#include <vector>

namespace vn::app {

// A documented builtin of a connected plugin (its category is the plugin's prefix).
struct PluginDocEntry {
    std::string name;
    std::string category;
    std::vector<std::uint8_t> parameterTypes;
    std::vector<std::string> parameterNames;
    std::uint8_t returnType = 5;
    std::string description;
};

}  // namespace vn::app
