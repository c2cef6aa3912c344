/*
 * Compiles small scripts and compares the resulting program as a readable listing, along with its
 * constants, locals and line table. Each source runs through the whole path from text to
 * instructions, and the listings in the first test are also passed to the bytecode verifier, so an
 * expected listing cannot be wrong in a way the verifier rejects. Two modes matter throughout:
 * normal mode discards the value of an expression statement, while call-back mode leaves one value
 * on the stack at Halt. The closing tests cover calls without a line table and compilation on
 * several threads at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Scripting/BytecodeVerifier.h"
#include "Scripting/ScriptConstants.h"
#include "ScriptTextTestSupport.h"
#include "Support/SpinLatch.h"
#include "ValuePrinting.h"

namespace vn::scripting {
namespace {

using test::CompileText;
using test::Compiled;
using test::Listing;

// In a listing, the number after PushConst or a local opcode is an index and not a value, and a
// jump's number is the index of its target instruction, counted from 0. In "if (1) 2; else 3;"
// JumpIfFalse 5 lands on the push of 3 and Jump 7 on Halt. Call-back mode drops the Pop of a last
// top-level expression statement; otherwise it adds a constant to push, as after "x = 5;" or "{ 7;
// }". And and Or are plain two-operand instructions, so both sides are always evaluated.
TEST(ScriptTextCompiler, EmitsCodeForEachConstruct) {
    const struct {
        std::string_view source;
        int mode;
        std::string_view listing;
    } kRows[] = {
        {"", kScriptTextNormalMode, "Halt"},
        {" ;; // only a comment\n /* and another */ ;", kScriptTextNormalMode, "Halt"},
        {"", kScriptTextCallbackMode, "PushConst 0; Halt"},
        {"x = 1;", kScriptTextNormalMode, "PushConst 0; StoreLocal 0; Halt"},
        {"1 + 2;", kScriptTextNormalMode, "PushConst 0; PushConst 1; Add; Pop; Halt"},
        // Call-back mode: the last top-level expression statement's value is the result.
        {"1 + 2;", kScriptTextCallbackMode, "PushConst 0; PushConst 1; Add; Halt"},
        {"1 + 2;;", kScriptTextCallbackMode, "PushConst 0; PushConst 1; Add; Halt"},
        {"1; {}", kScriptTextCallbackMode, "PushConst 0; Halt"},
        {"x = 5;", kScriptTextCallbackMode, "PushConst 0; StoreLocal 0; PushConst 1; Halt"},
        {"{ 7; }", kScriptTextCallbackMode, "PushConst 0; Pop; PushConst 1; Halt"},
        {"7; x = 1;", kScriptTextCallbackMode, "PushConst 0; Pop; PushConst 1; StoreLocal 0; PushConst 2; Halt"},
        {"if (true) 7;", kScriptTextCallbackMode, "PushConst 0; JumpIfFalse 4; PushConst 1; Pop; PushConst 2; Halt"},
        // Precedence and associativity.
        {"1 + 2 * 3;", kScriptTextNormalMode, "PushConst 0; PushConst 1; PushConst 2; Mul; Add; Pop; Halt"},
        {"(1 + 2) * 3;", kScriptTextNormalMode, "PushConst 0; PushConst 1; Add; PushConst 2; Mul; Pop; Halt"},
        {"1 << 2 + 1;", kScriptTextNormalMode, "PushConst 0; PushConst 1; PushConst 2; Add; ShiftLeft; Pop; Halt"},
        {"1 < 2 == 1 < 2;", kScriptTextNormalMode,
         "PushConst 0; PushConst 1; Less; PushConst 2; PushConst 3; Less; Equal; Pop; Halt"},
        {"x = 1; !x == x;", kScriptTextNormalMode,
         "PushConst 0; StoreLocal 0; LoadLocal 0; Not; LoadLocal 0; Equal; Pop; Halt"},
        {"- 2 * 3;", kScriptTextNormalMode, "PushConst 0; Negate; PushConst 1; Mul; Pop; Halt"},
        {"1 - 2 - 3;", kScriptTextNormalMode, "PushConst 0; PushConst 1; Sub; PushConst 2; Sub; Pop; Halt"},
        {"8 / 4 / 2;", kScriptTextNormalMode, "PushConst 0; PushConst 1; Div; PushConst 2; Div; Pop; Halt"},
        {"--1; !!1; ~-1;", kScriptTextNormalMode,
         "PushConst 0; Negate; Negate; Pop; PushConst 1; Not; Not; Pop; PushConst 2; Negate; BitNot; Pop; Halt"},
        {"1 || 2 && 3 | 4 ^ 5 & 6 == 7 < 8 << 9 + 10 * 11;", kScriptTextNormalMode,
         "PushConst 0; PushConst 1; PushConst 2; PushConst 3; PushConst 4; PushConst 5; PushConst 6; PushConst 7; "
         "PushConst 8; PushConst 9; PushConst 10; Mul; Add; ShiftLeft; Less; Equal; BitAnd; BitXor; BitOr; And; Or; "
         "Pop; Halt"},
        {"1 * 2 + 3 << 4 < 5 == 6 & 7 ^ 8 | 9 && 10 || 11;", kScriptTextNormalMode,
         "PushConst 0; PushConst 1; Mul; PushConst 2; Add; PushConst 3; ShiftLeft; PushConst 4; Less; PushConst 5; "
         "Equal; PushConst 6; BitAnd; PushConst 7; BitXor; PushConst 8; BitOr; PushConst 9; And; PushConst 10; Or; "
         "Pop; Halt"},
        {"1 != 2; 1 <= 2; 1 > 2; 1 >= 2; 1 >> 2; 1 - 2;", kScriptTextNormalMode,
         "PushConst 0; PushConst 1; NotEqual; Pop; PushConst 2; PushConst 3; LessEqual; Pop; PushConst 4; PushConst 5; "
         "Greater; Pop; PushConst 6; PushConst 7; GreaterEqual; Pop; PushConst 8; PushConst 9; ShiftRight; Pop; "
         "PushConst 10; PushConst 11; Sub; Pop; Halt"},
        // Calls: arguments left to right, then the call.
        {"MathMax(1, 2 + 3);", kScriptTextNormalMode,
         "PushConst 0; PushConst 1; PushConst 2; Add; CallBuiltin MathMax/2; Pop; Halt"},
        {"x = MathGetPi();", kScriptTextNormalMode, "CallBuiltin MathGetPi/0; StoreLocal 0; Halt"},
        // if / else if / else: both exits jump past the last branch.
        {"a = 1; c = 1; if (a) MathGetPi(); else if (c) MathGetE(); else MathAbs(c);", kScriptTextNormalMode,
         "PushConst 0; StoreLocal 0; PushConst 1; StoreLocal 1; "
         "LoadLocal 0; JumpIfFalse 9; CallBuiltin MathGetPi/0; Pop; Jump 17; "
         "LoadLocal 1; JumpIfFalse 14; CallBuiltin MathGetE/0; Pop; Jump 17; "
         "LoadLocal 1; CallBuiltin MathAbs/1; Pop; Halt"},
        {"if (1) 2;", kScriptTextNormalMode, "PushConst 0; JumpIfFalse 4; PushConst 1; Pop; Halt"},
        {"if (1) 2; else 3;", kScriptTextNormalMode,
         "PushConst 0; JumpIfFalse 5; PushConst 1; Pop; Jump 7; PushConst 2; Pop; Halt"},
        {"if (1) 2; else if (3) 4;", kScriptTextNormalMode,
         "PushConst 0; JumpIfFalse 5; PushConst 1; Pop; Jump 9; PushConst 2; JumpIfFalse 9; PushConst 3; Pop; Halt"},
        // The else belongs to the nearest if.
        {"if (1) if (2) 3; else 4;", kScriptTextNormalMode,
         "PushConst 0; JumpIfFalse 9; PushConst 1; JumpIfFalse 7; PushConst 2; Pop; Jump 9; PushConst 3; Pop; Halt"},
        {"if (1) { if (2) 3; } else 4;", kScriptTextNormalMode,
         "PushConst 0; JumpIfFalse 7; PushConst 1; JumpIfFalse 6; PushConst 2; Pop; Jump 9; PushConst 3; Pop; Halt"},
        // for: the step clause runs after the body, before the jump back to the condition.
        {"for (i = 0; i < 3; i = i + 1) MathAbs(i);", kScriptTextNormalMode,
         "PushConst 0; StoreLocal 0; LoadLocal 0; PushConst 1; Less; JumpIfFalse 14; "
         "LoadLocal 0; CallBuiltin MathAbs/1; Pop; LoadLocal 0; PushConst 2; Add; StoreLocal 0; Jump 2; Halt"},
        {"for (i = 0; i; j = 1) ;", kScriptTextNormalMode,
         "PushConst 0; StoreLocal 0; LoadLocal 0; JumpIfFalse 7; PushConst 1; StoreLocal 1; Jump 2; Halt"},
        // A block opens no scope; an empty statement emits nothing.
        {"{ x = 1; { y = x; } } ; x;", kScriptTextNormalMode,
         "PushConst 0; StoreLocal 0; LoadLocal 0; StoreLocal 1; LoadLocal 0; Pop; Halt"},
        // Names are case-sensitive; assignment to an existing name reuses its local.
        {"Count = 1; count = 2; Count = 3;", kScriptTextNormalMode,
         "PushConst 0; StoreLocal 0; PushConst 1; StoreLocal 1; PushConst 2; StoreLocal 0; Halt"},
        // A named constant always wins over a variable of the same name.
        {"SnapPosition.Right = 5; SnapPosition.Right;", kScriptTextNormalMode,
         "PushConst 0; StoreLocal 0; PushConst 1; Pop; Halt"},
        {"a.b = 1; a.b;", kScriptTextNormalMode, "PushConst 0; StoreLocal 0; LoadLocal 0; Pop; Halt"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.source);
        const Compiled compiled = CompileText(row.source, row.mode);
        // A failed compile ends the test here with its first message; the guard avoids indexing an
        // empty list when there is none.
        ASSERT_TRUE(compiled.ok) << (compiled.messages.empty() ? "" : compiled.messages[0]);
        EXPECT_TRUE(compiled.messages.empty());
        EXPECT_TRUE(compiled.diagnostics.empty());
        EXPECT_EQ(Listing(compiled.program), row.listing);
        // The line table runs parallel to the instructions, one entry for each, including Halt.
        EXPECT_EQ(compiled.lines.size(), compiled.program.instructions.size());
        std::vector<std::string> problems;
        // Checks the same program on its own terms, so that a listing which matches but breaks a
        // rule of the verifier still fails.
        EXPECT_TRUE(VerifyProgram(compiled.program, problems)) << (problems.empty() ? "" : problems[0]);
    }
}

