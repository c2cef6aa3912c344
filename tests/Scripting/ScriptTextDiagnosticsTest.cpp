/*
 * Feeds short script texts to the compiler and pins down what it reports: the code, line, column
 * and arguments of a failure, the English message built from them, and the limits at which correct
 * text is refused. Most tests walk a table of rows, compile each source with CompileText and
 * compare the result; ExpectOneDiagnostic holds the checks shared by the failing cases. Where a
 * source must compile, the outcome is judged by the verifier, the instruction listing or the
 * recorded plugin calls. The plugin tests keep a fake host alive as a local while they compile,
 * and the last test depends on no provider being left registered.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Scripting/BytecodeVerifier.h"
#include "ScriptTextTestSupport.h"

namespace vn::scripting {
namespace {

using test::CompileText;
using test::Compiled;
using test::FakePluginHost;
using test::Listing;

// Builds long or deeply nested sources. A count of zero or less gives an empty string.
std::string Repeat(std::string_view text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

struct ExpectedDiagnostic {
    std::uint16_t code;
    std::uint32_t line;
    std::uint32_t column;
    std::vector<std::string> arguments;
};

// The ASSERT checks come first because the later lines index element 0 of both lists. A failing
// ASSERT returns from this helper only, so a table loop that calls it still goes on to its next
// row.
void ExpectOneDiagnostic(const Compiled& compiled, const ExpectedDiagnostic& expected) {
    ASSERT_FALSE(compiled.ok) << Listing(compiled.program);
    ASSERT_EQ(compiled.messages.size(), 1u);
    ASSERT_EQ(compiled.diagnostics.size(), 1u) << compiled.messages[0];
    const Diagnostic& diagnostic = compiled.diagnostics[0];
    EXPECT_EQ(diagnostic.code, expected.code) << compiled.messages[0];
    EXPECT_EQ(diagnostic.line, expected.line);
    EXPECT_EQ(diagnostic.column, expected.column);
    EXPECT_EQ(diagnostic.arguments, expected.arguments);
    // Ties the two outputs together: the text a user sees must be exactly what formatting the
    // structured diagnostic gives, line prefix included.
    EXPECT_EQ(compiled.messages[0], FormatDiagnosticWithLine(diagnostic));
}

// Lines and columns start at 1, and a problem at the end of the text is placed one past the last
// character: "x = 1" has five characters, so the missing ';' is at column 6. A character outside
// the basic plane takes two columns. In the row with the quoted four-byte character, the quote is
// at 5, the character fills 6 and 7, the closing quote is 8, the space 9 and the $ 10. A tab or a
// lone CR takes one column.
TEST(ScriptTextDiagnostics, ReportsTheFirstProblemAtItsToken) {
    const struct {
        std::string_view source;
        ExpectedDiagnostic expected;
    } kRows[] = {
        // 1: a required token is missing; the position is the token found instead.
        {"x = 1", {1, 1, 6, {"';'"}}},
        {"x = 1 y = 2;", {1, 1, 7, {"';'"}}},
        {"1 = 2;", {1, 1, 3, {"';'"}}},
        {"MathAbs(1) = 2;", {1, 1, 12, {"';'"}}},
        {"if x", {1, 1, 4, {"'('"}}},
        {"if (1 x", {1, 1, 7, {"')'"}}},
        {"for i", {1, 1, 5, {"'('"}}},
        {"for (i 0", {1, 1, 8, {"'='"}}},
        {"for (i = 0 i", {1, 1, 12, {"';'"}}},
        {"for (i = 0; i < 1 i", {1, 1, 19, {"';'"}}},
        {"for (i = 0; i < 1; i = i + 1 ;", {1, 1, 30, {"')'"}}},
        {"{ x = 1;", {1, 1, 9, {"'}'"}}},
        {"MathAbs(1;", {1, 1, 10, {"')'"}}},
        {"x = (1 + 2;", {1, 1, 11, {"')'"}}},
        {"x = \"never closed;", {1, 1, 19, {"';'"}}},
        // 2: a for clause that is not an assignment.
        {"for (; i < 1; i = 1) ;", {2, 1, 6, {}}},
        {"for (i = 0; i < 1; 5) ;", {2, 1, 20, {}}},
        {"for (i = 0; i < 1; ) ;", {2, 1, 20, {}}},
        // 3: a name that is neither a constant nor an assigned variable.
        {"y = x + 1; x = 2;", {3, 1, 5, {"x"}}},
        {"x = x;", {3, 1, 5, {"x"}}},
        {"x == 1;", {3, 1, 1, {"x"}}},
        {"for (i = 0; i < 3; i = i + 1) y = x + 1; x = 1;", {3, 1, 35, {"x"}}},
        {"Count = 1; count;", {3, 1, 12, {"count"}}},
        {"SnapPosition.Lef;", {3, 1, 1, {"SnapPosition.Lef"}}},
        {"snapposition.left;", {3, 1, 1, {"snapposition.left"}}},
        // 4: no expression can start here.
        {"for (i = 0; ; i = 1) ;", {4, 1, 13, {}}},
        {"1 + ;", {4, 1, 5, {}}},
        {"else x;", {4, 1, 1, {}}},
        {"x = if;", {4, 1, 5, {}}},
        {"x = for;", {4, 1, 5, {}}},
        {"MathAbs(1,);", {4, 1, 11, {}}},
        {"MathMax(,1);", {4, 1, 9, {}}},
        {"();", {4, 1, 2, {}}},
        {"}", {4, 1, 1, {}}},
        {"x = ;", {4, 1, 5, {}}},
        {"+1;", {4, 1, 1, {}}},
        {"x = 1 + + 2;", {4, 1, 9, {}}},
        {"if (1) else 2;", {4, 1, 8, {}}},
        // 5: no such function (no plugin host in these rows).
        {"windowclose();", {5, 1, 1, {"windowclose"}}},
        {"x = 1 + NoSuchThing(1, 2);", {5, 1, 9, {"NoSuchThing"}}},
        // 6: wrong argument count, at the call's name.
        {"MathAbs();", {6, 1, 1, {"MathAbs", "0", "1", "1"}}},
        {"x = MathMax(1);", {6, 1, 5, {"MathMax", "1", "2", "2"}}},
        {"MathGetPi(1);", {6, 1, 1, {"MathGetPi", "1", "0", "0"}}},
        // 7: a bad character.
        {"a.b.c = 1;", {7, 1, 4, {"."}}},
        {"x = 1 % 2;", {7, 1, 7, {"%"}}},
        {"x = .5;", {7, 1, 5, {"."}}},
        {"x = 1.;", {7, 1, 6, {"."}}},
        {"x = a ? 1 : 2;", {7, 1, 7, {"?"}}},
        {"x = 'a';", {7, 1, 5, {"'"}}},
        {"x = \xC3\xA9;", {7, 1, 5, {"\xC3\xA9"}}},
        {"x $", {7, 1, 3, {"$"}}},
        {"\t$", {7, 1, 2, {"$"}}},
        // 9: a bad number, in either base.
        {"x = 9223372036854775808;", {9, 1, 5, {"9223372036854775808"}}},
        {"x = 99999999999999999999999;", {9, 1, 5, {"99999999999999999999999"}}},
        {"x = 0x8000000000000000;", {9, 1, 5, {"0x8000000000000000"}}},
        {"x = 0x;", {9, 1, 5, {"0x"}}},
        {"x = 0Xz;", {9, 1, 5, {"0X"}}},
        {"x = -9223372036854775808;", {9, 1, 6, {"9223372036854775808"}}},
        // 43: an unclosed comment, at its /* and the line where it opened.
        {"x = 1;\n/* open\n\nstill open", {43, 2, 1, {}}},
        {"a = 1;\n\n  /* open", {43, 3, 3, {}}},
        {"x = 1 /* open", {43, 1, 7, {}}},
        // Columns count UTF-16 units; lines count LFs only.
        {"x = \"\xC3\xA9\" $;", {7, 1, 9, {"$"}}},
        {"x = \"\xE2\x82\xAC\" $;", {7, 1, 9, {"$"}}},
        {"x = \"\xF0\x9F\x98\x80\" $;", {7, 1, 10, {"$"}}},
        {"/* \xF0\x9F\x98\x80\xF0\x9F\x98\x80 */ $", {7, 1, 12, {"$"}}},
        {"x = \"a\nb\" $;", {7, 2, 4, {"$"}}},
        {"x = 1;\r\ny = $;", {7, 2, 5, {"$"}}},
        {"x = 1;\ry = $;", {7, 1, 12, {"$"}}},
        // Only the first problem of a source is reported.
        {"x = 1;\ny = $;\nz = 1;\n\nw = 1\n", {7, 2, 5, {"$"}}},
        {"y = x;\nz = %;", {3, 1, 5, {"x"}}},
    };
    for (const auto& row : kRows) {
        // The rows share the same assertion lines, so the trace is what tells which source failed.
        SCOPED_TRACE(row.source);
        ExpectOneDiagnostic(CompileText(row.source), row.expected);
    }
}

