// Steps documents compiled, verified and run against a table of builtins that record their calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InlineSteps.h"
#include "RecordingBuiltinTable.h"
#include "Scripting/ValuePrinting.h"

namespace vn::scripting {
namespace {

using Answers = std::map<std::string, std::deque<Value>, std::less<>>;

// Handle 66 shows up as `W66` in the recorded calls, which ties a call's argument to the window
// that ContextGetWindow answered.
const Value kWindow = Value::Window(static_cast<WindowHandle>(66));

// Shared by two rows that differ only in the answer to WindowIsMaximized. With true, step 3
// restores and control passes over the else part to step 6; with false, step 5 maximizes. The
// window is fetched once into a local, so both branches act on the same handle that was tested.
const std::string kRestoreOrMaximize =
    "[[steps]]\nid = 1\nop = 'set'\nlocal = 'window'\ncall = { fn = 'ContextGetWindow', args = [] }\n\n"
    "[[steps]]\nid = 2\nop = 'if'\ncondition = { fn = 'WindowIsMaximized', args = ['$window'] }\n\n"
    "[[steps]]\nid = 3\nop = 'call'\nfn = 'WindowRestore'\nargs = ['$window']\n\n"
    "[[steps]]\nid = 4\nop = 'else'\n\n"
    "[[steps]]\nid = 5\nop = 'call'\nfn = 'WindowMaximize'\nargs = ['$window']\n\n"
    "[[steps]]\nid = 6\nop = 'end_if'\n";

// Covers control flow by its visible effect, the sequence of builtin calls. A `times` limit is
// read on entry: with `n` at 2, setting it to 5 in the body still gives two passes, printing 2 and
// then 5. A limit of 2.5 gives three passes, because 0, 1 and 2 are below it. Nested loops give 2,
// 2, 1, 2, 2, 1, so the inner count starts afresh on each outer pass. A jump to `end_repeat` still
// counts the pass, otherwise that loop would not end after three.
TEST(StepsRun, DocumentsRunAsWritten) {
    // `answers` queues return values by builtin name, used up in order, and `calls` is the full
    // expected record. In the while row the answers true, 7 and empty text give two passes and a
    // third test that stops the loop, so a non-zero integer holds and empty text does not. In the
    // until row, 0 keeps the loop going and 5 ends it, while a condition that holds at the start
    // skips the body. Arguments are evaluated before their call, which is why UtilityGetTickCount
    // is recorded ahead of UIShowMessageBox.
    const struct {
        std::string_view name;
        std::string document;
        Answers answers;
        std::vector<std::string> calls;
    } kRows[] = {
        {"the default action restores a maximized window", kRestoreOrMaximize,
         {{"ContextGetWindow", {kWindow}}, {"WindowIsMaximized", {Value::Bool(true)}}},
         {"ContextGetWindow()", "WindowIsMaximized(W66)", "WindowRestore(W66)"}},
        {"and maximizes any other", kRestoreOrMaximize,
         {{"ContextGetWindow", {kWindow}}, {"WindowIsMaximized", {Value::Bool(false)}}},
         {"ContextGetWindow()", "WindowIsMaximized(W66)", "WindowMaximize(W66)"}},
        {"a times loop runs its body that many times",
         Steps({"{ id = 12, op = 'repeat', times = 3 }", "{ id = 13, op = 'call', fn = 'UtilityWait', args = [10] }",
                "{ id = 14, op = 'end_repeat' }"}),
         {},
         {"UtilityWait(10)", "UtilityWait(10)", "UtilityWait(10)"}},
        {"times of 0 or less run the body no time",
         Steps({"{ id = 1, op = 'repeat', times = 0 }", "{ id = 2, op = 'call', fn = 'UtilityPrint', args = ['zero'] }",
                "{ id = 3, op = 'end_repeat' }", "{ id = 4, op = 'repeat', times = -2 }",
                "{ id = 5, op = 'call', fn = 'UtilityPrint', args = ['negative'] }", "{ id = 6, op = 'end_repeat' }",
                "{ id = 7, op = 'call', fn = 'UtilityPrint', args = ['after'] }"}),
         {},
         {"UtilityPrint('after')"}},
        {"times reads its local once, on entry",
         Steps({"{ id = 1, op = 'set', local = 'n', value = 2 }", "{ id = 2, op = 'repeat', times = '$n' }",
                "{ id = 3, op = 'call', fn = 'UtilityWait', args = ['$n'] }",
                "{ id = 4, op = 'set', local = 'n', value = 5 }", "{ id = 5, op = 'end_repeat' }"}),
         {},
         {"UtilityWait(2)", "UtilityWait(5)"}},
        {"a decimal limit counts with the machine's less-than",
         Steps({"{ id = 1, op = 'repeat', times = 2.5 }", "{ id = 2, op = 'call', fn = 'UtilityWait', args = [1] }",
                "{ id = 3, op = 'end_repeat' }"}),
         {},
         {"UtilityWait(1)", "UtilityWait(1)", "UtilityWait(1)"}},
        {"nested times loops keep their own counters",
         Steps({"{ id = 1, op = 'repeat', times = 2 }", "{ id = 2, op = 'repeat', times = 2 }",
                "{ id = 3, op = 'call', fn = 'UtilityWait', args = [2] }", "{ id = 4, op = 'end_repeat' }",
                "{ id = 5, op = 'call', fn = 'UtilityWait', args = [1] }", "{ id = 6, op = 'end_repeat' }"}),
         {},
         {"UtilityWait(2)", "UtilityWait(2)", "UtilityWait(1)", "UtilityWait(2)", "UtilityWait(2)", "UtilityWait(1)"}},
        {"while tests before each pass",
         Steps({"{ id = 1, op = 'set', local = 'w', call = { fn = 'ContextGetWindow' } }",
                "{ id = 2, op = 'repeat', while = { fn = 'WindowIsMaximized', args = ['$w'] } }",
                "{ id = 3, op = 'call', fn = 'WindowRestore', args = ['$w'] }", "{ id = 4, op = 'end_repeat' }"}),
         {{"ContextGetWindow", {kWindow}}, {"WindowIsMaximized", {Value::Bool(true), Value::Integer(7), Value::Text(u"")}}},
         {"ContextGetWindow()", "WindowIsMaximized(W66)", "WindowRestore(W66)", "WindowIsMaximized(W66)",
          "WindowRestore(W66)", "WindowIsMaximized(W66)"}},
        {"until runs the body while its condition does not hold",
         Steps({"{ id = 1, op = 'set', local = 'done', value = false }",
                "{ id = 2, op = 'repeat', until = { value = '$done' } }",
                "{ id = 3, op = 'set', local = 'done', call = { fn = 'UtilityGetTickCount' } }",
                "{ id = 4, op = 'end_repeat' }", "{ id = 5, op = 'repeat', until = { value = 'yes' } }",
                "{ id = 6, op = 'call', fn = 'UtilityPrint', args = ['never'] }", "{ id = 7, op = 'end_repeat' }"}),
         {{"UtilityGetTickCount", {Value::Integer(0), Value::Integer(5)}}},
         {"UtilityGetTickCount()", "UtilityGetTickCount()"}},
        {"exit_repeat inside an if leaves the loop",
         Steps({"{ id = 1, op = 'repeat', while = { value = true } }",
                "{ id = 2, op = 'call', fn = 'UtilityWait', args = [1] }",
                "{ id = 3, op = 'if', condition = { fn = 'UtilityGetTickCount' } }", "{ id = 4, op = 'exit_repeat' }",
                "{ id = 5, op = 'end_if' }", "{ id = 6, op = 'end_repeat' }",
                "{ id = 7, op = 'call', fn = 'UtilityPrint', args = ['out'] }"}),
         {{"UtilityGetTickCount", {Value::Bool(false), Value::Bool(false), Value::Bool(true)}}},
         {"UtilityWait(1)", "UtilityGetTickCount()", "UtilityWait(1)", "UtilityGetTickCount()", "UtilityWait(1)",
          "UtilityGetTickCount()", "UtilityPrint('out')"}},
        {"steps run in array order whatever their ids; a jump goes back by id",
         Steps({"{ id = 30, op = 'call', fn = 'UtilityPrint', args = ['a'] }",
                "{ id = 10, op = 'call', fn = 'UtilityPrint', args = ['b'] }",
                "{ id = 20, op = 'if', condition = { fn = 'UtilityGetTickCount' }, then_goto = 10, else_goto = 50 }",
                "{ id = 40, op = 'call', fn = 'UtilityPrint', args = ['skipped'] }", "{ id = 50, op = 'end' }"}),
         {{"UtilityGetTickCount", {Value::Bool(true), Value::Bool(false)}}},
         {"UtilityPrint('a')", "UtilityPrint('b')", "UtilityGetTickCount()", "UtilityPrint('b')",
          "UtilityGetTickCount()"}},
        {"goto skips forward; end stops the run",
         Steps({"{ id = 1, op = 'goto', target = 3 }", "{ id = 2, op = 'call', fn = 'UtilityPrint', args = ['skipped'] }",
                "{ id = 3, op = 'call', fn = 'UtilityPrint', args = ['here'] }", "{ id = 4, op = 'end' }",
                "{ id = 5, op = 'call', fn = 'UtilityPrint', args = ['after the end'] }"}),
         {},
         {"UtilityPrint('here')"}},
        {"a goto to a times loop's end_repeat counts a pass",
         Steps({"{ id = 1, op = 'repeat', times = 3 }", "{ id = 2, op = 'call', fn = 'UtilityPrint', args = ['x'] }",
                "{ id = 3, op = 'goto', target = 5 }", "{ id = 4, op = 'call', fn = 'UtilityPrint', args = ['never'] }",
                "{ id = 5, op = 'end_repeat' }"}),
         {},
         {"UtilityPrint('x')", "UtilityPrint('x')", "UtilityPrint('x')"}},
        {"not inverts for a non-zero integer or true only",
         Steps({"{ id = 1, op = 'if', condition = { value = true, not = 2 } }",
                "{ id = 2, op = 'call', fn = 'UtilityPrint', args = ['a'] }", "{ id = 3, op = 'end_if' }",
                "{ id = 4, op = 'if', condition = { value = true, not = 'yes' } }",
                "{ id = 5, op = 'call', fn = 'UtilityPrint', args = ['b'] }", "{ id = 6, op = 'end_if' }",
                "{ id = 7, op = 'if', condition = { value = false, not = 1.5 } }",
                "{ id = 8, op = 'call', fn = 'UtilityPrint', args = ['c'] }", "{ id = 9, op = 'end_if' }",
                "{ id = 10, op = 'if', condition = { value = 0, not = true } }",
                "{ id = 11, op = 'call', fn = 'UtilityPrint', args = ['d'] }", "{ id = 12, op = 'end_if' }"}),
         {},
         {"UtilityPrint('b')", "UtilityPrint('d')"}},
        {"comparisons follow the machine",
         Steps({"{ id = 1, op = 'if', condition = { compare = '==', left = 1, right = 1.0 } }",
                "{ id = 2, op = 'call', fn = 'UtilityPrint', args = ['=='] }", "{ id = 3, op = 'end_if' }",
                "{ id = 4, op = 'if', condition = { compare = '!=', left = 'a', right = 'A' } }",
                "{ id = 5, op = 'call', fn = 'UtilityPrint', args = ['!='] }", "{ id = 6, op = 'end_if' }",
                "{ id = 7, op = 'if', condition = { compare = '<', left = 'B', right = 'a' } }",
                "{ id = 8, op = 'call', fn = 'UtilityPrint', args = ['<'] }", "{ id = 9, op = 'end_if' }",
                "{ id = 10, op = 'if', condition = { compare = '<=', left = 2, right = 2 } }",
                "{ id = 11, op = 'call', fn = 'UtilityPrint', args = ['<='] }", "{ id = 12, op = 'end_if' }",
                "{ id = 13, op = 'if', condition = { compare = '>', left = 'a', right = 1 } }",
                "{ id = 14, op = 'call', fn = 'UtilityPrint', args = ['>'] }", "{ id = 15, op = 'end_if' }",
                "{ id = 16, op = 'if', condition = { compare = '>=', left = 3, right = 2.5 } }",
                "{ id = 17, op = 'call', fn = 'UtilityPrint', args = ['>='] }", "{ id = 18, op = 'end_if' }"}),
         {},
         {"UtilityPrint('==')", "UtilityPrint('!=')", "UtilityPrint('<')", "UtilityPrint('<=')", "UtilityPrint('>=')"}},
        {"value forms, and the local with the empty name",
         Steps({"{ id = 1, op = 'set', local = '', value = 'empty-named' }",
                "{ id = 2, op = 'call', fn = 'UIShowMessageBox', args = ['$', { text = '$' }, "
                "{ const = 'MouseButton.X2' }, { fn = 'UtilityGetTickCount' }] }",
                "{ id = 3, op = 'call', fn = 'UtilityPrint', args = ['$never written'] }",
                "{ id = 4, op = 'set', local = 'copy', value = { text = '$copy' } }",
                "{ id = 5, op = 'call', fn = 'UtilityPrint', args = ['$copy'] }"}),
         {{"UtilityGetTickCount", {Value::Integer(77)}}},
         {"UtilityGetTickCount()", "UIShowMessageBox('empty-named', '$', 4, 77)", "UtilityPrint(0)",
          "UtilityPrint('$copy')"}},
        {"an if without an else, and an if as the last step",
         Steps({"{ id = 1, op = 'if', condition = { value = 1 } }", "{ id = 2, op = 'if', condition = { value = '' } }",
                "{ id = 3, op = 'call', fn = 'UtilityPrint', args = ['inner'] }", "{ id = 4, op = 'else' }",
                "{ id = 5, op = 'call', fn = 'UtilityPrint', args = ['inner else'] }", "{ id = 6, op = 'end_if' }",
                "{ id = 7, op = 'end_if' }"}),
         {},
         {"UtilityPrint('inner else')"}},
    };
    // Some rows prove a point by what is absent from their calls. In the comparison row `>` is
    // missing, since text 'a' is not greater than 1, while 'B' < 'a' holds because letter case
    // counts. In the `not` row, 2 and true invert, but 'yes' and 1.5 leave the condition alone, so
    // only b and d are printed. A local that was not written reads as 0, and a stored text `$copy`
    // is printed as it is, not read again as a local.
    for (const auto& row : kRows) {
        // The rows are whole documents, so a failure is labelled with the row's sentence instead
        // of its text.
        SCOPED_TRACE(row.name);
        // Each row gets a run of its own with its own answers, so locals and recorded calls do not
        // carry over to the next row.
        const StepsRun run = RunStepsDocument(row.document, row.answers);
        // A document that does not compile has no run worth checking. The fatal check leaves the
        // whole test, so later rows are not tried; the messages tell which step was refused.
        ASSERT_TRUE(run.compiled) << testing::PrintToString(run.messages);
        // Checked apart from compiling, so that a failure shows which of the two stages turned the
        // document down.
        ASSERT_TRUE(run.verified) << testing::PrintToString(run.messages);
        // Not fatal, so that after a runtime error the recorded calls are still compared and show
        // how far the run got.
        EXPECT_TRUE(run.result.ok) << run.result.error;
        // The result is integer 0 whether the run falls off the last step or stops at an `end`
        // step; the rows contain both cases.
        EXPECT_EQ(run.result.result, Value::Integer(0));
        // Compares order, arguments and length together, so a step that should have been skipped
        // fails the row just as a missing call does. The backward jump shows this: a, b, a test
        // that is true, b again, then a test that is false and leads to `end`.
        EXPECT_EQ(run.calls, row.calls);
    }
}

// The integer 2 must reach MathPow as a real. Elsewhere an integer argument is recorded without a
// suffix, as in `UtilityWait(10)`, so the conversion depends on the parameter and not on how the
// document spells the number.
TEST(StepsRun, RealParametersArePromotedAsForEveryProgram) {
    const StepsRun run = RunStepsDocument(Steps({"{ id = 1, op = 'call', fn = 'MathPow', args = [2, 0.5] }"}));
    ASSERT_TRUE(run.verified) << testing::PrintToString(run.messages);
    // The `r` suffix marks a real in the record. Without the promotion the first argument would be
    // recorded as a plain 2.
    EXPECT_EQ(run.calls, (std::vector<std::string>{"MathPow(2.000000r, 0.500000r)"}));
}

}  // namespace
}  // namespace vn::scripting
