// The decoding rules of text files over bytes in memory: marks, the binary test, strict UTF-8 with the
// legacy fallback, and the streamed line scan across chunk boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Base/Text/Utf.h"
#include "Builtins/File/TextFileDecoding.h"
#include "Builtins/String/StrictUtf8.h"

namespace vn::scripting {
namespace {

using namespace std::string_literals;

// Index -1 asks for the line count alone; from 0 upwards it picks a line.
LineScanResult Scan(const std::string& bytes, std::int64_t index) {
    MemoryChunkSource source(bytes);
    return ScanTextLines(source, index);
}

// No value means the bytes are refused as text. The byte E9 shows the two paths: without a mark
// the file falls back to the legacy page and gives U+00E9, but after a UTF-8 mark the encoding is
// settled and the same byte refuses the file.
TEST(DecodeTextFileBytes, MarksBinaryAndFallback) {
    // The s suffix keeps embedded zero bytes, where a plain literal would stop at the first one.
    // Literals are split after a mark because a hex escape would otherwise swallow a following "a"
    // or "c" as another digit.
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::u16string> text;
    } rows[] = {
        {"empty", "", u""},
        {"utf-8 mark only", "\xEF\xBB\xBF", u""},
        {"utf-8 mark", "\xEF\xBB\xBF" "caf\xC3\xA9", u"caf\u00E9"},
        {"utf-8 mark, invalid", "\xEF\xBB\xBF" "caf\xE9", std::nullopt},
        {"legacy without mark", "caf\xE9", u"caf\u00E9"},
        {"utf-16 le", "\xFF\xFE" "a\0b\0"s, u"ab"},
        {"utf-16 be", "\xFE\xFF\0a\0b"s, u"ab"},
        {"utf-16 odd byte", "\xFF\xFE" "a\0b"s, u"a"},
        {"utf-16 lone surrogate kept", "\xFF\xFE\x00\xD8"s, u"\xD800"},
        {"zero byte", "a\0b"s, std::nullopt},
        {"line breaks kept", "a\r\nb\r", u"a\r\nb\r"},
        {"lone lead at end", "a\xC3", u"a\u00C3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DecodeTextFileBytes(row.bytes), row.text);
    }
    // Only the first 8,000 bytes are searched for a zero, so this one slips through and the text
    // still decodes.
    std::string late(8000, 'a');
    late += '\0';
    EXPECT_TRUE(DecodeTextFileBytes(late));  // byte 8,001: not examined
    // One letter fewer puts the zero on byte 8,000, which is still examined.
    std::string early(7999, 'a');
    early += '\0';
    EXPECT_FALSE(DecodeTextFileBytes(early));
}

TEST(StrictUtf8, RefusesWhatTheSystemRefuses) {
    // Overlong rows spell "/" in more bytes than it needs. The limits are tested from both sides:
    // ED 9F BF is U+D7FF and valid while ED A0 80 would be U+D800; F4 8F BF BF is U+10FFFF and
    // valid while F4 90 80 80 would lie one above it.
    const struct {
        const char* name;
        std::string bytes;
        bool valid;
    } rows[] = {
        {"ascii", "abc", true},           {"two bytes", "\xC3\xA9", true},
        {"overlong 2", "\xC0\xAF", false}, {"overlong 3", "\xE0\x80\xAF", false},
        {"overlong 4", "\xF0\x80\x80\xAF", false}, {"surrogate", "\xED\xA0\x80", false},
        {"last before surrogates", "\xED\x9F\xBF", true}, {"max", "\xF4\x8F\xBF\xBF", true},
        {"above max", "\xF4\x90\x80\x80", false}, {"F5", "\xF5\x80\x80\x80", false},
        {"cut", "\xE2\x82", false},       {"stray continuation", "\x80", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsStrictUtf8(row.bytes), row.valid);
    }
    EXPECT_EQ(DecodeStrictUtf8("\xF0\x9F\x98\x80"), std::u16string(u"\U0001F600"));
    // E2 announces three bytes and two are there, so 2 are held back for the next chunk. Four
    // continuation bytes without a lead give 0, because no later byte could complete them.
    EXPECT_EQ(TrailingIncompleteUtf8("x\xE2\x82"), 2u);
    EXPECT_EQ(TrailingIncompleteUtf8("\xE2\x82\xAC"), 0u);
    EXPECT_EQ(TrailingIncompleteUtf8("\xC3"), 1u);
    EXPECT_EQ(TrailingIncompleteUtf8("\x80\x80\x80\x80"), 0u);
}

TEST(Utf8StreamValidator, JoinsSequencesAcrossChunks) {
    Utf8StreamValidator validator;
    // E2 82 AC arrives one byte per call from here, and a sequence still open is pending, not
    // invalid.
    validator.Feed("ab\xE2");
    validator.Feed("\x82");
    EXPECT_TRUE(validator.HasPending());
    validator.Feed("\xAC");
    EXPECT_TRUE(validator.Valid());
    EXPECT_FALSE(validator.HasPending());
    // FF can't start or continue a sequence, so no later chunk can mend this.
    validator.Feed("\xFF");
    EXPECT_FALSE(validator.Valid());
}

// A final break opens no further line: "a\nb" and "a\nb\n" both count 2. CR, LF and CR LF are one
// break each, so "a\r\rb" counts 3.
TEST(ScanTextLines, CountsAndFindsLines) {
    // When a line is found, the count covers the lines up to and including it: index 1 of
    // "a\r\n\r\nb" gives 2 although the file has three. An index past the end gives the full count
    // and no line.
    const struct {
        const char* name;
        std::string bytes;
        std::int64_t index;
        std::int64_t count;
        bool found;
        std::u16string line;
    } rows[] = {
        {"empty", "", -1, 0, false, u""},
        {"a LF b", "a\nb", -1, 2, false, u""},
        {"a LF b LF", "a\nb\n", -1, 2, false, u""},
        {"lone LF", "\n", -1, 1, false, u""},
        {"a CR CR b", "a\r\rb", -1, 3, false, u""},
        {"CR LF twice", "a\r\n\r\nb", -1, 3, false, u""},
        {"empty line found", "a\r\n\r\nb", 1, 2, true, u""},
        {"past the end", "a\nb", 5, 2, false, u""},
        {"utf-8 line", "x\ncaf\xC3\xA9\n", 1, 2, true, u"caf\u00E9"},
        {"legacy line", "x\ncaf\xE9\n", 1, 2, true, u"caf\u00E9"},
        {"utf-16 le", "\xFF\xFE" "a\0\n\0b\0"s, 1, 2, true, u"b"},
        {"utf-16 be count", "\xFE\xFF\0a\0\r\0\n\0b"s, -1, 2, false, u""},
        {"utf-16 odd last byte", "\xFF\xFE" "a\0b"s, -1, 1, false, u""},
        {"lone lead at end, early stop", "a\xC3\nb\xC3", 0, 1, true, u"a\u00C3"},
        {"lone lead at end, count", "a\xC3\nb\xC3", -1, 2, false, u""},
        {"lone lead at end, last line", "ab\nb\xC3", 1, 2, true, u"b\u00C3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const LineScanResult result = Scan(row.bytes, row.index);
        EXPECT_EQ(result.status, LineScanStatus::Ok);
        EXPECT_EQ(result.lineCount, row.count);
        EXPECT_EQ(result.lineFound, row.found);
        EXPECT_EQ(result.lineText, row.line);
    }
    EXPECT_EQ(Scan("a\0b"s, -1).status, LineScanStatus::LooksBinary);
    // The UTF-8 mark rules out the legacy page, so the invalid byte makes the file binary here
    // too.
    EXPECT_EQ(Scan("\xEF\xBB\xBF" "a\xFF", 0).status, LineScanStatus::LooksBinary);
}

TEST(ScanTextLines, CrAndLfSplitAtTheChunkBoundaryAreOneBreak) {
    // The CR becomes the last byte of the first chunk and the LF the first of the second. A
    // scanner that forgot the CR between chunks would count 3 lines.
    std::string bytes(kTextFileChunkBytes - 1, 'a');
    bytes += "\r\nb";
    EXPECT_EQ(Scan(bytes, -1).lineCount, 2);
    const auto second = Scan(bytes, 1);
    EXPECT_TRUE(second.lineFound);
    EXPECT_EQ(second.lineText, u"b");
}

TEST(ScanTextLines, StopsEarlyForAnAsciiLineAndCountsBytesRead) {
    std::string bytes = "first\nsecond\n";
    // The padding pushes the invalid byte well beyond the first chunk, so reading only one chunk
    // can't meet it.
    bytes.append(3 * kTextFileChunkBytes, 'x');
    bytes += "\xFF\n";
    MemoryChunkSource early(bytes);
    const auto first = ScanTextLines(early, 0);
    EXPECT_EQ(first.lineText, u"first");
    EXPECT_EQ(early.BytesRead(), kTextFileChunkBytes);  // one chunk
    // A line with a byte above 0x7F needs the whole file: invalid UTF-8 later means the legacy page.
    std::string accented = "caf\xC3\xA9\n";
    accented.append(3 * kTextFileChunkBytes, 'x');
    accented += "\xFF\n";
    MemoryChunkSource whole(accented);
    const auto line = ScanTextLines(whole, 0);
    EXPECT_EQ(whole.BytesRead(), accented.size());
    // The late FF turns the whole file legacy, so C3 A9 is read as two characters instead of
    // U+00E9.
    EXPECT_EQ(line.lineText, u"caf\u00C3\u00A9");
}

// A line of exactly kMaxLineUnits is still returned; one unit more is refused.
TEST(ScanTextLines, ALineIsCappedAtTheLongestText) {
    std::string bytes(kMaxLineUnits, 'a');
    bytes += "\nb";
    EXPECT_EQ(Scan(bytes, 0).lineText.size(), kMaxLineUnits);
    bytes.insert(0, "a");
    EXPECT_EQ(Scan(bytes, 0).status, LineScanStatus::LooksBinary);
    EXPECT_EQ(Scan(bytes, 1).lineText, u"b");
}

TEST(ScanTextLines, AgreesWithTheWholeDecode) {
    const std::string bytes = "one\r\ntw\xC3\xB6\rthree\n\nfour";
    const std::u16string text = *DecodeTextFileBytes(bytes);
    // The lines are "one", the accented one, "three", an empty one and "four", with all three
    // kinds of break between them.
    EXPECT_EQ(Scan(bytes, -1).lineCount, 5);
    EXPECT_EQ(Scan(bytes, 1).lineText, u"tw\u00F6");
    EXPECT_EQ(Scan(bytes, 4).lineText, u"four");
    EXPECT_NE(text.find(u"tw\u00F6"), std::u16string::npos);
}

}  // namespace
}  // namespace vn::scripting
