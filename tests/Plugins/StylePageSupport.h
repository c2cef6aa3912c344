#pragma once
// Style catalogue pages as a plugin writes them, for the tests of their assembly and of the supervisor.
#include <cstdint>
#include <string>
#include <vector>

#include "Plugins/Supervisor/StyleCatalog.h"

namespace vn::app::style_pages {

using Bytes = std::vector<std::uint8_t>;

inline void PutU16(Bytes& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void PutText(Bytes& bytes, const std::string& text) {
    PutU16(bytes, static_cast<std::uint16_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// A style as a plugin writes it; the flags are sent as given, the negative-id one included.
inline PluginStyleEntry Style(std::int32_t id, std::string key, std::uint16_t flags = 0, std::string name = "Style") {
    return {id, flags, std::move(key), std::move(name)};
}

inline PluginStyleEntry Negative(std::int32_t id, std::string key, std::uint16_t flags = 0) {
    return Style(id, std::move(key), static_cast<std::uint16_t>(flags | kStyleNegativeId));
}

// The payload of a kind 0x48 message: its count is the number of styles given.
inline Bytes Page(std::uint16_t total, std::uint16_t first, const std::vector<PluginStyleEntry>& styles) {
    Bytes bytes;
    PutU16(bytes, total);
    PutU16(bytes, first);
    PutU16(bytes, static_cast<std::uint16_t>(styles.size()));
    for (const PluginStyleEntry& style : styles) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(style.id) >> shift));
        PutU16(bytes, style.flags);
        PutText(bytes, style.key);
        PutText(bytes, style.name);
    }
    return bytes;
}

}  // namespace vn::app::style_pages
