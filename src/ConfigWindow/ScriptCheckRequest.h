#pragma once
// Request 76: the configuration window asks whether a script, a steps program or a regular expression
// would compile (nothing runs). Reply 77 is a problem flag and the diagnostic list.
//
// Thread: the control channel's server thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vn::app::control {

inline constexpr std::uint16_t kCheckScriptRequest = 76;
inline constexpr std::uint16_t kCheckScriptReply = 77;

// The name the configuration window knows a regular expression's error by, from the engine's compile
// error number: "collate", "ctype", "escape", "backref", "brack", "paren", "brace", "badbrace", "range",
// "space", "badrepeat", "complexity", "stack", or "other".
std::string_view RegexErrorKindName(int engineErrorCode) noexcept;

// The reply's bytes; none for a payload that is not exactly a kind of 0 to 2 and a text.
std::optional<std::vector<std::uint8_t>> CheckScriptReply(std::span<const std::uint8_t> payload);

}  // namespace vn::app::control