// Each literal adds its own constant even when an equal one exists, so "1; 1;" gives two entries,
// and a named constant is stored as its value each time it is used. Strings change from UTF-8 to
// UTF-16 here, where the invalid byte 0xFF becomes U+FFFD. The smallest integer has to be written
// as -9223372036854775807 - 1, because its digits alone exceed the largest literal; the negation
// and subtraction stay in the code, leaving only the two constants.
TEST(ScriptTextCompiler, KeepsOneConstantPerLiteral) {
    const struct {
        std::string_view source;
        std::vector<Value> constants;
        std::vector<std::u16string> locals;
    } kRows[] = {
        {"x = 1;", {Value::Integer(1)}, {u"x"}},
        {"1; 1;", {Value::Integer(1), Value::Integer(1)}, {}},
        {"x = 1.5; y = 0.25;", {Value::Real(1.5), Value::Real(0.25)}, {u"x", u"y"}},
        {"t = \"caf\xC3\xA9 \xF0\x9F\x98\x80\";", {Value::Text(u"caf\u00e9 \U0001F600")}, {u"t"}},
        {"t = \"a\\tb\\qc\\\nd\";", {Value::Text(u"a\tbqcd")}, {u"t"}},
        {"t = \"bad \xFF\";", {Value::Text(u"bad \uFFFD")}, {u"t"}},
        {"b = true; c = false;", {Value::Bool(true), Value::Bool(false)}, {u"b", u"c"}},
        {"m = 9223372036854775807; h = 0x7FFFFFFFFFFFFFFF;",
         {Value::Integer(INT64_MAX), Value::Integer(INT64_MAX)},
         {u"m", u"h"}},
        {"n = -9223372036854775807 - 1;", {Value::Integer(INT64_MAX), Value::Integer(1)}, {u"n"}},
        {"v = SnapPosition.Right; w = FileNotify.Security; w2 = FileNotify.Security;",
         {Value::Integer(ScriptConstantValue("SnapPosition.Right")), Value::Integer(256), Value::Integer(256)},
         {u"v", u"w", u"w2"}},
        {"i = 007; j = 0x1f;", {Value::Integer(7), Value::Integer(31)}, {u"i", u"j"}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.source);
        // No mode is given and the rows rely on the default being normal mode. Call-back mode
        // would add one more constant for the result of "x = 1;".
        const Compiled compiled = CompileText(row.source);
        ASSERT_TRUE(compiled.ok) << (compiled.messages.empty() ? "" : compiled.messages[0]);
        EXPECT_EQ(compiled.program.constants, row.constants);
        EXPECT_EQ(compiled.program.localNames, row.locals);
        EXPECT_TRUE(compiled.program.pluginCalls.empty());
        EXPECT_FALSE(compiled.program.generatedByMacroRecorder);
    }
}

