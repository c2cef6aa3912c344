/*
 * Checks the UTF-8, URL, HTML and Base64 conversions against exact expected results. The table
 * tests walk their rows and name the current one with SCOPED_TRACE, so a failure shows which input
 * caused it. Each encoder is run next to the function that predicts its output length, and the two
 * must agree exactly. Malformed input is treated in two ways: the UTF-8, URL and HTML text
 * decoders still give text, while DecodeHtmlEntities and Base64Decode return an empty optional.
 * The last test needs no table: it feeds generated bytes through the Base64 encoder and back.
 */
#include "Builtins/String/TextCodecs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "Base/Text/Utf.h"

namespace vn::scripting {
namespace {

// Makes a UTF-16 row printable in a failure message. The conversion is lossy: a lone surrogate
// shows as U+FFFD, so two different rows can look the same in the trace.
std::string Trace(std::u16string_view text) { return base::Utf16ToUtf8(text); }

// Byte views are built from pieces where a hexadecimal escape is followed by a character that would
// otherwise extend it ("\xC3" "a").
TEST(Utf8BytesToText, AppendsTheDecodingWithOneReplacementPerMaximalIllFormedSequence) {
    // The number of U+FFFD is part of the contract. E2 82 is a good start of a three-byte sequence
    // and gives one, but in ED A0 80 the A0 may not follow ED, so each of the three bytes is
    // replaced on its own. The NUL row gives its length explicitly because a view made from the
    // bare literal would stop at the zero and be empty.
    const struct {
        std::u16string_view before;
        std::string_view bytes;
        std::u16string_view after;
    } kCases[] = {
        {u"", "", u""},
        {u"kept", "", u"kept"},
        {u"x", "\xC3\xA9", u"x\u00E9"},
        {u"", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {u"", "a\xC3", u"a\uFFFD"},                   // cut short at the end
        {u"", "\xE2\x82" "a", u"\uFFFD" "a"},         // a valid prefix is one sequence
        {u"", "\xFF\xFE", u"\uFFFD\uFFFD"},           // bytes that never start a sequence
        {u"", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // an encoded surrogate is not UTF-8
        {u"", "\xC0\xAF", u"\uFFFD\uFFFD"},           // an overlong form neither
        {u"", std::string_view("\0", 1), std::u16string_view(u"\0", 1)},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(std::string(row.bytes));
        std::u16string text(row.before);
        Utf8BytesToText(text, row.bytes);
        EXPECT_EQ(text, row.after);
    }
}

TEST(UrlEncode, KeepsTheUnreservedBytesAndEscapesEveryOtherWithCapitals) {
    const struct {
        std::u16string_view text;
        std::u16string_view encoded;
    } kCases[] = {
        {u"a b&c/\u00E9", u"a%20b%26c%2F%C3%A9"},
        {u"-._~", u"-._~"},
        {u"", u""},
        {u"AZaz09", u"AZaz09"},
        {u"a+b=c?d#e", u"a%2Bb%3Dc%3Fd%23e"},
        {u"\n\x7F", u"%0A%7F"},
        {u"\U0001F600", u"%F0%9F%98%80"},
        {u"\xD800x", u"%EF%BF%BDx"},  // a lone surrogate has no UTF-8 form: it goes as U+FFFD
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Trace(row.text));
        // UrlEncode works on UTF-8 bytes, not on UTF-16 units. The lone surrogate therefore
        // becomes EF BF BD here, before the encoder sees it.
        const std::string bytes = base::Utf16ToUtf8(row.text);
        EXPECT_EQ(UrlEncode(bytes), row.encoded);
        // The length counts one unit for a kept byte and three for an escaped one. The first row
        // has 8 bytes, 3 kept and 5 escaped, so 3 + 15 = 18.
        EXPECT_EQ(UrlEncodedLength(bytes), row.encoded.size());
    }
}

TEST(UrlDecode, ReadsRunsOfEscapesAsUtf8AndLeavesEverythingElseAsWritten) {
    // A "%" without two hexadecimal digits after it stands for itself and decoding resumes at the
    // next unit, which is why "%%41" gives "%A". Only complete escapes that touch each other are
    // joined into one UTF-8 sequence. A "+" stays a plus and does not become a space.
    const struct {
        std::u16string_view text;
        std::u16string_view decoded;
    } kCases[] = {
        {u"%C3%A9", u"\u00E9"},
        {u"%c3%a9", u"\u00E9"},
        {u"a+b", u"a+b"},
        {u"100%", u"100%"},
        {u"%4", u"%4"},
        {u"abc%4", u"abc%4"},
        {u"%", u"%"},
        {u"%%", u"%%"},
        {u"%G1", u"%G1"},
        {u"%1G", u"%1G"},
        {u"%FF", u"\uFFFD"},
        {u"\u00E9%20", u"\u00E9 "},
        {u"%41%", u"A%"},
        {u"%%41", u"%A"},
        {u"%41%4", u"A%4"},
        {u"%F0%9F%98%80!", u"\U0001F600!"},
        {u"%E2%82x%AC", u"\uFFFDx\uFFFD"},  // an unescaped unit ends a run: its halves are read apart
        {u"%C3\u00E9%A9", u"\uFFFD\u00E9\uFFFD"},
        {u"%00", std::u16string_view(u"\0", 1)},
        {u"%\uFF11\uFF11", u"%\uFF11\uFF11"},  // only ASCII digits spell a byte
        {u"\xD800%41", u"\xD800" u"A"},       // units never escaped pass through, lone surrogates too
        {u"", u""},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Trace(row.text));
        EXPECT_EQ(UrlDecode(row.text), row.decoded);
    }
}

TEST(HtmlEncode, EscapesTheFiveMarkupCharactersOnly) {
    // Text that already looks like a reference is escaped again, "&amp;" to "&amp;amp;", so that
    // decoding once gives back what was written.
    const struct {
        std::u16string_view text;
        std::u16string_view encoded;
    } kCases[] = {
        {u"a<b & c>", u"a&lt;b &amp; c&gt;"},
        {u"\"q\"", u"&quot;q&quot;"},
        {u"it's", u"it&#39;s"},
        {u"&amp;", u"&amp;amp;"},
        {u"\u00E9\u03A9\u65E5\u672C\U0001F600", u"\u00E9\u03A9\u65E5\u672C\U0001F600"},
        {u"", u""},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Trace(row.text));
        EXPECT_EQ(HtmlEncode(row.text), row.encoded);
        // Lengths are in UTF-16 units, so an emoji counts as two on both sides. For "a<b & c>"
        // five units are kept and the three escapes add 4 + 5 + 4, which makes 18.
        EXPECT_EQ(HtmlEncodedLength(row.text), row.encoded.size());
    }
}

TEST(DecodeHtmlEntities, ReadsOneCompleteReferenceAtTheAmpersand) {
    struct Reference {
        char32_t codePoint;
        // Counts UTF-16 units from the "&" through the ";", thus the distance a caller has to
        // advance: 6 for "&#233;".
        std::size_t length;
    };
    // The numeric rows sit on both sides of each bound: 0 is refused and 1 accepted, 0xD7FF and
    // 0xE000 are accepted but the surrogates between them refused, and 1114111 (0x10FFFF) is the
    // last value taken. Names are case-sensitive, while the "x" and the hexadecimal digits may
    // have either case.
    const struct {
        std::u16string_view text;
        std::size_t position;
        std::optional<Reference> expected;
    } kCases[] = {
        {u"&amp;", 0, Reference{U'&', 5}},
        {u"x&lt;y", 1, Reference{U'<', 4}},
        {u"&thetasym;", 0, Reference{0x3D1, 10}},
        {u"&apos;", 0, Reference{U'\'', 6}},
        {u"&#233;", 0, Reference{0xE9, 6}},
        {u"&#xE9;", 0, Reference{0xE9, 6}},
        {u"&#XE9;", 0, Reference{0xE9, 6}},
        {u"&#xe9;", 0, Reference{0xE9, 6}},
        {u"&#x1F600;", 0, Reference{0x1F600, 9}},
        {u"&#0000000000065;", 0, Reference{U'A', 16}},  // leading zeros never reach the limit
        {u"&#1;", 0, Reference{1, 4}},
        {u"&#55295;", 0, Reference{0xD7FF, 8}},
        {u"&#xE000;", 0, Reference{0xE000, 8}},
        {u"&#x10FFFF;", 0, Reference{0x10FFFF, 10}},
        {u"&#1114111;", 0, Reference{0x10FFFF, 10}},
        // Refused: nothing after "&", no digit, no ";", out of range, unknown names.
        {u"&", 0, std::nullopt},
        {u"a&", 1, std::nullopt},
        {u"&#", 0, std::nullopt},
        {u"&#x", 0, std::nullopt},
        {u"&#;", 0, std::nullopt},
        {u"&#x;", 0, std::nullopt},
        {u"&#65", 0, std::nullopt},
        {u"&#65 ;", 0, std::nullopt},
        {u"&#12a;", 0, std::nullopt},
        {u"&#xG;", 0, std::nullopt},
        {u"&#0;", 0, std::nullopt},
        {u"&#x0;", 0, std::nullopt},
        {u"&#xD800;", 0, std::nullopt},
        {u"&#xDFFF;", 0, std::nullopt},
        {u"&#x110000;", 0, std::nullopt},
        {u"&#1114112;", 0, std::nullopt},
        {u"&#x1000000000000041;", 0, std::nullopt},  // past the limit early, however it would end
        {u"&amp", 0, std::nullopt},
        {u"&amp ;", 0, std::nullopt},
        {u"&;", 0, std::nullopt},
        {u"&EACUTE;", 0, std::nullopt},
        {u"&thetasymx;", 0, std::nullopt},   // nine letters: read, not in the table
        {u"&abcdefghij;", 0, std::nullopt},  // a tenth letter is never looked at as the ";"
        {u"&am\u00E9;", 0, std::nullopt},
        {u"a&amp;", 0, std::nullopt},  // the position holds no "&"
        {u"&amp;", 5, std::nullopt},   // past the end
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Trace(row.text));
        const auto reference = DecodeHtmlEntities(row.text, row.position);
        // Has to be an ASSERT: if only one side held a value, the lines below would dereference an
        // empty optional or skip the mismatch.
        ASSERT_EQ(reference.has_value(), row.expected.has_value());
        if (!reference) continue;
        EXPECT_EQ(reference->codePoint, row.expected->codePoint);
        EXPECT_EQ(reference->length, row.expected->length);
    }
}

