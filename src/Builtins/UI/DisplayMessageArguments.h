#pragma once
// How the arguments of the display-message builtins become one DisplayMessageOptions record: the
// clamps, the Location and "x,y" point forms, the colour forms and names, the alignments, and the order
// in which bad arguments are reported (the first bad one in record order, not parameter order).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Builtins/Mouse/MouseButtons.h"
#include "Presentation/Presenters/DisplayMessageOptions.h"
#include "Scripting/BuiltinResult.h"
#include "Scripting/Value.h"

namespace vn::scripting {

// The nineteen option arguments start at `first` (0 for show, 1 for update). Fills `options` and
// returns true, or fails `result` with the first bad argument's text. Integers beyond the 32-bit range
// saturate (a huge duration stays huge rather than wrapping to a negative one).
bool ParseDisplayMessageOptions(std::span<const Value> args, std::size_t first, app::DisplayMessageOptions& options,
                                BuiltinResult& result);

// "#RRGGBB" (opaque), "#AARRGGBB", "R,G,B" (0-255 each) or one of 21 colour names, case-insensitive,
// after trimming; a colour as 0xAARRGGBB.
std::optional<std::uint32_t> ParseColor(std::u16string_view text);
// The text lower-cased and trimmed, starting with "#".
std::optional<std::uint32_t> ParseHexColor(std::string_view text);
std::optional<std::uint32_t> ParseRgbColor(std::string_view text);
std::optional<std::uint32_t> LookUpColorName(std::string_view lowerName);

// "x,y" of two 32-bit decimal integers (optional minus, no plus, no spaces inside), after trimming.
bool ParseLocationPoint(std::u16string_view text, std::int32_t& x, std::int32_t& y);

// Without leading and trailing white space: the C0 spaces (tab to carriage return), space and the
// Unicode space separators (U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
std::u16string TrimWhitespace(std::u16string_view text);
// The characters as bytes; nothing when one is U+0080 or above.
std::optional<std::string> ToAsciiBytes(std::u16string_view text);

}  // namespace vn::scripting
