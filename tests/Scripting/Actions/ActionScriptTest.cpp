// Action body execution: the failure lines and where they go, the single-output test, the cut of line
// 316, named locks freed whatever the end, and call-back scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Scripting/Actions/ActionScript.h"
#include "Scripting/Actions/NestedCallback.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/Locks/ScriptLockTable.h"
#include "Scripting/ScriptText/CompileScriptText.h"

namespace vn::scripting {
namespace {

using base::StringId;

// Runs small script and steps bodies through the action and call-back entry points and checks
// results, error text and what is left behind. This printer stands in for the system stream: while
// a ScopedDiagnosticPrinter is active, failure lines of runs without a sink land in its vector.
// Expected compile errors are made by compiling the same bad text directly, so the tests do not
// depend on the compiler's wording. Lock tests also put a table in a process-wide slot and must
// take it out again.
class CapturedLines final : public base::IDiagnosticPrinter {
public:
    void Print(int stream, std::u16string_view line) override { lines.emplace_back(stream, std::u16string(line)); }
    std::vector<std::pair<int, std::u16string>> lines;
};

// Without a sink argument the sink is empty, which sends failure lines to the installed diagnostic
// printer.
bool RunBody(std::string_view engine, std::string_view body, const PrintSink& sink = {}) {
    return RunActionScript(body, engine, std::nullopt, true, {}, {}, sink);
}

TEST(ActionScript, FailureLinesGoToTheSinkElseTheSystemStream) {
    CapturedLines captured;
    base::ScopedDiagnosticPrinter printer(captured);
    std::vector<std::u16string> sunk;
    const PrintSink sink = [&sunk](std::u16string_view line) { sunk.emplace_back(line); };

    EXPECT_TRUE(RunBody("script", "x = 1 + 2;", sink));
    EXPECT_TRUE(sunk.empty());
    EXPECT_FALSE(RunBody("script", "x = ;", sink));
    ASSERT_EQ(sunk.size(), 1u);
    std::vector<std::string> messages;
    Program program;
    ASSERT_FALSE(CompileScriptText("x = ;", program, messages));
    // A parse failure arrives as one call to the sink, holding the heading, a line break, the
    // first compiler message and a final line break.
    EXPECT_EQ(sunk[0], std::u16string(base::EnglishText(StringId::ActionScriptParseFailed)) + u"\n" +
                           base::Utf8ToUtf16(messages.at(0)) + u"\n");
    EXPECT_TRUE(captured.lines.empty());

    // This body compiles but fails as it runs, so it gives the execution line instead of the parse
    // one.
    EXPECT_FALSE(RunBody("script", "UtilityLockAcquire(\"x\", -1);"));
    ASSERT_EQ(captured.lines.size(), 1u);
    EXPECT_EQ(captured.lines[0].first, base::kSystemStream);
    EXPECT_EQ(captured.lines[0].second,
              u"Vantrel: action script execution failed: UtilityLockAcquire: timeoutMs must not be negative\n");

    // A steps body goes through the steps compiler.
    EXPECT_TRUE(RunBody("steps", "[[steps]]\nid = 1\nop = \"end\"\n"));
    EXPECT_FALSE(RunBody("steps", "[[steps]]\nid = 1\nop = \"bogus\"\n"));
    // rfind with position 0 tests only how the line begins, leaving the steps compiler's own
    // message open.
    EXPECT_EQ(captured.lines.back().second.rfind(base::EnglishText(StringId::ActionScriptParseFailed), 0), 0u);
}

TEST(ActionScript, ExecutionFailedLineIsCutAt1023Units) {
    const std::string longError(2000, 'e');
    const std::u16string line = ExecutionFailedLine(longError);
    // The cut leaves 1023 units and the line break is added after it. The fixed beginning takes 41
    // units, so 982 of the 2000 letters remain: 41 + 982 + 1 = 1024.
    ASSERT_EQ(line.size(), 1024u);
    EXPECT_EQ(line.back(), u'\n');
    EXPECT_EQ(line.rfind(u"Vantrel: action script execution failed: eee", 0), 0u);
    // A surrogate pair that would be cut in half is left out whole.
    std::string pairs;
    // Each character is four bytes in UTF-8 and two units in UTF-16, so the 600 make 1200 units,
    // more than the line can hold.
    for (int i = 0; i < 600; ++i) pairs += "\xF0\x9F\x98\x80";
    const std::u16string cut = ExecutionFailedLine(pairs);
    EXPECT_LE(cut.size(), 1024u);
    // The unit just before the line break. A high surrogate here would be half a pair whose second
    // half was cut off.
    const char16_t last = cut[cut.size() - 2];
    EXPECT_FALSE(last >= 0xD800 && last <= 0xDBFF);
    EXPECT_EQ(ExecutionFailedLine("short"), u"Vantrel: action script execution failed: short\n");
}

TEST(ActionScript, LocksAreFreedWhenTheRunEnds) {
    ScriptLockTable table;
    SetProcessScriptLockTable(&table);
    // One body for each way to end: success, a failure while running and a failure to compile.
    for (const char* body : {"x = 1;", "UtilityLockAcquire(\"x\", -1);", "x = ;"}) {
        SCOPED_TRACE(body);
        // The locks are taken under CurrentRunId on the same thread that then runs the body, so
        // they belong to the run that ends. Each row has a new thread.
        std::thread([&] {
            ASSERT_EQ(table.Acquire(u"Build", std::nullopt, CurrentRunId(), {}, false), LockResult::Acquired);
            // The last argument is true here, which makes the lock outlive the run as Pinned,
            // while "Build" is freed.
            ASSERT_EQ(table.Acquire(u"Kept", std::nullopt, CurrentRunId(), {}, true), LockResult::Acquired);
            CapturedLines quiet;
            base::ScopedDiagnosticPrinter printer(quiet);
            RunBody("script", body);
        }).join();
        EXPECT_EQ(table.GetState(u"Build", 0), LockState::Free);
        EXPECT_EQ(table.GetState(u"Kept", 0), LockState::Pinned);
        // Without this, "Kept" would still be held when the next row tries to acquire it.
        table.ReleasePinnedLocks();
    }
    // The table is a local, so the process-wide pointer is cleared before it is destroyed.
    SetProcessScriptLockTable(nullptr);
}

bool SingleOutput(std::string_view source) {
    Program program;
    std::vector<std::string> messages;
    EXPECT_TRUE(CompileScriptText(source, program, messages)) << (messages.empty() ? "" : messages[0]);
    return HasSingleOutputOutsideLoops(program);
}

TEST(ActionScript, SingleOutputTest) {
    // The test looks at the program's text, not at what runs: a call under an if counts as one, a
    // call in a loop does not count because it may repeat, and a loop without output changes
    // nothing. No call or two calls give false.
    const struct {
        std::string_view source;
        bool single;
    } kRows[] = {
        {"KeyboardTypeText(\"hi\");", true},
        {"x = 1; if (x == 1) { KeyboardTypeText(\"hi\"); }", true},
        {"for (i = 0; i < 3; i = i + 1) { KeyboardTypeText(\"hi\"); }", false},
        {"KeyboardTypeText(\"a\"); KeyboardSendKeys(\"b\");", false},
        {"x = 1;", false},
        {"for (i = 0; i < 3; i = i + 1) { x = i; } KeyboardTypeText(\"hi\");", true},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(SingleOutput(row.source), row.single);
    }
}

TEST(ActionScript, KeyboardOutputBuiltins) {
    int count = 0;
    // Tries every 16-bit index. The counter is wider because a 16-bit one would wrap from 0xFFFF
    // to 0 and the loop would never end.
    for (std::uint32_t index = 0; index <= 0xFFFF; ++index) count += IsKeyboardOutputBuiltin(static_cast<std::uint16_t>(index));
    EXPECT_EQ(count, 7);
}

TEST(NestedCallback, ValuesDepthAndFailures) {
    ExecutionContext context;
    NestedRunResult result = RunNestedCallbackScript("1 + 2;", context);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value, Value::Integer(3));
    result = RunNestedCallbackScript("x = 1;", context);
    ASSERT_TRUE(result.ok);
    // A script that ends without a value of its own, such as an assignment, reports true.
    EXPECT_EQ(result.value, Value::Bool(true));