TEST(DecodeHtmlText, ReplacesEachReferenceOnceAndLeavesTheRestAsWritten) {
    // Output is not scanned again, so "&amp;lt;" stops at "&lt;". An "&" that starts no complete
    // reference is copied alone and the search goes on right behind it: in "&&amp;" the first "&"
    // stays and the second still begins a reference. Code points above U+FFFF come out as a
    // surrogate pair.
    const struct {
        std::u16string_view text;
        std::u16string_view decoded;
    } kCases[] = {
        {u"&amp;lt;", u"&lt;"},
        {u"&eacute;", u"\u00E9"},
        {u"&Eacute;", u"\u00C9"},
        {u"&EACUTE;", u"&EACUTE;"},
        {u"&amp", u"&amp"},
        {u"&#233;&#xE9;&#XE9;", u"\u00E9\u00E9\u00E9"},
        {u"&#x1F600;", u"\xD83D\xDE00"},
        {u"&#0;", u"&#0;"},
        {u"&#xD800;", u"&#xD800;"},
        {u"&#x110000;", u"&#x110000;"},
        {u"&#;", u"&#;"},
        {u"&apos;", u"'"},
        {u"&lang;&rang;", u"\u27E8\u27E9"},
        {u"&nbsp;&euro;&quot;&gt;", u"\u00A0\u20AC\">"},
        {u"a &#x", u"a &#x"},
        {u"a &", u"a &"},
        {u"&&amp;", u"&&"},
        {u"&amp &amp;", u"&amp &"},
        {u"<p class=\"x\">a&nbsp;b</p>", u"<p class=\"x\">a\u00A0b</p>"},
        {u"\xDC00&amp;", u"\xDC00&"},
        {u"", u""},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Trace(row.text));
        EXPECT_EQ(DecodeHtmlText(row.text), row.decoded);
    }
}

