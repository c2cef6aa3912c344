/*
 * Checks the conversions between UTF-8 and UTF-16 in both directions, including how ill-formed
 * input is replaced, and then that well-formed text survives the trip there and back.
 */
#include <gtest/gtest.h>

#include "Base/Text/Utf.h"

namespace vn::base {
namespace {

TEST(Utf8ToUtf16, DecodesWellFormedAndReplacesIllFormedSubsequences) {
    const struct {
        const char* name;
        // An owned string keeps its length, so the row with an embedded NUL is not cut short; its
        // explicit size of 3 is needed for the same reason.
        std::string utf8;
        std::u16string expected;
    } kCases[] = {
        {"empty", "", u""},
        {"ascii", "Vantrel", u"Vantrel"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
        {"bad second byte keeps the byte", "\xC3\x28", u"\uFFFD("},
        {"lone continuation", "\x80x", u"\uFFFDx"},
        {"overlong two-byte lead", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"truncated at end", "ab\xE2\x82", u"ab\uFFFD"},
        {"truncated then ascii", "\xF0\x9F\x98z", u"\uFFFDz"},
        {"invalid lead bytes", "\xFE\xFF", u"\uFFFD\uFFFD"},
        {"embedded nul kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    // A truncated but otherwise valid start becomes one U+FFFD: E2 82 at the end gives a single
    // mark. In ED A0 80 the A0 may not follow ED, so each of the three bytes gets its own.
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Utf8ToUtf16(row.utf8), row.expected);
    }
}

TEST(Utf16ToUtf8, EncodesAndReplacesUnpairedSurrogates) {
    const struct {
        const char* name;
        std::u16string text;
        std::string expected;
    } kCases[] = {
        {"empty", u"", ""},
        {"mixed", u"a\u00E9\u4E2D\U0001F600", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"lone high surrogate at end", std::u16string(u"x") + char16_t(0xD83D), "x\xEF\xBF\xBD"},
        {"lone low surrogate", std::u16string(1, char16_t(0xDC00)) + u"y", "\xEF\xBF\xBDy"},
        {"reversed pair", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    // EF BF BD is U+FFFD in UTF-8. A reversed pair is two unpaired units and so yields it twice.
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Utf16ToUtf8(row.text), row.expected);
    }
}

TEST(Utf, WellFormedTextRoundTrips) {
    std::u16string all;
    // The values sit on both sides of each change in UTF-8 length and of the surrogate gap.
    // Surrogates themselves are left out, because they would come back as U+FFFD.
    for (char32_t cp : {U'\x01', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xD7FF', U'\xE000', U'\xFFFF', U'\x10000',
                        U'\x10FFFF'}) {
        if (cp < 0x10000) {
            all.push_back(static_cast<char16_t>(cp));
        } else {
            // Code points from 0x10000 up need a surrogate pair: 0x10FFFF less 0x10000 is 0xFFFFF,
            // whose upper and lower ten bits give 0xDBFF and 0xDFFF.
            all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(all)), all);
}

}  // namespace
}  // namespace vn::base
