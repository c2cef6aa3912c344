#pragma once
// The first eight bytes of a password-protected file. Only recognising them is needed to keep such a
// file away from the plain-text readers and writers: a protected configuration is never parsed as TOML
// nor replaced by plain text.
#include <array>
#include <string_view>

namespace vn::config {

inline constexpr std::array<unsigned char, 8> kProtectedFileMagic = {0x8F, 'V', 'N', 'C', 'F', 'G', 0x0D, 0x0A};

// True when the bytes begin with the magic (at least eight bytes are needed).
constexpr bool StartsWithProtectedFileMagic(std::string_view bytes) {
    if (bytes.size() < kProtectedFileMagic.size()) return false;
    for (std::size_t i = 0; i < kProtectedFileMagic.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) != kProtectedFileMagic[i]) return false;
    return true;
}

}  // namespace vn::config
