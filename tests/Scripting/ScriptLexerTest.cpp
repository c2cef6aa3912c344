/*
 * Feeds short sources to the lexer and compares every token it returns, covering how text is
 * split, how numbers and strings are decoded, and which line each token gets. The tests that read
 * tokens go through one helper that collects them until the lexer reports an end, and the expected
 * counts depend on how that helper stops. Malformed input never stops the lexer except for an
 * unclosed comment: it comes back as a token of a bad kind and scanning goes on behind it. Columns
 * are checked apart from this, since they are worked out from a byte position and not stored by
 * the tests' tokens.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Scripting/ScriptText/ScriptLexer.h"

namespace vn::scripting {
namespace {

using K = TokenKind;

// The list ends with EndOfInput or UnclosedComment, which is included as the last token, so it is
// never empty. The limit of 100 keeps a lexer that stops advancing from looping forever; the size
// checks in the tests then fail.
std::vector<ScriptToken> Tokens(std::string_view source) {
    ScriptLexer lexer(source);
    std::vector<ScriptToken> tokens;
    for (;;) {
        // A new token for each round, so no value from the previous token can be mistaken for this
        // one's.
        ScriptToken token;
        lexer.Next(token);
        tokens.push_back(token);
        if (token.kind == K::EndOfInput || token.kind == K::UnclosedComment || tokens.size() > 100) break;
    }
    return tokens;
}

// The longest operator wins, so <<= is << then =, and &&& is && then &. A name takes at most one
// dot, and only if a name follows it: a.b.c gives a.b, a bad dot and c. Keywords are matched
// against the whole name, which leaves if.x and iff as names. A bad character covers a whole UTF-8
// sequence, even one cut short, while stray continuation bytes are reported one at a time. The row
// with a zero byte passes its length, because a plain literal would end there.
TEST(ScriptLexer, SplitsSourceIntoTokens) {
    const struct {
        std::string_view source;
        std::vector<std::pair<K, std::string_view>> tokens;  // without the final end of input
    } kRows[] = {
        {"", {}},
        {" \t\r\n\v\f", {}},
        {"x _tmp2 SnapPosition.Left a.b", {{K::Name, "x"}, {K::Name, "_tmp2"}, {K::Name, "SnapPosition.Left"}, {K::Name, "a.b"}}},
        {"a.b.c", {{K::Name, "a.b"}, {K::BadCharacter, "."}, {K::Name, "c"}}},
        {"a.1", {{K::Name, "a"}, {K::BadCharacter, "."}, {K::Number, "1"}}},
        {"a._b", {{K::Name, "a._b"}}},
        {"if else for true false", {{K::If, "if"}, {K::Else, "else"}, {K::For, "for"}, {K::True, "true"}, {K::False, "false"}}},
        {"If TRUE if.x iff", {{K::Name, "If"}, {K::Name, "TRUE"}, {K::Name, "if.x"}, {K::Name, "iff"}}},
        {"(){};,", {{K::LeftParen, "("}, {K::RightParen, ")"}, {K::LeftBrace, "{"}, {K::RightBrace, "}"}, {K::Semicolon, ";"}, {K::Comma, ","}}},
        {"= == ! != < <= > >= << >>",
         {{K::Assign, "="}, {K::EqualEqual, "=="}, {K::Bang, "!"}, {K::NotEqual, "!="}, {K::Less, "<"}, {K::LessEqual, "<="},
          {K::Greater, ">"}, {K::GreaterEqual, ">="}, {K::ShiftLeft, "<<"}, {K::ShiftRight, ">>"}}},
        {"< =", {{K::Less, "<"}, {K::Assign, "="}}},
        {"===", {{K::EqualEqual, "=="}, {K::Assign, "="}}},
        {"<<=", {{K::ShiftLeft, "<<"}, {K::Assign, "="}}},
        {"& && | || ^ ~", {{K::Ampersand, "&"}, {K::AndAnd, "&&"}, {K::Bar, "|"}, {K::OrOr, "||"}, {K::Caret, "^"}, {K::Tilde, "~"}}},
        {"&&&", {{K::AndAnd, "&&"}, {K::Ampersand, "&"}}},
        {"+ - * / ++ --", {{K::Plus, "+"}, {K::Minus, "-"}, {K::Star, "*"}, {K::Slash, "/"}, {K::Plus, "+"}, {K::Plus, "+"}, {K::Minus, "-"}, {K::Minus, "-"}}},
        {"%", {{K::BadCharacter, "%"}}},
        {"?:[]'", {{K::BadCharacter, "?"}, {K::BadCharacter, ":"}, {K::BadCharacter, "["}, {K::BadCharacter, "]"}, {K::BadCharacter, "'"}}},
        {".5", {{K::BadCharacter, "."}, {K::Number, "5"}}},
        {"-5", {{K::Minus, "-"}, {K::Number, "5"}}},
        {"1e5", {{K::Number, "1"}, {K::Name, "e5"}}},
        {"1.", {{K::Number, "1"}, {K::BadCharacter, "."}}},
        {"1.x", {{K::Number, "1"}, {K::BadCharacter, "."}, {K::Name, "x"}}},
        {"1.5.2", {{K::Number, "1.5"}, {K::BadCharacter, "."}, {K::Number, "2"}}},
        {"0x1g", {{K::Number, "0x1"}, {K::Name, "g"}}},
        {"0xg", {{K::BadNumber, "0x"}, {K::Name, "g"}}},
        {"0x.", {{K::BadNumber, "0x"}, {K::BadCharacter, "."}}},
        {"\xC3\xA9x", {{K::BadCharacter, "\xC3\xA9"}, {K::Name, "x"}}},
        {"\xF0\x9F\x98\x80", {{K::BadCharacter, "\xF0\x9F\x98\x80"}}},
        {"\xE2\x82", {{K::BadCharacter, "\xE2\x82"}}},
        {"\x80\x80", {{K::BadCharacter, "\x80"}, {K::BadCharacter, "\x80"}}},
        {std::string_view("\0x", 2), {{K::BadCharacter, std::string_view("\0", 1)}, {K::Name, "x"}}},
        {"a // comment ( \n b", {{K::Name, "a"}, {K::Name, "b"}}},
        {"a /* x \n y */ b /**/ c /***/ d", {{K::Name, "a"}, {K::Name, "b"}, {K::Name, "c"}, {K::Name, "d"}}},
        {"a /* /* */ */", {{K::Name, "a"}, {K::Star, "*"}, {K::Slash, "/"}}},
        {"a / b", {{K::Name, "a"}, {K::Slash, "/"}, {K::Name, "b"}}},
        {"a//", {{K::Name, "a"}}},
        {"a /* never closed", {{K::Name, "a"}, {K::UnclosedComment, "/*"}}},
        {"/*/", {{K::UnclosedComment, "/*"}}},
        {"\"a\"\"b\"", {{K::String, "\"a\""}, {K::String, "\"b\""}}},
        {"\"open", {{K::String, "\"open"}}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.source);
        const std::vector<ScriptToken> tokens = Tokens(row.source);
        ASSERT_EQ(tokens.size(), row.tokens.size() + (tokens.back().kind == K::EndOfInput ? 1 : 0));
        for (std::size_t i = 0; i < row.tokens.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(tokens[i].kind, row.tokens[i].first);
            EXPECT_EQ(tokens[i].text, row.tokens[i].second);
        }
    }
}

