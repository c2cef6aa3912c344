#pragma once
// The lexer of the script text language: it scans one token at a time from a UTF-8 byte view, on
// demand, skipping white space and comments first. It never fails: a character, number or comment
// it cannot accept becomes an error token, which the compiler reports.
//
// The source may hold any bytes and need not be terminated; nothing is read outside the view.
// The lexer is a small value: copying it saves its state (the compiler's one look-ahead after a
// name at the start of a statement saves and restores it).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Scripting/ScriptText/ScriptToken.h"

namespace vn::scripting {

class ScriptLexer {
public:
    explicit ScriptLexer(std::string_view source) noexcept : source_(source) {}

    // Scans the next token into token (all of its fields are set).
    void Next(ScriptToken& token);

    std::size_t Position() const noexcept { return position_; }
    std::uint32_t Line() const noexcept { return line_; }

private:
    // Skips white space and comments. Returns false, with token made the unclosed-comment token,
    // when a /* has no */ before the end of the input.
    bool SkipSpaceAndComments(ScriptToken& token);
    void ScanName(ScriptToken& token);
    void ScanNumber(ScriptToken& token);
    void ScanHexNumber(ScriptToken& token);
    void ScanString(ScriptToken& token);
    void ScanBadCharacter(ScriptToken& token);
    void NewLine() noexcept;

    bool At(std::size_t offset, char c) const noexcept {
        return position_ + offset < source_.size() && source_[position_ + offset] == c;
    }

    std::string_view source_;
    std::size_t position_ = 0;
    std::uint32_t line_ = 1;
};

// The 1-based column of a byte position, in UTF-16 code units from the start of its line: each byte
// that does not continue a UTF-8 sequence (all but 0x80..0xBF) counts 1, and a lead byte of 0xF0 or
// more counts 2 (it stands for a surrogate pair). The rule looks at single bytes only, so an
// ill-formed sequence may count differently from the U+FFFD that the text conversion makes of it.
std::uint32_t ColumnOf(std::string_view source, std::size_t position) noexcept;

}  // namespace vn::scripting
