#pragma once
// One plugin builtin as a compiled program keeps it: filled by the plugin host's lookup when a script
// is compiled, stored unchanged in the program, handed back to the host for every call. Plain data.
#include <cstdint>
#include <string>

namespace vn::scripting {

struct PluginBuiltinRef {
    std::string pluginId;                  // UTF-8 registration id of the owning plugin
    std::uint32_t catalogueGeneration = 0;  // of the plugin's installed catalogue at lookup time
    std::uint16_t builtinIndex = 0;        // position in that catalogue
    std::uint16_t minimumArgumentCount = 0;
    std::uint16_t maximumArgumentCount = 0;
    std::string builtinName;               // UTF-8, as the script wrote it; names the call in run errors

    bool operator==(const PluginBuiltinRef&) const = default;
};

}  // namespace vn::scripting
