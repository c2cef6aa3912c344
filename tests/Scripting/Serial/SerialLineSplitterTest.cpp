// Received bytes into lines: terminators, empty lines, pieces split over reads, and the forced cut of a
// long unterminated run at a character boundary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripting/Serial/SerialLineSplitter.h"

namespace vn::scripting {
namespace {

std::vector<std::string> Feed(PendingLineBytes& pending, std::string_view terminator,
                              const std::vector<std::string>& chunks) {
    std::vector<LinePiece> pieces;
    for (const std::string& chunk : chunks) {
        pending.bytes += chunk;
        SplitLineBytes(pending, terminator, pieces);
    }
    std::vector<std::string> bytes;
    for (const LinePiece& piece : pieces) bytes.push_back(piece.bytes);
    return bytes;
}

TEST(SplitLines, CutsAtTheTerminator) {
    const struct {
        const char* name;
        std::string terminator;
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
        std::string pending;
    } kRows[] = {
        {"one burst", "\r\n", {"21.5\r\n22.0\r\n"}, {"21.5", "22.0"}, ""},
        {"newline terminator keeps the CR", "\n", {"21.5\r\n22.0\r\n"}, {"21.5\r", "22.0\r"}, ""},
        {"empty lines", "\r\n", {"\r\n\r\nx\r\n"}, {"", "", "x"}, ""},
        {"terminator over two reads", "\r\n", {"ab\r", "\ncd"}, {"ab"}, "cd"},
        {"line over three reads", "\r\n", {"a", "b", "c\r\n"}, {"abc"}, ""},
        {"long terminator straddling", "END", {"xE", "N", "Dy"}, {"x"}, "y"},
        {"no terminator yet", "\r\n", {"partial"}, {}, "partial"},
        {"empty terminator splits nothing", "", {"a\r\nb"}, {}, "a\r\nb"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        PendingLineBytes pending;
        EXPECT_EQ(Feed(pending, row.terminator, row.chunks), row.lines);
        EXPECT_EQ(pending.bytes, row.pending);
    }
}

TEST(SplitLines, DeliversLongRunsInPiecesWithoutCuttingACharacter) {
    PendingLineBytes pending;
    std::vector<std::string> chunks;
    for (int i = 0; i < 70'000 / 500; ++i) chunks.push_back(std::string(500, 'a'));
    std::vector<std::string> lines = Feed(pending, "\r\n", chunks);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 65'536u);
    std::vector<LinePiece> pieces;
    EXPECT_EQ(pending.bytes.size(), 70'000u - 65'536u);

    // "é" (C3 A9) straddling offset 65,536 moves the cut back to its lead byte.
    PendingLineBytes straddling;
    straddling.bytes = std::string(65'535, 'a') + "\xC3\xA9" + "bc";
    pieces.clear();
    SplitLineBytes(straddling, "\r\n", pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].bytes.size(), 65'535u);
    EXPECT_EQ(straddling.bytes, "\xC3\xA9" "bc");

    // A run that ends right at the cut inside a character waits for the rest of it.
    PendingLineBytes ending;
    ending.bytes = std::string(65'533, 'a') + "\xE2\x82\xAC";  // 65,536 bytes, the euro sign complete
    pieces.clear();
    SplitLineBytes(ending, "\r\n", pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].bytes.size(), 65'536u);
    ending.bytes = std::string(65'534, 'a') + "\xE2\x82";  // the euro sign's last byte still to come
    pieces.clear();
    SplitLineBytes(ending, "\r\n", pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].bytes.size(), 65'534u);
    EXPECT_EQ(ending.bytes, "\xE2\x82");
}

TEST(SplitLines, DecodesUtf8) {
    PendingLineBytes pending;
    pending.bytes = "gr\xC3\xBC\xC3\x9F" "e\r\n\xFF\r\n";
    std::vector<std::u16string> lines;
    SplitLines(pending, "\r\n", lines);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"gr\u00FC\u00DFe", u"\uFFFD"}));
}

}  // namespace
}  // namespace vn::scripting