TEST(Base64Encode, WritesFourCharactersPerThreeBytesAndPadsTheLastGroup) {
    // One byte fills two characters and two bytes fill three; "=" completes the group of four. For
    // "A", 0x41 is 01000001, which splits into 010000 and 01 with four zero bits added, both 16,
    // hence "QQ==".
    const struct {
        std::string_view bytes;
        std::u16string_view encoded;
    } kCases[] = {
        {"", u""},
        {"A", u"QQ=="},
        {"AB", u"QUI="},
        {"ABC", u"QUJD"},
        {"foob", u"Zm9vYg=="},
        {"fooba", u"Zm9vYmE="},
        {"foobar", u"Zm9vYmFy"},
        {"\xFB\xFF\xBF", u"+/+/"},
        {std::string_view("\0", 1), u"AA=="},
        {"\xFF", u"/w=="},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(std::string(row.bytes));
        EXPECT_EQ(Base64Encode(row.bytes), row.encoded);
        // The length depends on the byte count alone, with every started group of three costing
        // four characters: 4 bytes give 8.
        EXPECT_EQ(Base64EncodedLength(row.bytes.size()), row.encoded.size());
    }
}

TEST(Base64Decode, ReadsBothAlphabetsAndRefusesWhatIsNotBase64) {
    // Padding may be left out, but if present it must fill the group exactly and end the text. A
    // single character left over carries only six bits, too few for a byte, so "QUJDQ" is refused.
    // In "QR==" the R is 010001: its upper two bits finish the byte 0x41 and the lower four are
    // dropped.
    const struct {
        std::u16string_view text;
        // Empty bytes and no value are different answers: blank text decodes successfully to
        // nothing, while "=" is refused.
        std::optional<std::string_view> bytes;  // nothing: not Base64
    } kCases[] = {
        {u"QQ==", "A"},
        {u"QQ", "A"},
        {u"Q Q = =", "A"},
        {u"\tQ\r\nQ=\n= ", "A"},
        {u"QUI", "AB"},
        {u"QUI=", "AB"},
        {u"QUJD", "ABC"},
        {u"QUJDQQ", "ABCA"},
        {u"Zm9vYmFy", "foobar"},
        {u"-_-_", "\xFB\xFF\xBF"},
        {u"+/+/", "\xFB\xFF\xBF"},
        {u"-/+_", "\xFB\xFF\xBF"},
        {u"QR==", "A"},   // the bits below the last byte are ignored
        {u"QUL=", "AB"},
        {u"", ""},
        {u" \t\r\n", ""},
        {u"QQ=", std::nullopt},
        {u"QQ===", std::nullopt},
        {u"Q", std::nullopt},
        {u"Q===", std::nullopt},
        {u"QUJDQ", std::nullopt},
        {u"QQ==QQ==", std::nullopt},
        {u"=QQ", std::nullopt},
        {u"=", std::nullopt},
        {u"==", std::nullopt},
        {u"====", std::nullopt},
        {u"QQ!=", std::nullopt},
        {u"QQ\v==", std::nullopt},      // only tab, line feed, carriage return and space are skipped
        {u"QQ\u00A0==", std::nullopt},  // no space above U+007F
        {u"Q\uFF31==", std::nullopt},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(Trace(row.text));
        const std::optional<std::string> bytes = Base64Decode(row.text);
        ASSERT_EQ(bytes.has_value(), row.bytes.has_value());
        if (bytes) {
            EXPECT_EQ(*bytes, *row.bytes);
        }
    }
}

TEST(Base64, DecodingTheEncodingOfEveryByteGivesItBack) {
    // Lengths 0 to 4 cover each possible remainder of a group of three, and a full group followed
    // by a partial one.
    for (std::size_t length = 0; length <= 4; ++length) {
        SCOPED_TRACE(length);
        std::string bytes;
        for (int value = 0; value < 256; ++value) {
            bytes.assign(length, static_cast<char>(value));
            // Makes the first byte differ from the others, since with equal bytes a mix-up of
            // their order would go unnoticed. The two can't coincide, because value and 255 -
            // value add up to an odd number.
            if (length > 1) bytes[0] = static_cast<char>(255 - value);
            EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes);
        }
    }
}

}  // namespace
}  // namespace vn::scripting