// Limits are those of a signed 64-bit integer in both bases, and leading zeros do not count
// towards them or mean octal: 007 is 7. One above the maximum is bad as an integer, yet
// 9223372036854775808.0 is a valid real. A real too small for a double becomes 0.0 and stays
// valid, while one too large is a bad number. A minus sign is a token of its own, so no row is
// negative.
TEST(ScriptLexer, ReadsNumbersInBothBases) {
    const struct {
        std::string_view source;
        K kind;
        bool isInteger;
        std::int64_t integer;
        double real;
    } kRows[] = {
        {"0", K::Number, true, 0, 0},
        {"007", K::Number, true, 7, 0},
        {"9223372036854775807", K::Number, true, INT64_MAX, 0},
        {"9223372036854775808", K::BadNumber, true, 0, 0},
        {"18446744073709551616", K::BadNumber, true, 0, 0},
        {"000000000000000000000000009223372036854775807", K::Number, true, INT64_MAX, 0},
        {"0x7FFFFFFFFFFFFFFF", K::Number, true, INT64_MAX, 0},
        {"0x7fffffffffffffff", K::Number, true, INT64_MAX, 0},
        {"0X00000000000000000000001f", K::Number, true, 31, 0},
        {"0x8000000000000000", K::BadNumber, true, 0, 0},
        {"0xFFFFFFFFFFFFFFFFF", K::BadNumber, true, 0, 0},
        {"0x", K::BadNumber, true, 0, 0},
        {"0X", K::BadNumber, true, 0, 0},
        {"1.5", K::Number, false, 0, 1.5},
        {"0.1", K::Number, false, 0, 0.1},
        {"00.250", K::Number, false, 0, 0.25},
        {"9223372036854775808.0", K::Number, false, 0, 9223372036854775808.0},
        {"0.00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000001",
         K::Number, false, 0, 0.0},
        {"1797693134862315708145274237317043567980705675258449965989174768031572607800285387605895586327668781715404"
         "5895351438246423432132688946418276846754670353751698604991057655128207624549009038932894407586850845513394"
         "23045832369032229481658085593321233482747978262041447231687381771809192998812504040261841248583680.0",
         K::BadNumber, false, 0, 0},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.source);
        const std::vector<ScriptToken> tokens = Tokens(row.source);
        // One number and the end of input: the scan must take the whole source as a single token,
        // even when the number is bad.
        ASSERT_EQ(tokens.size(), 2u);
        EXPECT_EQ(tokens[0].kind, row.kind);
        EXPECT_EQ(tokens[0].text, row.source);  // a bad number's text runs to where the scan stopped
        // The value of a bad number is not checked, so the zeros in those rows mean nothing.
        if (row.kind != K::Number) continue;
        EXPECT_EQ(tokens[0].isInteger, row.isInteger);
        if (row.isInteger)
            EXPECT_EQ(tokens[0].integerValue, row.integer);
        else
            EXPECT_EQ(tokens[0].realValue, row.real);
    }
}

