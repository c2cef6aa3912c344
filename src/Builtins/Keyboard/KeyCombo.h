#pragma once
// Key combinations as KeyboardPressKeyCombo reads them: modifier prefixes ("^" Ctrl, "+" Shift,
// "%" Alt, "@" Win, in any order and number) followed by one letter or digit, or by one key name in
// braces ("^+{F5}"). Shared with the dry run, which prints and checks the same syntax.
// Pure functions (the message reads the string table): safe on any thread.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "Scripting/BuiltinResult.h"
#include "Scripting/Builtins/BuiltinSignatures.h"

namespace vn::scripting {

// True with the modifier bits and the key's virtual-key code; false for any other text (modifiers
// then holds the bits read so far, which callers ignore).
bool ParseKeyCombo(std::u16string_view text, std::uint8_t& modifiers, int& virtualKey);

// The combination text of one key without modifiers: "A".."Z", "0".."9", else "{NAME}" with the
// first key-name row of that code. False for a code no row has.
bool KeyComboNameOfVirtualKey(int virtualKey, std::u16string& text);

// "unrecognized key combo syntax: <text>", cut to 1024 units.
std::u16string UnrecognizedKeyComboMessage(std::u16string_view text);

// The argument checks of the builtin's row, then its first argument as a virtual-key code 0..255
// (else the "vk must be ..." failure). False when the result has been failed.
bool ReadVirtualKeyArgument(BuiltinId id, std::span<const Value> args, BuiltinResult& result, int& virtualKey);

// A localized text cut to at most `maxUnits` units, never between the halves of a surrogate pair.
std::u16string CutToUnits(std::u16string text, std::size_t maxUnits);

}  // namespace vn::scripting
