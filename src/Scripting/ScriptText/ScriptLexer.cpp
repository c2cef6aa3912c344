/*
 * Splits script source bytes into tokens, one for each call of Next, by moving position_ forward
 * through source_ and counting line feeds into line_. Next skips white space and comments, records
 * where the token begins, then chooses a scanner by its first character; the scanner sets the kind
 * and the text and leaves position_ just past what it took. Token text is a view into the source,
 * so the source must outlive the tokens, while decoded string contents go into the token's own
 * buffer. ColumnOf shares no state with the lexer and works out a column from a byte position.
 */
#include "Scripting/ScriptText/ScriptLexer.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace vn::scripting {
namespace {

// The ranges are plain ASCII, so the locale plays no part and a byte from 0x80 up is no letter.
// Names therefore stay ASCII, which the compiler relies on when it widens them byte by byte.
constexpr bool IsLetter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool IsNameChar(char c) noexcept { return IsLetter(c) || IsDigit(c); }
constexpr bool IsSpace(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
// The result is -1 for anything that is no hex digit, and that ends the digit loop in
// ScanHexNumber.
constexpr int HexDigitValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
constexpr bool IsContinuationByte(unsigned char c) noexcept { return c >= 0x80 && c <= 0xBF; }

// A minus is a token of its own, so a literal has no sign: 9223372036854775807 is the largest that
// fits, and 9223372036854775808 is refused even after a minus.
constexpr std::uint64_t kIntegerMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// Matching is exact and case-sensitive, so If is a plain name. Switching on the length first
// leaves at most two comparisons.
TokenKind KeywordOrName(std::string_view text) noexcept {
    switch (text.size()) {
        case 2:
            if (text == "if") return TokenKind::If;
            break;
        case 3:
            if (text == "for") return TokenKind::For;
            break;
        case 4:
            if (text == "else") return TokenKind::Else;
            if (text == "true") return TokenKind::True;
            break;
        case 5:
            if (text == "false") return TokenKind::False;
            break;
        default:
            break;
    }
    return TokenKind::Name;
}

}  // namespace

void ScriptLexer::NewLine() noexcept {
    // A line number past 32 bits would need a 4 GiB source; it stays at the last value then.
    if (line_ != std::numeric_limits<std::uint32_t>::max()) ++line_;
}

// Loops because white space and comments may follow one another in any order. A slash that opens
// no comment stays for Next to read as an operator.
bool ScriptLexer::SkipSpaceAndComments(ScriptToken& token) {
    while (position_ < source_.size()) {
        const char c = source_[position_];
        if (IsSpace(c)) {
            if (c == '\n') NewLine();
            ++position_;
        } else if (c == '/' && At(1, '/')) {
            const std::size_t end = source_.find('\n', position_ + 2);
            position_ = end == std::string_view::npos ? source_.size() : end;  // the LF is white space
        } else if (c == '/' && At(1, '*')) {
            const std::size_t open = position_;
            const std::uint32_t openLine = line_;
            // The search starts past the opening pair, so the star of that pair cannot also serve
            // as the closing one. Comments do not nest: the first closing pair ends the comment.
            const std::size_t close = source_.find("*/", position_ + 2);
            const std::size_t end = close == std::string_view::npos ? source_.size() : close;
            // Line feeds inside the comment are counted here, because the jump to its end passes
            // over them.
            for (std::size_t k = position_ + 2; k < end; ++k)
                if (source_[k] == '\n') NewLine();
            if (close == std::string_view::npos) {
                // From the end of the source the next call gives EndOfInput. The token keeps the
                // line and position where the comment opened.
                position_ = source_.size();
                token.kind = TokenKind::UnclosedComment;
                token.text = source_.substr(open, 2);
                token.line = openLine;
                token.start = open;
                return false;
            }
            position_ = close + 2;
        } else {
            break;
        }
    }
    return true;
}

void ScriptLexer::Next(ScriptToken& token) {
    // The caller may reuse one token, so values left from an earlier scan are reset here and the
    // scanners set just what differs.
    token.stringValue.clear();
    token.integerValue = 0;
    token.realValue = 0.0;
    token.isInteger = true;
    if (!SkipSpaceAndComments(token)) return;
    token.line = line_;
    token.start = position_;
    if (position_ >= source_.size()) {
        token.kind = TokenKind::EndOfInput;
        token.text = {};
        return;
    }
    const char c = source_[position_];
    if (IsLetter(c)) return ScanName(token);
    if (IsDigit(c)) return ScanNumber(token);
    if (c == '"') return ScanString(token);

    // Operators: a two-character one is recognised before its one-character prefix.
    const auto take = [&](TokenKind kind, std::size_t length) {
        token.kind = kind;
        token.text = source_.substr(position_, length);
        position_ += length;
    };
    switch (c) {
        case '(': return take(TokenKind::LeftParen, 1);
        case ')': return take(TokenKind::RightParen, 1);
        case '{': return take(TokenKind::LeftBrace, 1);
        case '}': return take(TokenKind::RightBrace, 1);
        case ';': return take(TokenKind::Semicolon, 1);
        case ',': return take(TokenKind::Comma, 1);
        case '+': return take(TokenKind::Plus, 1);
        case '-': return take(TokenKind::Minus, 1);
        case '*': return take(TokenKind::Star, 1);
        case '/': return take(TokenKind::Slash, 1);
        case '^': return take(TokenKind::Caret, 1);
        case '~': return take(TokenKind::Tilde, 1);
        case '=': return At(1, '=') ? take(TokenKind::EqualEqual, 2) : take(TokenKind::Assign, 1);
        case '!': return At(1, '=') ? take(TokenKind::NotEqual, 2) : take(TokenKind::Bang, 1);
        // There are no three-character operators: <<= is read as ShiftLeft and then Assign.
        case '<':
            if (At(1, '=')) return take(TokenKind::LessEqual, 2);
            return At(1, '<') ? take(TokenKind::ShiftLeft, 2) : take(TokenKind::Less, 1);
        case '>':
            if (At(1, '=')) return take(TokenKind::GreaterEqual, 2);
            return At(1, '>') ? take(TokenKind::ShiftRight, 2) : take(TokenKind::Greater, 1);
        case '&': return At(1, '&') ? take(TokenKind::AndAnd, 2) : take(TokenKind::Ampersand, 1);
        case '|': return At(1, '|') ? take(TokenKind::OrOr, 2) : take(TokenKind::Bar, 1);
        default: return ScanBadCharacter(token);
    }
}

// Needs position_ on a letter. A dot joins the name just when a letter follows it, so in a.1 the
// name is a and the dot is scanned next as a bad character.
void ScriptLexer::ScanName(ScriptToken& token) {
    const std::size_t begin = position_;
    while (position_ < source_.size() && IsNameChar(source_[position_])) ++position_;
    // One dotted part at most (SnapPosition.Left); in a.b.c the second dot is not part of the name.
    if (At(0, '.') && position_ + 1 < source_.size() && IsLetter(source_[position_ + 1])) {
        position_ += 1;
        while (position_ < source_.size() && IsNameChar(source_[position_])) ++position_;
    }
    token.text = source_.substr(begin, position_ - begin);
    token.kind = KeywordOrName(token.text);
}

void ScriptLexer::ScanNumber(ScriptToken& token) {
    if (source_[position_] == '0' && (At(1, 'x') || At(1, 'X'))) return ScanHexNumber(token);
    const std::size_t begin = position_;
    std::uint64_t value = 0;
    bool tooLarge = false;
    bool integerPartZero = true;
    // Digits are consumed even once the value is too large, so the token covers the whole number
    // and a Real is still possible: 99999999999999999999.5 is accepted.
    while (position_ < source_.size() && IsDigit(source_[position_])) {
        const auto digit = static_cast<std::uint64_t>(source_[position_] - '0');
        if (digit != 0) integerPartZero = false;
        if (!tooLarge) {
            // Tests value * 10 + digit against the limit without computing it, so nothing
            // overflows. With value 922337203685477580 the bound is 922337203685477580 for digit
            // 7, which passes, and 922337203685477579 for digit 8, which makes the number too
            // large.
            if (value > (kIntegerMax - digit) / 10)
                tooLarge = true;
            else
                value = value * 10 + digit;
        }
        ++position_;
    }
    // A Real needs a digit after its point: 1. is the number 1 followed by a bad character.
    if (At(0, '.') && position_ + 1 < source_.size() && IsDigit(source_[position_ + 1])) {
        position_ += 1;
        while (position_ < source_.size() && IsDigit(source_[position_])) ++position_;
        token.text = source_.substr(begin, position_ - begin);
        double real = 0.0;
        // from_chars ignores the locale, so the point is a dot everywhere. Exponents do not get
        // this far: 1e5 is scanned as the number 1 and then the name e5.
        const auto result =
            std::from_chars(token.text.data(), token.text.data() + token.text.size(), real, std::chars_format::fixed);
        if (result.ec == std::errc::result_out_of_range) {
            // Out of range is either above the largest double (a bad number) or, with a zero integer
            // part, below the smallest subnormal, whose nearest double is 0.
            if (!integerPartZero) {
                token.kind = TokenKind::BadNumber;
                return;
            }
            real = 0.0;
        } else if (result.ec != std::errc() || result.ptr != token.text.data() + token.text.size()) {
            token.kind = TokenKind::BadNumber;  // not expected for digits.digits; refuse rather than guess
            return;
        }
        token.kind = TokenKind::Number;
        token.isInteger = false;
        token.realValue = real;
        return;
    }
    token.text = source_.substr(begin, position_ - begin);
    if (tooLarge) {
        token.kind = TokenKind::BadNumber;
        return;
    }
    token.kind = TokenKind::Number;
    token.integerValue = static_cast<std::int64_t>(value);
}

void ScriptLexer::ScanHexNumber(ScriptToken& token) {
    const std::size_t begin = position_;
    position_ += 2;
    std::uint64_t value = 0;
    bool tooLarge = false;
    bool anyDigit = false;
    int digit = 0;
    while (position_ < source_.size() && (digit = HexDigitValue(source_[position_])) >= 0) {
        anyDigit = true;
        if (!tooLarge) {
            // The same bound as for decimal digits, in base 16: 0x7FFFFFFFFFFFFFFF is the largest
            // value, and 0x8000000000000000 is a bad number rather than a negative one.
            if (value > (kIntegerMax - static_cast<std::uint64_t>(digit)) / 16)
                tooLarge = true;
            else
                value = value * 16 + static_cast<std::uint64_t>(digit);
        }
        ++position_;
    }
    token.text = source_.substr(begin, position_ - begin);
    // A bare 0x is refused here. In 0xG the token's text is 0x, and G is left for the next scan.
    if (!anyDigit || tooLarge) {
        token.kind = TokenKind::BadNumber;
        return;
    }
    token.kind = TokenKind::Number;
    token.integerValue = static_cast<std::int64_t>(value);
}

// Decodes the escapes into stringValue, while text keeps the raw source with its quotes.
// token.line stays the line of the opening quote, since Next set it before any line feed inside
// the string was counted.
void ScriptLexer::ScanString(ScriptToken& token) {
    const std::size_t begin = position_;
    ++position_;  // the opening quote
    std::string& out = token.stringValue;
    while (position_ < source_.size()) {
        const char c = source_[position_];
        if (c == '"') {
            ++position_;
            break;
        }
        // A string may run over several lines: the line feed is counted here and then kept in the
        // value.
        if (c == '\n') NewLine();
        if (c != '\\') {
            out.push_back(c);
            ++position_;
            continue;
        }
        if (position_ + 1 >= source_.size()) {  // a backslash as the input's last byte stands for itself
            out.push_back('\\');
            ++position_;
            break;
        }
        const char escaped = source_[position_ + 1];
        // Both bytes are passed before the switch, so At(0, ...) in the CR case looks at the byte
        // after the CR.
        position_ += 2;
        switch (escaped) {
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case '\n': NewLine(); break;  // a continued line: the break is dropped
            case '\r':
                // A backslash before CR LF drops both bytes and counts one line, so a string
                // continued on the next line reads the same with either line ending.
                if (At(0, '\n')) {
                    NewLine();
                    ++position_;
                } else {
                    out.push_back('\r');  // a CR alone is no line break: the backslash is dropped
                }
                break;
            default: out.push_back(escaped); break;  // \" and \\ included: the character alone
        }
    }
    // A string that reaches the end of the input unclosed simply ends there.
    token.kind = TokenKind::String;
    token.text = source_.substr(begin, position_ - begin);
}

void ScriptLexer::ScanBadCharacter(ScriptToken& token) {
    // Outside strings and comments only ASCII is allowed. A UTF-8 lead byte takes its continuation
    // bytes along, so the message can show the whole character.
    const auto lead = static_cast<unsigned char>(source_[position_]);
    std::size_t length = 1;
    // Gives the number of continuation bytes the lead byte calls for; any other byte, a stray
    // continuation byte included, gets 0 and forms a token alone. The loop below stops at the
    // first byte that does not continue: E2 82 AC is one token of three bytes, while E2 41 gives a
    // token of one byte and leaves the A.
    std::size_t continuations = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2
                              : lead >= 0xF0 && lead <= 0xF4                    ? 3
                                                                                : 0;
    while (continuations > 0 && position_ + length < source_.size() &&
           IsContinuationByte(static_cast<unsigned char>(source_[position_ + length]))) {
        ++length;
        --continuations;
    }
    token.kind = TokenKind::BadCharacter;
    token.text = source_.substr(position_, length);
    position_ += length;
}

std::uint32_t ColumnOf(std::string_view source, std::size_t position) noexcept {
    if (position > source.size()) position = source.size();
    std::size_t lineStart = 0;
    if (position > 0) {
        // Looks just at bytes before the position, so a position on a line feed belongs to the
        // line which that line feed ends. Position 0 is kept out because position - 1 would wrap.
        const std::size_t newline = source.rfind('\n', position - 1);
        if (newline != std::string_view::npos) lineStart = newline + 1;
    }
    std::uint64_t units = 0;
    for (std::size_t k = lineStart; k < position; ++k) {
        const auto byte = static_cast<unsigned char>(source[k]);
        if (IsContinuationByte(byte)) continue;
        // In a line holding a, then C3 A9, then F0 9F 98 80, the position after them is 7 and the
        // units are 1 + 1 + 2 = 4, which gives column 5.
        units += byte >= 0xF0 ? 2 : 1;
    }
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(units + 1 > kMax ? kMax : units + 1);
}

}  // namespace vn::scripting
