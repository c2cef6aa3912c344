// The Math builtins through their handlers: each builtin's edge cases, NaN and infinities turned into
// 0.0, integer overflow without undefined behaviour, exact comparisons of Integers beyond 2^53, and
// MathRandom at the ends of the Integer range. Real parameters get Reals here, as the virtual machine
// promotes Integers before the call.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "Builtins/Math/ThreadRandom.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Scripting/ValuePrinting.h"

namespace vn::scripting {
namespace {

using namespace testing;
using base::StringId;

// Calls the handlers through CallBuiltin with hand-made Values and checks the outcome by kind,
// value or error message. Nearly everything is a table of Row entries that RunRows works through;
// the constants are also compared exactly, and the random tests draw in loops because their
// results can't be listed. MathRandom draws from an engine that outlives a single call, so the
// test with a fixed seed replaces the seed source, discards the engine before drawing and discards
// it again at the end.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// From here on neighbouring doubles are 2 apart, so kTwoTo53 + 1 turns into kTwoTo53 when
// converted. The comparison rows use this pair to expose a handler that compares Integers as
// doubles.
constexpr std::int64_t kTwoTo53 = 9007199254740992;

struct Row {
    const char* name;
    BuiltinHandler handler;
    std::vector<Value> args;
    std::optional<Value> expected;  // nothing: the call fails with `error`
    // The message that Clamp, Mod and Atan2 give for a Text, so their rows can leave it out. It is
    // read only when expected is empty.
    std::string error = ErrorText(StringId::MathArgumentsNotNumbers);
};

// Results must match in kind; Reals to within 4 units in the last place (library functions may differ
// by an ulp between the Windows and native runtimes), and a Real 0.0 must not be -0.0.
void RunRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CallOutcome outcome = CallBuiltin(row.handler, row.args);
        // A failing row must give no value and the exact message; there is nothing further to
        // compare, so the loop goes on to the next row.
        if (!row.expected) {
            EXPECT_FALSE(outcome.value) << Describe(outcome);
            EXPECT_EQ(outcome.error, row.error);
            continue;
        }
        // ASSERT leaves RunRows, not the test that called it: the remaining rows of this table are
        // skipped, but code after the call would still run.
        ASSERT_TRUE(outcome.value) << outcome.error;
        // The kind is checked before the number, so an Integer 2 can't pass for a Real 2.0 and
        // AsReal below is read from a Real.
        ASSERT_EQ(outcome.value->Type(), row.expected->Type()) << Describe(outcome);
        if (row.expected->IsReal()) {
            EXPECT_DOUBLE_EQ(outcome.value->AsReal(), row.expected->AsReal());
            // EXPECT_DOUBLE_EQ treats 0.0 and -0.0 as equal, so the sign needs its own check.
            EXPECT_EQ(std::signbit(outcome.value->AsReal()), std::signbit(row.expected->AsReal()));
        } else {
            EXPECT_EQ(*outcome.value, *row.expected) << Describe(outcome);
        }
    }
}

TEST(MathBuiltins, AbsoluteValueSaturatesAtTheSmallestInteger) {
    // Negating kMin would give 2^63, one more than an Integer holds, so the result stops at kMax.
    // For kMin + 1 the same kMax is the exact answer. NaN and infinity answer 0.0 and not an
    // error, while a Text or a Bool fails with a message of Abs's own.
    RunRows({
        {"a negative Integer", &Bi_MathAbs, {I(-7)}, I(7)},
        {"a positive Integer", &Bi_MathAbs, {I(7)}, I(7)},
        {"the smallest Integer", &Bi_MathAbs, {I(kMin)}, I(kMax)},
        {"one above the smallest", &Bi_MathAbs, {I(kMin + 1)}, I(kMax)},
        {"a negative Real", &Bi_MathAbs, {R(-2.5)}, R(2.5)},
        {"negative zero", &Bi_MathAbs, {R(-0.0)}, R(0.0)},
        {"NaN", &Bi_MathAbs, {R(kNaN)}, R(0.0)},
        {"minus infinity", &Bi_MathAbs, {R(-kInf)}, R(0.0)},
        {"a Text", &Bi_MathAbs, {T(u"-1")}, std::nullopt, ErrorText(StringId::MathAbsNotANumber)},
        {"a Bool", &Bi_MathAbs, {B(true)}, std::nullopt, ErrorText(StringId::MathAbsNotANumber)},
    });
}