    context.callbackDepth = 3;  // the fourth level still runs
    EXPECT_TRUE(RunNestedCallbackScript("1;", context).ok);
    // The depth goes up for the nested run and must come back down, or calls made one after
    // another would reach the limit.
    EXPECT_EQ(context.callbackDepth, 3);
    context.callbackDepth = 4;  // a fifth is refused
    result = RunNestedCallbackScript("1;", context);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "call-backs are nested too deeply");
    // A refused call gives the integer 0 along with its error.
    EXPECT_EQ(result.value, Value::Integer(0));

    context.callbackDepth = 1;
    result = RunNestedCallbackScript("UtilityLockAcquire(\"x\", -1);", context);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "UtilityLockAcquire: timeoutMs must not be negative");
    // The depth is restored after a failing script as well.
    EXPECT_EQ(context.callbackDepth, 1);

    std::vector<std::string> messages;
    Program program;
    // Compiled in call-back mode, so that the message matches the one the nested run produces.
    ASSERT_FALSE(CompileScriptText("x = ;", program, messages, nullptr, kScriptTextCallbackMode));
    result = RunNestedCallbackScript("x = ;", context);
    EXPECT_EQ(result.error, "the call-back script did not compile\n" + messages.at(0));
    EXPECT_EQ(MakeFailedNestedRunResult("why").error, "why");
}

}  // namespace
}  // namespace vn::scripting
