#pragma once
// Plugins as registered in the settings, and snippets (named bodies scripts can run).
#include <cstdint>
#include <string>

#include "Settings/Action.h"

namespace vn::config {

struct PluginRegistration {
    std::string id;
    std::u16string display_name;
    std::u16string exe_path;
    std::u16string channel_name;
    bool enabled = true;
    bool auto_disabled_due_to_failure = false;
    std::string builtin_prefix;
    std::string engine_key;
    bool allow_engine_callbacks = false;
    std::uint32_t last_known_claims = 0;  // capability bits of the last handshake

    bool operator==(const PluginRegistration&) const = default;
};

struct Snippet {
    std::string id;
    std::string name;
    std::string category;
    ActionBody body;

    bool operator==(const Snippet&) const = default;
};

}  // namespace vn::config
