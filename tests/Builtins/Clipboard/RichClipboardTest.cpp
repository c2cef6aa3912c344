// The CF_HTML layout, the RTF escape and decode, and the four rich-text builtins over the in-memory
// clipboard.
#include <gtest/gtest.h>

#include "../String/BuiltinCallSupport.h"
#include "Builtins/Clipboard/CfHtml.h"
#include "Builtins/Clipboard/RtfClipboardText.h"
#include "ClipboardTestSupport.h"

namespace vn::scripting::testing {
namespace {

// Each offset is padded to ten digits, so the header is 105 bytes whatever the values: 13 for the
// version line, then 22, 20, 26 and 24. The 128-byte buffer holds that and the NUL.
std::string Header(unsigned startHtml, unsigned endHtml, unsigned startFragment, unsigned endFragment) {
    char text[128];
    std::snprintf(text, sizeof text, "Version:0.9\r\nStartHTML:%010u\r\nEndHTML:%010u\r\nStartFragment:%010u\r\nEndFragment:%010u\r\n",
                  startHtml, endHtml, startFragment, endFragment);
    return text;
}

TEST(CfHtmlTest, BuildLaysOutTheHeaderAndWrapper) {
    const struct {
        std::string fragment;
        unsigned length;
    } kRows[] = {{"", 0}, {"<b>8b</b", 8}, {"caf\xC3\xA9", 5}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.fragment);
        const std::optional<std::string> block = BuildCfHtml(row.fragment);
        ASSERT_TRUE(block);
        // The wrapper takes 36 bytes before the fragment and 36 after it, so the fragment starts
        // at 105 + 36 = 141 and the block ends at 177 + length. Offsets count UTF-8 bytes, not
        // characters, which is why the four-letter word has length 5.
        EXPECT_EQ(*block, Header(105, 177 + row.length, 141, 141 + row.length) +
                              "<html>\r\n<body>\r\n<!--StartFragment-->" + row.fragment +
                              "<!--EndFragment-->\r\n</body>\r\n</html>");
        EXPECT_EQ(block->size(), 177u + row.length);
        EXPECT_EQ(FindCfHtmlFragment(*block), row.fragment);
    }
    // Spells out the digits without the help of Header: 141 + 8 = 149 and 149 + 36 = 185. The
    // substr skips the 13-byte version line and takes the four offset lines, 92 bytes.
    EXPECT_EQ(BuildCfHtml("12345678")->substr(13, 92),
              "StartHTML:0000000105\r\nEndHTML:0000000185\r\nStartFragment:0000000141\r\nEndFragment:0000000149\r\n");
}

TEST(CfHtmlTest, HeaderValuesAreReadStrictly) {
    const struct {
        std::string_view data;
        // A missing, malformed or out-of-range number gives -1, while -5 comes back as read, so
        // rejecting negative offsets is left to the caller. The lowest value is written as a
        // subtraction because 2147483648 does not fit a 32-bit int before the minus applies.
        std::int32_t value;
    } kRows[] = {
        {"StartFragment:141\r\n", 141},
        {"StartFragment:0000000141", 141},
        {"StartFragment: 141", -1},          // no blank is skipped
        {"StartFragment:-5", -5},
        {"StartFragment:-", -1},
        {"StartFragment:2147483647", 2147483647},
        {"StartFragment:2147483648", -1},
        {"StartFragment:-2147483648", -2147483647 - 1},
        {"StartFragment:-2147483649", -1},
        {"StartFragment:99999999999999999999", -1},
        {"StartFragment:", -1},
        {"Start", -1},
        {"", -1},
        {"StartFragment:1 StartFragment:2", 1},  // the first occurrence counts
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.data);
        EXPECT_EQ(ReadCfHtmlHeaderValue(row.data, "StartFragment:"), row.value);
    }
}

TEST(CfHtmlTest, TheFragmentIsTakenOnlyFromUsableOffsets) {
    const std::string body = "0123456789";
    const struct {
        const char* name;
        std::string data;
        // Offsets count from the first byte of the data, header included. In "inside" the header
        // text is 32 bytes long, so 40 to 44 falls among the dots. The two end rows use 30 bytes
        // of data, where 30 is still allowed as one past the last byte and 31 is not. An empty
        // range is a valid empty fragment, distinct from nullopt.
        std::optional<std::string_view> fragment;
    } kRows[] = {
        {"inside", "StartFragment:40 EndFragment:44 " + std::string(20, '.'), "...."},
        {"empty range", "StartFragment:10 EndFragment:10", ""},
        {"reversed", "StartFragment:20 EndFragment:10", std::nullopt},
        {"end past the data", "StartFragment:0 EndFragment:31", std::nullopt},
        {"end at the data's end", "StartFragment:0 EndFragment:30", "StartFragment:0 EndFragment:30"},
        {"negative start", "StartFragment:-5 EndFragment:10", std::nullopt},
        {"blank after the key", "StartFragment: 0 EndFragment:10", std::nullopt},
        {"no end", "StartFragment:0", std::nullopt},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FindCfHtmlFragment(row.data), row.fragment);
    }
}