TEST(ScriptTextCompiler, PacksBuiltinIndexAndArgumentCount) {
    const Compiled compiled = CompileText("StringGetSubstring(\"abc\", 1, 2);");
    ASSERT_TRUE(compiled.ok);
    // The three arguments are pushed by instructions 0 to 2, which puts the call at 3. at() throws
    // if the program is shorter, so the test fails instead of reading past the end.
    const Instruction call = compiled.program.instructions.at(3);
    EXPECT_EQ(call.Op(), OpCode::CallBuiltin);
    // The index is looked up by name, so the test still holds when builtins are added or
    // reordered.
    EXPECT_EQ(call.operand >> 16, *FindBuiltin("StringGetSubstring"));
    EXPECT_EQ(call.operand & 0xFFFF, 3u);
}

// Entries count lines from 0, unlike tokens and diagnostics, which count from 1: "\n\n7;" gives 2.
// Instructions get the line where their statement starts, so the condition of the for loop has
// entry 0 although it is written on the second line. Halt belongs to no statement and has no
// position.
TEST(ScriptTextCompiler, RecordsTheLineOfEachInstruction) {
    constexpr std::uint16_t N = kNoSourcePosition;
    const struct {
        std::string_view source;
        std::vector<std::uint16_t> lines;
    } kRows[] = {
        {"x = 1;", {0, 0, N}},
        {"", {N}},
        {"7;", {0, 0, N}},
        {"\n\n7;", {2, 2, N}},
        // Call-back mode's removed Pop takes its entry along; the result push has none.
        {"x = 1;\nx;", {0, 0, 1, N}},
        {"x = 1;\n"            // line 1
         "if (x)\n"            // 2
         "  y = 2;\n"          // 3
         "else if (x == 2)\n"  // 4
         "  y = 3;\n"          // 5
         "else\n"              // 6
         "  y = 4;\n",         // 7
         {0, 0,                 // x = 1
          1, 1,                 // test x
          2, 2,                 // y = 2
          1,                    // the jump before the else belongs to the if
          3, 3, 3, 3,           // the else if's test
          4, 4,                 // y = 3
          3,                    // its jump carries the else if's line
          6, 6,                 // y = 4
          N}},
        {"for (i = 0;\n"   // 1
         "     i < 3;\n"   // 2
         "     i = i + 1)\n"
         "  y = i;\n",     // 4
         {0, 0,            // i = 0
          0, 0, 0, 0,      // condition and exit
          3, 3,            // the body
          0, 0, 0, 0,      // the step clause carries the for's line
          0,               // jump back
          N}},
        {"x = \"a\nb\";\ny = 1;", {0, 0, 2, 2, N}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.source);
        const Compiled compiled = CompileText(row.source, row.source == "x = 1;\nx;" ? kScriptTextCallbackMode
                                                                                       : kScriptTextNormalMode);
        ASSERT_TRUE(compiled.ok) << (compiled.messages.empty() ? "" : compiled.messages[0]);
        EXPECT_EQ(compiled.lines, row.lines) << Listing(compiled.program);
    }
}

