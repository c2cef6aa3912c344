#pragma once
// The keyboard-layout argument of KeyboardSetLayout (a language id, or a culture name such as
// "de-DE") and the culture name KeyboardGetLayoutName reports. Locale names are resolved by the input
// platform (the system's locale tables on Windows). Shared with the dry run.
// Thread: any.
#include <cstdint>
#include <string>
#include <string_view>

#include "Scripting/Value.h"

namespace vn::scripting {

class IInputPlatform;

// An Integer 1..65535 is the id (other Integers give 0); a Text is trimmed of white space, then tried
// as a locale name (1 to 84 units) and else read as a number ("0x" hexadecimal when longer than two
// units, else decimal; a stray character or a value above 65535 gives 0). Any other type: accepted
// false.
std::uint16_t ReadLayoutArgument(const Value& value, bool& accepted, IInputPlatform& platform);
std::uint16_t ReadLayoutArgument(const Value& value, bool& accepted);

// Empty for id 0 or an id the system cannot name.
std::u16string LanguageIdToCultureName(std::uint16_t languageId, IInputPlatform& platform);
std::u16string LanguageIdToCultureName(std::uint16_t languageId);

// The white space trimmed from a layout text: the same table in both builds (the C runtimes' own
// classification differs between them).
bool IsLayoutWhiteSpace(char16_t unit) noexcept;

}  // namespace vn::scripting