TEST(ScriptTextDiagnostics, FormatsTheMessageWithItsLine) {
    const struct {
        // Must own its text, because one row is built by concatenation and a view would dangle
        // once that temporary is gone. The messages are all literals, so a view is enough for
        // them.
        std::string source;
        std::string_view message;
    } kRows[] = {
        {"x = 1", "Line 1: Expected ';' here."},
        {"\n\nfor (;;) ;", "Line 3: Expected an assignment, such as name = value;"},
        {"y = x;", "Line 1: \"x\" is read before anything is assigned to it."},
        {"x = ;", "Line 1: Expected a value or an expression here."},
        {"windowclose();", "Line 1: There's no function called \"windowclose\"."},
        {"MathAbs(1, 2);", "Line 1: Wrong number of arguments for \"MathAbs\": given 2, it takes 1."},
        {"x = 1 % 2;", "Line 1: Unexpected character \"%\"."},
        {"x = 0x;", "Line 1: The number \"0x\" is too large or incomplete."},
        {"x = " + Repeat("(", 127) + "1",
         "Line 1: This is nested too deeply. Break it up, for example by storing intermediate results in variables."},
        {"\n/* open", "Line 2: This /* comment is never closed with */."},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.source);
        const Compiled compiled = CompileText(row.source);
        // These ASSERTs stand in the test body itself, so a failure here ends the whole test and
        // the remaining rows are not run.
        ASSERT_FALSE(compiled.ok);
        ASSERT_EQ(compiled.messages.size(), 1u);
        EXPECT_EQ(compiled.messages[0], row.message);
    }
}

