#pragma once
// One token of the script text language, as the lexer hands it to the compiler.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vn::scripting {

enum class TokenKind : std::uint8_t {
    EndOfInput,
    Name,
    Number,
    String,
    // Keywords: only these exact lower-case spellings (If, TRUE and if.x are names).
    If,
    Else,
    For,
    True,
    False,
    LeftParen,
    RightParen,
    LeftBrace,
    RightBrace,
    Semicolon,
    Comma,
    Assign,
    Plus,
    Minus,
    Star,
    Slash,
    EqualEqual,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    AndAnd,
    OrOr,
    Bang,
    Ampersand,
    Bar,
    Caret,
    Tilde,
    ShiftLeft,
    ShiftRight,
    // Lexer errors: the compiler reports each as soon as it is scanned.
    BadCharacter,
    BadNumber,
    UnclosedComment,
};

struct ScriptToken {
    TokenKind kind = TokenKind::EndOfInput;
    // The token's characters in the source: a name, a number's digits, a bad character (a whole
    // UTF-8 sequence when it starts one), a bad number's digits; a string's text with its quotes.
    std::string_view text;
    std::string stringValue;  // a string literal's bytes after its escapes (UTF-8, not validated)
    std::int64_t integerValue = 0;
    double realValue = 0.0;
    bool isInteger = true;  // of a Number: Integer or Real
    std::uint32_t line = 1;  // 1-based; a string's is the line of its opening quote
    std::size_t start = 0;   // byte position of the first character; an unclosed comment's is its /*
};

}  // namespace vn::scripting
