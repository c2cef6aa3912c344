/*
 * Checks the table that maps key names to virtual-key codes, and the combo parser and reverse
 * lookup built around the same names. The table tests pin its size, order and codes, then send
 * every row through the reverse lookup and back through the parser. The combo tests cover accepted
 * and refused syntax, the text given for a code, and the length limit of the error message.
 */
#include <gtest/gtest.h>

#include <string>

#include "Base/Text/Utf.h"
#include "Builtins/Keyboard/KeyCombo.h"
#include "Builtins/Keyboard/KeyNames.h"

namespace vn::scripting {
namespace {

TEST(KeyNamesTest, TheTableHasItsRowsInOrder) {
    const auto table = KeyNameTable();
    ASSERT_EQ(table.size(), 67u);
    EXPECT_EQ(table.front().name, u"ENTER");
    EXPECT_EQ(table.back().name, u"DIVIDE");
    for (int n = 1; n <= 24; ++n) {
        SCOPED_TRACE(n);
        const std::u16string name = u"F" + base::Utf8ToUtf16(std::to_string(n));
        // F1 is 112 and F24 is 135, so the code is 111 plus the number.
        EXPECT_EQ(LookUpKeyName(name), 111 + n);
    }
    for (int n = 0; n <= 9; ++n) EXPECT_EQ(LookUpKeyName(u"numpad" + std::u16string(1, u'0' + n)), 96 + n);
}

// Every name gives its code, and the code gives back the first row's name.
TEST(KeyNamesTest, EveryNameRoundTripsThroughItsCode) {
    for (const KeyNameRow& row : KeyNameTable()) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.name));
        EXPECT_EQ(LookUpKeyName(row.name), row.virtualKey);
        std::u16string lower(row.name);
        // Lowers ASCII letters by hand, 'A' 65 becoming 'a' 97, so the check of case-insensitive
        // lookup doesn't depend on a locale.
        for (char16_t& unit : lower)
            if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + 32);
        EXPECT_EQ(LookUpKeyName(lower), row.virtualKey);
        std::u16string text;
        ASSERT_TRUE(KeyComboNameOfVirtualKey(row.virtualKey, text));
        // Rows may share a code, so the expected text comes from the reverse lookup and not from
        // this row's own name.
        const std::u16string firstName(KeyNameOfVirtualKey(row.virtualKey));
        EXPECT_EQ(text, u"{" + firstName + u"}");
        std::uint8_t modifiers = 0;
        int key = 0;
        ASSERT_TRUE(ParseKeyCombo(text, modifiers, key));
        EXPECT_EQ(key, row.virtualKey);
    }
}

// The modifier bits are ^ 1, + 2, % 4 and @ 8, so "+%@^z" gives 2+4+8+1 = 0xF with key 90.
// Repeating a modifier changes nothing. Exactly one key must end the text, and braces take names,
// not single letters: "^{a}" is refused. Dotless i is refused although its Unicode upper case is
// I.
TEST(KeyComboTest, ParsesCombinations) {
    const struct {
        const char16_t* text;
        bool ok;
        std::uint8_t modifiers;
        int key;
    } kRows[] = {
        {u"^c", true, 0x1, 67},        {u"^+{F5}", true, 0x3, 116},  {u"%{tab}", true, 0x4, 9},
        {u"@r", true, 0x8, 82},        {u"^^c", true, 0x1, 67},      {u"{esc}", true, 0, 27},
        {u"5", true, 0, 53},           {u"+%@^z", true, 0xF, 90},    {u"^{DELETE}", true, 0x1, 46},
        {u"{ENTER}", true, 0, 13},     {u"^ ", false, 0, 0},         {u"^!", false, 0, 0},
        {u"^{a}", false, 0, 0},        {u"c+", false, 0, 0},         {u"", false, 0, 0},
        {u"{ENTER}x", false, 0, 0},    {u"{}", false, 0, 0},         {u"^", false, 0, 0},
        {u"{ENTER", false, 0, 0},      {u"\u0131", false, 0, 0},     {u"\u00e9", false, 0, 0},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.text));
        std::uint8_t modifiers = 0;
        int key = 0;
        EXPECT_EQ(ParseKeyCombo(row.text, modifiers, key), row.ok);
        if (row.ok) {
            EXPECT_EQ(modifiers, row.modifiers);
            EXPECT_EQ(key, row.key);
        }
    }
}

// Named keys come back in braces, letters and digits bare. Codes 0 and 255 have no text, and the
// lookup reports that by returning false.
TEST(KeyComboTest, ReverseLookup) {
    const struct {
        int key;
        const char16_t* text;
    } kRows[] = {{27, u"{ESC}"}, {46, u"{DELETE}"}, {8, u"{BACKSPACE}"}, {45, u"{INSERT}"},
                 {112, u"{F1}"}, {65, u"A"},        {48, u"0"},          {32, u"{SPACE}"},
                 {97, u"{NUMPAD1}"}};
    for (const auto& row : kRows) {
        std::u16string text;
        ASSERT_TRUE(KeyComboNameOfVirtualKey(row.key, text)) << row.key;
        EXPECT_EQ(text, row.text);
    }
    std::u16string text;
    EXPECT_FALSE(KeyComboNameOfVirtualKey(255, text));
    EXPECT_FALSE(KeyComboNameOfVirtualKey(0, text));
}

TEST(KeyComboTest, MessageNamesTheWholeTextAndIsCut) {
    EXPECT_EQ(UnrecognizedKeyComboMessage(u"^!"), u"unrecognized key combo syntax: ^!");
    // The limit covers the whole message, fixed wording included, so fewer than 1024 of the 5000
    // characters survive.
    const std::u16string longText(5000, u'x');
    EXPECT_EQ(UnrecognizedKeyComboMessage(longText).size(), 1024u);
}

}  // namespace
}  // namespace vn::scripting
