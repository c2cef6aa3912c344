#pragma once
// The CF_HTML layout of the "HTML Format" clipboard format: a header of byte offsets, then the
// fragment inside a minimal document. Writing always gives a 105-byte header of four 10-digit values;
// reading trusts nothing of a block another program wrote and takes the fragment only when its two
// offsets name a range inside the block.
//
// Thread: any; pure functions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vn::scripting {

// Header, wrapper and the fragment unchanged; no trailing NUL (the clipboard entry adds it). Nothing
// when the block would pass the offsets a reader can take back (2,147,483,647 bytes).
std::optional<std::string> BuildCfHtml(std::string_view fragmentUtf8);

// The value right after the first occurrence of the key (no blanks skipped): an optional "-" and
// decimal digits; -1 when the key is missing, no digit follows or the value leaves the signed 32-bit
// range.
std::int32_t ReadCfHtmlHeaderValue(std::string_view data, std::string_view key);

// The bytes between StartFragment and EndFragment; nothing when either is missing or negative, they
// are reversed, or the end lies past the data.
std::optional<std::string_view> FindCfHtmlFragment(std::string_view data);

}  // namespace vn::scripting
