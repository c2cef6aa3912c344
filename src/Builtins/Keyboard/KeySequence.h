#pragma once
// Key sequences as KeyboardSendKeys reads them: typed characters, "~" and line breaks for Enter, key
// names in braces with an optional repeat count ("{LEFT 5}"), modifier prefixes on one key ("^a") or
// on a group ("+(ab)"). Parsing builds steps and never sends; a character that needs modifiers is left
// as kind CharacterWithModifiers for the sender to resolve against the keyboard layout in use.
// Shared with the dry run. Pure functions (the message reads the string table): safe on any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vn::scripting {

enum class KeyStepKind : std::uint8_t {
    TextCharacter = 0,           // sent as Unicode input, whatever the layout
    VirtualKey = 1,
    CharacterWithModifiers = 2,  // resolved to a key of the layout when sent
    GroupOpen = 3,
    GroupClose = 4,
};

struct KeySequenceStep {
    KeyStepKind kind = KeyStepKind::TextCharacter;
    std::uint8_t pressModifiers = 0;  // around this key; for group steps the group's modifiers
    std::uint8_t heldModifiers = 0;   // held by the enclosing group
    std::uint8_t unitCount = 0;       // 0, 1 or 2
    std::uint16_t units[2] = {0, 0};
    std::uint16_t virtualKey = 0;
    std::uint16_t repeat = 1;
    std::uint32_t position = 0;  // 0-based index of the element's first character

    bool operator==(const KeySequenceStep&) const = default;
};

enum class KeySequenceErrorKind : std::uint8_t {
    None = 0,
    Syntax = 1,
    UnknownKeyName = 2,
    BadRepeatCount = 3,
    TextTooLong = 4,
    TooManyKeystrokes = 5,
    NoKeyForCharacter = 6,
};

struct KeySequenceError {
    KeySequenceErrorKind kind = KeySequenceErrorKind::None;
    std::uint32_t position = 0;
    std::u16string name;     // the unknown key name, or the character of NoKeyForCharacter
    std::uint64_t count = 0; // the repeat count of BadRepeatCount

    bool operator==(const KeySequenceError&) const = default;
};

inline constexpr std::size_t kMaxKeySequenceUnits = 4096;
inline constexpr std::uint64_t kMaxKeyRepeat = 1000;
inline constexpr std::uint64_t kMaxKeystrokes = 10000;

// Clears both outputs first. True with the steps in text order; false with the first error.
bool ParseKeySequence(std::u16string_view text, std::vector<KeySequenceStep>& steps, KeySequenceError& error);

// The localized text of the error (positions 1-based), as the run's failure shows it.
std::u16string KeySequenceErrorMessage(const KeySequenceError& error);

}  // namespace vn::scripting
