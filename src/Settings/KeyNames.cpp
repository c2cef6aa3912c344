/*
 * Translates between Windows virtual-key codes and the key names used in the settings, in both
 * directions. KeyNameText always finds a text: it tries the name table, then letters and digits,
 * then function keys, and ends with a hexadecimal form. ParseKeyName tries the same forms in the
 * same order, so a written name reads back as the same code. The draw key has its own smaller
 * table, with lookups that can fail in either direction.
 */
#include "Settings/KeyNames.h"

#include <charconv>

namespace vn::config {
namespace {

struct NamedKey {
    std::string_view name;
    std::uint32_t virtualKey;
};

// Searched in this order: a code listed twice would be written with its first name.
constexpr NamedKey kNamedKeys[] = {
    {"ctrl", 0x11},      {"left_ctrl", 0xA2},  {"right_ctrl", 0xA3}, {"shift", 0x10},     {"left_shift", 0xA0},
    {"right_shift", 0xA1}, {"alt", 0x12},      {"left_alt", 0xA4},   {"right_alt", 0xA5}, {"left_win", 0x5B},
    {"right_win", 0x5C}, {"space", 0x20},      {"enter", 0x0D},      {"escape", 0x1B},    {"tab", 0x09},
    {"backspace", 0x08}, {"delete", 0x2E},     {"insert", 0x2D},     {"home", 0x24},      {"end", 0x23},
    {"page_up", 0x21},   {"page_down", 0x22},  {"left", 0x25},       {"right", 0x27},     {"up", 0x26},
    {"down", 0x28},      {"caps_lock", 0x14},
};
static_assert(std::size(kNamedKeys) == 27);

// Function keys need entries here, because the draw-key lookups do not compute them as KeyNameText
// does. Each code must fit into 8 bits, the width of the draw key.
constexpr NamedKey kDrawKeys[] = {
    {"caps_lock", 0x14}, {"scroll_lock", 0x91}, {"pause", 0x13}, {"insert", 0x2D}, {"menu", 0x5D},
    {"f13", 0x7C},       {"f14", 0x7D},         {"f15", 0x7E},   {"f16", 0x7F},    {"f17", 0x80},
    {"f18", 0x81},       {"f19", 0x82},         {"f20", 0x83},   {"f21", 0x84},    {"f22", 0x85},
    {"f23", 0x86},       {"f24", 0x87},
};
static_assert(std::size(kDrawKeys) == 17);

constexpr std::uint32_t kVirtualKeyF1 = 0x70;
constexpr std::uint32_t kVirtualKeyF24 = 0x87;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

// Knows lower-case digits only, so the caller must fold the text first, as ParseKeyName does.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string KeyNameText(std::uint32_t virtualKey) {
    for (const auto& key : kNamedKeys)
        if (key.virtualKey == virtualKey) return std::string(key.name);
    // For these keys the virtual-key code equals the ASCII code, so 0x41 becomes "A" by the cast
    // alone.
    if ((virtualKey >= 0x30 && virtualKey <= 0x39) || (virtualKey >= 0x41 && virtualKey <= 0x5A))
        return std::string(1, static_cast<char>(virtualKey));
    if (virtualKey >= kVirtualKeyF1 && virtualKey <= kVirtualKeyF24)
        return "f" + std::to_string(virtualKey - kVirtualKeyF1 + 1);
    // Eight digits hold the largest 32-bit value, FFFFFFFF, so to_chars cannot run out of room and
    // its error code is not needed.
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof(digits), virtualKey, 16).ptr;
    std::string text = "0x";
    // to_chars writes lower-case digits and no terminator, hence the end pointer and the
    // conversion: code 186 gives "ba" and then "0xBA".
    for (const char* p = digits; p != end; ++p)
        text += (*p >= 'a' && *p <= 'f') ? static_cast<char>(*p - 'a' + 'A') : *p;
    return text;
}

std::optional<std::uint32_t> ParseKeyName(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

    for (const auto& key : kNamedKeys)
        if (key.name == lower) return key.virtualKey;

    // Must come before the function-key branch, so that "f" alone means the letter key.
    if (lower.size() == 1) {
        const char c = lower[0];
        if (IsDigit(c)) return static_cast<std::uint32_t>(c);
        if (IsLowerLetter(c)) return static_cast<std::uint32_t>(c - 'a' + 'A');
        return std::nullopt;
    }

    if (lower[0] == 'f') {
        // Leading zeros are allowed, a sign is not; the value is capped while reading so a long run of
        // digits cannot overflow.
        std::uint32_t number = 0;
        for (std::size_t i = 1; i < lower.size(); ++i) {
            if (!IsDigit(lower[i])) return std::nullopt;
            number = number * 10 + static_cast<std::uint32_t>(lower[i] - '0');
            if (number > 24) return std::nullopt;
        }
        // Rejects "f0" and "f00", while "f05" passes and gives 0x70 + 5 - 1 = 0x74.
        if (number < 1) return std::nullopt;
        return kVirtualKeyF1 + number - 1;
    }

    if (lower.size() > 2 && lower[0] == '0' && lower[1] == 'x') {
        std::uint64_t value = 0;
        for (std::size_t i = 2; i < lower.size(); ++i) {
            const int digit = HexDigit(lower[i]);
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<std::uint64_t>(digit);
            // Checked after each digit, so the value is at most 0xFFFFFFFF before the next step
            // and 16 times that still fits into 64 bits. Leading zeros can be of any number, but a
            // ninth significant digit gives nothing.
            if (value > 0xFFFFFFFFull) return std::nullopt;
        }
        return static_cast<std::uint32_t>(value);
    }
    return std::nullopt;
}

std::string KeyComboText(ModifierBits modifiers, std::uint32_t virtualKey) {
    std::string text;
    if (modifiers & kModifierCtrl) text += "ctrl+";
    if (modifiers & kModifierShift) text += "shift+";
    if (modifiers & kModifierAlt) text += "alt+";
    if (modifiers & kModifierWin) text += "win+";
    return text + KeyNameText(virtualKey);
}

std::string_view DrawKeyNameText(std::uint8_t virtualKey) {
    // Zero stands for no draw key and has no entry in kDrawKeys, so both directions handle it
    // before the search.
    if (virtualKey == 0) return "none";
    for (const auto& key : kDrawKeys)
        if (key.virtualKey == virtualKey) return key.name;
    return {};
}

std::optional<std::uint8_t> ParseDrawKeyName(std::string_view text) {
    if (text == "none") return std::uint8_t{0};
    for (const auto& key : kDrawKeys)
        if (key.name == text) return static_cast<std::uint8_t>(key.virtualKey);
    return std::nullopt;
}

}  // namespace vn::config