TEST(RtfClipboardTextTest, NonAsciiUnitsBecomeSignedEscapes) {
    const struct {
        std::u16string text;
        std::string bytes;
    } kRows[] = {
        {u"{\\rtf1 plain {\\b x}}", "{\\rtf1 plain {\\b x}}"},
        {u"\u00e9", "\\u233?"},
        {u"\u0080", "\\u128?"},
        {u"\u20ac", "\\u8364?"},
        {u"\u7fff", "\\u32767?"},
        {u"\u8000", "\\u-32768?"},
        {u"\ufffd", "\\u-3?"},
        {u"\uffff", "\\u-1?"},
        {u"\U0001F600", "\\u-10179?\\u-8704?"},
        {u"a\u00e9b", "a\\u233?b"},
        {u"", ""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(EscapeRtfNonAscii(row.text), row.bytes);
    }
}

TEST(RtfClipboardTextTest, BytesAreDecodedInTheDocumentsCodePage) {
    // With \ansicpg absent, 0 or unknown, the expected text is what Windows-1252 gives: 0x80 is
    // the euro sign and 0xC0 is U+00C0. The last row starts its \ansicpg1252 at byte 4090, and the
    // 0xE9 after it must still decode.
    const struct {
        std::string bytes;
        std::u16string text;
    } kRows[] = {
        {"", u""},
        {"{\\rtf1 abc}", u"{\\rtf1 abc}"},
        {"{\\rtf1\\ansicpg0 \xC0}", u"{\\rtf1\\ansicpg0 \u00C0}"},
        {"{\\rtf1\\ansicpg99999 \xC0}", u"{\\rtf1\\ansicpg99999 \u00C0}"},
        {"{\\rtf1 \x80\x9F}", u"{\\rtf1 \u20AC\u0178}"},
        {std::string(4090, ' ') + "\\ansicpg1252\xE9", std::u16string(4090, u' ') + u"\\ansicpg1252\u00E9"},
    };
    for (const auto& row : kRows) {
        // The longest row has over 4000 blanks, so only its first 40 bytes go into the trace.
        SCOPED_TRACE(row.bytes.substr(0, 40));
        EXPECT_EQ(DecodeRtfBytes(row.bytes), row.text);
    }
}

TEST_F(ClipboardTest, SetRtfPlacesEscapedBytesAndThePlainCopy) {
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardSetRtf, {T(u"{\\rtf1 caf\u00e9}")}).value, B(true));
    std::vector<std::uint8_t> rtf = Bytes("{\\rtf1 caf\\u233?}");
    // The stored block ends in a NUL that the text read back must not contain.
    rtf.push_back(0);
    EXPECT_EQ(clipboard.Contents(), (FormatList{{RtfClipboardFormat(), rtf}, {kCfUnicodeText, TextBlock(u"caf\u00e9")}}));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetRtf, {}).value, T(u"{\\rtf1 caf\\u233?}"));

    clipboard.ReplaceFromOutside({{kCfUnicodeText, TextBlock(u"no rtf")}});
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetRtf, {}).value, T(u""));
    EXPECT_EQ(CallBuiltin(Bi_ClipboardSetRtf, {I(1)}).error, "argument 1 has the wrong type");
}

TEST_F(ClipboardTest, SetHtmlWrapsTheFragmentAndGetHtmlUnwrapsIt) {
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardSetHtml, {T(u"<b>caf\u00e9</b>")}).value, B(true));
    const auto contents = clipboard.Contents();
    ASSERT_EQ(contents.size(), 2u);
    EXPECT_EQ(contents[0].first, HtmlClipboardFormat());
    // The fragment is stored as UTF-8, and the terminating NUL lies outside the size that EndHTML
    // states.
    std::vector<std::uint8_t> block = Bytes(*BuildCfHtml("<b>caf\xC3\xA9</b>"));
    block.push_back(0);
    EXPECT_EQ(contents[0].second, block);
    EXPECT_EQ(contents[1], (std::pair{kCfUnicodeText, TextBlock(u"caf\u00e9")}));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetHtml, {}).value, T(u"<b>caf\u00e9</b>"));

    EXPECT_EQ(*CallBuiltin(Bi_ClipboardSetHtml, {T(u"")}).value, B(true));
    // An empty fragment still gets the whole wrapper: 177 bytes and the NUL.
    EXPECT_EQ(clipboard.Contents()[0].second.size(), 178u);
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetHtml, {}).value, T(u""));

    // Another program's block with unusable offsets reads as empty text.
    clipboard.ReplaceFromOutside({{HtmlClipboardFormat(), Bytes("StartFragment:0 EndFragment:999\0")}});
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetHtml, {}).value, T(u""));
    clipboard.SetHeldByOther(true);
    // A clipboard held by another program is an ordinary false result, unlike a wrong argument
    // type, which is an error.
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardSetHtml, {T(u"x")}).value, B(false));
}

}  // namespace
}  // namespace vn::scripting::testing
