/*
 * Compiles script text in one pass, with no syntax tree: Compile pulls tokens through Advance, and
 * the Parse methods emit stack instructions as they recognise each construct. token_ is the
 * current token, not yet consumed when a Parse method starts. Operands are emitted before their
 * operator, and forward jumps get operand 0 until PatchJump fills in the target. Emit appends
 * through target_ and lineTarget_, which point at the program except while a for step is compiled
 * aside. The first error sets error_; the loops then stop, later errors are dropped and the calls
 * unwind.
 */
#include "Scripting/ScriptText/ScriptTextCompiler.h"

#include <utility>

#include "Base/Text/Utf.h"
#include "Scripting/Builtins/BuiltinTable.h"
#include "Scripting/PluginBuiltinProvider.h"
#include "Scripting/ScriptConstants.h"
#include "Scripting/ScriptText/CompileScriptText.h"

namespace vn::scripting {
namespace {

// The two-operand operators with their binding level, 0 the loosest (||) to 9 the tightest (* /);
// every level is left-associative. Prefix operators bind tighter than all of them.
struct BinaryOperator {
    int level;
    OpCode opcode;
};
// An empty result is what ends an operand list in ParseBinary. || and && are ordinary two-operand
// instructions: the code of both operands comes before them with no jump between, so the right
// side runs whatever the left one gives. As == binds tighter than &, a & b == c means a & (b ==
// c).
std::optional<BinaryOperator> BinaryOperatorOf(TokenKind kind) noexcept {
    switch (kind) {
        case TokenKind::OrOr: return BinaryOperator{0, OpCode::Or};
        case TokenKind::AndAnd: return BinaryOperator{1, OpCode::And};
        case TokenKind::Bar: return BinaryOperator{2, OpCode::BitOr};
        case TokenKind::Caret: return BinaryOperator{3, OpCode::BitXor};
        case TokenKind::Ampersand: return BinaryOperator{4, OpCode::BitAnd};
        case TokenKind::EqualEqual: return BinaryOperator{5, OpCode::Equal};
        case TokenKind::NotEqual: return BinaryOperator{5, OpCode::NotEqual};
        case TokenKind::Less: return BinaryOperator{6, OpCode::Less};
        case TokenKind::LessEqual: return BinaryOperator{6, OpCode::LessEqual};
        case TokenKind::Greater: return BinaryOperator{6, OpCode::Greater};
        case TokenKind::GreaterEqual: return BinaryOperator{6, OpCode::GreaterEqual};
        case TokenKind::ShiftLeft: return BinaryOperator{7, OpCode::ShiftLeft};
        case TokenKind::ShiftRight: return BinaryOperator{7, OpCode::ShiftRight};
        case TokenKind::Plus: return BinaryOperator{8, OpCode::Add};
        case TokenKind::Minus: return BinaryOperator{8, OpCode::Sub};
        case TokenKind::Star: return BinaryOperator{9, OpCode::Mul};
        case TokenKind::Slash: return BinaryOperator{9, OpCode::Div};
        default: return std::nullopt;
    }
}

// Names are ASCII, so each byte is one UTF-16 unit.
std::u16string WidenName(std::string_view name) { return std::u16string(name.begin(), name.end()); }

// Tokens count lines from 1 and the line table from 0; the test keeps a line of 0 from wrapping
// round.
std::uint16_t LineEntryOf(std::uint32_t line) noexcept { return LineTableEntry(line == 0 ? 0 : line - 1); }

}  // namespace

// The source must stay alive for the whole compilation, because tokens and the names taken from
// them point into it. lineTarget_ is null when no line table is wanted, so its uses are guarded.
ScriptTextCompiler::ScriptTextCompiler(std::string_view source, Program& program, std::vector<std::string>& messages,
                                       std::vector<Diagnostic>* diagnostics, int mode, LineTable* lineTable)
    : source_(source),
      lexer_(source),
      program_(program),
      messages_(messages),
      diagnostics_(diagnostics),
      callbackMode_(mode == kScriptTextCallbackMode),
      lineTable_(lineTable),
      target_(&program.instructions),
      lineTarget_(lineTable) {}

// An empty source is valid: it compiles to Halt alone, or in call-back mode to a push of Bool true
// and Halt.
bool ScriptTextCompiler::Compile() {
    if (lineTable_ != nullptr) lineTable_->clear();
    Advance();
    while (!error_ && token_.kind != TokenKind::EndOfInput) {
        if (token_.kind == TokenKind::Semicolon)
            Advance();
        else
            ParseStatement();
    }
    if (error_) return false;

    // The instructions added from here on come from no source line.
    currentLine_ = kNoSourcePosition;
    if (callbackMode_) {
        // The last top-level expression statement's value stays on the stack as the run's result
        // when nothing was emitted after it; otherwise the result is Bool true.
        if (lastValueStatement_ && *lastValueStatement_ + 1 == program_.instructions.size()) {
            // lastValueStatement_ is the index of that statement's Pop. For 1; 2; the code is
            // push, pop, push, pop, the index is 3 and the size 4, so the last Pop goes and 2
            // remains. An assignment after it would add instructions and break the match; an empty
            // block adds none.
            program_.instructions.pop_back();
            if (lineTable_ != nullptr) lineTable_->pop_back();
            // Gives back the value that the removed Pop had taken off the count.
            ++stackDepth_;
        } else {
            Emit(OpCode::PushConst, program_.AddConstant(Value::Bool(true)));
        }
    }
    Emit(OpCode::Halt, 0);
    // The Emit calls above can still exceed the stack limit, so the result comes from error_.
    return !error_;
}

// Returns the instruction's index within target_, which is an index into the program just while
// target_ points there. stackDepth_ follows the code in the order it is emitted, not as it runs.
std::uint32_t ScriptTextCompiler::Emit(OpCode opcode, std::uint32_t operand) {
    const Instruction instruction(opcode, operand);
    target_->push_back(instruction);
    if (lineTarget_ != nullptr) lineTarget_->push_back(currentLine_);
    const StackEffect effect = OpStackClass(instruction);
    stackDepth_ += static_cast<std::int64_t>(effect.pushes) - static_cast<std::int64_t>(effect.pops);
    if (stackDepth_ > kMaxStackDepth) ReportError(DiagnosticCode::NestedTooDeeply);
    return static_cast<std::uint32_t>(target_->size() - 1);
}

void ScriptTextCompiler::NextToken() { lexer_.Next(token_); }

// Error tokens are reported as soon as they become current, so the Parse methods need no cases for
// them. The follow-on error, such as a missing semicolon after a bad character, is then dropped by
// ReportError.
void ScriptTextCompiler::Advance() {
    NextToken();
    switch (token_.kind) {
        case TokenKind::BadCharacter:
            ReportError(DiagnosticCode::UnexpectedCharacter, {std::string(token_.text)});
            break;
        case TokenKind::BadNumber: ReportError(DiagnosticCode::NumberInvalid, {std::string(token_.text)}); break;
        case TokenKind::UnclosedComment: ReportError(DiagnosticCode::UnclosedComment); break;
        default: break;
    }
}

// True means the token matched, but the Advance past it may have reported an error, so a caller
// that goes on to depend on the next token must test error_ too.
bool ScriptTextCompiler::Expect(TokenKind kind, std::string_view quotedText) {
    if (token_.kind == kind) {
        Advance();
        return true;
    }
    ReportError(DiagnosticCode::ExpectedToken, {std::string(quotedText)});
    return false;
}

void ScriptTextCompiler::ReportError(DiagnosticCode code, std::vector<std::string> arguments,
                                     std::optional<SourcePlace> place) {
    if (error_) return;
    error_ = true;
    // Without a place the current token is blamed. Calls and names pass their own, because token_
    // has moved on by the time the name is looked up.
    const SourcePlace at = place.value_or(PlaceOf(token_));
    Diagnostic diagnostic(code, at.line, ColumnOf(source_, at.start), std::move(arguments));
    // Formatted first, since the next line moves the diagnostic away.
    messages_.push_back(FormatDiagnosticWithLine(diagnostic));
    if (diagnostics_ != nullptr) diagnostics_->push_back(std::move(diagnostic));
}

// Bounds the recursion of nested statements, expressions and prefix operators, and with it the use
// of the thread's stack. Each true result must be paired with one CloseLevel; after false there is
// nothing to close.
bool ScriptTextCompiler::OpenLevel() {
    if (openLevels_ >= kMaxOpenLevels) {
        ReportError(DiagnosticCode::NestedTooDeeply);
        return false;
    }
    ++openLevels_;
    return true;
}

// The target is the next instruction to be emitted into the program, so this must not be called
// while target_ points elsewhere.
void ScriptTextCompiler::PatchJump(std::uint32_t index) noexcept {
    program_.instructions[index].operand = static_cast<std::uint32_t>(program_.instructions.size());
}

void ScriptTextCompiler::ParseStatement() {
    if (error_ || !OpenLevel()) return;
    // Restored after the statement, so jumps that an enclosing if or for emits after its body
    // carry that statement's line and not the body's.
    const std::uint16_t savedLine = currentLine_;
    currentLine_ = LineEntryOf(token_.line);
    ++statementDepth_;
    switch (token_.kind) {
        case TokenKind::If: ParseIf(); break;
        case TokenKind::For: ParseFor(); break;
        case TokenKind::LeftBrace: ParseBlock(); break;
        case TokenKind::Semicolon: Advance(); break;
        default: ParseSimpleStatement(); break;
    }
    --statementDepth_;
    currentLine_ = savedLine;
    CloseLevel();
}

// For if (a) x; else y; the code is a, JumpIfFalse to y, x, Jump to the end, y. Each branch but
// the last of a chain ends in such a Jump, collected in exits.
void ScriptTextCompiler::ParseIf() {
    Advance();
    Expect(TokenKind::LeftParen, "'('");
    ParseExpression();
    Expect(TokenKind::RightParen, "')'");
    std::uint32_t test = Emit(OpCode::JumpIfFalse, 0);
    // True while the latest test's jump has no target. An else settles it; without a final else it
    // is patched to the end of the chain below.
    bool testPending = true;
    ParseStatement();
    // An else if continues the same chain here rather than nesting, so a long chain opens no levels.
    std::vector<std::uint32_t> exits;
    while (!error_ && token_.kind == TokenKind::Else) {
        Advance();
        // The Jump must be emitted before the test is patched, so that a false test lands just
        // after it. In the other order a false test would land on the Jump and skip the else
        // branch.
        exits.push_back(Emit(OpCode::Jump, 0));
        PatchJump(test);
        testPending = false;
        if (token_.kind != TokenKind::If) {
            ParseStatement();
            break;
        }
        // Gives the test of an else if its own line instead of that of the first if.
        currentLine_ = LineEntryOf(token_.line);
        Advance();
        Expect(TokenKind::LeftParen, "'('");
        ParseExpression();
        Expect(TokenKind::RightParen, "')'");
        test = Emit(OpCode::JumpIfFalse, 0);
        testPending = true;
        ParseStatement();
    }
    if (testPending) PatchJump(test);
    for (const std::uint32_t exit : exits) PatchJump(exit);
}

// The finished layout is start clause, condition, JumpIfFalse to the exit, body, step, Jump to the
// condition.
void ScriptTextCompiler::ParseFor() {
    Advance();
    Expect(TokenKind::LeftParen, "'('");
    ParseForClause();
    Expect(TokenKind::Semicolon, "';'");
    const auto head = static_cast<std::uint32_t>(program_.instructions.size());
    ParseExpression();
    Expect(TokenKind::Semicolon, "';'");
    const std::uint32_t exit = Emit(OpCode::JumpIfFalse, 0);

    // The step clause is read before the body but runs after it: it is compiled aside and appended
    // after the body. It is an assignment, so it holds no jump whose target would move.
    std::vector<Instruction> stepCode;
    LineTable stepLines;
    target_ = &stepCode;
    lineTarget_ = lineTable_ != nullptr ? &stepLines : nullptr;
    ParseForClause();
    target_ = &program_.instructions;
    lineTarget_ = lineTable_;

    Expect(TokenKind::RightParen, "')'");
    ParseStatement();
    // The step's operands refer to constants and locals already held by the program, so its
    // instructions can be appended unchanged.
    program_.instructions.insert(program_.instructions.end(), stepCode.begin(), stepCode.end());
    if (lineTable_ != nullptr) lineTable_->insert(lineTable_->end(), stepLines.begin(), stepLines.end());
    Emit(OpCode::Jump, head);
    PatchJump(exit);
}

// Serves both the start and the step clause. Neither may be left out, nor may the condition, so
// for (;;) is an error.
bool ScriptTextCompiler::ParseForClause() {
    if (error_) return false;
    if (token_.kind != TokenKind::Name) {
        ReportError(DiagnosticCode::ExpectedAssignment);
        return false;
    }
    const std::string_view name = token_.text;
    Advance();
    if (!Expect(TokenKind::Assign, "'='")) return false;
    ParseExpression();
    // The name is interned after its value is compiled, so i = i + 1 is an error when i has not
    // been assigned before.
    Emit(OpCode::StoreLocal, program_.InternLocal(WidenName(name), locals_));
    return !error_;
}

// Braces only group statements: locals_ is not saved or restored, so a variable assigned inside
// stays known after the block. The end of the input also stops the loop, and the missing brace is
// then reported there.
void ScriptTextCompiler::ParseBlock() {
    Expect(TokenKind::LeftBrace, "'{'");
    while (!error_ && token_.kind != TokenKind::RightBrace && token_.kind != TokenKind::EndOfInput) ParseStatement();
    Expect(TokenKind::RightBrace, "'}'");
}

void ScriptTextCompiler::ParseSimpleStatement() {
    if (token_.kind == TokenKind::Name) {
        // The one look-ahead of the grammar: a name followed by = makes an assignment.
        const ScriptLexer savedLexer = lexer_;
        ScriptToken savedToken = token_;
        Advance();
        if (token_.kind == TokenKind::Assign) {
            Advance();
            ParseExpression();
            // Interned after the value, so the value cannot read the variable it creates.
            Emit(OpCode::StoreLocal, program_.InternLocal(WidenName(savedToken.text), locals_));
            Expect(TokenKind::Semicolon, "';'");
            return;
        }
        // The token after the name was bad and is already reported, so there is nothing to go back
        // for.
        if (error_) return;
        // Lexer and token go back together; restoring one alone would lose or repeat the token
        // after the name.
        lexer_ = savedLexer;
        token_ = std::move(savedToken);
    }
    ParseExpression();
    // Depth 1 is a statement outside any if, for or block. The size is the index the Pop on the
    // next line will get, which Compile uses to find it.
    if (statementDepth_ == 1 && target_ == &program_.instructions) lastValueStatement_ = target_->size();
    Emit(OpCode::Pop, 0);
    Expect(TokenKind::Semicolon, "';'");
}

void ScriptTextCompiler::ParseExpression() {
    if (error_ || !OpenLevel()) return;
    ParseBinary(0);
    CloseLevel();
}

void ScriptTextCompiler::ParseBinary(int minimumLevel) {
    // Precedence climbing: one frame per operator that binds tighter than the one to its left, rather
    // than one per level, keeps deep parenthesised expressions light on the thread's stack.
    ParseUnary();
    // In 1 - 2 - 3 the minus has level 8, so the right operand is parsed with minimum 9, stops at
    // the second minus and gives (1 - 2) - 3. In 1 + 2 * 3 the star has level 9 and is taken into
    // the right operand, so Mul is emitted before Add.
    while (!error_) {
        const std::optional<BinaryOperator> binary = BinaryOperatorOf(token_.kind);
        if (!binary || binary->level < minimumLevel) break;
        Advance();
        ParseBinary(binary->level + 1);  // + 1: an operator of the same level ends the right operand
        Emit(binary->opcode, 0);
    }
}

// The operand is emitted first, so -!x gives x, Not, Negate, and -2 is the constant 2 followed by
// Negate. A primary without a prefix opens no level.
void ScriptTextCompiler::ParseUnary() {
    if (error_) return;
    OpCode opcode;
    switch (token_.kind) {
        case TokenKind::Minus: opcode = OpCode::Negate; break;
        case TokenKind::Bang: opcode = OpCode::Not; break;
        case TokenKind::Tilde: opcode = OpCode::BitNot; break;
        default: return ParsePrimary();
    }
    if (!OpenLevel()) return;
    Advance();
    ParseUnary();
    Emit(opcode, 0);
    CloseLevel();
}

void ScriptTextCompiler::EmitConstant(Value value) { Emit(OpCode::PushConst, program_.AddConstant(std::move(value))); }

void ScriptTextCompiler::ParsePrimary() {
    if (error_) return;
    switch (token_.kind) {
        case TokenKind::Number:
            // The constant is emitted before Advance, because Advance overwrites the token that
            // holds the value.
            EmitConstant(token_.isInteger ? Value::Integer(token_.integerValue) : Value::Real(token_.realValue));
            Advance();
            return;
        case TokenKind::String:
            EmitConstant(Value::Text(base::Utf8ToUtf16(token_.stringValue)));
            Advance();
            return;
        case TokenKind::True:
        case TokenKind::False:
            EmitConstant(Value::Bool(token_.kind == TokenKind::True));
            Advance();
            return;
        case TokenKind::LeftParen:
            Advance();
            ParseExpression();
            Expect(TokenKind::RightParen, "')'");
            return;
        case TokenKind::Name: {
            const std::string_view name = token_.text;
            const SourcePlace namePlace = PlaceOf(token_);
            Advance();
            // The parenthesis alone decides between call and name, so a variable and a function
            // may share a name.
            if (token_.kind == TokenKind::LeftParen)
                ParseCall(name, namePlace);
            else
                CompileName(name, namePlace);
            return;
        }
        default: ReportError(DiagnosticCode::ExpectedExpression); return;
    }
}

void ScriptTextCompiler::CompileName(std::string_view name, SourcePlace namePlace) {
    if (error_) return;
    // A named constant wins over a variable of the same name.
    if (const std::optional<std::int64_t> constant = FindScriptConstant(name)) {
        EmitConstant(Value::Integer(*constant));
        return;
    }
    // What counts is the order in the text, not at run time: after if (a) x = 1; a later read of x
    // compiles whether or not the branch runs.
    const auto local = locals_.find(WidenName(name));
    if (local == locals_.end()) {
        ReportError(DiagnosticCode::ReadBeforeAssigned, {std::string(name)}, namePlace);
        return;
    }
    Emit(OpCode::LoadLocal, local->second);
}

// Arguments are emitted left to right and stay on the stack for the call, with their count in its
// operand. The name is looked up after them, so an error inside an argument is reported before an
// unknown function. A trailing comma is an error, because an expression must follow it.
void ScriptTextCompiler::ParseCall(std::string_view name, SourcePlace namePlace) {
    Advance();  // the (
    // The stack limit stops the argument list long before 16 bits could overflow: each pending
    // argument is one value on the stack.
    std::uint32_t count = 0;
    if (token_.kind != TokenKind::RightParen) {
        ParseExpression();
        ++count;
        while (!error_ && token_.kind == TokenKind::Comma) {
            Advance();
            ParseExpression();
            ++count;
        }
    }
    if (!Expect(TokenKind::RightParen, "')'") || error_) return;

    const auto countError = [&](std::uint32_t minimum, std::uint32_t maximum) {
        ReportError(DiagnosticCode::ArgumentCount,
                    {std::string(name), std::to_string(count), std::to_string(minimum), std::to_string(maximum)},
                    namePlace);
    };
    // Builtins are tried first, so a plugin function of the same name is not reached.
    if (const std::optional<std::uint16_t> row = FindBuiltin(name)) {
        const BuiltinEntry& entry = GetBuiltinTable()[*row];
        if (count < entry.minimumArgumentCount || count > entry.maximumArgumentCount)
            return countError(entry.minimumArgumentCount, entry.maximumArgumentCount);
        Emit(OpCode::CallBuiltin, MakeCallOperand(*row, static_cast<std::uint16_t>(count)));
        return;
    }

    IPluginBuiltinProvider* provider = GetPluginBuiltinProvider();
    if (provider == nullptr) return ReportError(DiagnosticCode::UnknownFunction, {std::string(name)}, namePlace);
    PluginBuiltinRef reference;
    std::string pluginName;
    switch (provider->LookupBuiltin(name, reference, pluginName)) {
        case PluginBuiltinLookup::Unavailable:
            return ReportError(DiagnosticCode::PluginNotRunning, {std::string(name), pluginName}, namePlace);
        case PluginBuiltinLookup::Found: {
            // Tested before the entry is added and its index narrowed to 16 bits.
            if (program_.pluginCalls.size() >= kMaxPluginCalls)
                return ReportError(DiagnosticCode::UnknownFunction, {std::string(name)}, namePlace);
            if (count < reference.minimumArgumentCount || count > reference.maximumArgumentCount)
                return countError(reference.minimumArgumentCount, reference.maximumArgumentCount);
            // Each call site adds an entry of its own, so two calls of one function count twice
            // towards kMaxPluginCalls. The reference is moved away here, so the argument count is
            // checked first.
            program_.pluginCalls.push_back(std::move(reference));
            const auto index = static_cast<std::uint16_t>(program_.pluginCalls.size() - 1);
            Emit(OpCode::CallPlugin, MakeCallOperand(index, static_cast<std::uint16_t>(count)));
            return;
        }
        case PluginBuiltinLookup::NotFound: break;
    }
    ReportError(DiagnosticCode::UnknownFunction, {std::string(name)}, namePlace);
}

// A compiler object serves one compilation: Compile does not reset its error flag, locals or stack
// count.
bool CompileScriptText(std::string_view source, Program& program, std::vector<std::string>& messages,
                       std::vector<Diagnostic>* diagnostics, int mode, LineTable* lineTable) {
    ScriptTextCompiler compiler(source, program, messages, diagnostics, mode, lineTable);
    return compiler.Compile();
}

}  // namespace vn::scripting
