#pragma once
// Arithmetic written as text ("12.5 * (3 + 4)", "12 × 3 ÷ 4 − 1"): numbers in a given number format,
// + - * / % ^, signs and parentheses; no names of any kind, and the text is never run as a script. A
// recursive-descent reader that computes as it reads (no tree). Whole numbers stay exact Integers while
// every step is exact and in range; any other step continues as a double.
//
// Bounds: at most 4,096 units are read and at most 64 unary levels (parentheses, signs, exponents) are
// open at once, so the work and the native recursion (a few frames per level) are bounded by the text
// limit and the depth counter, not by the stack the caller happens to have.
//
// Thread: any. One evaluator serves one evaluation; nothing lasts between evaluations.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Builtins/String/Culture.h"
#include "Builtins/String/NumberText.h"
#include "Scripting/Value.h"

namespace vn::scripting {

inline constexpr std::size_t kMaxExpressionLength = 4096;
inline constexpr int kMaxExpressionDepth = 64;

// The values are the builtin's documented error numbers.
enum class ArithmeticError : std::uint8_t {
    None = 0,
    Empty = 1,          // nothing but white space
    TooLong = 2,        // more than kMaxExpressionLength units; not read at all
    TooDeep = 3,        // more than kMaxExpressionDepth unary levels open
    NotArithmetic = 4,  // the only code whose position means something
    DivideByZero = 5,
    OutOfRange = 6,     // a Real step came out infinite or not a number
};

// A step's outcome: nothing (the step failed and the evaluator holds the error), an Integer or a Real.
struct ArithmeticNumber {
    bool present = false;
    bool isInteger = false;
    std::int64_t integer = 0;
    double real = 0.0;

    static ArithmeticNumber Nothing() { return {}; }
    static ArithmeticNumber Integer(std::int64_t value) { return {true, true, value, 0.0}; }
    static ArithmeticNumber Real(double value) { return {true, false, 0, value}; }
    explicit operator bool() const { return present; }
    double AsDouble() const { return isInteger ? static_cast<double>(integer) : real; }
};

struct ArithmeticResult {
    Value value = Value::Integer(0);  // Integer or Real; meaningful only when error is None
    ArithmeticError error = ArithmeticError::None;
    std::uint64_t errorPosition = 0;  // 1-based unit index at which reading stopped (NotArithmetic)
};

// The state of one evaluation. The text, format and culture must outlive it.
struct ArithmeticEvaluator {
    ArithmeticEvaluator(std::u16string_view text, const CultureNumberFormat& format,
                        const ICulture& culture = CurrentCulture())
        : text(text), format(format), culture(culture) {}

    std::u16string_view text;
    const CultureNumberFormat& format;  // decimalSeparator, groupSeparator and nativeDigits are read
    const ICulture& culture;            // white space above U+00FF
    std::size_t position = 0;           // next unread unit
    int depth = 0;                      // unary levels open now
    ArithmeticError error = ArithmeticError::None;
    std::uint64_t errorPosition = 0;

    // 0 to 9 for an ASCII digit or, when the format has exactly ten native digits, one of those.
    int DigitValue(char16_t unit) const;
    // Keeps only the first error of an evaluation; returns an empty number for the caller to return.
    ArithmeticNumber Fail(ArithmeticError code, std::uint64_t oneBasedPosition);
};

// Reads the whole text from the evaluator's position. A text longer than kMaxExpressionLength gives
// TooLong without being read.
ArithmeticResult EvaluateExpression(ArithmeticEvaluator& evaluator);
ArithmeticResult EvaluateExpression(std::u16string_view text, const CultureNumberFormat& format);

// True exactly when a * b lies outside the signed 64-bit range; never overflows itself.
bool CheckedMultiply(std::int64_t a, std::int64_t b);

// The text MathEvaluate fails with for an error other than None, in the user-interface language (English
// when the translation is missing or refused).
std::u16string ArithmeticErrorText(ArithmeticError error, std::uint64_t position);

// NotArithmetic's template with the position for its one "%d": at most 511 units (the message buffer
// holds 512), cut before a surrogate pair rather than through it; nothing when the template asks for
// anything else than that one number, as a broken translation may.
std::optional<std::u16string> FormatNotArithmeticText(std::u16string_view templateText, std::uint64_t position);

}  // namespace vn::scripting