TEST(ScriptTextCompiler, ClampsLinesPastTheTableButReportsTheTrueLine) {
    const std::string lines(69999, '\n');
    Compiled compiled = CompileText(lines + "x = 1;");
    ASSERT_TRUE(compiled.ok);
    EXPECT_EQ(compiled.lines, (LineTable{65534, 65534, kNoSourcePosition}));

    compiled = CompileText(lines + "x = $;");
    ASSERT_FALSE(compiled.ok);
    ASSERT_EQ(compiled.diagnostics.size(), 1u);
    EXPECT_EQ(compiled.diagnostics[0].line, 70000u);
    EXPECT_EQ(compiled.messages[0], "Line 70000: Unexpected character \"$\".");
}

TEST(ScriptTextCompiler, EmptiesTheLineTableFirstAndWorksWithoutOne) {
    Program program;
    std::vector<std::string> messages;
    // Starts with old entries on purpose: the compiler must replace them, not append to them.
    LineTable lines{1, 2, 3};
    ASSERT_TRUE(CompileScriptText("x = 1;", program, messages, nullptr, kScriptTextNormalMode, &lines));
    EXPECT_EQ(lines, (LineTable{0, 0, kNoSourcePosition}));

    Program second;
    // Leaves out the trailing arguments, so this compiles in normal mode with no line table. A
    // loop is used because its jump targets must come out right without one.
    ASSERT_TRUE(CompileScriptText("for (i = 0; i < 2; i = i + 1) x = i;", second, messages));
    EXPECT_EQ(Listing(second),
              "PushConst 0; StoreLocal 0; LoadLocal 0; PushConst 1; Less; JumpIfFalse 13; LoadLocal 0; "
              "StoreLocal 1; LoadLocal 0; PushConst 2; Add; StoreLocal 0; Jump 2; Halt");
    EXPECT_TRUE(messages.empty());
}

