// The Math builtins. Their one attitude to awkward values: a result that would be infinite or not a
// number becomes 0 (0.0 for a Real result), a domain error (the logarithm of a negative number) gives
// 0.0 as well, and integer overflow saturates or gives 0 as each row says; only arguments that are not
// numbers and a range whose minimum lies above its maximum fail. MathEvaluate is the exception: it
// reads outside text, and a result out of range fails with its own message like its other errors.
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>

#include "Base/Text/Utf.h"
#include "Builtins/Math/ArithmeticEvaluator.h"
#include "Builtins/Math/NumberOrder.h"
#include "Builtins/Math/RandomRange.h"
#include "Builtins/Math/ThreadRandom.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

using base::StringId;

constexpr std::int64_t kSmallestInteger = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kLargestInteger = std::numeric_limits<std::int64_t>::max();

bool IsNumber(const Value& value) { return value.IsInteger() || value.IsReal(); }

// Integers are always finite; only a Real can be NaN or infinite.
bool IsFinite(const Value& value) { return !value.IsReal() || std::isfinite(value.AsReal()); }

// An Integer or Real argument as the double the arithmetic builtins work on (the nearest one).
double AsDouble(const Value& value) {
    return value.IsReal() ? value.AsReal() : static_cast<double>(value.AsInteger());
}

Value FiniteOrZero(double x) { return Value::Real(std::isfinite(x) ? x : 0.0); }

// A whole double as an Integer: NaN and infinities give 0, values at or past either end saturate.
// Inside the range the double is already whole, so the conversion is exact.
std::int64_t RealToInteger(double whole) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (!std::isfinite(whole)) return 0;
    if (whole <= -kTwoTo63) return kSmallestInteger;
    if (whole >= kTwoTo63) return kLargestInteger;
    return static_cast<std::int64_t>(whole);
}

// Halves away from zero (2.5 gives 3, -2.5 gives -3). Not std::round: the Windows runtime's adds 0.5
// and takes the floor, so 0.49999999999999994 becomes 1 (the sum is rounded to 1.0 first). The
// distance to the truncated value is exact, so comparing it with 0.5 is too.
double RoundHalfAwayFromZero(double x) {
    const double whole = std::trunc(x);
    return std::fabs(x - whole) >= 0.5 ? whole + std::copysign(1.0, x) : whole;
}

// The builtins of one Real parameter and a Real result; `function` answers NaN or an infinity for a
// domain error or an overflow, which becomes 0.0.
BuiltinResult RealFunction(BuiltinId id, std::span<const Value> args, double (*function)(double)) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(id, args, result)) return result;
    result.value = FiniteOrZero(function(args[0].AsReal()));
    return result;
}

// Ceiling, floor and rounding: a whole double, then the Real-to-Integer rule.
BuiltinResult WholeNumber(BuiltinId id, std::span<const Value> args, double (*toWhole)(double)) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(id, args, result)) return result;
    result.value = Value::Integer(RealToInteger(toWhole(args[0].AsReal())));
    return result;
}

// MathMax and MathMin: b when it compares to a as `bWins` (exactly, see NumberOrder.h), else a; the
// chosen argument keeps its kind.
BuiltinResult Extreme(BuiltinId id, std::span<const Value> args, StringId notNumbers, std::partial_ordering bWins) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(id, args, result)) return result;
    const Value& a = args[0];
    const Value& b = args[1];
    if (!IsNumber(a) || !IsNumber(b)) {
        result.Fail(notNumbers);
        return result;
    }
    if (!IsFinite(a) || !IsFinite(b))
        result.value = Value::Real(0.0);
    else
        result.value = CompareNumbers(b, a) == bWins ? b : a;
    return result;
}

// Integer remainder with the divisor's sign. Divisors 0 and -1 give 0: the first has no remainder,
// the second's is always 0, and the smallest Integer divided by -1 would overflow.
std::int64_t FlooredRemainder(std::int64_t value, std::int64_t divisor) {
    if (divisor == 0 || divisor == -1) return 0;
    std::int64_t r = value % divisor;
    // r and divisor then have opposite signs and |r| < |divisor|, so the sum cannot overflow.
    if (r != 0 && (r < 0) != (divisor < 0)) r += divisor;
    return r;
}

Value FlooredRemainder(double value, double divisor) {
    if (divisor == 0.0 || !std::isfinite(value) || !std::isfinite(divisor)) return Value::Real(0.0);
    double r = std::fmod(value, divisor);
    if (r != 0.0 && (r < 0.0) != (divisor < 0.0)) r += divisor;
    return FiniteOrZero(r);
}

}  // namespace

BuiltinResult Bi_MathAbs(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MathAbs, args, result)) return result;
    const Value& value = args[0];
    if (value.IsInteger()) {
        // The smallest Integer has no positive counterpart: it saturates to the largest.
        const std::int64_t n = value.AsInteger();
        result.value = Value::Integer(n == kSmallestInteger ? kLargestInteger : (n < 0 ? -n : n));
    } else if (value.IsReal()) {
        result.value = FiniteOrZero(std::fabs(value.AsReal()));
    } else {
        result.Fail(StringId::MathAbsNotANumber);
    }
    return result;
}

BuiltinResult Bi_MathAtan2(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MathAtan2, args, result)) return result;
    if (!IsNumber(args[0]) || !IsNumber(args[1])) {
        result.Fail(StringId::MathArgumentsNotNumbers);
        return result;
    }
    // atan2 has answers for infinite arguments, but the Math builtins give none for them.
    if (!IsFinite(args[0]) || !IsFinite(args[1]))
        result.value = Value::Real(0.0);
    else
        result.value = FiniteOrZero(std::atan2(AsDouble(args[0]), AsDouble(args[1])));
    return result;
}