// The compiler adds to the lists it is given and must not clear them, so a caller can gather the
// results of several compilations in one place.
TEST(ScriptTextDiagnostics, AppendsToTheCallersListsAndWorksWithoutDiagnostics) {
    Program program;
    std::vector<std::string> messages{"earlier"};
    // Leaves out the diagnostics list, which is optional; the message must still arrive.
    ASSERT_FALSE(CompileScriptText("x = ;", program, messages));
    EXPECT_EQ(messages, (std::vector<std::string>{"earlier", "Line 1: Expected a value or an expression here."}));

    Program second;
    // Starts with one default entry so that finding the new diagnostic at index 1 proves it was
    // appended, not written over the old one.
    std::vector<Diagnostic> diagnostics(1);
    ASSERT_FALSE(CompileScriptText("$", second, messages, &diagnostics, kScriptTextCallbackMode));
    // "earlier", the message of the first compilation and the one for "$" make three.
    EXPECT_EQ(messages.size(), 3u);
    ASSERT_EQ(diagnostics.size(), 2u);
    EXPECT_EQ(diagnostics[1], Diagnostic(DiagnosticCode::UnexpectedCharacter, 1, 1, {"$"}));
}

// The last accepted row and the first refused one stand side by side. With 126 parentheses, the
// statement, its expression and the parentheses make 128 levels. One more is refused where level
// 129 would begin: at the 1 in column 128 for parentheses, but at the 127th sign itself for minus
// signs, since the operator is what adds the level.
TEST(ScriptTextDiagnostics, LimitsNestingTo128Levels) {
    const struct {
        std::string name;
        std::string source;
        bool ok;
        // Zero in a failing row means that the argument count error is expected instead. The other
        // formulas point at the token refused: the first argument of "MathAbs(" is at column 9 and
        // each "1, " is 3 wide, so the 257th is at 9 + 3 * 256 = 777. In the last row the pending
        // 1 before the + already holds a slot, so the 256th argument is the 257th value.
        std::uint32_t column;  // of the code 42 when it fails
    } kRows[] = {
        // A statement and its expression are two levels; each pair of parentheses adds one.
        {"126 parentheses", Repeat("(", 126) + "1" + Repeat(")", 126) + ";", true, 0},
        {"127 parentheses", Repeat("(", 127) + "1" + Repeat(")", 127) + ";", false, 128},
        {"126 parentheses assigned", "x = " + Repeat("(", 126) + "1" + Repeat(")", 126) + ";", true, 0},
        {"127 parentheses assigned", "x = " + Repeat("(", 127) + "1" + Repeat(")", 127) + ";", false, 132},
        // Each prefix operator adds one.
        {"126 minus signs", Repeat("-", 126) + "1;", true, 0},
        {"127 minus signs", Repeat("-", 127) + "1;", false, 127},
        {"126 mixed prefixes", Repeat("!~", 63) + "1;", true, 0},
        // Statements nest: 126 ifs, the inner statement and its expression make 128.
        {"126 ifs", Repeat("if (1) ", 126) + "2;", true, 0},
        {"127 ifs", Repeat("if (1) ", 127) + "2;", false, 7 * 127 + 1},
        {"128 blocks", Repeat("{", 128) + Repeat("}", 128), true, 0},
        {"129 blocks", Repeat("{", 129) + Repeat("}", 129), false, 129},
        // A call argument is a whole expression.
        {"126 nested calls", Repeat("MathAbs(", 126) + "1" + Repeat(")", 126) + ";", true, 0},
        {"127 nested calls", Repeat("MathAbs(", 127) + "1" + Repeat(")", 127) + ";", false, 8 * 127 + 1},
        // An else-if chain does not nest.
        {"long else-if chain", "x = 1; if (x == 0) x = 0;" + Repeat(" else if (x == 1) x = 1;", 2000) + " else x = 2;",
         true, 0},
        // Stack depth: 256 pending values are allowed, the 257th is refused before the count check.
        {"256 arguments", "MathAbs(" + Repeat("1, ", 255) + "1);", false, 0},
        {"257 arguments", "MathAbs(" + Repeat("1, ", 256) + "1);", false, 9 + 3 * 256},
        {"256 arguments in a statement that holds one more", "x = 1 + MathAbs(" + Repeat("1, ", 255) + "1);", false,
         17 + 3 * 255},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const Compiled compiled = CompileText(row.source);
        if (row.ok) {
            ASSERT_TRUE(compiled.ok) << (compiled.messages.empty() ? "" : compiled.messages[0]);
            std::vector<std::string> problems;
            // What the compiler accepts at its limits must also pass the verifier, so the two have
            // to be changed together.
            EXPECT_TRUE(VerifyProgram(compiled.program, problems)) << (problems.empty() ? "" : problems[0]);
            continue;
        }
        ASSERT_FALSE(compiled.ok);
        ASSERT_EQ(compiled.diagnostics.size(), 1u);
        if (row.column == 0) {
            // 256 arguments fit on the stack; the builtin then refuses the count.
            EXPECT_EQ(compiled.diagnostics[0].code, static_cast<std::uint16_t>(DiagnosticCode::ArgumentCount));
            EXPECT_EQ(compiled.diagnostics[0].arguments, (std::vector<std::string>{"MathAbs", "256", "1", "1"}));
            continue;
        }
        EXPECT_EQ(compiled.diagnostics[0].code, static_cast<std::uint16_t>(DiagnosticCode::NestedTooDeeply));
        EXPECT_EQ(compiled.diagnostics[0].column, row.column);
        EXPECT_TRUE(compiled.diagnostics[0].arguments.empty());
    }
}