// The sources take different paths: a loop with a call and a named constant, strings with a nested
// if, and one that is meant to fail, so that reporting an error is also exercised in parallel.
TEST(ScriptTextCompiler, CompilesOnSeveralThreadsAtOnce) {
    const std::string_view sources[] = {
        "s = 0; for (i = 0; i < 10; i = i + 1) if (i & 1) s = s + MathAbs(i); else s = s - FileNotify.Size; s;",
        "t = \"a\"; if (t == \"a\") t = t + \"b\"; else if (1) t = 1; t;",
        "x = ;",
    };
    // Compiled on this thread before any other starts, to serve as the answer each thread must
    // reproduce.
    std::vector<Compiled> expected;
    for (const std::string_view source : sources) expected.push_back(CompileText(source, kScriptTextCallbackMode));

    constexpr int kThreads = 6;
    vn::testing::SpinLatch gate(kThreads);
    // Sized before the threads start and never resized after that. Each thread appends only to its
    // own inner vector, so no lock is needed.
    std::vector<std::vector<Compiled>> results(kThreads);
    std::vector<std::thread> threads;
    // The thread number is captured by value because t changes as the loop goes on; everything
    // else is captured by reference and outlives the threads, which are joined below.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Lets no thread begin until all six are ready; otherwise the first could finish
            // before the last has started.
            gate.ArriveAndWait();
            for (int round = 0; round < 20; ++round)
                for (const std::string_view source : sources)
                    results[t].push_back(CompileText(source, kScriptTextCallbackMode));
        });
    // Must come before the results are read, and before the vectors the threads refer to are
    // destroyed.
    for (std::thread& thread : threads) thread.join();
    for (const auto& perThread : results) {
        // 20 rounds of 3 sources make 60 results per thread. The 20 is the round count in the
        // thread body, and the two must change together.
        ASSERT_EQ(perThread.size(), 20 * std::size(sources));
        for (std::size_t i = 0; i < perThread.size(); ++i) {
            // Results are stored source by source within each round, so the remainder gives the
            // source: result 4 is the second source in the second round.
            const Compiled& want = expected[i % std::size(sources)];
            EXPECT_EQ(perThread[i].ok, want.ok);
            EXPECT_EQ(Listing(perThread[i].program), Listing(want.program));
            EXPECT_EQ(perThread[i].program.constants, want.program.constants);
            // For the failing source this is the comparison that counts: the same error must be
            // found at the same place on each thread.
            EXPECT_EQ(perThread[i].diagnostics, want.diagnostics);
        }
    }
}

}  // namespace
}  // namespace vn::scripting
