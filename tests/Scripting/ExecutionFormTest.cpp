/*
 * Checks that a program gives the same outcome whether the machine runs its plain instructions or
 * the execution form, in which common instruction sequences are fused into single operations.
 * Verification attaches the form to the program, so helpers here compile a script and verify it
 * before its form is inspected. Programs come from script files, fuzz corpora and instruction
 * lists built by hand for the edges. Other tests pin the exact fused layout, the lifetime of the
 * form when a program is copied or altered, and text joins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FormDifferential.h"
#include "HandBuiltProgram.h"
#include "Scripting/BytecodeVerifier.h"
#include "Scripting/ExecutionForm.h"
#include "Scripting/ScriptText/CompileScriptText.h"
#include "Scripting/Steps/StepsCompiler.h"
#include "Scripting/VirtualMachine.h"
#include "ValuePrinting.h"

namespace vn::scripting {
namespace {

std::filesystem::path SourceRoot() {
    // Three steps up lead from this file through tests/Scripting and tests to the project root, so
    // moving the file means changing the number of steps.
    std::string folder = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
#ifdef _WIN32
    // Built on Linux, run under Wine: the source path is a Unix one, which Wine serves as drive Z:.
    if (!folder.empty() && folder[0] == '/') folder = "Z:" + folder;
#endif
    return folder;
}

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps line endings and odd corpus bytes as they are on disk. A file that cannot
    // be opened reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::vector<std::filesystem::path> FilesUnder(const std::filesystem::path& folder, std::string_view extension) {
    std::vector<std::filesystem::path> files;
    // The directory iterator would throw on a missing folder. An empty list lets the callers
    // report it through their own checks on the number of files.
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension))
            files.push_back(entry.path());
    // Directory order is unspecified; sorting makes the files run in the same order each time.
    std::sort(files.begin(), files.end());
    return files;
}

// Verification attaches the execution form to the program it is given, so the program is taken by
// value and handed back with the form. A failure is recorded but does not stop the calling test.
Program Verified(Program program) {
    std::vector<std::string> problems;
    EXPECT_TRUE(VerifyProgram(program, problems)) << (problems.empty() ? "" : problems.front());
    return program;
}

Program CompiledText(std::string_view source) {
    Program program;
    std::vector<std::string> messages;
    EXPECT_TRUE(CompileScriptText(source, program, messages, nullptr, kScriptTextCallbackMode))
        << (messages.empty() ? "" : messages.front());
    return Verified(std::move(program));
}

// The script files of the compiler and builtin tests and the script-text fuzz corpus, in both modes,
// and the steps fuzz corpus: each through both forms of the machine.
TEST(ExecutionForm, BothFormsAgreeOnTheScriptFilesAndCorpora) {
    const std::filesystem::path root = SourceRoot();
    std::vector<std::filesystem::path> scripts = FilesUnder(root / "tests", ".vns");
    for (const auto& path : FilesUnder(root / "fuzz" / "corpus" / "script_text", "")) scripts.push_back(path);
    // A wrong root would yield no files and let the loops below pass without testing anything, so
    // a minimum number is demanded first.
    ASSERT_GE(scripts.size(), 15u) << root.string();
    for (const auto& path : scripts) {
        SCOPED_TRACE(path.string());
        const std::string source = ReadFile(path);
        for (const int mode : {kScriptTextCallbackMode, kScriptTextNormalMode}) {
            Program program;
            std::vector<std::string> messages;
            // Corpus files may be invalid, and a script can compile in one mode and not in the
            // other. A source that does not compile is skipped for that mode without a failure.
            if (CompileScriptText(source, program, messages, nullptr, mode)) test::ExpectBothFormsAgree(program);
        }
    }
    const std::vector<std::filesystem::path> documents = FilesUnder(root / "fuzz" / "corpus" / "steps", "");
    ASSERT_FALSE(documents.empty());
    for (const auto& path : documents) {
        SCOPED_TRACE(path.string());
        Program program;
        std::vector<std::string> messages;
        if (CompileSteps(ReadFile(path), program, messages)) test::ExpectBothFormsAgree(program);
    }
}

// Hand-built programs at the edges: an endless loop under every step limit, calls at a block's end,
// the runaway join, backward conditional jumps, unreachable code and fall-through into a jump target.
TEST(ExecutionForm, BothFormsAgreeOnHandBuiltEdges) {
    // These ids go into call operands together with an argument count: 0 for the tick count, 2 for
    // the power function.
    const auto tick = static_cast<std::uint16_t>(BuiltinId::UtilityGetTickCount);
    const auto pow = static_cast<std::uint16_t>(BuiltinId::MathPow);
    // In the countdown row, i starts at 5, and JumpIfFalse returns to instruction 2 until i is 0,
    // after five passes; the Jump to 13 then skips the unreachable pair and the result is 0. In
    // the mixed row, the jump goes to 16, the instruction that follows it anyway, so the
    // comparison runs but cannot change the outcome. Its text and real operands take the joined
    // load, add and compare operations away from plain integers.
    const struct {
        const char* name;
        Program program;
    } kRows[] = {
        {"endless counter", HandBuiltProgram({{OpCode::CallBuiltin, MakeCallOperand(tick, 0)}, {OpCode::Pop},
                                              {OpCode::Jump, 0}, {OpCode::Halt}})},
        {"fall into a loop head, loop back by JumpIfFalse",
         HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::StoreLocal, 0},              // i = 5
                           {OpCode::LoadLocal, 0}, {OpCode::PushConst, 1}, {OpCode::Sub}, // 2: i = i - 1
                           {OpCode::StoreLocal, 0}, {OpCode::LoadLocal, 0}, {OpCode::PushConst, 2},
                           {OpCode::Equal}, {OpCode::JumpIfFalse, 2},                     // until i == 0
                           {OpCode::Jump, 13}, {OpCode::Halt}, {OpCode::Pop},            // 11, 12 unreachable
                           {OpCode::LoadLocal, 0}, {OpCode::Halt}},
                          {Value::Integer(5), Value::Integer(1), Value::Integer(0)}, 1)},
        {"calls back to back", HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::PushConst, 1},
                                                 {OpCode::CallBuiltin, MakeCallOperand(pow, 2)},
                                                 {OpCode::CallBuiltin, MakeCallOperand(tick, 0)}, {OpCode::Add},
                                                 {OpCode::Halt}},
                                                {Value::Integer(2), Value::Real(0.5)})},
        {"mixed types through every fused shape",
         HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::StoreLocal, 0}, {OpCode::PushConst, 1},
                           {OpCode::StoreLocal, 1}, {OpCode::LoadLocal, 0}, {OpCode::LoadLocal, 1}, {OpCode::Add},
                           {OpCode::StoreLocal, 2}, {OpCode::LoadLocal, 2}, {OpCode::PushConst, 2}, {OpCode::Add},
                           {OpCode::StoreLocal, 2}, {OpCode::LoadLocal, 2}, {OpCode::LoadLocal, 2},
                           {OpCode::Less}, {OpCode::JumpIfFalse, 16}, {OpCode::LoadLocal, 2}, {OpCode::Halt}},
                          {Value::Text(u"ab"), Value::Real(1.5), Value::Text(u"c")}, 3)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        test::ExpectBothFormsAgree(row.program);
    }
}

TEST(ExecutionForm, TheMeasuredSequencesAreFused) {
    // In the form text, the number after a bar is how many original instructions the block covers.
    // The loop head "|4 LocalLocalJump_Less 2,0,8" replaces four: load i, load n, compare, jump if
    // false. Locals are numbered by first use, so n, s and i are 0, 1 and 2. Jump targets count
    // operations of the form, not instructions: 8 is the ninth operation, Single_LoadLocal 1.
    // Set_StoreLocal names the constant first and the local second, and Control_Enter ends a block
    // that falls through into the next.
    const struct {
        const char* source;
        const char* form;
    } kRows[] = {
        // n = 10; s = 0; for (i = 0; i < n; i = i + 1) s = s + i; s
        {"n = 10; s = 0; for (i = 0; i < n; i = i + 1) s = s + i; s;",
         "|6 Set_StoreLocal 0,0; Set_StoreLocal 1,1; Set_StoreLocal 2,2; Control_Enter; "
         "|4 LocalLocalJump_Less 2,0,8; |9 LocalLocalStore_Add 1,2,1; LocalConstStore_Add 2,3,2; Single_Jump 4; "
         "|2 Single_LoadLocal 1; Single_Halt; Control_Trap"},
        {"x = 0; y = 1; if (x == \"a\") x = 1; else if (y) x = 2; UtilityPrint(x);",
         "|8 Set_StoreLocal 0,0; Set_StoreLocal 1,1; LocalConstJump_Equal 0,2,5; |3 Set_StoreLocal 3,0; "
         "Single_Jump 8; |2 Test_JumpIfFalse 1,8; |2 Set_StoreLocal 4,0; Control_Enter; |2 Single_LoadLocal 0; "
         "Single_CallBuiltin 21889025; |1 Single_Halt; Control_Trap"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.source);
        const Program program = CompiledText(row.source);
        // The form is dereferenced below, so the test has to stop here if verification produced
        // none.
        ASSERT_TRUE(program.executionForm);
        EXPECT_EQ(DescribeExecutionForm(*program.executionForm), row.form);
    }
}

TEST(ExecutionForm, OnlyAVerifiedProgramHasOne) {
    Program program = HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::Halt}}, {Value::Integer(3)});
    // Building a program by hand does not create a form; that happens during verification.
    EXPECT_FALSE(program.executionForm);
    std::vector<std::string> problems;
    ASSERT_TRUE(VerifyProgram(program, problems));
    ASSERT_TRUE(program.executionForm);
    EXPECT_TRUE(program.executionForm->Matches(program));

    // A copy shares it; a program that fails verification loses it.
    const Program copy = program;
    EXPECT_EQ(copy.executionForm, program.executionForm);
    // A Pop as the first instruction finds nothing on the stack, which makes the program invalid.
    // Until it is verified again the old form stays attached, and Matches is what tells that it no
    // longer fits.
    program.instructions.insert(program.instructions.begin(), Instruction(OpCode::Pop));
    EXPECT_FALSE(program.executionForm->Matches(program));
    EXPECT_FALSE(VerifyProgram(program, problems));
    EXPECT_FALSE(program.executionForm);
}

TEST(ExecutionForm, AProgramChangedSinceItsFormRunsItsInstructions) {
    Program program = HandBuiltProgram({{OpCode::PushConst, 0}, {OpCode::Halt}}, {Value::Integer(3)});
    std::vector<std::string> problems;
    ASSERT_TRUE(VerifyProgram(program, problems));
    // The program is deliberately not verified again, so the form still describes the old
    // instructions. Running that form would return 3; the changed instructions load constant 1 and
    // return 4.
    program.constants.push_back(Value::Integer(4));
    program.instructions = {{OpCode::PushConst, 1}, {OpCode::Halt}};
    ExecutionContext context;
    ExecutionResult result;
    ExecuteProgram(result, program, context);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.result, Value::Integer(4));
}

TEST(ExecutionForm, TextJoinsGrowInPlaceWithTheSameResult) {
    // The expected text of the first row: 2000 joins of two units, 4000 units in the end.
    std::u16string long_;
    for (int i = 0; i < 2000; ++i) long_ += u"xy";
    // Growing a text in place must not disturb another use of it. In "t = t + t" the text being
    // extended is also the one appended. In the third row t becomes "cab" and then "cab" + "d" +
    // "cab". In the last, u still has to be "ab" after t has grown to "abc", which gives "ababc".
    const struct {
        const char* source;
        Value expected;
    } kRows[] = {
        {"t = \"\"; for (i = 0; i < 2000; i = i + 1) t = t + \"xy\"; t;", Value::Text(long_)},
        {"t = \"ab\"; t = t + t; t = t + t; t;", Value::Text(u"abababab")},
        {"t = \"ab\"; t = \"c\" + t; t = t + \"d\" + t; t;", Value::Text(u"cabdcab")},
        {"t = \"ab\"; u = t; t = t + \"c\"; u + t;", Value::Text(u"ababc")},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.source);
        const Program program = CompiledText(row.source);
        ExecutionContext context;
        ExecutionResult result;
        ExecuteProgram(result, program, context);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.result, row.expected);
        // The run above checks the value itself; this one checks that the plain instructions and
        // the form agree on it.
        test::ExpectBothFormsAgree(program);
    }
}

}  // namespace
}  // namespace vn::scripting
