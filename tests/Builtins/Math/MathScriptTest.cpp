// The Math builtins called from script text, end to end: compiled, verified and run on the runtime
// builtin table, so Integer arguments reach Real parameters promoted, as they do in a real run.
#include <gtest/gtest.h>

#include <limits>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "Builtins/ScriptRunSupport.h"
#include "Scripting/ValuePrinting.h"

namespace vn::scripting {
namespace {

// A script literal can't spell this value: the digits alone are 2^63, one past the largest
// Integer, and the minus sign is applied afterwards. The rows therefore write it as
// -9223372036854775807 - 1.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

using testing::RunScript;

// The edge rows are chosen so that a plausible shortcut gives another answer. Clamping 2^53 + 1 to
// at most 2^53 through doubles would see two equal numbers and return the larger. Rounding
// 0.49999999999999994 by adding 0.5 and flooring would give 1, because the sum rounds up to 1.0.
// The smallest Integer % -1 overflows in C++, yet has to answer 0. MathLog, MathSqrt and MathPow
// answer 0.0 where the mathematical result is undefined or infinite.
TEST(MathScript, EachBuiltinAnswersFromScriptText) {
    // Remainders follow the divisor's sign: -30 mod 360 is -30 + 360 = 330, and inside
    // MathEvaluate 7 % -3 is 7 - 9 = -2. That row then gives 2^62 - 2 + 1 = 4611686018427387903,
    // which a double can't hold, so the evaluator has to stay in Integers. The loop row packs
    // three checks into one number: 0 * 100 + 1 * 10 + 1 = 11, while a single draw outside 1 to 6
    // would add 100. Missing one end in 2000 fair draws has odds of about 10^-158.
    const struct {
        std::string_view source;
        Value expected;
    } kRows[] = {
        {"MathAbs(-5);", Value::Integer(5)},
        {"MathAbs(-9223372036854775807 - 1);", Value::Integer(kMax)},
        {"MathAbs(-0.25);", Value::Real(0.25)},
        {"MathAtan2(0, -1) == MathGetPi();", Value::Bool(true)},
        {"MathCeil(2.1);", Value::Integer(3)},
        {"MathCeil(7);", Value::Integer(7)},  // an Integer arrives as Real and comes back an Integer
        {"MathClamp(5, 1, 3);", Value::Integer(3)},
        {"MathClamp(0, 1.5, 3);", Value::Real(1.5)},
        {"MathClamp(9007199254740993, 0, 9007199254740992);", Value::Integer(9007199254740992)},
        {"MathCos(0);", Value::Real(1.0)},
        {"MathFloor(-2.1);", Value::Integer(-3)},
        {"MathEvaluate(\"12.5 * (3 + 4)\", true);", Value::Real(87.5)},
        {"MathEvaluate(\"2^62 + 7 % -3\", true) + 1;", Value::Integer(4611686018427387903)},
        {"MathGetE();", Value::Real(std::numbers::e)},
        {"MathGetPi();", Value::Real(std::numbers::pi)},
        {"MathLog(1);", Value::Real(0.0)},
        {"MathLog(-1);", Value::Real(0.0)},
        {"MathMax(2, 2.0);", Value::Integer(2)},
        {"MathMax(9007199254740992, 9007199254740993);", Value::Integer(9007199254740993)},
        {"MathMin(1, 1.5);", Value::Integer(1)},
        {"MathMin(9007199254740993, 9007199254740992);", Value::Integer(9007199254740992)},
        {"MathMod(-30, 360);", Value::Integer(330)},
        {"MathMod(-7.5, 2);", Value::Real(0.5)},
        {"MathMod(-9223372036854775807 - 1, -1);", Value::Integer(0)},
        {"MathPow(2, 10);", Value::Real(1024.0)},
        {"MathPow(0, -1);", Value::Real(0.0)},
        {"MathRandom(5, 5);", Value::Integer(5)},
        {"MathRandom(9223372036854775807, 9223372036854775807);", Value::Integer(kMax)},
        {"MathRandom(-9223372036854775807 - 1, -9223372036854775807 - 1);", Value::Integer(kMin)},
        {"MathRound(2.5);", Value::Integer(3)},
        {"MathRound(-2.5);", Value::Integer(-3)},
        {"MathRound(0.49999999999999994);", Value::Integer(0)},
        {"MathRound(9223372036854775807);", Value::Integer(kMax)},  // promoted to 2^63, then saturated
        {"MathSin(0);", Value::Real(0.0)},
        {"MathSqrt(16);", Value::Real(4.0)},
        {"MathSqrt(-4);", Value::Real(0.0)},
        {"MathTan(0);", Value::Real(0.0)},
        // Every draw of a small range stays in it, and together they reach both ends.
        {"low = 0; high = 0; bad = 0;\n"
         "for (i = 0; i < 2000; i = i + 1) {\n"
         "    r = MathRandom(1, 6);\n"
         "    if (r < 1 || r > 6) bad = bad + 1;\n"
         "    if (r == 1) low = 1;\n"
         "    if (r == 6) high = 1;\n"
         "}\n"
         "bad * 100 + low * 10 + high;",
         Value::Integer(11)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.source);
        const ExecutionResult result = RunScript(row.source);
        // A script that failed has no result worth comparing, so this ends the test at that row
        // and prints the run's error.
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.result, row.expected);
    }
}

// Two wordings appear for a wrong type: some builtins describe their arguments in their own words,
// others name the position of the argument that doesn't fit. Promotion goes one way only, so
// MathRandom refuses 6.0 for an Integer parameter. The mixed MathClamp row has min 2^53 + 1 and
// max 2^53, which would look equal if min were converted to a double.
TEST(MathScript, RefusalsStopTheRunWithTheBuiltinsName) {
    const struct {
        std::string_view source;
        // The whole message, compared exactly. Character positions count from 1, so "2 +" stops at
        // 4, just past its end.
        std::string_view error;
    } kRows[] = {
        {"MathRandom(6, 1);", "MathRandom: min must be <= max"},
        {"MathClamp(2, 3, 1);", "MathClamp: min must be <= max"},
        {"MathClamp(2, 9007199254740993, 9007199254740992.0);", "MathClamp: min must be <= max"},
        {"MathMax(1, \"2\");", "MathMax: arguments must be numbers"},
        {"MathMin(true, 2);", "MathMin: arguments must be numbers"},
        {"MathAbs(\"-1\");", "MathAbs: argument must be a number"},
        {"MathMod(1, \"x\");", "MathMod: arguments must be numbers"},
        {"MathAtan2(\"y\", 1);", "MathAtan2: arguments must be numbers"},
        {"MathSqrt(\"4\");", "MathSqrt: argument 1 has the wrong type"},
        {"MathEvaluate(\"2 +\", true);", "MathEvaluate: the expression isn't valid arithmetic (stopped at character 4)"},
        {"MathEvaluate(\"1 / 0\", true);", "MathEvaluate: the expression divides by zero"},
        {"MathEvaluate(\"1\", 1);", "MathEvaluate: argument 2 has the wrong type"},
        {"MathRandom(1, 6.0);", "MathRandom: argument 2 has the wrong type"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.source);
        const ExecutionResult result = RunScript(row.source);
        // Both checks let the loop go on, so one run reports every row that differs.
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, row.error);
    }
}

}  // namespace
}  // namespace vn::scripting
