/*
 * Compiles small TOML steps documents with CompileSteps and checks what comes out: messages and
 * diagnostics for broken documents, and instructions, locals, constants and the step index for
 * good ones. Most tests go through the Compile helper, which collects every output and also
 * compares the two forms of each program that compiled. The tests that need prepared outputs or a
 * very large document call CompileSteps directly. Plugin functions are looked up through a
 * provider that is shared global state, so the plugin test swaps in a fake one and puts the old
 * one back.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "InlineSteps.h"
#include "ProgramListing.h"
#include "Scripting/FormDifferential.h"
#include "Scripting/BytecodeVerifier.h"
#include "Scripting/PluginBuiltinProvider.h"
#include "Scripting/Steps/StepsCompiler.h"

namespace vn::scripting {
namespace {

// Gathers every output of one compile, so a test can check the ones it cares about. The program is
// only meaningful when ok is true, while the step index is filled even for steps that fail.
struct Compiled {
    bool ok = false;
    Program program;
    std::vector<std::string> messages;
    std::vector<Diagnostic> diagnostics;
    LineTable stepIndex;
};

// Runs the compiler with all optional outputs requested. Every successful compile in these tests
// also gets the comparison of the two program forms, so a row can fail there although its listing
// is right.
Compiled Compile(std::string_view document) {
    Compiled compiled;
    compiled.ok = CompileSteps(document, compiled.program, compiled.messages, &compiled.diagnostics, &compiled.stepIndex);
    if (compiled.ok) test::ExpectBothFormsAgree(compiled.program, test::kLightSweep);  // on a verified copy
    return compiled;
}

// Plugin builtins for the lookups: "Demo.*" belongs to a running plugin (one or two arguments),
// "Gone.*" to one that is not running.
class FakePluginProvider final : public IPluginBuiltinProvider {
public:
    // The prefix of the name picks the answer, which gives the tests one name for each of the
    // three lookup results.
    PluginBuiltinLookup LookupBuiltin(std::string_view name, PluginBuiltinRef& reference,
                                      std::string& pluginDisplayName) override {
        if (name.starts_with("Demo.")) {
            // The third field is the length of the name, so that different names give different
            // references: "Demo.Beep" gets 9. The 1 and 2 after it are the smallest and largest
            // number of arguments.
            reference = {"demo", 7, static_cast<std::uint16_t>(name.size()), 1, 2, std::string(name)};
            return PluginBuiltinLookup::Found;
        }
        if (name.starts_with("Wide.")) {  // declares more parameters than the stack holds
            // The compiler is expected to cap the declared 1000 at 256, both in the check and in
            // its message.
            reference = {"wide", 1, 0, 0, 1000, std::string(name)};
            return PluginBuiltinLookup::Found;
        }
        if (name.starts_with("Gone.")) {
            // The display name ends up in the message that tells the user which plugin isn't
            // running.
            pluginDisplayName = "Gone Plugin";
            return PluginBuiltinLookup::Unavailable;
        }
        return PluginBuiltinLookup::NotFound;
    }
    BuiltinResult Invoke(const PluginBuiltinRef&, std::span<const Value>, ExecutionContext&) override { return {}; }
    bool HasEngine(std::string_view) override { return false; }
    PluginBuiltinLookup RunEngineScript(std::string_view, std::string_view, std::optional<std::int32_t>,
                                        ExecutionContext&, BuiltinResult&, std::string&) override {
        return PluginBuiltinLookup::NotFound;
    }
};

// Installs a provider for the length of a scope. The provider isn't owned, so it must be declared
// before this object; locals are destroyed in reverse order, and the old provider is then back
// before the fake one goes away.
class ScopedProvider {
public:
    // The previous provider is read in the initializer list, before the body replaces it.
    explicit ScopedProvider(IPluginBuiltinProvider* provider) : previous_(GetPluginBuiltinProvider()) {
        SetPluginBuiltinProvider(provider);
    }
    ~ScopedProvider() { SetPluginBuiltinProvider(previous_); }

private:
    IPluginBuiltinProvider* previous_;
};

// Every row fails to compile and lists its complete messages in order. Problems found step by step
// come first, then blocks left open, outermost first. Missing jump targets are looked for only if
// nothing else was wrong, so a goto to step 404 stays unmentioned beside an unclosed block.
TEST(StepsCompiler, ReportsEveryProblemInOrderAtItsStepsLine) {
    const struct {
        std::string_view name;
        // A broken step still takes part in the block structure, which prevents follow-up
        // messages. An if without any jump target opens its block even when its condition is bad,
        // so its end_if is accepted; an if with one or both targets opens none. A closing step of
        // the wrong kind leaves the open block in place: after the stray end_repeat inside an if,
        // the end_if still closes that if.
        std::string document;
        // Ids are compared as whole numbers, so 2.0 repeats 2 and true repeats 1, while 2.5 and
        // nan count as no id. A repeated step is reported once and then skipped: the second step 1
        // has no fn, but only its id is reported, and a goto to 1 means the first holder.
        std::vector<std::string> messages;
    } kRows[] = {
        {"a repeated id, then an unknown op",
         "[[steps]]\nid = 3\nop = 'end'\n\n[[steps]]\nid = 3\nop = 'end'\n\n[[steps]]\nid = 4\nop = 'jump'\n",
         {"Line 5: More than one step has the id 3.", "Line 9: Step 4 has an op this version doesn't know: \"jump\"."}},
        {"no steps key", "generator = 'x'\n", {"There are no steps."}},
        {"an empty steps array", "steps = []\n", {"There are no steps."}},
        {"steps as a table", "[steps]\nid = 1\nop = 'end'\n", {"There are no steps."}},
        {"steps as a number", "steps = 3\n", {"There are no steps."}},
        {"steps that are not tables", Steps({"1", "{ id = 1, op = 'end' }", "'call'"}),
         {"Line 2: A step isn't a table.", "Line 4: A step isn't a table."}},
        {"no id, no op, a fractional id, an op that is no string",
         Steps({"{ op = 'end' }", "{ id = 1 }", "{ id = 2.5, op = 'end' }", "{ id = 3, op = 4 }", "{ id = nan, op = 'end' }"}),
         {"Line 2: A step has no id or no op.", "Line 3: A step has no id or no op.", "Line 4: A step has no id or no op.",
          "Line 5: A step has no id or no op.", "Line 6: A step has no id or no op."}},
        {"2.0 and 2 name the same step; true is 1",
         Steps({"{ id = 2.0, op = 'end' }", "{ id = 2, op = 'end' }", "{ id = 1, op = 'end' }", "{ id = true, op = 'end' }"}),
         {"Line 3: More than one step has the id 2.", "Line 5: More than one step has the id 1."}},
        {"a negative id is named with its sign",
         Steps({"{ id = -5, op = 'end' }", "{ id = -5, op = 'end' }"}), {"Line 3: More than one step has the id -5."}},
        {"ops are case-sensitive", Steps({"{ id = 1, op = 'Call', fn = 'UtilityWait' }"}),
         {"Line 2: Step 1 has an op this version doesn't know: \"Call\"."}},
        {"call without fn", Steps({"{ id = 1, op = 'call' }", "{ id = 2, op = 'call', fn = 5 }"}),
         {"Line 2: Step 1 has no fn to call.", "Line 3: Step 2 has no fn to call."}},
        {"set without local, call without fn, neither call nor value",
         Steps({"{ id = 1, op = 'set', value = 1 }", "{ id = 2, op = 'set', local = 3, value = 1 }",
                "{ id = 3, op = 'set', local = 'x', call = { args = [] } }", "{ id = 4, op = 'set', local = 'x' }",
                "{ id = 5, op = 'set', local = 'x', call = 'UtilityWait' }"}),
         {"Line 2: Step 1 has no local to set.", "Line 3: Step 2 has no local to set.", "Line 4: Step 3's call has no fn.",
          "Line 5: Step 4 needs a value or a call.", "Line 6: Step 5 needs a value or a call."}},
        {"if without a condition, or with one jump target",
         Steps({"{ id = 1, op = 'if' }", "{ id = 2, op = 'end_if' }",
                "{ id = 3, op = 'if', condition = { value = true }, then_goto = 1 }",
                "{ id = 4, op = 'if', condition = { value = true }, else_goto = 1 }",
                "{ id = 5, op = 'if', condition = { value = true }, then_goto = 1, else_goto = 'one' }",
                "{ id = 6, op = 'if', condition = 'yes', then_goto = 1, else_goto = 2 }",
                "{ id = 7, op = 'if', condition = true }", "{ id = 8, op = 'end_if' }"}),
         {"Line 2: Step 1 needs a condition, and either both then_goto and else_goto or neither.",
          "Line 4: Step 3 needs a condition, and either both then_goto and else_goto or neither.",
          "Line 5: Step 4 needs a condition, and either both then_goto and else_goto or neither.",
          "Line 6: Step 5 needs a condition, and either both then_goto and else_goto or neither.",
          "Line 7: Step 6 needs a condition, and either both then_goto and else_goto or neither.",
          "Line 8: Step 7 needs a condition, and either both then_goto and else_goto or neither."}},
        {"goto without a whole-number target",
         Steps({"{ id = 1, op = 'goto' }", "{ id = 2, op = 'goto', target = 1.5 }", "{ id = 3, op = 'goto', target = '1' }"}),
         {"Line 2: Step 1 has no target.", "Line 3: Step 2 has no target.", "Line 4: Step 3 has no target."}},
        {"jumps to missing steps, each reported at its own line",
         Steps({"{ id = 1, op = 'goto', target = 99 }", "{ id = 2, op = 'end' }",
                "{ id = 3, op = 'if', condition = { value = true }, then_goto = 2, else_goto = -7 }"}),
         {"Line 2: A step goes to step 99, which doesn't exist.", "Line 4: A step goes to step -7, which doesn't exist."}},
        {"missing jump targets are not looked for after another problem",
         Steps({"{ id = 1, op = 'goto', target = 99 }", "{ id = 2, op = 'call' }"}), {"Line 3: Step 2 has no fn to call."}},
        {"values steps can't hold",
         Steps({"{ id = 1, op = 'call', fn = 'UtilityWait', args = [[1]] }",
                "{ id = 2, op = 'set', local = 'd', value = 1979-05-27 }",
                "{ id = 3, op = 'set', local = 'x', value = { fn = 'ContextGetWindow', args = [] } }",
                "{ id = 4, op = 'set', local = 'x', value = { const = 1 } }",
                "{ id = 5, op = 'set', local = 'x', value = { text = 1 } }"}),
         {"Line 2: An argument has a type steps can't hold. Use text, a whole number, a decimal number, true or false.",
          "Line 3: An argument has a type steps can't hold. Use text, a whole number, a decimal number, true or false.",
          "Line 4: An argument has a type steps can't hold. Use text, a whole number, a decimal number, true or false.",
          "Line 5: An argument has a type steps can't hold. Use text, a whole number, a decimal number, true or false.",
          "Line 6: An argument has a type steps can't hold. Use text, a whole number, a decimal number, true or false."}},
        {"conditions with no form, two forms, a fn that is no text, or a comparison missing a side",
         Steps({"{ id = 1, op = 'if', condition = {} }", "{ id = 2, op = 'end_if' }",
                "{ id = 3, op = 'if', condition = { value = 1, fn = 'ContextGetWindow' } }", "{ id = 4, op = 'end_if' }",
                "{ id = 5, op = 'repeat', while = { fn = 1 } }", "{ id = 6, op = 'end_repeat' }",
                "{ id = 7, op = 'repeat', until = { compare = '==', left = 1 } }", "{ id = 8, op = 'end_repeat' }"}),
         {"Line 2: Step 1's condition needs exactly one of: fn, value, or compare with a left and a right.",
          "Line 4: Step 3's condition needs exactly one of: fn, value, or compare with a left and a right.",
          "Line 6: Step 5's condition needs exactly one of: fn, value, or compare with a left and a right.",
          "Line 8: Step 7's condition needs exactly one of: fn, value, or compare with a left and a right."}},
        {"unknown comparison operators",
         Steps({"{ id = 1, op = 'if', condition = { compare = '=', left = 1, right = 1 } }", "{ id = 2, op = 'end_if' }",
                "{ id = 3, op = 'if', condition = { compare = 3, left = 1, right = 1 } }", "{ id = 4, op = 'end_if' }"}),
         {"Line 2: Step 1 compares with \"=\". Use one of ==, !=, <, <=, > or >=.",
          "Line 4: Step 3 compares with \"\". Use one of ==, !=, <, <=, > or >=."}},
        {"repeat with no form, two forms, or a while that is no table",
         Steps({"{ id = 1, op = 'repeat' }", "{ id = 2, op = 'end_repeat' }",
                "{ id = 3, op = 'repeat', times = 2, while = { value = true } }", "{ id = 4, op = 'end_repeat' }",
                "{ id = 5, op = 'repeat', while = true }", "{ id = 6, op = 'end_repeat' }",
                "{ id = 7, op = 'repeat', until = 'x' }", "{ id = 8, op = 'end_repeat' }"}),
         {"Line 2: Step 1 needs exactly one of times, while or until.",
          "Line 4: Step 3 needs exactly one of times, while or until.",
          "Line 6: Step 5 needs exactly one of times, while or until.",
          "Line 8: Step 7 needs exactly one of times, while or until."}},
        {"block steps outside their blocks",
         Steps({"{ id = 1, op = 'else' }", "{ id = 2, op = 'end_if' }", "{ id = 3, op = 'end_repeat' }",
                "{ id = 4, op = 'exit_repeat' }", "{ id = 5, op = 'if', condition = { value = true } }",
                "{ id = 6, op = 'exit_repeat' }", "{ id = 7, op = 'end_repeat' }", "{ id = 8, op = 'end_if' }",
                "{ id = 9, op = 'repeat', times = 1 }", "{ id = 10, op = 'else' }", "{ id = 11, op = 'end_if' }",
                "{ id = 12, op = 'end_repeat' }"}),
         {"Line 2: Step 1 (else) isn't inside a block it can belong to.",
          "Line 3: Step 2 (end_if) isn't inside a block it can belong to.",
          "Line 4: Step 3 (end_repeat) isn't inside a block it can belong to.",
          "Line 5: Step 4 (exit_repeat) isn't inside a block it can belong to.",
          "Line 7: Step 6 (exit_repeat) isn't inside a block it can belong to.",
          "Line 8: Step 7 (end_repeat) isn't inside a block it can belong to.",
          "Line 11: Step 10 (else) isn't inside a block it can belong to.",
          "Line 12: Step 11 (end_if) isn't inside a block it can belong to."}},
        {"an unclosed if inside an unclosed repeat: the repeat first, and no jump resolved",
         Steps({"{ id = 1, op = 'goto', target = 404 }", "{ id = 2, op = 'repeat', times = 2 }",
                "{ id = 3, op = 'if', condition = { value = true } }", "{ id = 4, op = 'end' }"}),
         {"Line 3: Step 2 (repeat) opens a block that is never closed.",
          "Line 4: Step 3 (if) opens a block that is never closed."}},
        {"a second else", Steps({"{ id = 1, op = 'if', condition = { value = 1 } }", "{ id = 2, op = 'else' }",
                                 "{ id = 3, op = 'else' }", "{ id = 4, op = 'end_if' }"}),
         {"Line 4: Step 3 is a second else in the same if block."}},
        {"constant names are exact",
         Steps({"{ id = 1, op = 'set', local = 'a', value = { const = 'SnapPosition.left' } }",
                "{ id = 2, op = 'call', fn = 'UtilityWait', args = [{ const = 'Nothing' }] }"}),
         {"Line 2: There's no named constant called \"SnapPosition.left\".",
          "Line 3: There's no named constant called \"Nothing\"."}},
        {"unknown functions, anywhere a call can stand",
         Steps({"{ id = 1, op = 'call', fn = 'utilityWait', args = [1] }",
                "{ id = 2, op = 'set', local = 'a', call = { fn = 'NoSuch' } }",
                "{ id = 3, op = 'set', local = 'a', value = { fn = 'Demo.Thing' } }",
                "{ id = 4, op = 'if', condition = { fn = 'Gone.Thing' } }", "{ id = 5, op = 'end_if' }"}),
         {"Line 2: There's no function called \"utilityWait\".", "Line 3: There's no function called \"NoSuch\".",
          "Line 4: There's no function called \"Demo.Thing\".", "Line 5: There's no function called \"Gone.Thing\"."}},
        {"wrong numbers of arguments, and a nested call takes none",
         Steps({"{ id = 1, op = 'call', fn = 'UtilityWait' }", "{ id = 2, op = 'call', fn = 'UtilityWait', args = [1, 2] }",
                "{ id = 3, op = 'set', local = 'a', value = { fn = 'UtilityWait' } }",
                "{ id = 4, op = 'call', fn = 'UtilityWait', args = 5 }"}),
         {"Line 2: Wrong number of arguments for \"UtilityWait\": given 0, it takes 1.",
          "Line 3: Wrong number of arguments for \"UtilityWait\": given 2, it takes 1.",
          "Line 4: Wrong number of arguments for \"UtilityWait\": given 0, it takes 1.",
          "Line 5: Wrong number of arguments for \"UtilityWait\": given 0, it takes 1."}},
        {"an argument's problem comes before the count is checked; both sides of a comparison are checked",
         Steps({"{ id = 1, op = 'call', fn = 'UtilityWait', args = [[], 2] }",
                "{ id = 2, op = 'if', condition = { compare = '<', left = { const = 'A.B' }, right = { fn = 'X' } } }",
                "{ id = 3, op = 'end_if' }"}),
         {"Line 2: An argument has a type steps can't hold. Use text, a whole number, a decimal number, true or false.",
          "Line 3: There's no named constant called \"A.B\".", "Line 3: There's no function called \"X\"."}},
        {"a skipped duplicate is not compiled; the first holder of the id is the target",
         Steps({"{ id = 1, op = 'call', fn = 'UtilityWait', args = [1] }", "{ id = 1, op = 'call' }",
                "{ id = 2, op = 'goto', target = 1 }"}),
         {"Line 3: More than one step has the id 1."}},
    };
    // No fake provider is installed here, so "Demo.Thing" and "Gone.Thing" are reported as unknown
    // functions like any other name.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // The argument rows show where checking stops. A bad argument hides the count problem of
        // the same call, so [[], 2] gives one message. Both sides of a comparison are looked at,
        // so one step can give two. An args that is no array counts as zero arguments.
        const Compiled compiled = Compile(row.document);
        EXPECT_FALSE(compiled.ok);
        // The whole list is compared, so a superfluous follow-up message fails the row just as a
        // missing one does.
        EXPECT_EQ(compiled.messages, row.messages) << row.document;
        // A fatal check, because the loop below indexes both lists with the same i.
        ASSERT_EQ(compiled.diagnostics.size(), compiled.messages.size());
        for (std::size_t i = 0; i < compiled.diagnostics.size(); ++i) {
            // Messages and diagnostics are two views of the same problems: formatting entry i must
            // give message i, line prefix included.
            EXPECT_EQ(FormatDiagnosticWithLine(compiled.diagnostics[i]), compiled.messages[i]);
            // Problems of a step are known by line only, and 0 stands for no column. Syntax errors
            // are the ones that carry a column.
            EXPECT_EQ(compiled.diagnostics[i].column, 0u);
        }
    }
}

// Checks the structured form that the texts are built from. The arguments are strings in a fixed
// order for each code: ArgumentCount holds the function, the number given, and the smallest and
// largest number allowed, here "UtilityWait", "2", "1", "1".
TEST(StepsCompiler, DiagnosticsCarryCodesLinesAndArguments) {
    const Compiled compiled = Compile(Steps({"{ id = 1, op = 'call', fn = 'UtilityWait', args = [1, 2] }",
                                             "{ id = 2, op = 'nope' }", "{ id = 3, op = 'if', condition = {} }"}));
    EXPECT_EQ(compiled.diagnostics,
              (std::vector<Diagnostic>{{DiagnosticCode::ArgumentCount, 2, 0, {"UtilityWait", "2", "1", "1"}},
                                       {DiagnosticCode::StepUnknownOp, 3, 0, {"2", "nope"}},
                                       {DiagnosticCode::StepConditionInvalid, 4, 0, {"3"}},
                                       {DiagnosticCode::StepBlockNotClosed, 4, 0, {"3", "if"}}}));
}

// A document that can't be parsed gives exactly one diagnostic, and no step is looked at.
TEST(StepsCompiler, ReportsTomlSyntaxErrorsWithLineAndColumn) {
    const struct {
        std::string_view name;
        std::string_view document;
        std::uint32_t line;
        // In the last row the emoji takes two UTF-16 units and the accented letter one. The quote
        // opens at column 5, the emoji covers 6 and 7, the letter is 8, the closing quote 9, the
        // space 10, and the stray x is at 11. Counting code points would give 10, and counting
        // UTF-8 bytes 14.
        std::uint32_t column;
    } kRows[] = {
        {"an unclosed array", "steps = [\n  { id = 1, op = 'end' },\n", 2, 27},
        {"a value that is no value", "a = 1\nb = @\n", 2, 5},
        {"columns count UTF-16 units", "a = '\U0001F600\u00e9' x\n", 1, 11},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const Compiled compiled = Compile(row.document);
        EXPECT_FALSE(compiled.ok);
        ASSERT_EQ(compiled.diagnostics.size(), 1u);
        const Diagnostic& problem = compiled.diagnostics[0];
        EXPECT_EQ(problem.code, static_cast<std::uint16_t>(DiagnosticCode::StepsInvalidToml));
        EXPECT_EQ(problem.line, row.line);
        EXPECT_EQ(problem.column, row.column);
        // The argument is the parser's own description. Its wording belongs to the TOML library,
        // so it only has to be non-empty here and is then reused to build the expected message.
        ASSERT_EQ(problem.arguments.size(), 1u);
        EXPECT_FALSE(problem.arguments[0].empty());
        ASSERT_EQ(compiled.messages.size(), 1u);
        // The message shows the line but not the column, which is available from the diagnostic
        // alone.
        EXPECT_EQ(compiled.messages[0],
                  "Line " + std::to_string(row.line) + ": The steps aren't valid TOML: " + problem.arguments[0]);
    }
}

// Covers the three lookup results, the limits on argument counts, and a call that fills the whole
// stack.
TEST(StepsCompiler, PluginBuiltinsAreAskedForByName) {
    FakePluginProvider provider;
    ScopedProvider scoped(&provider);
    // The two calls use one and two arguments, the ends of the range the fake plugin declares. A
    // call step drops its result with Pop, while a set step stores it in its local.
    const Compiled running = Compile(Steps({"{ id = 1, op = 'call', fn = 'Demo.Beep', args = [1] }",
                                            "{ id = 2, op = 'set', local = 'a', call = { fn = 'Demo.Beep', args = [1, 'x'] } }"}));
    ASSERT_TRUE(running.ok) << testing::PrintToString(running.messages);
    EXPECT_EQ(ProgramListing(running.program),
              "PushConst 1; CallPlugin Demo.Beep/1; Pop; PushConst 1; PushConst 'x'; CallPlugin Demo.Beep/2; "
              "StoreLocal a; Halt");
    ASSERT_EQ(running.program.pluginCalls.size(), 2u);  // one entry per call, never shared
    // The entry is the reference just as the provider gave it, with the declared range 1 to 2 and
    // not the number of arguments of this call. The 9 is the length of "Demo.Beep".
    EXPECT_EQ(running.program.pluginCalls[0], (PluginBuiltinRef{"demo", 7, 9, 1, 2, "Demo.Beep"}));
    EXPECT_EQ(running.program.pluginCalls[1], running.program.pluginCalls[0]);

    // TOML allows a comma after the last array element, so the loop can append "1, " without
    // treating the end differently.
    std::string tooMany = "{ id = 4, op = 'call', fn = 'Wide.Sum', args = [";
    // One argument more than the limit of 256, though well below the 1000 that Wide.Sum declares.
    // The message must name the effective limit.
    for (int i = 0; i < 257; ++i) tooMany += "1, ";
    tooMany += "] }";
    const Compiled problems = Compile(Steps({"{ id = 1, op = 'call', fn = 'Gone.Beep' }",
                                             "{ id = 2, op = 'call', fn = 'Demo.Beep', args = [1, 2, 3] }",
                                             "{ id = 3, op = 'call', fn = 'Other.Beep' }", tooMany}));
    // A plugin that isn't running gets a message of its own with its display name, unlike a name
    // nobody knows. A range with different ends reads "1 to 2"; where both ends are equal, as for
    // UtilityWait, a single number is shown.
    EXPECT_EQ(problems.messages,
              (std::vector<std::string>{
                  "Line 2: \"Gone.Beep\" comes from the plugin Gone Plugin, which isn't running right now.",
                  "Line 3: Wrong number of arguments for \"Demo.Beep\": given 3, it takes 1 to 2.",
                  "Line 4: There's no function called \"Other.Beep\".",
                  "Line 5: Wrong number of arguments for \"Wide.Sum\": given 257, it takes 0 to 256."}));

    // As many arguments as the stack holds still compile, and the program passes the safety check.
    std::string full = "{ id = 1, op = 'call', fn = 'Wide.Sum', args = [";
    // Each '$a' pushes one value, so all 256 are on the stack together when the call runs. This is
    // the deepest stack a single plugin call can ask for here.
    for (int i = 0; i < 256; ++i) full += "'$a', ";
    full += "] }";
    const Compiled fullStack = Compile(Steps({full}));
    ASSERT_TRUE(fullStack.ok) << testing::PrintToString(fullStack.messages);
    // The verifier works out the stack depth on its own, so this catches a compiler limit that is
    // off by one from the verifier's.
    std::vector<std::string> verifierProblems;
    EXPECT_TRUE(VerifyProgram(fullStack.program, verifierProblems)) << testing::PrintToString(verifierProblems);
}

// Each row compares the complete instruction listing of a document, so the code for a step, the
// jump targets and the final Halt are all pinned. A deliberate change to the emitted code means
// updating these listings.
TEST(StepsCompiler, EmitsTheCodeOfEachOperation) {
    const struct {
        std::string_view name;
        // A times loop puts its limit and count in hidden locals that carry the step's id, so
        // separate loops don't share them. For step 12, instructions 0 to 3 set both, 4 to 7 test
        // count < limit, 8 to 10 are the body, 11 to 14 add 1, and 15 jumps back to 4. A goto to
        // the end_repeat lands on the adding part, so that pass still counts.
        std::string document;
        // JumpIfFalse is the only conditional jump in these listings, so an until loop adds a Not
        // after its condition, just as not = true does; not = 0 adds nothing. An if with two
        // targets becomes JumpIfFalse to else_goto followed by Jump to then_goto. A Halt is
        // appended unless the last step is an end: with end and then end_if, the false jump to 3
        // needs that second Halt to land on.
        std::string listing;
        // Locals are listed in the order they are first named, and a set step names its own local
        // before its value is compiled. Hence x comes before y for x = '$y', although the code
        // loads y first. The empty name is a valid local, reached by '$'.
        std::vector<std::u16string> locals;
    } kRows[] = {
        {"call drops the result",
         Steps({"{ id = 1, op = 'call', fn = 'WindowRestore', args = ['$window'] }"}),
         "LoadLocal window; CallBuiltin WindowRestore/1; Pop; Halt", {u"window"}},
        {"the restore-or-maximize example",
         "[[steps]]\nid = 1\nop = 'set'\nlocal = 'window'\ncall = { fn = 'ContextGetWindow', args = [] }\n"
         "[[steps]]\nid = 2\nop = 'if'\ncondition = { fn = 'WindowIsMaximized', args = ['$window'] }\n"
         "[[steps]]\nid = 3\nop = 'call'\nfn = 'WindowRestore'\nargs = ['$window']\n"
         "[[steps]]\nid = 4\nop = 'else'\n"
         "[[steps]]\nid = 5\nop = 'call'\nfn = 'WindowMaximize'\nargs = ['$window']\n"
         "[[steps]]\nid = 6\nop = 'end_if'\n",
         "CallBuiltin ContextGetWindow/0; StoreLocal window; LoadLocal window; CallBuiltin WindowIsMaximized/1; "
         "JumpIfFalse ->9; LoadLocal window; CallBuiltin WindowRestore/1; Pop; Jump ->12; LoadLocal window; "
         "CallBuiltin WindowMaximize/1; Pop; Halt",
         {u"window"}},
        {"set names its local first; call wins over value",
         Steps({"{ id = 1, op = 'set', local = 'x', value = '$y' }",
                "{ id = 2, op = 'set', local = 'z', call = { fn = 'ContextGetWindow' }, value = 3 }",
                "{ id = 3, op = 'set', local = '', value = '$' }"}),
         "LoadLocal y; StoreLocal x; CallBuiltin ContextGetWindow/0; StoreLocal z; LoadLocal ; StoreLocal ; Halt",
         {u"x", u"y", u"z", u""}},
        {"value forms", Steps({"{ id = 1, op = 'call', fn = 'UIShowMessageBox', args = ['text', { text = '$x' }, "
                               "{ const = 'MouseButton.Secondary' }, { fn = 'ContextGetWindow' }] }",
                               "{ id = 2, op = 'set', local = 'r', value = 2.5 }",
                               "{ id = 3, op = 'set', local = 'b', value = false }",
                               "{ id = 4, op = 'set', local = 'n', value = 2.0 }"}),
         "PushConst 'text'; PushConst '$x'; PushConst 6; CallBuiltin ContextGetWindow/0; CallBuiltin UIShowMessageBox/4; "
         "Pop; PushConst 2.500000r; StoreLocal r; PushConst false; StoreLocal b; PushConst 2.000000r; StoreLocal n; Halt",
         {u"r", u"b", u"n"}},
        {"a times loop counts in two hidden locals",
         Steps({"{ id = 12, op = 'repeat', times = 3 }", "{ id = 13, op = 'call', fn = 'UtilityWait', args = [10] }",
                "{ id = 14, op = 'end_repeat' }"}),
         "PushConst 3; StoreLocal ^repeat12.limit; PushConst 0; StoreLocal ^repeat12.count; LoadLocal ^repeat12.count; "
         "LoadLocal ^repeat12.limit; Less; JumpIfFalse ->16; PushConst 10; CallBuiltin UtilityWait/1; Pop; "
         "LoadLocal ^repeat12.count; PushConst 1; Add; StoreLocal ^repeat12.count; Jump ->4; Halt",
         {u"\u0001repeat12.limit", u"\u0001repeat12.count"}},
        {"while with a comparison and not; until with a value",
         Steps({"{ id = 1, op = 'repeat', while = { compare = '<', left = '$i', right = 5, not = true } }",
                "{ id = 2, op = 'exit_repeat' }", "{ id = 3, op = 'end_repeat' }",
                "{ id = 4, op = 'repeat', until = { value = '$done' } }", "{ id = 5, op = 'end_repeat' }"}),
         "LoadLocal i; PushConst 5; Less; Not; JumpIfFalse ->7; Jump ->7; Jump ->0; LoadLocal done; Not; "
         "JumpIfFalse ->11; Jump ->7; Halt",
         {u"i", u"done"}},
        {"every comparison operator",
         Steps({"{ id = 1, op = 'set', local = 'a', value = 0 }",
                "{ id = 2, op = 'if', condition = { compare = '==', left = 1, right = 2 }, then_goto = 1, else_goto = 1 }",
                "{ id = 3, op = 'if', condition = { compare = '!=', left = 1, right = 2 }, then_goto = 1, else_goto = 1 }",
                "{ id = 4, op = 'if', condition = { compare = '<=', left = 1, right = 2 }, then_goto = 1, else_goto = 1 }",
                "{ id = 5, op = 'if', condition = { compare = '>', left = 1, right = 2 }, then_goto = 1, else_goto = 1 }",
                "{ id = 6, op = 'if', condition = { compare = '>=', left = 1, right = 2, not = 0 }, then_goto = 1, "
                "else_goto = 1 }"}),
         "PushConst 0; StoreLocal a; PushConst 1; PushConst 2; Equal; JumpIfFalse ->0; Jump ->0; PushConst 1; PushConst 2; "
         "NotEqual; JumpIfFalse ->0; Jump ->0; PushConst 1; PushConst 2; LessEqual; JumpIfFalse ->0; Jump ->0; "
         "PushConst 1; PushConst 2; Greater; JumpIfFalse ->0; Jump ->0; PushConst 1; PushConst 2; GreaterEqual; "
         "JumpIfFalse ->0; Jump ->0; Halt",
         {u"a"}},
        {"if as a two-way jump, goto and end; ids need not ascend",
         Steps({"{ id = 30, op = 'if', condition = { fn = 'ContextGetWindow' }, then_goto = 20, else_goto = 10 }",
                "{ id = 10, op = 'end' }", "{ id = 20, op = 'goto', target = 10 }"}),
         "CallBuiltin ContextGetWindow/0; JumpIfFalse ->3; Jump ->4; Halt; Jump ->3; Halt", {}},
        {"a document whose last step is end ends with that Halt only",
         Steps({"{ id = 1, op = 'call', fn = 'UtilityWait', args = [1] }", "{ id = 2, op = 'end' }"}),
         "PushConst 1; CallBuiltin UtilityWait/1; Pop; Halt", {}},
        {"a closed block gets a second Halt to land on",
         Steps({"{ id = 1, op = 'if', condition = { value = true } }", "{ id = 2, op = 'end' }",
                "{ id = 3, op = 'end_if' }"}),
         "PushConst true; JumpIfFalse ->3; Halt; Halt", {}},
        {"exit_repeat from inside an if leaves the loop",
         Steps({"{ id = 1, op = 'repeat', while = { value = true } }", "{ id = 2, op = 'if', condition = { value = '$stop' } }",
                "{ id = 3, op = 'exit_repeat' }", "{ id = 4, op = 'end_if' }", "{ id = 5, op = 'end_repeat' }"}),
         "PushConst true; JumpIfFalse ->6; LoadLocal stop; JumpIfFalse ->5; Jump ->6; Jump ->0; Halt",
         {u"stop"}},
        {"a goto to the end_repeat of a times loop counts a pass",
         Steps({"{ id = 1, op = 'repeat', times = 2 }", "{ id = 2, op = 'goto', target = 3 }", "{ id = 3, op = 'end_repeat' }"}),
         "PushConst 2; StoreLocal ^repeat1.limit; PushConst 0; StoreLocal ^repeat1.count; LoadLocal ^repeat1.count; "
         "LoadLocal ^repeat1.limit; Less; JumpIfFalse ->14; Jump ->9; LoadLocal ^repeat1.count; PushConst 1; Add; "
         "StoreLocal ^repeat1.count; Jump ->4; Halt",
         {u"\u0001repeat1.limit", u"\u0001repeat1.count"}},
        {"keys the format does not name are ignored",
         "title = 'mine'\n[[steps]]\nid = 1\nop = 'call'\nfn = 'UtilityWait'\nargs = [5]\nnote = 'wait a bit'\n"
         "call = { fn = 'NoSuch' }\n",
         "PushConst 5; CallBuiltin UtilityWait/1; Pop; Halt", {}},
    };
    // The rows also show which keys win or don't matter: call takes precedence over value in a set
    // step, and a call key in a call step is ignored even if it names an unknown function.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const Compiled compiled = Compile(row.document);
        EXPECT_TRUE(compiled.ok) << testing::PrintToString(compiled.messages);
        EXPECT_TRUE(compiled.messages.empty());
        EXPECT_EQ(ProgramListing(compiled.program), row.listing);
        EXPECT_EQ(compiled.program.localNames, row.locals);
        // None of these documents names the macro recorder as its generator, so the flag must stay
        // off.
        EXPECT_FALSE(compiled.program.generatedByMacroRecorder);
        // The step index runs parallel to the instructions, with an entry for the appended Halt
        // too.
        EXPECT_EQ(compiled.stepIndex.size(), compiled.program.instructions.size());
    }
}

// Equal literals are not merged: the two 1s of this call take two places in the constant table.
// Code that edits one constant therefore can't change another argument.
TEST(StepsCompiler, EveryLiteralGetsItsOwnConstant) {
    const Compiled compiled = Compile(Steps({"{ id = 1, op = 'call', fn = 'MouseMoveTo', args = [1, 1] }"}));
    ASSERT_TRUE(compiled.ok);
    EXPECT_EQ(compiled.program.constants, (std::vector<Value>{Value::Integer(1), Value::Integer(1)}));
}

// Entries are the positions of steps in the document, counted from 0, not their ids. The appended
// Halt belongs to no step and gets 65535.
TEST(StepsCompiler, StepIndexTableNamesTheStepOfEachInstruction) {
    const struct {
        std::string_view name;
        std::string document;
        // In the first row the if gives two instructions, the end_if none and the call three, so
        // position 1 never appears. In the last row the step without an op emits nothing, and
        // since the compile failed no Halt is appended.
        LineTable stepIndex;
    } kRows[] = {
        {"steps emitting 2, 0 and 3 instructions, and the appended Halt",
         Steps({"{ id = 1, op = 'if', condition = { value = true } }", "{ id = 2, op = 'end_if' }",
                "{ id = 3, op = 'call', fn = 'UtilityWait', args = [5] }"}),
         {0, 0, 2, 2, 2, 65535}},
        {"no Halt appended after an end", Steps({"{ id = 1, op = 'set', local = 'a', value = 1 }", "{ id = 2, op = 'end' }"}),
         {0, 0, 1}},
        {"steps that fail still fill it", Steps({"{ id = 1, op = 'set', local = 'a', value = 1 }", "{ id = 2 }",
                                                 "{ id = 3, op = 'call', fn = 'UtilityWait', args = [1] }"}),
         {0, 0, 2, 2, 2}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        Compiled compiled;
        // Old content must be gone afterwards, or the entries would no longer line up with the
        // instructions.
        compiled.stepIndex = {9, 9, 9};  // emptied first
        // The result is ignored because one row is meant to fail. CompileSteps is called directly,
        // since Compile starts with an empty table, and a null pointer stands for diagnostics
        // nobody wants.
        CompileSteps(row.document, compiled.program, compiled.messages, nullptr, &compiled.stepIndex);
        EXPECT_EQ(compiled.stepIndex, row.stepIndex);
    }
}

// Entries are 16 bits wide and 65535 is taken by the appended Halt, so steps beyond position 65534
// share that last value instead of wrapping round to small numbers.
TEST(StepsCompiler, StepIndexEntriesStopAt65534) {
    std::string document = "steps = [\n";
    // Just enough steps to pass the limit: the last position is 65536, two beyond the highest one
    // that can be stored.
    constexpr int kSteps = 65537;
    // Ids start at 0 here, so a step's id equals its position. ClipboardClear takes no arguments,
    // which keeps every step at two instructions, the call and its Pop.
    for (int i = 0; i < kSteps; ++i) document += "{id=" + std::to_string(i) + ",op='call',fn='ClipboardClear'},\n";
    document += "]\n";
    Compiled compiled;
    // Compile is bypassed, so the comparison of both program forms isn't run on a program this
    // large.
    ASSERT_TRUE(CompileSteps(document, compiled.program, compiled.messages, nullptr, &compiled.stepIndex));
    // Two instructions for each step and one Halt: 2 * 65537 + 1 = 131075. The step at position i
    // therefore starts at index 2 * i.
    ASSERT_EQ(compiled.stepIndex.size(), 2u * kSteps + 1);
    EXPECT_EQ(compiled.stepIndex[2 * 65533], 65533);
    // The first position that shares its value with later ones; for this step it is still exact.
    EXPECT_EQ(compiled.stepIndex[2 * 65534], 65534);
    // The Pop of the last step, at index 131073. Its true position 65536 would wrap to 0 in 16
    // bits, so the stored value must be the limit.
    EXPECT_EQ(compiled.stepIndex[2 * 65536 + 1], 65534);
    EXPECT_EQ(compiled.stepIndex.back(), 65535);
}

// The flag needs the very text the recorder writes. Another case, a trailing space, a value that
// is no string and a missing key all leave it off, and none of them is an error.
TEST(StepsCompiler, OnlyTheExactGeneratorMarksARecordedMacro) {
    const struct {
        std::string_view generator;
        bool recorded;
    } kRows[] = {
        {"generator = 'macro_recorder'\n", true}, {"generator = 'Macro_Recorder'\n", false},
        {"generator = 'macro_recorder '\n", false}, {"generator = 1\n", false}, {"", false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.generator);
        // The generator line has to come before the steps, where it is a key of the document
        // itself.
        const Compiled compiled = Compile(std::string(row.generator) + Steps({"{ id = 1, op = 'end' }"}));
        EXPECT_TRUE(compiled.ok);
        EXPECT_EQ(compiled.program.generatedByMacroRecorder, row.recorded);
    }
}

// The arguments for diagnostics and step index can be left out. Messages are appended, so a caller
// can collect them over several compiles; the step index, in contrast, is emptied first.
TEST(StepsCompiler, MessagesAreOptionalExtras) {
    Program program;
    std::vector<std::string> messages{"earlier"};
    // An empty document is valid TOML, so the complaint is about missing steps and not about
    // syntax, and it has no line prefix.
    EXPECT_FALSE(CompileSteps("", program, messages));
    EXPECT_EQ(messages, (std::vector<std::string>{"earlier", "There are no steps."}));
    // U+00E9 takes two bytes in UTF-8, C3 A9, so the four UTF-16 units become five bytes.
    EXPECT_EQ(WideViewToUtf8(u"caf\u00e9"), "caf\xc3\xa9");
}

}  // namespace
}  // namespace vn::scripting