TEST(MathBuiltins, RoundingGivesIntegersByTheRealToIntegerRule) {
    // Halves go away from zero. Adding 0.5 and taking the floor would fail here:
    // 0.49999999999999994 + 0.5 rounds to 1.0, and 2^52 + 1 plus 0.5 rounds to 2^52 + 2, though
    // every double from 2^52 on is already whole. Finite values beyond the range saturate, so
    // 1e300 gives kMax, but an infinity gives 0 like NaN. The last row shows that the handler
    // itself refuses an Integer.
    RunRows({
        {"ceil up", &Bi_MathCeil, {R(2.1)}, I(3)},
        {"ceil of a negative", &Bi_MathCeil, {R(-2.1)}, I(-2)},
        {"ceil of a whole number", &Bi_MathCeil, {R(4.0)}, I(4)},
        {"floor", &Bi_MathFloor, {R(2.9)}, I(2)},
        {"floor of a negative", &Bi_MathFloor, {R(-2.1)}, I(-3)},
        {"round a half up", &Bi_MathRound, {R(0.5)}, I(1)},
        {"round a negative half away from zero", &Bi_MathRound, {R(-0.5)}, I(-1)},
        {"round 2.5", &Bi_MathRound, {R(2.5)}, I(3)},
        {"round -2.5", &Bi_MathRound, {R(-2.5)}, I(-3)},
        {"round the double just below a half", &Bi_MathRound, {R(0.49999999999999994)}, I(0)},
        {"round the negative just above a half", &Bi_MathRound, {R(-0.49999999999999994)}, I(0)},
        {"round 1.5", &Bi_MathRound, {R(1.5)}, I(2)},
        {"round the half below 2^52", &Bi_MathRound, {R(4503599627370495.5)}, I(4503599627370496)},
        {"round negative zero", &Bi_MathRound, {R(-0.0)}, I(0)},
        {"round 2^52 + 1 stays", &Bi_MathRound, {R(4503599627370497.0)}, I(4503599627370497)},
        {"round far above the range", &Bi_MathRound, {R(1e300)}, I(kMax)},
        {"round far below the range", &Bi_MathRound, {R(-1e300)}, I(kMin)},
        {"2^63 saturates", &Bi_MathFloor, {R(9223372036854775808.0)}, I(kMax)},
        {"-2^63 is the smallest Integer", &Bi_MathCeil, {R(-9223372036854775808.0)}, I(kMin)},
        {"the largest double below 2^63", &Bi_MathRound, {R(9223372036854774784.0)}, I(9223372036854774784)},
        {"ceil of NaN", &Bi_MathCeil, {R(kNaN)}, I(0)},
        {"floor of NaN", &Bi_MathFloor, {R(kNaN)}, I(0)},
        {"round of NaN", &Bi_MathRound, {R(kNaN)}, I(0)},
        {"floor of infinity", &Bi_MathFloor, {R(kInf)}, I(0)},
        {"ceil of minus infinity", &Bi_MathCeil, {R(-kInf)}, I(0)},
        {"an Integer is not promoted by the handler", &Bi_MathRound, {I(2)}, std::nullopt, "argument 1 has the wrong type"},
    });
}

