// The six codec builtins through their handlers: argument checks, the answers to ordinary and
// malformed text, and the result limit of the encoders at its edge.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Base/Text/Utf.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ValuePrinting.h"

namespace vn::scripting {
namespace {

// The encoders' error is compared with this literal wording, so a change to the message has to be
// made here too.
constexpr std::string_view kTooLong = "the result would be longer than 16 million characters";

// Each call gets a new context, so nothing one builtin leaves behind can affect the next. The
// result is returned by value and outlives the context.
BuiltinResult Call(BuiltinHandler handler, std::vector<Value> args) {
    ExecutionContext context;
    return handler(args, context);
}

BuiltinResult CallWithText(BuiltinHandler handler, std::u16string text) {
    return Call(handler, {Value::Text(std::move(text))});
}

TEST(TextCodecBuiltins, CheckTheirOneTextArgument) {
    const struct {
        std::string_view name;
        BuiltinHandler handler;
    } kBuiltins[] = {
        {"StringUrlEncode", &Bi_StringUrlEncode},       {"StringUrlDecode", &Bi_StringUrlDecode},
        {"StringHtmlEncode", &Bi_StringHtmlEncode},     {"StringHtmlDecode", &Bi_StringHtmlDecode},
        {"StringBase64Encode", &Bi_StringBase64Encode}, {"StringBase64Decode", &Bi_StringBase64Decode},
    };
    // An integer or a bool is refused, not turned into text. The wrong count is reported as a
    // count error, even when the arguments given are all texts.
    const struct {
        std::string_view name;
        std::vector<Value> args;
        std::string_view error;
    } kArguments[] = {
        {"none", {}, "argument count: expected 1, got 0"},
        {"two", {Value::Text(u"a"), Value::Text(u"b")}, "argument count: expected 1, got 2"},
        {"an integer", {Value::Integer(7)}, "argument 1 has the wrong type"},
        {"a bool", {Value::Bool(true)}, "argument 1 has the wrong type"},
    };
    // Crossing the two tables gives 6 times 4 = 24 calls, and the trace names the pair that
    // failed.
    for (const auto& builtin : kBuiltins) {
        for (const auto& row : kArguments) {
            SCOPED_TRACE(std::string(builtin.name) + " with " + std::string(row.name));
            const BuiltinResult result = Call(builtin.handler, row.args);
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.error, row.error);
        }
    }
}

TEST(TextCodecBuiltins, AnswerEveryTextWithoutFailing) {
    // URL encoding escapes UTF-8 bytes, so U+00E9 becomes its two bytes, %C3%A9. Decoding leaves a
    // plus sign and any broken escape as they are, while a well-formed escape whose byte is not
    // valid UTF-8 gives U+FFFD. HTML decoding makes one pass, so "&amp;lt;" ends as "&lt;" and is
    // not decoded again. Entity names are case-sensitive and need their semicolon. Zero,
    // surrogates and numbers above 10FFFF are no characters, so those references stay as text.
    const struct {
        std::string_view builtin;
        BuiltinHandler handler;
        // The view is made from a literal and ends at its first null character, so a text with a
        // null inside would need an explicit length.
        std::u16string_view text;
        std::u16string_view answer;
    } kCases[] = {
        {"StringUrlEncode", &Bi_StringUrlEncode, u"a b&c/\u00E9", u"a%20b%26c%2F%C3%A9"},
        {"StringUrlEncode", &Bi_StringUrlEncode, u"-._~", u"-._~"},
        {"StringUrlEncode", &Bi_StringUrlEncode, u"", u""},
        {"StringUrlDecode", &Bi_StringUrlDecode, u"%C3%A9", u"\u00E9"},
        {"StringUrlDecode", &Bi_StringUrlDecode, u"%c3%a9", u"\u00E9"},
        {"StringUrlDecode", &Bi_StringUrlDecode, u"a+b", u"a+b"},
        {"StringUrlDecode", &Bi_StringUrlDecode, u"100%", u"100%"},
        {"StringUrlDecode", &Bi_StringUrlDecode, u"%4", u"%4"},
        {"StringUrlDecode", &Bi_StringUrlDecode, u"x%4", u"x%4"},
        {"StringUrlDecode", &Bi_StringUrlDecode, u"%G1", u"%G1"},
        {"StringUrlDecode", &Bi_StringUrlDecode, u"%FF", u"\uFFFD"},
        {"StringUrlDecode", &Bi_StringUrlDecode, u"\u00E9%20", u"\u00E9 "},
        {"StringHtmlEncode", &Bi_StringHtmlEncode, u"a<b & c>", u"a&lt;b &amp; c&gt;"},
        {"StringHtmlEncode", &Bi_StringHtmlEncode, u"\"'\"'", u"&quot;&#39;&quot;&#39;"},
        {"StringHtmlEncode", &Bi_StringHtmlEncode, u"\u00E9\u0416\u65E5", u"\u00E9\u0416\u65E5"},
        {"StringHtmlDecode", &Bi_StringHtmlDecode, u"&amp;lt;", u"&lt;"},
        {"StringHtmlDecode", &Bi_StringHtmlDecode, u"&eacute;", u"\u00E9"},
        {"StringHtmlDecode", &Bi_StringHtmlDecode, u"&Eacute;", u"\u00C9"},
        {"StringHtmlDecode", &Bi_StringHtmlDecode, u"&EACUTE;", u"&EACUTE;"},
        {"StringHtmlDecode", &Bi_StringHtmlDecode, u"&amp", u"&amp"},
        {"StringHtmlDecode", &Bi_StringHtmlDecode, u"&#233;&#xE9;&#XE9;", u"\u00E9\u00E9\u00E9"},
        {"StringHtmlDecode", &Bi_StringHtmlDecode, u"&#x1F600;", u"\U0001F600"},
        {"StringHtmlDecode", &Bi_StringHtmlDecode, u"&#0;&#xD800;&#x110000;&#;", u"&#0;&#xD800;&#x110000;&#;"},
        {"StringHtmlDecode", &Bi_StringHtmlDecode, u"&apos;", u"'"},
        {"StringHtmlDecode", &Bi_StringHtmlDecode, u"&lang;", u"\u27E8"},
        {"StringHtmlDecode", &Bi_StringHtmlDecode, u"ends &#x", u"ends &#x"},
        {"StringHtmlDecode", &Bi_StringHtmlDecode, u"ends &", u"ends &"},
        {"StringBase64Encode", &Bi_StringBase64Encode, u"", u""},
        {"StringBase64Encode", &Bi_StringBase64Encode, u"A", u"QQ=="},
        {"StringBase64Encode", &Bi_StringBase64Encode, u"AB", u"QUI="},
        {"StringBase64Encode", &Bi_StringBase64Encode, u"ABC", u"QUJD"},
        {"StringBase64Encode", &Bi_StringBase64Encode, u"\u00E9", u"w6k="},  // the UTF-8 bytes
        {"StringBase64Decode", &Bi_StringBase64Decode, u"QQ==", u"A"},
        {"StringBase64Decode", &Bi_StringBase64Decode, u"QQ", u"A"},
        {"StringBase64Decode", &Bi_StringBase64Decode, u"Q Q = =", u"A"},
        {"StringBase64Decode", &Bi_StringBase64Decode, u"QQ=", u""},
        {"StringBase64Decode", &Bi_StringBase64Decode, u"QQ===", u""},
        {"StringBase64Decode", &Bi_StringBase64Decode, u"Q", u""},
        {"StringBase64Decode", &Bi_StringBase64Decode, u"QQ==QQ==", u""},
        {"StringBase64Decode", &Bi_StringBase64Decode, u"QQ!=", u""},
        {"StringBase64Decode", &Bi_StringBase64Decode, u"", u""},
        {"StringBase64Decode", &Bi_StringBase64Decode, u"  \r\n\t", u""},
        {"StringBase64Decode", &Bi_StringBase64Decode, u"-_8", u"\uFFFD\uFFFD"},  // bytes FB FF: not UTF-8
        {"StringBase64Decode", &Bi_StringBase64Decode, u"+/8", u"\uFFFD\uFFFD"},
        {"StringBase64Decode", &Bi_StringBase64Decode, u"w6k=", u"\u00E9"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(std::string(row.builtin) + " of " + base::Utf16ToUtf8(row.text));
        const BuiltinResult result = CallWithText(row.handler, std::u16string(row.text));
        // Success is required for malformed input too. Base64 that cannot be decoded answers with
        // empty text, the same as empty input, so a script cannot tell the two apart. Missing
        // padding is accepted, but padding that is present must be complete: "QQ" and "QQ==" give
        // A, "QQ=" gives nothing. White space between the characters is ignored.
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.value, Value::Text(row.answer));
    }
}

// The limit counts UTF-16 units of the result: 16,777,216. Each row builds its text from a repeated
// unit and an optional tail, and names how long the result is.
TEST(TextCodecBuiltins, EncodersRefuseResultsPastTheLimitAndNoShorterOnes) {
    // URL: 5,592,405 escapes of three units make 16,777,215, and one more makes 16,777,218. U+65E5
    // has three UTF-8 bytes and so nine units, and 1,864,136 of them make 16,777,224. A URL result
    // over the limit is still given if it is no longer than its text, but the HTML encoder refuses
    // 16,777,217 plain letters. Base64 turns three bytes into four units. 12,582,911 letters and
    // one two-byte letter are 12,582,913 bytes, which need 16,777,220 units, although the text has
    // as many units as the row that passes.
    const struct {
        std::string_view name;
        BuiltinHandler handler;
        std::size_t count;
        char16_t unit;
        std::u16string_view tail;
        // Zero can stand for failure because no row here expects an empty result.
        std::size_t resultLength;  // 0: the builtin fails
    } kCases[] = {
        // Three units per escaped byte.
        {"URL: 5,592,405 spaces", &Bi_StringUrlEncode, 5'592'405, u' ', u"", 16'777'215},
        {"URL: one space more", &Bi_StringUrlEncode, 5'592'406, u' ', u"", 0},
        {"URL: nine per unit of three bytes", &Bi_StringUrlEncode, 1'864'136, u'\u65E5', u"", 0},
        {"URL: no longer than the text", &Bi_StringUrlEncode, 16'777'217, u'a', u"", 16'777'217},
        {"URL: the long text grown by one escape", &Bi_StringUrlEncode, 16'777'217, u'a', u" ", 0},
        // "<" counts 4, a letter 1.
        {"HTML: 4,194,304 '<'", &Bi_StringHtmlEncode, 4'194'304, u'<', u"", 16'777'216},
        {"HTML: one letter more", &Bi_StringHtmlEncode, 4'194'304, u'<', u"a", 0},
        {"HTML: one letter more than the limit", &Bi_StringHtmlEncode, 16'777'217, u'a', u"", 0},
        // 12,582,912 UTF-8 bytes encode to exactly the limit.
        {"Base64: 12,582,912 letters", &Bi_StringBase64Encode, 12'582'912, u'A', u"", 16'777'216},
        {"Base64: 4,194,304 three-byte letters", &Bi_StringBase64Encode, 4'194'304, u'\u65E5', u"", 16'777'216},
        {"Base64: one letter less, one two-byte letter more", &Bi_StringBase64Encode, 12'582'911, u'A',
         u"\u00E9", 0},
        {"Base64: more units than could ever fit", &Bi_StringBase64Encode, 12'582'913, u'A', u"", 0},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        // The parentheses matter: with braces the constructor taking a list of characters would be
        // preferred over count and unit.
        std::u16string text(row.count, row.unit);
        text += row.tail;
        const BuiltinResult result = CallWithText(row.handler, std::move(text));
        if (row.resultLength == 0) {
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.error, kTooLong);
            // A failed call has no text to measure, so the checks on the value are skipped.
            continue;
        }
        EXPECT_TRUE(result.ok) << result.error;
        // The type is asserted before AsText is called, and only the length is compared, because
        // the row gives no expected text.
        ASSERT_TRUE(result.value.IsText());
        EXPECT_EQ(result.value.AsText().size(), row.resultLength);
    }
}