BuiltinResult Bi_MathCeil(std::span<const Value> args, ExecutionContext&) {
    return WholeNumber(BuiltinId::MathCeil, args, [](double x) { return std::ceil(x); });
}

BuiltinResult Bi_MathClamp(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MathClamp, args, result)) return result;
    const Value& value = args[0];
    const Value& min = args[1];
    const Value& max = args[2];
    if (!IsNumber(value) || !IsNumber(min) || !IsNumber(max)) {
        result.Fail(StringId::MathArgumentsNotNumbers);
        return result;
    }
    // Before the range check: a NaN or infinite argument answers 0.0 even when min lies above max.
    if (!IsFinite(value) || !IsFinite(min) || !IsFinite(max)) {
        result.value = Value::Real(0.0);
        return result;
    }
    if (CompareNumbers(min, max) > 0) {
        result.Fail(StringId::MathClampMinAboveMax);
        return result;
    }
    if (CompareNumbers(value, min) < 0)
        result.value = min;
    else if (CompareNumbers(value, max) > 0)
        result.value = max;
    else
        result.value = value;
    return result;
}

BuiltinResult Bi_MathCos(std::span<const Value> args, ExecutionContext&) {
    return RealFunction(BuiltinId::MathCos, args, [](double x) { return std::cos(x); });
}

BuiltinResult Bi_MathEvaluate(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MathEvaluate, args, result)) return result;
    const std::u16string& expression = args[0].AsText();
    // Read anew at every call: the user may change the regional settings between two calls.
    const CultureNumberFormat format = args[1].AsBool() ? MakeInvariantNumberFormat() : MakeUserNumberFormat();
    const ArithmeticResult evaluated = EvaluateExpression(expression, format);
    if (evaluated.error == ArithmeticError::None) {
        result.value = evaluated.value;
    } else {
        // Infinite and NaN results fail here too (OutOfRange): unlike the other Math builtins, the
        // evaluator answers only with numbers it could compute.
        result.FailWithText(base::Utf16ToUtf8(ArithmeticErrorText(evaluated.error, evaluated.errorPosition)));
    }
    return result;
}

BuiltinResult Bi_MathFloor(std::span<const Value> args, ExecutionContext&) {
    return WholeNumber(BuiltinId::MathFloor, args, [](double x) { return std::floor(x); });
}

BuiltinResult Bi_MathGetE(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MathGetE, args, result)) return result;
    result.value = Value::Real(std::numbers::e);
    return result;
}

BuiltinResult Bi_MathGetPi(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MathGetPi, args, result)) return result;
    result.value = Value::Real(std::numbers::pi);
    return result;
}

BuiltinResult Bi_MathLog(std::span<const Value> args, ExecutionContext&) {
    return RealFunction(BuiltinId::MathLog, args, [](double x) { return x > 0.0 ? std::log(x) : 0.0; });
}

BuiltinResult Bi_MathMax(std::span<const Value> args, ExecutionContext&) {
    return Extreme(BuiltinId::MathMax, args, StringId::MathMaxNotNumbers, std::partial_ordering::greater);
}

BuiltinResult Bi_MathMin(std::span<const Value> args, ExecutionContext&) {
    return Extreme(BuiltinId::MathMin, args, StringId::MathMinNotNumbers, std::partial_ordering::less);
}

BuiltinResult Bi_MathMod(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MathMod, args, result)) return result;
    const Value& value = args[0];
    const Value& divisor = args[1];
    if (!IsNumber(value) || !IsNumber(divisor)) {
        result.Fail(StringId::MathArgumentsNotNumbers);
        return result;
    }
    if (value.IsInteger() && divisor.IsInteger())
        result.value = Value::Integer(FlooredRemainder(value.AsInteger(), divisor.AsInteger()));
    else
        result.value = FlooredRemainder(AsDouble(value), AsDouble(divisor));
    return result;
}

BuiltinResult Bi_MathPow(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MathPow, args, result)) return result;
    const double base = args[0].AsReal();
    const double exponent = args[1].AsReal();
    // pow answers some NaN and infinite arguments with a number (pow(NaN, 0) is 1); these give 0.0.
    if (!std::isfinite(base) || !std::isfinite(exponent))
        result.value = Value::Real(0.0);
    else
        result.value = FiniteOrZero(std::pow(base, exponent));
    return result;
}

BuiltinResult Bi_MathRandom(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MathRandom, args, result)) return result;
    const std::int64_t min = args[0].AsInteger();
    const std::int64_t max = args[1].AsInteger();
    if (min > max) {
        result.Fail(StringId::MathRandomMinAboveMax);
        return result;
    }
    result.value = Value::Integer(RandomInRange(min, max, NextThreadRandom));
    return result;
}

BuiltinResult Bi_MathRound(std::span<const Value> args, ExecutionContext&) {
    return WholeNumber(BuiltinId::MathRound, args, &RoundHalfAwayFromZero);
}

BuiltinResult Bi_MathSin(std::span<const Value> args, ExecutionContext&) {
    return RealFunction(BuiltinId::MathSin, args, [](double x) { return std::sin(x); });
}

BuiltinResult Bi_MathSqrt(std::span<const Value> args, ExecutionContext&) {
    return RealFunction(BuiltinId::MathSqrt, args, [](double x) { return x >= 0.0 ? std::sqrt(x) : 0.0; });
}

BuiltinResult Bi_MathTan(std::span<const Value> args, ExecutionContext&) {
    return RealFunction(BuiltinId::MathTan, args, [](double x) { return std::tan(x); });
}

}  // namespace vn::scripting