// Listings show a plugin call as entry index/argument count, so "CallPlugin 1/1" is the second
// recorded call, made with one argument. Names match by exact case: plugsum is unknown although
// PlugSum exists.
TEST(ScriptTextDiagnostics, ResolvesPluginBuiltinsThroughThePluginHost) {
    using Entry = FakePluginHost::Entry;
    // Each Entry gives the lookup result, the minimum and maximum argument counts, and the text
    // that code 8 reports as its second argument. The host is not passed to CompileText, so it has
    // to stay in scope for as long as the test compiles. The MathAbs entry is a decoy: if the host
    // were consulted for it, the listing would show CallPlugin instead of CallBuiltin.
    FakePluginHost host({
        {"PlugSum", Entry{PluginBuiltinLookup::Found, 1, 3, ""}},
        {"PlugNone", Entry{PluginBuiltinLookup::Found, 0, 0, ""}},
        {"PlugAway", Entry{PluginBuiltinLookup::Unavailable, 0, 0, "Away Plugin"}},
        {"MathAbs", Entry{PluginBuiltinLookup::Found, 0, 9, ""}},
    });
    const struct {
        std::string_view source;
        std::string_view listing;  // empty when it fails
        ExpectedDiagnostic expected;
    } kRows[] = {
        {"PlugSum(1);", "PushConst 0; CallPlugin 0/1; Pop; Halt", {}},
        {"x = PlugSum(1, 2, 3) + PlugSum(4);",
         "PushConst 0; PushConst 1; PushConst 2; CallPlugin 0/3; PushConst 3; CallPlugin 1/1; Add; StoreLocal 0; Halt",
         {}},
        {"PlugNone();", "CallPlugin 0/0; Pop; Halt", {}},
        // A builtin of the table is never asked of the plugin host.
        {"MathAbs(1);", "PushConst 0; CallBuiltin MathAbs/1; Pop; Halt", {}},
        {"PlugSum();", "", {6, 1, 1, {"PlugSum", "0", "1", "3"}}},
        {"x = PlugSum(1, 2, 3, 4);", "", {6, 1, 5, {"PlugSum", "4", "1", "3"}}},
        {"x = 1;\n  PlugAway(x);", "", {8, 2, 3, {"PlugAway", "Away Plugin"}}},
        {"plugsum(1);", "", {5, 1, 1, {"plugsum"}}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.source);
        const Compiled compiled = CompileText(row.source);
        if (row.listing.empty()) {
            // Rows that compile leave their expectation empty, and it is not read for them.
            ExpectOneDiagnostic(compiled, row.expected);
            continue;
        }
        ASSERT_TRUE(compiled.ok) << (compiled.messages.empty() ? "" : compiled.messages[0]);
        EXPECT_EQ(Listing(compiled.program), row.listing);
    }

    // Every call gets its own entry, stored as the host filled it.
    const Compiled twice = CompileText("PlugSum(1); PlugSum(2);");
    ASSERT_TRUE(twice.ok);
    ASSERT_EQ(twice.program.pluginCalls.size(), 2u);
    // Two calls to the same function are not merged into one entry, yet the entries compare equal
    // because the number of arguments passed is kept in the instruction's operand, not in the
    // entry.
    EXPECT_EQ(twice.program.pluginCalls[0], twice.program.pluginCalls[1]);
    EXPECT_EQ(twice.program.pluginCalls[0].builtinName, "PlugSum");
    EXPECT_EQ(twice.program.pluginCalls[0].pluginId, "test.plugin");
    EXPECT_EQ(twice.program.pluginCalls[0].catalogueGeneration, 7u);
    EXPECT_EQ(twice.program.pluginCalls[0].minimumArgumentCount, 1u);
    EXPECT_EQ(twice.program.pluginCalls[0].maximumArgumentCount, 3u);
    // Passes when the phrase is found. A minimum that differs from the maximum is worded as a
    // range, whereas equal bounds give a single number, as in "it takes 1".
    EXPECT_FALSE(FormatDiagnosticWithLine(Diagnostic(DiagnosticCode::ArgumentCount, 1, 1, {"PlugSum", "0", "1", "3"}))
                     .find("it takes 1 to 3") == std::string::npos);
}