TEST(TextCodecBuiltins, DecodeWhatTheirEncodersWrote) {
    const struct {
        BuiltinHandler encode;
        BuiltinHandler decode;
        std::string_view name;
    } kPairs[] = {
        {&Bi_StringUrlEncode, &Bi_StringUrlDecode, "URL"},
        {&Bi_StringHtmlEncode, &Bi_StringHtmlDecode, "HTML"},
        {&Bi_StringBase64Encode, &Bi_StringBase64Decode, "Base64"},
    };
    // One text already holds "%41" and "&amp;", so an encoder that left the percent sign or the
    // ampersand alone would get back something else after decoding. The last text begins with a
    // null character and needs its length of 4 given, or the view would be empty. All of them are
    // well-formed UTF-16, since the UTF-8 step has no form for a lone surrogate.
    const std::u16string_view kTexts[] = {
        u"", u"plain", u"a b&c/\u00E9", u"<a href=\"x?y=1&z='2'\">%41 &amp;</a>", u"\U0001F600\u65E5\u672C\r\n\t",
        std::u16string_view(u"\0+=/", 4),
    };
    for (const auto& pair : kPairs) {
        for (const std::u16string_view text : kTexts) {
            SCOPED_TRACE(std::string(pair.name) + " of " + base::Utf16ToUtf8(text));
            const BuiltinResult encoded = CallWithText(pair.encode, std::u16string(text));
            // The decoder is given the encoder's own value, so a failed encoding has to stop the
            // test before it is used.
            ASSERT_TRUE(encoded.ok) << encoded.error;
            const BuiltinResult decoded = Call(pair.decode, {encoded.value});
            ASSERT_TRUE(decoded.ok) << decoded.error;
            // The comparison is with the original text, not with a written-out encoding; the exact
            // encoded forms are checked by the table of answers above.
            EXPECT_EQ(decoded.value, Value::Text(text));
        }
    }
}

}  // namespace
}  // namespace vn::scripting
