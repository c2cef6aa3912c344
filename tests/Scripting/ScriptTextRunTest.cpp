/*
 * Runs small scripts from source text to final value and checks what a script author would see:
 * results, printed text, error messages and the step limit. RunText takes a source, and optionally
 * a mode and a step limit, and returns a TextRun with the outcome of compiling, verifying and
 * running. The tests look at compiled and verified first, then at result.ok, because a value means
 * nothing when an earlier stage failed. Tables of source and expected value cover operators and
 * statements; separate tests cover evaluation order, normal mode, early endings and plugin calls.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

#include "ScriptTextRunSupport.h"
#include "ValuePrinting.h"

namespace vn::scripting {
namespace {

using test::FakePluginHost;
using test::RunText;
using test::TextRun;

// The smallest Integer, which the rows below expect where arithmetic wraps: the largest value plus
// 1, and this value divided by -1.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Text for a failed assertion. Calling front() on an empty vector is undefined, so a run without
// messages gives an empty string.
std::string FirstMessage(const TextRun& run) { return run.messages.empty() ? std::string() : run.messages.front(); }

// Each row runs in call-back mode, so the last top-level expression statement is the result.
TEST(ScriptTextRun, EvaluatesEveryOperatorWithItsPrecedence) {
    // The rows also fix the results of odd input. Dividing by zero gives 0 of the result's type,
    // and a shift count below 0 or above 63 gives 0, so -8 >> 70 is 0 and not -1. Arithmetic on a
    // Text or a Bool with a number gives Integer 0, and a Text and a number compare false both
    // with < and with >=. Precedence shows in 1 << 2 + 1: the sum comes first, so it is 1 << 3 =
    // 8. StringGetLength counts UTF-16 units: the emoji is two and the accented letter one, which
    // makes 3.
    const struct {
        std::string_view source;
        Value expected;
    } kRows[] = {
        {"1 + 2 * 3;", Value::Integer(7)},
        {"(1 + 2) * 3;", Value::Integer(9)},
        {"1 << 2 + 1;", Value::Integer(8)},
        {"1 < 2 == 1 < 2;", Value::Bool(true)},
        {"!0 == 1;", Value::Bool(false)},  // (!0) == 1: a Bool is never equal to an Integer
        {"!(0 == 1);", Value::Bool(true)},
        {"- 2 * 3;", Value::Integer(-6)},
        {"-2 * -3;", Value::Integer(6)},
        {"--5;", Value::Integer(5)},
        {"10 - 4 - 3;", Value::Integer(3)},
        {"100 / 10 / 5;", Value::Integer(2)},
        {"7 / 2;", Value::Integer(3)},
        {"-7 / 2;", Value::Integer(-3)},
        {"7 / 0;", Value::Integer(0)},
        {"7.0 / 0;", Value::Real(0.0)},
        {"-9223372036854775807 - 1;", Value::Integer(kMin)},
        {"(-9223372036854775807 - 1) / -1;", Value::Integer(kMin)},
        {"9223372036854775807 + 1;", Value::Integer(kMin)},
        {"0x7FFFFFFFFFFFFFFF == 9223372036854775807;", Value::Bool(true)},
        {"6 & 3;", Value::Integer(2)},
        {"6 | 3;", Value::Integer(7)},
        {"6 ^ 3;", Value::Integer(5)},
        {"~0;", Value::Integer(-1)},
        {"1 | 2 ^ 3 & 5;", Value::Integer(3)},  // 1 | (2 ^ (3 & 5))
        {"1 << 62;", Value::Integer(4611686018427387904)},
        {"1 << 64;", Value::Integer(0)},
        {"1 << -1;", Value::Integer(0)},
        {"-8 >> 1;", Value::Integer(-4)},
        {"-8 >> 70;", Value::Integer(0)},
        {"1 || 0;", Value::Bool(true)},
        {"1 && 0;", Value::Bool(false)},
        {"0 || 1 && 0;", Value::Bool(false)},  // 0 || (1 && 0)
        {"1 || 1 && 0;", Value::Bool(true)},   // 1 || (1 && 0)
        {"\"\" || 0.0;", Value::Bool(false)},
        {"\"a\" && 1;", Value::Bool(true)},
        {"\"ab\" + \"c\";", Value::Text(u"abc")},
        {"\"a\" + 1;", Value::Integer(0)},
        {"true + 1;", Value::Integer(0)},
        {"\"a\" < \"b\";", Value::Bool(true)},
        {"\"a\" < \"ab\";", Value::Bool(true)},
        {"\"B\" < \"a\";", Value::Bool(true)},
        {"2 < 2.5;", Value::Bool(true)},
        {"\"1\" < 2;", Value::Bool(false)},
        {"\"1\" >= 2;", Value::Bool(false)},
        {"1 != 2;", Value::Bool(true)},
        {"2 <= 2;", Value::Bool(true)},
        {"3 > 2;", Value::Bool(true)},
        {"2 >= 3;", Value::Bool(false)},
        {"3 == 3.0;", Value::Bool(true)},
        {"0.1 + 0.2 == 0.3;", Value::Bool(false)},
        {"1.5 + 1;", Value::Real(2.5)},
        {"1.5 * 2;", Value::Real(3.0)},
        {"-(1.5);", Value::Real(-1.5)},
        {"~1.5;", Value::Integer(0)},
        {"-\"a\";", Value::Integer(0)},
        {"!\"\";", Value::Bool(true)},
        {"!\"0\";", Value::Bool(false)},
        {"\"tab\\there\";", Value::Text(u"tab\there")},
        {"\"caf\xC3\xA9 \xF0\x9F\x98\x80\";", Value::Text(u"caf\u00e9 \U0001F600")},
        {"FileNotify.FileName | FileNotify.Size;", Value::Integer(9)},
        {"SnapPosition.Right = 5; SnapPosition.Right;", Value::Integer(1)},
        {"MathAbs(-5);", Value::Integer(5)},
        {"MathMax(2, 3.5);", Value::Real(3.5)},
        {"StringGetLength(\"\xF0\x9F\x98\x80\xC3\xA9\");", Value::Integer(3)},
        {"MathAbs(MathMax(-7, -9)) * 2;", Value::Integer(14)},
        {"StringRepeat(\"ab\", 1 + 2);", Value::Text(u"ababab")},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.source);
        const TextRun run = RunText(row.source);
        // An ASSERT leaves the whole test, so a row that does not compile, verify or run hides the
        // rows after it; the trace names its source.
        ASSERT_TRUE(run.compiled && run.verified) << FirstMessage(run);
        ASSERT_TRUE(run.result.ok) << run.result.error;
        // A wrong value is only recorded, and the loop goes on to the next row.
        EXPECT_EQ(run.result.result, row.expected);
    }
}

TEST(ScriptTextRun, RunsEveryStatement) {
    // Some rows are told apart by one detail. In "if (1) 5;" the 5 is not a top-level statement,
    // so it gives no result, while the empty statement in "5;;" leaves the 5 in place. Names are
    // case-sensitive: Count - count is 1 - 2 = -1. An else belongs to the nearest if, so with a =
    // 0 the unbraced form leaves r at 0, and braces around the inner if make it 2. In the last row
    // the step j = i follows each body, so j ends at 3, as i does.
    const struct {
        std::string_view source;
        Value expected;
    } kRows[] = {
        // Call-back mode gives Bool true when the script does not end with an expression statement.
        {"", Value::Bool(true)},
        {"x = 5;", Value::Bool(true)},
        {"5; x = 1;", Value::Bool(true)},
        {"if (1) 5;", Value::Bool(true)},
        {"5;;", Value::Integer(5)},
        // Variables hold Integer 0 until assigned at run time, and take any type.
        {"if (false) x = 5; x;", Value::Integer(0)},
        {"x = 1; x = \"now text\"; x;", Value::Text(u"now text")},
        {"Count = 1; count = 2; Count - count;", Value::Integer(-1)},
        {"{ x = 1; { x = x + 1; } } x;", Value::Integer(2)},
        // if, else, else if, and the dangling else.
        {"x = 0; if (x) y = 1; else y = 2; y;", Value::Integer(2)},
        {"x = 1; if (x == 1) y = 10; else if (x == 2) y = 20; else y = 30; y;", Value::Integer(10)},
        {"x = 2; if (x == 1) y = 10; else if (x == 2) y = 20; else y = 30; y;", Value::Integer(20)},
        {"x = 3; if (x == 1) y = 10; else if (x == 2) y = 20; else y = 30; y;", Value::Integer(30)},
        {"x = 3; y = 0; if (x == 1) y = 10; else if (x == 2) y = 20; y;", Value::Integer(0)},
        {"a = 1; b = 0; r = 0; if (a) if (b) r = 1; else r = 2; r;", Value::Integer(2)},
        {"a = 0; b = 0; r = 0; if (a) if (b) r = 1; else r = 2; r;", Value::Integer(0)},
        {"a = 0; r = 0; if (a) { if (1) r = 1; } else r = 2; r;", Value::Integer(2)},
        // for: the condition before each pass, the step after it.
        {"s = 0; for (i = 1; i <= 10; i = i + 1) s = s + i; s;", Value::Integer(55)},
        {"s = 0; for (i = 0; i < 0; i = i + 1) s = s + 1; s;", Value::Integer(0)},
        {"for (i = 0; i < 5; i = i + 1) { } i;", Value::Integer(5)},
        {"s = 0; for (i = 0; i < 3; i = i + 1) for (j = 0; j < 4; j = j + 1) s = s + 1; s;", Value::Integer(12)},
        {"n = 0; for (i = 10; i; i = i - 1) if (i & 1) n = n + 1; n;", Value::Integer(5)},
        {"t = \"\"; for (i = 0; i < 3; i = i + 1) t = t + \"ab\"; t;", Value::Text(u"ababab")},
        {"for (i = 0; i < 3; j = i) i = i + 1; j;", Value::Integer(3)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.source);
        const TextRun run = RunText(row.source);
        ASSERT_TRUE(run.compiled && run.verified) << FirstMessage(run);
        ASSERT_TRUE(run.result.ok) << run.result.error;
        EXPECT_EQ(run.result.result, row.expected);
    }
}

// Each UtilityPrint leaves one letter, so the printed text records the order of evaluation. The
// "c" appears although the left side of its && is 0, and "e" appears whatever "d" gave. The "f" is
// only measured by StringGetLength, so it is missing from the output.
TEST(ScriptTextRun, EvaluatesEveryOperandLeftToRightWithoutShortCircuit) {
    const TextRun run = RunText(
        "x = UtilityPrint(\"a\") && UtilityPrint(\"b\");\n"
        "y = 0 && UtilityPrint(\"c\");\n"
        "MathMax(UtilityPrint(\"d\") || UtilityPrint(\"e\"), StringGetLength(\"f\") + UtilityPrint(\"g\"));\n");
    ASSERT_TRUE(run.compiled && run.verified) << FirstMessage(run);
    ASSERT_TRUE(run.result.ok) << run.result.error;
    EXPECT_EQ(run.printed, "abcdeg");
}

// The same kind of source would give 3 in call-back mode. In normal mode the values of "7;" and
// "x;" are dropped, and the result stays at Integer 0.
TEST(ScriptTextRun, NormalModeLeavesNoResult) {
    const TextRun run = RunText("7; x = 1 + 2; x;", kScriptTextNormalMode);
    ASSERT_TRUE(run.compiled && run.verified) << FirstMessage(run);
    ASSERT_TRUE(run.result.ok);
    EXPECT_EQ(run.result.result, Value::Integer(0));
}

TEST(ScriptTextRun, EndsAtAFailedBuiltinAndAtTheStepLimit) {
    // The negative timeout makes the second call fail at run time, not at compile time. What was
    // printed before it is kept, and the third statement is not reached.
    TextRun run = RunText("UtilityPrint(\"before\"); UtilityLockAcquire(\"x\", -1); UtilityPrint(\"after\");");
    ASSERT_TRUE(run.compiled && run.verified) << FirstMessage(run);
    EXPECT_FALSE(run.result.ok);
    EXPECT_EQ(run.result.error, "UtilityLockAcquire: timeoutMs must not be negative");
    EXPECT_EQ(run.printed, "before");

    // The loop has no end of its own, so the limit of 1000 steps is what stops it; without it this
    // test would hang.
    run = RunText("for (i = 0; true; i = i + 1) ;", kScriptTextNormalMode, 1000);
    ASSERT_TRUE(run.compiled && run.verified) << FirstMessage(run);
    EXPECT_FALSE(run.result.ok);
    EXPECT_TRUE(run.stepLimitReached);
}

TEST(ScriptTextRun, CallsPluginBuiltins) {
    // The host must exist before RunText, since its constructor installs it as the plugin
    // provider, and it stays installed until the end of the test. The entry accepts 0 to 4
    // arguments.
    FakePluginHost host({{"PlugCount", FakePluginHost::Entry{PluginBuiltinLookup::Found, 0, 4, ""}}});
    const TextRun run = RunText("PlugCount(1, 2, 3) * 10 + PlugCount(\"x\");");  // the host returns the count
    ASSERT_TRUE(run.compiled && run.verified) << FirstMessage(run);
    ASSERT_TRUE(run.result.ok) << run.result.error;
    // Three arguments and then one: 3 * 10 + 1 = 31.
    EXPECT_EQ(run.result.result, Value::Integer(31));
}

}  // namespace
}  // namespace vn::scripting
