#pragma once
// Request payloads and replies of the control channel as the tests spell them: little-endian integers,
// texts as a u16 count of UTF-16 units and the units, and their concatenation.
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace vn::app::control::wire {

using Bytes = std::vector<std::uint8_t>;

inline Bytes U32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 24)};
}

inline Bytes Text(std::u16string_view text) {
    Bytes bytes{static_cast<std::uint8_t>(text.size()), static_cast<std::uint8_t>(text.size() >> 8)};
    for (const char16_t unit : text) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(unit), static_cast<std::uint8_t>(unit >> 8)});
    return bytes;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace vn::app::control::wire