// The comparisons are exact: Integers beyond 2^53 that share a double still order, and an Integer
// meets a Real without being rounded to it.
TEST(MathBuiltins, MaxAndMinCompareExactlyAndReturnAnArgumentUnchanged) {
    // The chosen argument comes back with its own kind, and on a tie the first one wins. That
    // makes the order in the rows matter: for the Real 2^53 and the Integer above it, a comparison
    // as doubles would see a tie and return the Real. The same holds for the Real 2^63 against
    // kMax, which rounds up to 2^63. Types are checked before values, so a Text next to a NaN
    // fails instead of answering 0.0.
    RunRows({
        {"max of two Integers", &Bi_MathMax, {I(2), I(5)}, I(5)},
        {"max of equal Integer and Real is a", &Bi_MathMax, {I(2), R(2.0)}, I(2)},
        {"max of equal Real and Integer is a", &Bi_MathMax, {R(2.0), I(2)}, R(2.0)},
        {"max picks the Real", &Bi_MathMax, {I(3), R(3.5)}, R(3.5)},
        {"min keeps the Integer", &Bi_MathMin, {I(1), R(1.5)}, I(1)},
        {"min of equal zeros is a", &Bi_MathMin, {R(-0.0), R(0.0)}, R(-0.0)},
        {"max below zero", &Bi_MathMax, {I(-3), R(-3.5)}, I(-3)},
        {"min below zero", &Bi_MathMin, {I(-3), R(-3.5)}, R(-3.5)},
        {"max beyond 2^53", &Bi_MathMax, {I(kTwoTo53), I(kTwoTo53 + 1)}, I(kTwoTo53 + 1)},
        {"min beyond 2^53", &Bi_MathMin, {I(kTwoTo53 + 1), I(kTwoTo53)}, I(kTwoTo53)},
        {"max of a Real 2^53 and the Integer above it", &Bi_MathMax, {R(9007199254740992.0), I(kTwoTo53 + 1)}, I(kTwoTo53 + 1)},
        {"max of the Integer above 2^53 and a Real 2^53", &Bi_MathMax, {I(kTwoTo53 + 1), R(9007199254740992.0)}, I(kTwoTo53 + 1)},
        {"min of a Real 2^63 and the largest Integer", &Bi_MathMin, {R(9223372036854775808.0), I(kMax)}, I(kMax)},
        {"max of the Real -2^63 and the smallest Integer but one", &Bi_MathMax, {R(-9223372036854775808.0), I(kMin + 1)}, I(kMin + 1)},
        {"the Real -2^63 equals the smallest Integer", &Bi_MathMax, {R(-9223372036854775808.0), I(kMin)}, R(-9223372036854775808.0)},
        {"min of a Real just above an Integer", &Bi_MathMin, {R(5.000000000000001), I(5)}, I(5)},
        {"max of NaN", &Bi_MathMax, {R(kNaN), I(1)}, R(0.0)},
        {"min of infinity", &Bi_MathMin, {I(1), R(kInf)}, R(0.0)},
        {"max of a Text", &Bi_MathMax, {I(1), T(u"2")}, std::nullopt, ErrorText(StringId::MathMaxNotNumbers)},
        {"min of a Text", &Bi_MathMin, {T(u"1"), I(2)}, std::nullopt, ErrorText(StringId::MathMinNotNumbers)},
        {"a Text fails before a NaN answers", &Bi_MathMin, {R(kNaN), T(u"")}, std::nullopt, ErrorText(StringId::MathMinNotNumbers)},
    });
}

TEST(MathBuiltins, ClampChoosesAnArgumentByExactComparison) {
    // A value equal to a bound is inside the range and keeps its kind: Integer 1 with a minimum of
    // Real 1.0 stays Integer 1. Non-finite arguments are dealt with before the bounds are
    // compared, so NaN between 3 and 1 answers 0.0 and not the error for a minimum above the
    // maximum. That error also needs the exact comparison, as 2^53 + 1 and the Real 2^53 would be
    // equal as doubles.
    RunRows({
        {"above the range", &Bi_MathClamp, {I(5), I(1), I(3)}, I(3)},
        {"inside the range", &Bi_MathClamp, {R(2.5), I(1), I(3)}, R(2.5)},
        {"below the range", &Bi_MathClamp, {I(0), R(1.5), I(3)}, R(1.5)},
        {"on the minimum", &Bi_MathClamp, {I(1), R(1.0), I(3)}, I(1)},
        {"min above max", &Bi_MathClamp, {I(2), I(3), I(1)}, std::nullopt, ErrorText(StringId::MathClampMinAboveMax)},
        {"NaN before the range check", &Bi_MathClamp, {R(kNaN), I(3), I(1)}, R(0.0)},
        {"infinite max before the range check", &Bi_MathClamp, {I(2), I(3), R(-kInf)}, R(0.0)},
        {"a Text", &Bi_MathClamp, {I(2), I(1), T(u"3")}, std::nullopt},
        {"an Integer just above max at 2^53", &Bi_MathClamp, {I(kTwoTo53 + 1), I(0), I(kTwoTo53)}, I(kTwoTo53)},
        {"an Integer just above a Real max", &Bi_MathClamp, {I(kTwoTo53 + 1), I(0), R(9007199254740992.0)}, R(9007199254740992.0)},
        {"an Integer just below min at 2^53", &Bi_MathClamp, {I(kTwoTo53), I(kTwoTo53 + 1), I(kMax)}, I(kTwoTo53 + 1)},
        {"an Integer min above a Real max that it rounds to", &Bi_MathClamp, {I(0), I(kTwoTo53 + 1), R(9007199254740992.0)}, std::nullopt, ErrorText(StringId::MathClampMinAboveMax)},
        {"the whole Integer range", &Bi_MathClamp, {I(kMax), I(kMin), I(kMax)}, I(kMax)},
    });
}

