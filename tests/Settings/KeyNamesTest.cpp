/*
 * Checks the conversions between numbers and config text for keys, key combinations, draw keys and
 * colours. Tables of accepted and rejected spellings pin the parsers, where nullopt means
 * rejected, and round trips check that what the writers produce can be read back to the same
 * value.
 */
#include <gtest/gtest.h>

#include "Settings/Color.h"
#include "Settings/KeyNames.h"

namespace vn::config {
namespace {

// Function keys count up from 0x70, so f24 is 0x70 + 23 = 0x87. The next code, 0x88, has no name
// and falls back to upper-case hex without padding.
TEST(KeyNames, CanonicalNames) {
    const struct {
        std::uint32_t key;
        std::string_view expected;
    } kCases[] = {
        {0x41, "A"},    {0x5A, "Z"},   {0x35, "5"},   {0x30, "0"},         {0x70, "f1"},   {0x7B, "f12"},
        {0x87, "f24"},  {0x88, "0x88"}, {0xBA, "0xBA"}, {0x0, "0x0"},       {0xA2, "left_ctrl"}, {0x0D, "enter"},
        {0x11, "ctrl"}, {0x14, "caps_lock"}, {0x25, "left"}, {0x2D, "insert"}, {0x12345678, "0x12345678"},
        {0xFFFFFFFF, "0xFFFFFFFF"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(KeyNameText(row.key), row.expected);
    }
}

// Case does not matter, and leading zeros are allowed, so `f0024` is f24. A lone `f` is the letter
// key, and `0` is the digit key 0x30, not code 0. Hex is limited by value, not length:
// `0x000000001` is accepted, while `0x100000000` exceeds 32 bits and is rejected.
TEST(KeyNames, Parsing) {
    const struct {
        std::string_view text;
        std::optional<std::uint32_t> expected;
    } kCases[] = {
        {"ENTER", 0x0D},     {"Enter", 0x0D},    {"enter", 0x0D},    {"F12", 0x7B},       {"f1", 0x70},
        {"f24", 0x87},       {"f01", 0x70},      {"f0024", 0x87},    {"f0", std::nullopt}, {"f25", std::nullopt},
        {"f+1", std::nullopt}, {"f-1", std::nullopt}, {"f", 0x46},   {"F", 0x46},          {"a", 0x41},
        {"A", 0x41},         {"7", 0x37},        {"0x1b", 0x1B},     {"0X1B", 0x1B},       {"0x", std::nullopt},
        {"0xFFFFFFFF", 0xFFFFFFFF}, {"0x000000001", 0x1}, {"0x100000000", std::nullopt}, {"0x1g", std::nullopt},
        {";", std::nullopt}, {"", std::nullopt}, {"Left_Ctrl", 0xA2}, {"page_down", 0x22}, {"pagedown", std::nullopt},
        {"f99999999999999999999", std::nullopt}, {"0", 0x30}, {"é", std::nullopt},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ParseKeyName(row.text), row.expected);
    }
}

// Two keys sharing one name would fail here, as the name can only read back as one of them.
TEST(KeyNames, EveryWrittenNameReadsBack) {
    for (std::uint32_t key = 0; key <= 0x1FF; ++key) {
        SCOPED_TRACE(key);
        EXPECT_EQ(ParseKeyName(KeyNameText(key)), key);
    }
}

// Modifiers print in a fixed order, however the flags are combined. Wheel and mouse button flags
// are left out of the text.
TEST(KeyNames, ComboText) {
    EXPECT_EQ(KeyComboText(kModifierCtrl, 0x74), "ctrl+f5");
    EXPECT_EQ(KeyComboText(kModifierWin | kModifierAlt | kModifierShift | kModifierCtrl, 0x41), "ctrl+shift+alt+win+A");
    EXPECT_EQ(KeyComboText(kModifierShift | kModifierWheelUp | kModifierMouseX2, 0x78), "shift+f9");
    EXPECT_EQ(KeyComboText(0, 0xBA), "0xBA");
}

// Unlike ParseKeyName, this parser is case-sensitive, and of the function keys in these rows it
// takes f13 and f24 but not f12 or f25. `none` is a valid 0, distinct from the nullopt of an empty
// string.
TEST(KeyNames, DrawKeys) {
    const struct {
        std::string_view text;
        std::optional<std::uint8_t> expected;
    } kCases[] = {
        {"none", 0},    {"caps_lock", 0x14}, {"scroll_lock", 0x91}, {"pause", 0x13}, {"insert", 0x2D},
        {"menu", 0x5D}, {"f13", 0x7C},       {"f24", 0x87},         {"f25", std::nullopt}, {"F13", std::nullopt},
        {"", std::nullopt}, {"None", std::nullopt}, {"f12", std::nullopt},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ParseDrawKeyName(row.text), row.expected);
        if (row.expected) { EXPECT_EQ(DrawKeyNameText(*row.expected), row.text); }
    }
    EXPECT_EQ(DrawKeyNameText(0x41), "");
}

// Six digits get alpha FF; eight carry their own alpha first. The writer gives eight digits, so a
// zero alpha survives the round trip. `# 5B8CF` has a valid length and fails on the space alone.
TEST(Colors, TextAndParsing) {
    EXPECT_EQ(ColorText(0xFF5B8CFF), "#FF5B8CFF");
    EXPECT_EQ(ColorText(0x0000FF), "#000000FF");
    EXPECT_EQ(ColorText(0), "#00000000");
    const struct {
        std::string_view text;
        std::optional<ColorArgb> expected;
    } kCases[] = {
        {"#5b8cff", 0xFF5B8CFF},   {"#1f1f1f", 0xFF1F1F1F},   {"#80FF0000", 0x80FF0000}, {"#00000000", 0x0},
        {"#aAbBcCdD", 0xAABBCCDD}, {"5B8CFF", std::nullopt}, {"#5B8CF", std::nullopt},  {"#5B8CFG", std::nullopt},
        {"#5B8CFF0", std::nullopt}, {"#", std::nullopt},     {"", std::nullopt},        {"# 5B8CF", std::nullopt},
        {"#FF5B8CFF00", std::nullopt},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ParseColor(row.text), row.expected);
    }
    for (const ColorArgb color : {0u, 0xFF5B8CFFu, 0x12345678u, 0xFFFFFFFFu}) EXPECT_EQ(ParseColor(ColorText(color)), color);
}

}  // namespace
}  // namespace vn::config