// Entries 0 to 65534 are usable. The next call is refused with code 5, the same code as an unknown
// name, even though the host knows the function.
TEST(ScriptTextDiagnostics, RefusesThePluginCallAfterThe65535th) {
    FakePluginHost host({{"PlugNone", FakePluginHost::Entry{PluginBuiltinLookup::Found, 0, 0, ""}}});
    // One call per line, so the line number of a diagnostic is also the number of the call.
    const std::string calls = Repeat("PlugNone();\n", 65535);
    Compiled compiled = CompileText(calls);
    ASSERT_TRUE(compiled.ok);
    EXPECT_EQ(compiled.program.pluginCalls.size(), 65535u);
    // Each statement compiles to two instructions, the call and a Pop, so the call with index n
    // sits at 2 * n. The last one has index 65534 and passes no arguments.
    EXPECT_EQ(compiled.program.instructions[2 * 65534].operand, MakeCallOperand(65534, 0));

    compiled = CompileText(calls + "PlugNone();");
    ExpectOneDiagnostic(compiled, {5, 65536, 1, {"PlugNone"}});
}

TEST(ScriptTextDiagnostics, WithoutAPluginHostEveryUnknownCallIsNoFunction) {
    // A precondition: a provider still registered by another test would make the next check
    // meaningless, so stop here. The same source compiles when the fake host is present.
    ASSERT_EQ(GetPluginBuiltinProvider(), nullptr);
    ExpectOneDiagnostic(CompileText("PlugSum(1);"), {5, 1, 1, {"PlugSum"}});
}

}  // namespace
}  // namespace vn::scripting