// Only n, r, t, the quote and the backslash have a meaning after a backslash. Any other character
// stands for itself, so \0 gives the digit 0 and not a zero byte. A backslash before a line feed,
// or before CR LF, removes the break; before a lone CR only the backslash goes. Unescaped breaks
// are kept. A string still open at the end of input is an ordinary String token, and bytes that
// are not valid UTF-8 pass through unchanged.
TEST(ScriptLexer, DecodesStringEscapes) {
    const struct {
        std::string_view source;
        std::string_view value;
    } kRows[] = {
        {R"("plain")", "plain"},
        {R"("")", ""},
        {R"("a\"b")", "a\"b"},
        {R"("a\\b")", "a\\b"},
        {R"("\n\r\t")", "\n\r\t"},
        {R"("\q\x\0\'")", "qx0'"},
        {"\"line\\\nnext\"", "linenext"},
        {"\"line\\\r\nnext\"", "linenext"},
        {"\"cr\\\rnext\"", "cr\rnext"},
        {"\"raw\nbreak\"", "raw\nbreak"},
        {"\"raw\r\nbreak\"", "raw\r\nbreak"},
        {"\"ends\\", "ends\\"},
        {"\"unclosed", "unclosed"},
        {"\"caf\xC3\xA9 \xF0\x9F\x98\x80\"", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"\"bad \xFF byte\"", "bad \xFF byte"},
        {std::string_view("\"nul\0\"", 6), std::string_view("nul\0", 4)},
        {"\"// not /* a comment\"", "// not /* a comment"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.source);
        const std::vector<ScriptToken> tokens = Tokens(row.source);
        ASSERT_EQ(tokens.size(), 2u);
        EXPECT_EQ(tokens[0].kind, K::String);
        EXPECT_EQ(tokens[0].stringValue, row.value);
    }
}

TEST(ScriptLexer, CountsLinesAtEachLineFeed) {
    const struct {
        std::string_view source;
        std::vector<std::uint32_t> lines;  // of each token, end of input included
    } kRows[] = {
        {"a\nb\n\nc", {1, 2, 4, 4}},
        {"a\rb\r\nc", {1, 1, 2, 2}},
        {"a // x\nb", {1, 2, 2}},
        {"a /* \n\n */ b", {1, 3, 3}},
        {"\"x\ny\" z", {1, 2, 2}},
        {"\"x\\\ny\" z", {1, 2, 2}},
        {"a\n/* open\n\n", {1, 2}},  // an unclosed comment stands at the line of its /*
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.source);
        const std::vector<ScriptToken> tokens = Tokens(row.source);
        // Checked before the loop because the loop indexes row.lines by token.
        ASSERT_EQ(tokens.size(), row.lines.size());
        for (std::size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(tokens[i].line, row.lines[i]) << i;
    }
}

// The position is a byte offset and the column starts at 1 after the last line feed before it.
// Each byte adds its share: 1 for ASCII and for other lead bytes, 0 for a continuation byte, 2
// from 0xF0 up. For the emoji row, offset 7 covers the quote (1), the emoji (2 + 0 + 0 + 0), the
// quote (1) and the space (1), which makes column 6. The position may also be the end of the
// source.
TEST(ScriptLexer, CountsColumnsInUtf16Units) {
    const struct {
        std::string_view source;
        std::size_t position;
        std::uint32_t column;
    } kRows[] = {
        {"", 0, 1},
        {"abc", 0, 1},
        {"abc", 2, 3},
        {"abc", 3, 4},
        {"ab\ncd", 3, 1},
        {"ab\ncd", 4, 2},
        {"ab\n", 2, 3},
        {"\"\xC3\xA9\" x", 5, 5},           // é is two bytes and one unit
        {"\"\xE2\x82\xAC\" x", 6, 5},       // € is three bytes and one unit
        {"\"\xF0\x9F\x98\x80\" x", 7, 6},   // 😀 is four bytes and two units
        {"\xC3 x", 2, 3},                   // a lead byte without its continuation counts one
        {"\xFF\xFE x", 3, 6},               // every byte from 0xF0 counts as a pair, well-formed or not
        {"\x80\x80 x", 3, 2},               // stray continuation bytes count nothing
        {"a\r\nb", 3, 1},
        {"\t\tx", 2, 3},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(ColumnOf(row.source, row.position), row.column);
    }
}

}  // namespace
}  // namespace vn::scripting
