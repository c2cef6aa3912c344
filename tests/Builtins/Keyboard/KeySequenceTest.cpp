/*
 * Checks the parser that turns a key sequence such as "+(ab){LEFT 5}" into a list of steps, and
 * the messages made from its errors. Successful rows compare complete steps, including source
 * position, modifiers and repeat count. Failing rows compare the error's kind, position, name and
 * count, and some its text as well. The remaining tests pin the limits as inclusive and cover an
 * error the parser itself doesn't raise in these rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "Builtins/Keyboard/KeySequence.h"

namespace vn::scripting {
namespace {

using K = KeyStepKind;
using E = KeySequenceErrorKind;

// Builds an expected step. Press modifiers belong to this step alone, while held modifiers come
// from the group around it. The unit count is the full length given, but at most two units are
// copied, enough for a surrogate pair.
KeySequenceStep Key(K kind, std::uint16_t vk, std::uint32_t position, std::uint8_t press = 0, std::uint8_t held = 0,
                    std::uint16_t repeat = 1, std::u16string_view units = {}) {
    KeySequenceStep step;
    step.kind = kind;
    step.virtualKey = vk;
    step.position = position;
    step.pressModifiers = press;
    step.heldModifiers = held;
    step.repeat = repeat;
    step.unitCount = static_cast<std::uint8_t>(units.size());
    for (std::size_t i = 0; i < units.size() && i < 2; ++i) step.units[i] = units[i];
    return step;
}
// The view points at the by-value parameter, which is fine because the units are copied into the
// step before this function returns.
KeySequenceStep Char(char16_t unit, std::uint32_t position, std::uint16_t repeat = 1) {
    return Key(K::TextCharacter, 0, position, 0, 0, repeat, std::u16string_view(&unit, 1));
}

// Positions are zero-based UTF-16 offsets of where a step starts, its own modifiers included. In
// "a\r\nb" the line break is one Enter at 1, so b sits at 3. In "^(^a)" the inner ^ repeats a
// modifier the group already holds, so the step starts at 2 with nothing extra to press. "+!"
// stays a character with modifiers, since which key produces ! depends on the keyboard layout. A
// lone surrogate is kept as a character of its own.
TEST(KeySequenceTest, ParsesSteps) {
    const struct {
        std::u16string text;
        std::vector<KeySequenceStep> steps;
    } kRows[] = {
        {u"Hi~", {Char(u'H', 0), Char(u'i', 1), Key(K::VirtualKey, 13, 2)}},
        {u"^a", {Key(K::VirtualKey, 65, 0, 0x1, 0, 1, u"a")}},
        {u"+(ab)",
         {Key(K::GroupOpen, 0, 0, 0x2), Key(K::VirtualKey, 65, 2, 0, 0x2, 1, u"a"),
          Key(K::VirtualKey, 66, 3, 0, 0x2, 1, u"b"), Key(K::GroupClose, 0, 4, 0x2)}},
        {u"{LEFT 5}", {Key(K::VirtualKey, 37, 0, 0, 0, 5)}},
        {u"{Esc}", {Key(K::VirtualKey, 27, 0)}},
        {u"{a 1000}", {Char(u'a', 0, 1000)}},
        {u"+1", {Key(K::VirtualKey, 49, 0, 0x2, 0, 1, u"1")}},
        {u"+!", {Key(K::CharacterWithModifiers, 0, 0, 0x2, 0, 1, u"!")}},
        {u"!", {Char(u'!', 0)}},
        {u"^ ", {Key(K::VirtualKey, 32, 0, 0x1, 0, 1, u" ")}},
        {u"^(a)",
         {Key(K::GroupOpen, 0, 0, 0x1), Key(K::VirtualKey, 65, 2, 0, 0x1, 1, u"a"), Key(K::GroupClose, 0, 3, 0x1)}},
        {u"^(+a)",
         {Key(K::GroupOpen, 0, 0, 0x1), Key(K::VirtualKey, 65, 2, 0x2, 0x1, 1, u"a"), Key(K::GroupClose, 0, 4, 0x1)}},
        {u"^(^a)",
         {Key(K::GroupOpen, 0, 0, 0x1), Key(K::VirtualKey, 65, 2, 0, 0x1, 1, u"a"), Key(K::GroupClose, 0, 4, 0x1)}},
        {u"a\r\nb", {Char(u'a', 0), Key(K::VirtualKey, 13, 1), Char(u'b', 3)}},
        {u"\r\r", {Key(K::VirtualKey, 13, 0), Key(K::VirtualKey, 13, 1)}},
        {u"\n", {Key(K::VirtualKey, 13, 0)}},
        {u"{+}{%}{~}{(}{{}{}}", {Char(u'+', 0), Char(u'%', 3), Char(u'~', 6), Char(u'(', 9), Char(u'{', 12), Char(u'}', 15)}},
        {u"\U0001F600", {Key(K::TextCharacter, 0, 0, 0, 0, 1, u"\U0001F600")}},
        {u"^\U0001F600", {Key(K::CharacterWithModifiers, 0, 0, 0x1, 0, 1, u"\U0001F600")}},
        {u"{\U0001F600 3}", {Key(K::TextCharacter, 0, 0, 0, 0, 3, u"\U0001F600")}},
        {u"\xD800x", {Char(u'\xD800', 0), Char(u'x', 1)}},
        {u"^{F5 2}", {Key(K::VirtualKey, 116, 0, 0x1, 0, 2)}},
        {u"", {}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.text));
        std::vector<KeySequenceStep> steps;
        KeySequenceError error;
        ASSERT_TRUE(ParseKeySequence(row.text, steps, error)) << static_cast<int>(error.kind) << " at " << error.position;
        // The sizes must match before the loop indexes the expected steps.
        ASSERT_EQ(steps.size(), row.steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(steps[i], row.steps[i]) << "kind " << int(steps[i].kind) << " vk " << steps[i].virtualKey
                                              << " press " << int(steps[i].pressModifiers) << " held "
                                              << int(steps[i].heldModifiers) << " pos " << steps[i].position;
        }
    }
}

std::u16string Repeated(std::u16string_view piece, int times) {
    std::u16string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// Positions are zero-based in the error and one-based in the message. An unclosed group is
// reported at its parenthesis, so "^(a" gives 1; a nested group at the inner one, so "^(a+(b))"
// gives 4. A repeat count too big for 32 bits is held at 4294967295. Ten pieces of "{a 1000}" take
// 80 characters and 10000 keystrokes: adding "~" exceeds the limit, while adding "^(" reports the
// syntax error at 81 instead.
TEST(KeySequenceTest, ReportsErrors) {
    const struct {
        std::u16string text;
        E kind;
        std::uint32_t position;
        std::u16string name;
        std::uint64_t count;
        std::string message;
    } kRows[] = {
        {u"^%", E::Syntax, 0, {}, 0,
         "the key sequence can't be read at character 1. To send + ^ % ~ @ ( ) { or } as a character, put it in braces, such as {+}."},
        {u"(a)", E::Syntax, 0, {}, 0, ""},
        {u"^(a", E::Syntax, 1, {}, 0, ""},
        {u"ab}", E::Syntax, 2, {}, 0, ""},
        {u"^()", E::Syntax, 2, {}, 0, ""},
        {u"^(a^)", E::Syntax, 3, {}, 0, ""},
        {u")", E::Syntax, 0, {}, 0, ""},
        {u"^(a+(b))", E::Syntax, 4, {}, 0, ""},
        {u"x{", E::Syntax, 1, {}, 0, ""},
        {u"x{}", E::Syntax, 1, {}, 0, ""},
        {u"{abc", E::Syntax, 0, {}, 0, ""},
        {u"{ENTER 0}", E::BadRepeatCount, 0, {}, 0,
         "the key sequence repeats a key 0 times at character 1. A repeat count runs from 1 to 1000."},
        {u"ab{a 1001}", E::BadRepeatCount, 2, {}, 1001, ""},
        {u"{a 99999999999}", E::BadRepeatCount, 0, {}, 4294967295u, ""},
        {u"{LEFT x}", E::UnknownKeyName, 0, u"LEFT x", 0,
         "the key sequence names an unknown key {LEFT x} at character 1."},
        {u"{ 5}", E::UnknownKeyName, 0, u" 5", 0, ""},
        {u"{a  5}", E::UnknownKeyName, 0, u"a  5", 0, ""},
        {u"{a 5 }", E::UnknownKeyName, 0, u"a 5 ", 0, ""},
        {u"{F25}", E::UnknownKeyName, 0, u"F25", 0, ""},
        {Repeated(u"a", 4097), E::TextTooLong, 0, {}, 0, "the key sequence is longer than 4096 characters."},
        {Repeated(u"{a 1000}", 10) + u"~", E::TooManyKeystrokes, 0, {}, 0,
         "the key sequence sends more than 10000 keystrokes."},
        {Repeated(u"{a 1000}", 10) + u"^(", E::Syntax, 81, {}, 0, ""},
    };
    for (const auto& row : kRows) {
        // Cuts the trace to 40 units so that the row of 4097 characters doesn't flood the output.
        SCOPED_TRACE(base::Utf16ToUtf8(row.text.substr(0, 40)));
        // Starts with one step in the list, so the emptiness check below proves that a failed
        // parse clears what the caller passed in.
        std::vector<KeySequenceStep> steps{KeySequenceStep{}};
        KeySequenceError error;
        EXPECT_FALSE(ParseKeySequence(row.text, steps, error));
        EXPECT_TRUE(steps.empty());
        EXPECT_EQ(error.kind, row.kind);
        EXPECT_EQ(error.position, row.position);
        EXPECT_EQ(error.name, row.name);
        EXPECT_EQ(error.count, row.count);
        // An empty message in a row means the text isn't compared.
        if (!row.message.empty()) {
            EXPECT_EQ(base::Utf16ToUtf8(KeySequenceErrorMessage(error)), row.message);
        }
    }
}

TEST(KeySequenceTest, LimitsAreInclusive) {
    std::vector<KeySequenceStep> steps;
    KeySequenceError error;
    EXPECT_TRUE(ParseKeySequence(Repeated(u"a", 4096), steps, error));
    EXPECT_EQ(steps.size(), 4096u);
    // Ten repeats of 1000 reach exactly 10000 keystrokes. A repeated key stays one step, and the
    // 4096 steps of the previous parse are replaced, which leaves 10.
    EXPECT_TRUE(ParseKeySequence(Repeated(u"{a 1000}", 10), steps, error));
    EXPECT_EQ(steps.size(), 10u);
    // Group steps do not count as keystrokes.
    EXPECT_TRUE(ParseKeySequence(u"+(" + Repeated(u"{a 1000}", 10) + u")", steps, error));
}

// The error is filled in by hand because this failure depends on the keyboard layout, while
// parsing "+!" alone succeeds. Position 3 is printed as character 4.
TEST(KeySequenceTest, NoKeyMessageNamesTheCharacter) {
    KeySequenceError error;
    error.kind = E::NoKeyForCharacter;
    error.position = 3;
    error.name = u"!";
    EXPECT_EQ(base::Utf16ToUtf8(KeySequenceErrorMessage(error)),
              "the key sequence asks for ! with a modifier at character 4, and the current keyboard layout has no key "
              "for that.");
}

}  // namespace
}  // namespace vn::scripting