TEST(MathBuiltins, ModTakesTheDivisorsSignWithoutOverflow) {
    // The result takes the divisor's sign: -30 = -1 * 360 + 330 gives 330, and 30 = -1 * -360 -
    // 330 gives -330. One Real argument makes the result a Real, also for a zero divisor, which
    // answers 0 and is no error. kMin by -1 needs care because the quotient 2^63 doesn't fit and
    // the plain C++ operator is undefined there. For kMin by kMax, -2 * kMax + (kMax - 1) = kMin
    // gives kMax - 1.
    RunRows({
        {"by zero", &Bi_MathMod, {I(7), I(0)}, I(0)},
        {"Real by zero", &Bi_MathMod, {R(7.0), I(0)}, R(0.0)},
        {"by negative zero", &Bi_MathMod, {I(7), R(-0.0)}, R(0.0)},
        {"negative value", &Bi_MathMod, {I(-7), I(3)}, I(2)},
        {"negative Real value", &Bi_MathMod, {R(-7.5), I(2)}, R(0.5)},
        {"by minus one", &Bi_MathMod, {I(5), I(-1)}, I(0)},
        {"the smallest Integer by minus one", &Bi_MathMod, {I(kMin), I(-1)}, I(0)},
        {"an angle below zero", &Bi_MathMod, {I(-30), I(360)}, I(330)},
        {"a negative divisor", &Bi_MathMod, {I(30), I(-360)}, I(-330)},
        {"the smallest by the largest", &Bi_MathMod, {I(kMin), I(kMax)}, I(kMax - 1)},
        {"the largest by the smallest", &Bi_MathMod, {I(kMax), I(kMin)}, I(-1)},
        {"the smallest by itself", &Bi_MathMod, {I(kMin), I(kMin)}, I(0)},
        {"an Integer by a Real", &Bi_MathMod, {I(7), R(2.5)}, R(2.0)},
        {"a Real by a negative Real", &Bi_MathMod, {R(7.5), R(-2.0)}, R(-0.5)},
        {"NaN", &Bi_MathMod, {R(kNaN), I(3)}, R(0.0)},
        {"by infinity", &Bi_MathMod, {I(3), R(kInf)}, R(0.0)},
        {"a Text", &Bi_MathMod, {T(u"7"), I(3)}, std::nullopt},
    });
}

