#pragma once
// A checked formatter for the printf-style texts of the string tables ("%u", "%s", "%d"). A translated
// text is outside input: it may name more arguments than the caller has, or a conversion that does not
// match the argument's kind. Such a text is refused (nullopt) instead of reading what is not there, and
// the caller falls back to its English default.
//
// Accepted: %% and conversions d i u x X c s with optional flags '-' and '0', a decimal width (at most
// 3 digits) and length modifiers h l ll z (ignored: arguments carry their own width). Integer
// conversions take integer arguments, s takes a text, c a text of one unit or an integer code unit.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace vn::base {

using PrintfArgument = std::variant<std::int64_t, std::uint64_t, std::u16string_view>;

// Refused: an unknown or incomplete conversion, too few arguments, a kind mismatch, or a result longer
// than maxUnits. Unused trailing arguments are allowed.
std::optional<std::u16string> FormatPrintfText(std::u16string_view templateText,
                                               std::span<const PrintfArgument> arguments,
                                               std::size_t maxUnits = 65536);
std::optional<std::u16string> FormatPrintfText(std::u16string_view templateText,
                                               std::initializer_list<PrintfArgument> arguments,
                                               std::size_t maxUnits = 65536);

// Short labels (a key's "0x%02X" name): at most 15 units and a terminating zero in out. Returns the
// units written, or -1 when formatting was refused (out then holds an empty text).
int FormatShortText(char16_t (&out)[16], std::u16string_view format, std::span<const PrintfArgument> arguments);

}  // namespace vn::base
