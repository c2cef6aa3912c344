#pragma once
// UTF-8 read strictly, as the system's converter does with MB_ERR_INVALID_CHARS: an overlong form, an
// encoded surrogate, a value above U+10FFFF, a stray continuation byte or a cut sequence fails the
// whole run. Portable, so the file readers decide alike in both builds.
//
// Thread: any; pure functions.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vn::scripting {

// Runs of this many bytes or more are never converted (the system's converter takes a 32-bit length).
inline constexpr std::size_t kMaxEightBitRun = std::size_t{1} << 31;

bool IsStrictUtf8(std::string_view bytes) noexcept;

// The text, or nothing when the bytes are not strict UTF-8 or the run is too long.
std::optional<std::u16string> DecodeStrictUtf8(std::string_view bytes);

// The length of the incomplete sequence that ends the bytes (0 to 3): the last lead byte among the last
// four bytes announcing more bytes than follow it.
std::size_t TrailingIncompleteUtf8(std::string_view bytes) noexcept;

}  // namespace vn::scripting
