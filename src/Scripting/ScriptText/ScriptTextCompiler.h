#pragma once
// The one-pass compiler behind CompileScriptText: a recursive-descent parser that pulls tokens from
// the lexer on demand and emits instructions as it recognises each construct, with no syntax tree.
// One instance serves one compilation and is then discarded; it stops being useful at the first
// error, which it records and after which every parse step returns at once.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Scripting/Diagnostic.h"
#include "Scripting/Program.h"
#include "Scripting/ScriptText/ScriptLexer.h"
#include "Scripting/ScriptText/ScriptToken.h"

namespace vn::scripting {

class ScriptTextCompiler {
public:
    // Nesting: statements, whole expressions and prefix operators each open a level while they are
    // read. The limit keeps the parser's own recursion (and so the compiling thread's stack) bounded.
    static constexpr int kMaxOpenLevels = 128;

    ScriptTextCompiler(std::string_view source, Program& program, std::vector<std::string>& messages,
                       std::vector<Diagnostic>* diagnostics, int mode, LineTable* lineTable);

    // Compiles the whole source; true when no error was reported.
    bool Compile();

    // Appends an instruction to the emission target (and the current line to the line target) and
    // tracks the stack depth; returns the instruction's index in the emission target.
    std::uint32_t Emit(OpCode opcode, std::uint32_t operand = 0);
    // Scans the next token into the current token and reports a lexer error token.
    void Advance();
    // Advances past a token of this kind, or reports it missing (code 1 with quotedText).
    bool Expect(TokenKind kind, std::string_view quotedText);

    // Where a problem is: a token's line and starting byte.
    struct SourcePlace {
        std::uint32_t line = 1;
        std::size_t start = 0;
    };
    // Records the first error of the compilation (later ones are discarded), at place or, without
    // one, at the current token.
    void ReportError(DiagnosticCode code, std::vector<std::string> arguments = {},
                     std::optional<SourcePlace> place = std::nullopt);

private:
    void NextToken();
    void ParseStatement();
    void ParseIf();
    void ParseFor();
    bool ParseForClause();
    void ParseBlock();
    void ParseSimpleStatement();
    void ParseExpression();
    void ParseBinary(int minimumLevel);
    void ParseUnary();
    void ParsePrimary();
    void ParseCall(std::string_view name, SourcePlace namePlace);
    void CompileName(std::string_view name, SourcePlace namePlace);
    void EmitConstant(Value value);

    bool OpenLevel();
    void CloseLevel() noexcept { --openLevels_; }
    // Points a forward jump of the program's own sequence at the next instruction to be emitted.
    void PatchJump(std::uint32_t index) noexcept;
    static SourcePlace PlaceOf(const ScriptToken& token) noexcept { return {token.line, token.start}; }

    std::string_view source_;
    ScriptLexer lexer_;
    ScriptToken token_;
    Program& program_;
    std::vector<std::string>& messages_;
    std::vector<Diagnostic>* diagnostics_;
    bool callbackMode_;
    LineTable* lineTable_;

    std::vector<Instruction>* target_;  // the program's sequence, or a for's step clause while it is read
    LineTable* lineTarget_;             // the line table, its stand-in beside target_, or none
    LocalNameIndex locals_;
    bool error_ = false;
    int statementDepth_ = 0;
    int openLevels_ = 0;
    std::int64_t stackDepth_ = 0;  // running stack effect of everything emitted so far
    std::uint16_t currentLine_ = kNoSourcePosition;
    std::optional<std::size_t> lastValueStatement_;  // index of the latest top-level expression's Pop
};

}  // namespace vn::scripting
