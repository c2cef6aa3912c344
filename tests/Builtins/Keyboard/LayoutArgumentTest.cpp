/*
 * Checks how a script's layout argument becomes a 16-bit language id, how an id becomes a culture
 * name, and which characters are trimmed around a text. Names are looked up in the recording
 * platform's locales, so the results don't depend on the languages of the machine.
 */
#include <gtest/gtest.h>

#include "Base/Text/Utf.h"
#include "Builtins/Keyboard/LayoutArgument.h"
#include "../SynthesisedInput/RecordingInputPlatform.h"

namespace vn::scripting {
namespace {

TEST(LayoutArgumentTest, ReadsIdsAndNames) {
    testing::RecordingInputPlatform platform;
    const struct {
        const char* name;
        Value value;
        // Tells a wrong type from an unusable value. Integers and texts are accepted even when
        // they name no language, and then the id is 0; a Bool or a Real is not accepted.
        bool accepted;
        std::uint16_t id;
    } kRows[] = {
        {"1031", Value::Integer(1031), true, 0x0407},
        {"65535", Value::Integer(65535), true, 65535},
        {"65536", Value::Integer(65536), true, 0},
        {"-1", Value::Integer(-1), true, 0},
        {"0x0407", Value::Text(u"0x0407"), true, 0x0407},
        {"0X40a", Value::Text(u"0X40a"), true, 0x040A},
        {" de-DE ", Value::Text(u" \t de-DE\u3000\n"), true, 0x0407},
        {"de", Value::Text(u"de"), true, 0x0007},
        {"0x", Value::Text(u"0x"), true, 0},
        {"0x10000", Value::Text(u"0x10000"), true, 0},
        {"1031 text", Value::Text(u"1031"), true, 1031},
        {"65536 text", Value::Text(u"65536"), true, 0},
        {"12a", Value::Text(u"12a"), true, 0},
        {"empty", Value::Text(u"   "), true, 0},
        {"too long", Value::Text(std::u16string(85, u'1')), true, 0},
        {"bool", Value::Bool(true), false, 0},
        {"real", Value::Real(1031.0), false, 0},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // Starts as the opposite of the expected answer, so a call that leaves the flag unset
        // fails the row.
        bool accepted = !row.accepted;
        EXPECT_EQ(ReadLayoutArgument(row.value, accepted, platform), row.id);
        EXPECT_EQ(accepted, row.accepted);
    }
}

// A locale id the system hands out for an unknown name is not taken as the language.
TEST(LayoutArgumentTest, CustomLocaleIdsFallBackToNumbers) {
    testing::RecordingInputPlatform platform;
    // Both ids are ones Windows uses for custom locales and name no particular language. After the
    // lookup is refused the text is read as a number: "x-custom" isn't one and gives 0, while
    // "1234" gives 1234 and not 0x1000.
    platform.locales = {{u"x-custom", 0x0C00}, {u"1234", 0x1000}};
    bool accepted = false;
    EXPECT_EQ(ReadLayoutArgument(Value::Text(u"x-custom"), accepted, platform), 0);
    EXPECT_EQ(ReadLayoutArgument(Value::Text(u"1234"), accepted, platform), 1234);
}

TEST(LayoutArgumentTest, CultureNames) {
    testing::RecordingInputPlatform platform;
    EXPECT_EQ(LanguageIdToCultureName(0x0407, platform), u"de-DE");
    EXPECT_EQ(LanguageIdToCultureName(0, platform), u"");
    // An id without a known locale gives an empty name, just as 0 does.
    EXPECT_EQ(LanguageIdToCultureName(0x0999, platform), u"");
}

TEST(LayoutArgumentTest, WhiteSpaceTableIsFixed) {
    for (const char16_t unit : {u' ', u'\t', u'\n', u'\r', u'\v', u'\f', u'\u00A0', u'\u2003', u'\u3000', u'\u0085'})
        EXPECT_TRUE(IsLayoutWhiteSpace(unit)) << int(unit);
    // The zero-width space, the byte order mark and the null character are not trimmed, although
    // they are invisible too.
    for (const char16_t unit : {u'a', u'0', u'-', u'\u200B', u'\uFEFF', u'\0'})
        EXPECT_FALSE(IsLayoutWhiteSpace(unit)) << int(unit);
}

}  // namespace
}  // namespace vn::scripting