TEST(MathBuiltins, FunctionsGiveZeroForDomainErrorsAndNonFiniteResults) {
    const double pi = std::numbers::pi;
    // Checking just the library's result would not be enough. pow(NaN, 0) and pow(1, infinity) are
    // 1 in the C library, and atan2(infinity, 1) is pi / 2, yet the builtins answer 0.0 because an
    // argument isn't finite. A 0.0 is therefore ambiguous for a script: log 1 gives it as the true
    // result, log 0 and log -1 as a failure. Values such as tan(pi / 4) may miss 1.0 by an ulp,
    // which RunRows allows.
    RunRows({
        {"atan2 straight up", &Bi_MathAtan2, {I(1), I(0)}, R(pi / 2)},
        {"atan2 to the left", &Bi_MathAtan2, {I(0), I(-1)}, R(pi)},
        {"atan2 of Reals", &Bi_MathAtan2, {R(-1.0), R(-1.0)}, R(-3 * pi / 4)},
        {"atan2 of infinity", &Bi_MathAtan2, {R(kInf), I(1)}, R(0.0)},
        {"atan2 of NaN", &Bi_MathAtan2, {I(1), R(kNaN)}, R(0.0)},
        {"atan2 of a Text", &Bi_MathAtan2, {T(u"1"), I(1)}, std::nullopt},
        {"cos 0", &Bi_MathCos, {R(0.0)}, R(1.0)},
        {"cos pi", &Bi_MathCos, {R(pi)}, R(-1.0)},
        {"cos of infinity", &Bi_MathCos, {R(kInf)}, R(0.0)},
        {"sin pi/2", &Bi_MathSin, {R(pi / 2)}, R(1.0)},
        {"sin of NaN", &Bi_MathSin, {R(kNaN)}, R(0.0)},
        {"tan pi/4", &Bi_MathTan, {R(pi / 4)}, R(1.0)},
        {"tan of minus infinity", &Bi_MathTan, {R(-kInf)}, R(0.0)},
        {"log e", &Bi_MathLog, {R(std::numbers::e)}, R(1.0)},
        {"log 1", &Bi_MathLog, {R(1.0)}, R(0.0)},
        {"log 0", &Bi_MathLog, {R(0.0)}, R(0.0)},
        {"log -1", &Bi_MathLog, {R(-1.0)}, R(0.0)},
        {"log of infinity", &Bi_MathLog, {R(kInf)}, R(0.0)},
        {"log of NaN", &Bi_MathLog, {R(kNaN)}, R(0.0)},
        {"sqrt 16", &Bi_MathSqrt, {R(16.0)}, R(4.0)},
        {"sqrt -4", &Bi_MathSqrt, {R(-4.0)}, R(0.0)},
        {"sqrt of infinity", &Bi_MathSqrt, {R(kInf)}, R(0.0)},
        {"pow 2^10", &Bi_MathPow, {R(2.0), R(10.0)}, R(1024.0)},
        {"pow 0^-1", &Bi_MathPow, {R(0.0), R(-1.0)}, R(0.0)},
        {"pow of a negative base to a fraction", &Bi_MathPow, {R(-8.0), R(0.5)}, R(0.0)},
        {"pow that overflows", &Bi_MathPow, {R(10.0), R(400.0)}, R(0.0)},
        {"pow of NaN to 0", &Bi_MathPow, {R(kNaN), R(0.0)}, R(0.0)},
        {"pow of 1 to infinity", &Bi_MathPow, {R(1.0), R(kInf)}, R(0.0)},
        {"pow of a negative base to a whole power", &Bi_MathPow, {R(-2.0), R(3.0)}, R(-8.0)},
        {"e", &Bi_MathGetE, {}, R(2.718281828459045)},
        {"pi", &Bi_MathGetPi, {}, R(3.141592653589793)},
        {"pi takes no argument", &Bi_MathGetPi, {I(1)}, std::nullopt, "argument count: expected 0, got 1"},
    });
}

TEST(MathBuiltins, ConstantsAreTheNearestDoubles) {
    // Compared directly and not through RunRows, whose tolerance would also accept a neighbouring
    // double.
    EXPECT_EQ(*CallBuiltin(&Bi_MathGetE, {}).value, R(2.718281828459045));
    EXPECT_EQ(*CallBuiltin(&Bi_MathGetPi, {}).value, R(3.141592653589793));
}

TEST(MathBuiltins, RandomStaysInItsRangeUpToBothEnds) {
    // The ranges include single values at both limits and spans whose max - min doesn't fit in a
    // signed 64-bit Integer: for {-1, kMax} the difference is already 2^63. {kMin, kMax - 1} holds
    // 2^64 - 1 values, the largest count an unsigned 64-bit number can carry; the full range has
    // one more and gets a test of its own below.
    const struct {
        std::int64_t min;
        std::int64_t max;
    } kRanges[] = {
        {5, 5}, {kMax, kMax}, {kMin, kMin}, {-1, 0}, {1, 6}, {kMax - 2, kMax}, {kMin, kMin + 2},
        {kMin, kMax - 1}, {kMin + 1, kMax}, {kMin, -1}, {0, kMax}, {-1, kMax},
    };
    for (const auto& range : kRanges) {
        SCOPED_TRACE(std::to_string(range.min) + ".." + std::to_string(range.max));
        // Repeated draws give a wrong reduction more chances to leave the range. A correct one
        // passes whatever the engine returns, so the test doesn't depend on the seed.
        for (int i = 0; i < 200; ++i) {
            const CallOutcome outcome = CallBuiltin(&Bi_MathRandom, {I(range.min), I(range.max)});
            ASSERT_TRUE(outcome.value) << outcome.error;
            ASSERT_TRUE(outcome.value->IsInteger());
            ASSERT_GE(outcome.value->AsInteger(), range.min);
            ASSERT_LE(outcome.value->AsInteger(), range.max);
        }
    }
    // Equal bounds worked above, so the error begins where min is greater than max. A Real bound
    // is refused even when it is whole, as 6.0 is.
    RunRows({
        {"min above max", &Bi_MathRandom, {I(6), I(1)}, std::nullopt, ErrorText(StringId::MathRandomMinAboveMax)},
        {"the largest above the smallest", &Bi_MathRandom, {I(kMax), I(kMin)}, std::nullopt, ErrorText(StringId::MathRandomMinAboveMax)},
        {"a Real bound", &Bi_MathRandom, {I(1), R(6.0)}, std::nullopt, "argument 2 has the wrong type"},
    });
}

// A small range drawn often enough reaches every value: the reduction leaves none out.
TEST(MathBuiltins, RandomReachesEveryValueOfASmallRange) {
    // One flag for each value from -3 to 2.
    bool seen[6] = {};
    // Among 2000 even draws, the chance of missing a given value is (5/6)^2000, about 1 in 10^158,
    // so a gap means the reduction is wrong and not bad luck.
    for (int i = 0; i < 2000; ++i) {
        const CallOutcome outcome = CallBuiltin(&Bi_MathRandom, {I(-3), I(2)});
        ASSERT_TRUE(outcome.value);
        // Adding 3 maps -3..2 to the indices 0..5. This relies on the draw staying in its range,
        // since the index isn't checked here.
        seen[outcome.value->AsInteger() + 3] = true;
    }
    // Prints the missing value itself, not its index.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(seen[i]) << i - 3;
}

// A plain function, because the seed source is handed over as a pointer to one.
std::optional<std::uint32_t> StandardSeed() { return 5489; }

// MT19937-64 from its standard seed 5489: the published first output is 14514284786278117030.
TEST(MathBuiltins, RandomOverTheWholeRangeReturnsTheEnginesOutput) {
    // Installed before the engine is discarded: the next draw then has to build a new engine and
    // takes its seed from here. Without the discard an engine left by earlier tests would carry on
    // with its own sequence.
    const ScopedRandomSeedSource seed(&StandardSeed);
    DiscardThreadRandomEngine();
    // The engine's 64 bits are read as a signed number: 14514284786278117030 - 2^64 =
    // -3932459287431434586. They are not added to kMin as an offset, which would give
    // 5290912749423341222. The second output lies below 2^63 and stays as it is. Expecting two
    // different numbers also shows that the engine continues between calls and isn't seeded again.
    const std::int64_t kFirstTwo[] = {-3932459287431434586, 4620546740167642908};
    for (const std::int64_t expected : kFirstTwo)
        EXPECT_EQ(*CallBuiltin(&Bi_MathRandom, {I(kMin), I(kMax)}).value, I(expected));
    // Drops the engine with the known seed, so that later draws on this thread don't continue its
    // predictable sequence.
    DiscardThreadRandomEngine();
}

}  // namespace
}  // namespace vn::scripting
