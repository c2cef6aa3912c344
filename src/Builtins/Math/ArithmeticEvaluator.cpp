#include "Builtins/Math/ArithmeticEvaluator.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/PrintfFormat.h"

namespace vn::scripting {
namespace {

constexpr std::int64_t kSmallestInteger = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kLargestInteger = std::numeric_limits<std::int64_t>::max();

// White space is the script's set, not iswspace: the C library's answer for U+00A0, U+202F and U+0085
// depends on the runtime and its locale, so the Windows and native builds would read "1\u00A0+ 2"
// differently. The number reader trims the same set.
void SkipWhiteSpace(ArithmeticEvaluator& e) {
    while (e.position < e.text.size() && IsScriptWhiteSpace(e.text[e.position], e.culture)) ++e.position;
}

// A group separator of one space-like unit accepts all three: people type a plain space where the
// locale writes a no-break one.
bool IsSpaceGroupUnit(char16_t unit) { return unit == u' ' || unit == u'\u00A0' || unit == u'\u202F'; }

bool IsAsciiDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

bool IsZero(const ArithmeticNumber& n) { return n.isInteger ? n.integer == 0 : n.real == 0.0; }

// Skips white space and names the operator at the position (typographic signs mapped to ASCII), or 0.
// The caller consumes it when it takes it.
char16_t NextOperatorToken(ArithmeticEvaluator& e) {
    SkipWhiteSpace(e);
    if (e.position >= e.text.size()) return 0;
    switch (const char16_t unit = e.text[e.position]) {
        case u'%':
        case u'*':
        case u'+':
        case u'-':
        case u'/':
        case u'^': return unit;
        case u'\u00D7': return u'*';
        case u'\u00F7': return u'/';
        case u'\u2212': return u'-';
        default: return 0;
    }
}

// Every Real step ends here: an infinity or NaN is an error of its own, never a value.
ArithmeticNumber FiniteReal(ArithmeticEvaluator& e, double value) {
    if (!std::isfinite(value)) return e.Fail(ArithmeticError::OutOfRange, e.position + 1);
    return ArithmeticNumber::Real(value);
}

ArithmeticNumber Add(ArithmeticEvaluator& e, const ArithmeticNumber& a, const ArithmeticNumber& b, bool subtract) {
    if (a.isInteger && b.isInteger) {
        std::int64_t exact = 0;
        const bool overflow = subtract ? __builtin_sub_overflow(a.integer, b.integer, &exact)
                                       : __builtin_add_overflow(a.integer, b.integer, &exact);
        if (!overflow) return ArithmeticNumber::Integer(exact);
    }
    return FiniteReal(e, subtract ? a.AsDouble() - b.AsDouble() : a.AsDouble() + b.AsDouble());
}

ArithmeticNumber Multiply(ArithmeticEvaluator& e, const ArithmeticNumber& a, const ArithmeticNumber& b) {
    if (a.isInteger && b.isInteger && !CheckedMultiply(a.integer, b.integer))
        return ArithmeticNumber::Integer(a.integer * b.integer);
    return FiniteReal(e, a.AsDouble() * b.AsDouble());
}

// b is not zero. The smallest Integer divided by -1 has no Integer quotient (and % would trap on x86).
ArithmeticNumber Divide(ArithmeticEvaluator& e, const ArithmeticNumber& a, const ArithmeticNumber& b) {
    if (a.isInteger && b.isInteger && !(a.integer == kSmallestInteger && b.integer == -1) &&
        a.integer % b.integer == 0)
        return ArithmeticNumber::Integer(a.integer / b.integer);
    return FiniteReal(e, a.AsDouble() / b.AsDouble());
}

// b is not zero. The remainder takes the divisor's sign (-7 % 3 is 2).
ArithmeticNumber Remainder(ArithmeticEvaluator& e, const ArithmeticNumber& a, const ArithmeticNumber& b) {
    if (a.isInteger && b.isInteger) {
        // Every remainder by -1 is 0, and the smallest Integer % -1 would overflow in the division.
        if (b.integer == -1) return ArithmeticNumber::Integer(0);
        std::int64_t r = a.integer % b.integer;
        // r and b then have opposite signs and |r| < |b|, so the sum stays in range.
        if (r != 0 && (r < 0) != (b.integer < 0)) r += b.integer;
        return ArithmeticNumber::Integer(r);
    }
    const double divisor = b.AsDouble();
    double r = std::fmod(a.AsDouble(), divisor);
    if (r != 0.0 && (r < 0.0) != (divisor < 0.0)) r += divisor;
    return FiniteReal(e, r);
}

// Repeated squaring while every product fits; the square is taken only when more bits follow, so
// (-2)^63 stays an Integer although 2^64 would not fit.
std::optional<std::int64_t> IntegerPower(std::int64_t base, std::int64_t exponent) {
    std::int64_t result = 1;
    while (exponent > 0) {
        if (exponent & 1) {
            if (CheckedMultiply(result, base)) return std::nullopt;
            result *= base;
        }
        exponent >>= 1;
        if (exponent > 0) {
            if (CheckedMultiply(base, base)) return std::nullopt;
            base *= base;
        }
    }
    return result;
}

ArithmeticNumber Power(ArithmeticEvaluator& e, const ArithmeticNumber& base, const ArithmeticNumber& exponent,
                       std::size_t caret) {
    if (IsZero(base) && exponent.AsDouble() < 0.0) return e.Fail(ArithmeticError::DivideByZero, caret + 1);
    if (base.isInteger && exponent.isInteger && exponent.integer >= 0) {
        if (const auto exact = IntegerPower(base.integer, exponent.integer)) return ArithmeticNumber::Integer(*exact);
    }
    return FiniteReal(e, std::pow(base.AsDouble(), exponent.AsDouble()));
}

ArithmeticNumber Negate(ArithmeticEvaluator& e, const ArithmeticNumber& a) {
    if (a.isInteger) {
        if (a.integer == kSmallestInteger) return ArithmeticNumber::Real(9223372036854775808.0);
        return ArithmeticNumber::Integer(-a.integer);
    }
    return FiniteReal(e, -a.real);
}

ArithmeticNumber ParseUnary(ArithmeticEvaluator& e);
ArithmeticNumber ParseAdditive(ArithmeticEvaluator& e);

// The longest run of digits, one decimal separator, group separators between digits and an exponent;
// the number reader then decides whether the run is a number in this format. Signs are never part of a
// token: a sign before a number is a unary operator.
ArithmeticNumber ParseNumberToken(ArithmeticEvaluator& e) {
    const std::u16string_view text = e.text;
    const std::u16string& decimal = e.format.decimalSeparator;
    const std::u16string& group = e.format.groupSeparator;
    const bool spaceGroups = group.size() == 1 && IsSpaceGroupUnit(group.front());
    const std::size_t start = e.position;
    std::size_t at = start;
    std::size_t digits = 0;
    bool decimalTaken = false;
    bool afterDigit = false;
    while (at < text.size()) {
        const char16_t unit = text[at];
        if (e.DigitValue(unit) >= 0) {
            ++digits;
            ++at;
            afterDigit = true;
            continue;
        }
        const std::u16string_view rest = text.substr(at);
        // The decimal separator is tested first: where both are the same text, it is the decimal.
        if (!decimalTaken && !decimal.empty() && rest.starts_with(decimal)) {
            decimalTaken = true;
            at += decimal.size();
            afterDigit = false;
            continue;
        }
        if (!decimalTaken && afterDigit && !group.empty()) {
            std::size_t length = 0;
            if (spaceGroups && IsSpaceGroupUnit(unit)) length = 1;
            else if (rest.starts_with(group)) length = group.size();
            if (length > 0 && at + length < text.size() && e.DigitValue(text[at + length]) >= 0) {
                at += length;
                afterDigit = false;
                continue;
            }
        }
        if ((unit == u'e' || unit == u'E') && digits > 0) {
            std::size_t exponentDigits = at + 1;
            if (exponentDigits < text.size() && (text[exponentDigits] == u'+' || text[exponentDigits] == u'-'))
                ++exponentDigits;
            std::size_t end = exponentDigits;
            while (end < text.size() && IsAsciiDigit(text[end])) ++end;
            // Without exponent digits the "e" is not part of the number (and stops the reading later).
            if (end > exponentDigits) at = end;
        }
        break;
    }
    if (digits == 0) return e.Fail(ArithmeticError::NotArithmetic, start + 1);
    const std::optional<Value> number = ParseLenientNumber(text.substr(start, at - start), e.format);
    if (!number) {
        e.position = start;
        return e.Fail(ArithmeticError::NotArithmetic, start + 1);
    }
    e.position = at;
    return number->IsInteger() ? ArithmeticNumber::Integer(number->AsInteger())
                               : ArithmeticNumber::Real(number->AsReal());
}

// primary [ "^" unary ]: the exponent is a unary, so "^" binds to the right and may carry a sign.
ArithmeticNumber ParsePowerAndPrimary(ArithmeticEvaluator& e) {
    SkipWhiteSpace(e);
    if (e.position >= e.text.size()) return e.Fail(ArithmeticError::NotArithmetic, e.text.size() + 1);
    ArithmeticNumber base;
    if (e.text[e.position] == u'(') {
        ++e.position;
        base = ParseAdditive(e);
        if (!base) return base;
        SkipWhiteSpace(e);
        // At the end of the text this is the length + 1, as the position is then the length.
        if (e.position >= e.text.size() || e.text[e.position] != u')')
            return e.Fail(ArithmeticError::NotArithmetic, e.position + 1);
        ++e.position;
    } else {
        base = ParseNumberToken(e);
        if (!base) return base;
    }
    if (NextOperatorToken(e) != u'^') return base;
    const std::size_t caret = e.position++;
    const ArithmeticNumber exponent = ParseUnary(e);
    if (!exponent) return exponent;
    return Power(e, base, exponent, caret);
}

// Each level counts, whichever way it is left, so the native recursion is bounded by the limit.
ArithmeticNumber ParseUnary(ArithmeticEvaluator& e) {
    struct Level {
        explicit Level(int& depth) : depth_(depth) { ++depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
        ~Level() { --depth_; }
        int& depth_;
    } level(e.depth);
    if (e.depth > kMaxExpressionDepth) return e.Fail(ArithmeticError::TooDeep, e.position + 1);
    const char16_t sign = NextOperatorToken(e);
    if (sign != u'+' && sign != u'-') return ParsePowerAndPrimary(e);
    ++e.position;
    const ArithmeticNumber operand = ParseUnary(e);
    if (!operand || sign == u'+') return operand;
    return Negate(e, operand);
}

ArithmeticNumber ParseMultiplicative(ArithmeticEvaluator& e) {
    ArithmeticNumber left = ParseUnary(e);
    if (!left) return left;
    for (char16_t op = NextOperatorToken(e); op == u'*' || op == u'/' || op == u'%'; op = NextOperatorToken(e)) {
        const std::size_t at = e.position++;
        const ArithmeticNumber right = ParseUnary(e);
        if (!right) return right;
        if (op != u'*' && IsZero(right)) {
            e.position = at;
            return e.Fail(ArithmeticError::DivideByZero, at + 1);
        }
        left = op == u'*' ? Multiply(e, left, right) : op == u'/' ? Divide(e, left, right) : Remainder(e, left, right);
        if (!left) return left;
    }
    return left;
}

ArithmeticNumber ParseAdditive(ArithmeticEvaluator& e) {
    ArithmeticNumber left = ParseMultiplicative(e);
    if (!left) return left;
    for (char16_t op = NextOperatorToken(e); op == u'+' || op == u'-'; op = NextOperatorToken(e)) {
        ++e.position;
        const ArithmeticNumber right = ParseMultiplicative(e);
        if (!right) return right;
        left = Add(e, left, right, op == u'-');
        if (!left) return left;
    }
    return left;
}

}  // namespace

int ArithmeticEvaluator::DigitValue(char16_t unit) const {
    if (IsAsciiDigit(unit)) return unit - u'0';
    const std::u16string& native = format.nativeDigits;
    if (native.size() != 10) return -1;
    for (int digit = 0; digit < 10; ++digit)
        if (native[static_cast<std::size_t>(digit)] == unit) return digit;
    return -1;
}

ArithmeticNumber ArithmeticEvaluator::Fail(ArithmeticError code, std::uint64_t oneBasedPosition) {
    if (error == ArithmeticError::None) {
        error = code;
        errorPosition = oneBasedPosition;
    }
    return ArithmeticNumber::Nothing();
}

ArithmeticResult EvaluateExpression(ArithmeticEvaluator& e) {
    ArithmeticResult result;
    if (e.text.size() > kMaxExpressionLength) {
        result.error = ArithmeticError::TooLong;
        return result;
    }
    SkipWhiteSpace(e);
    if (e.position >= e.text.size()) {
        e.Fail(ArithmeticError::Empty, e.position + 1);
    } else if (const ArithmeticNumber value = ParseAdditive(e)) {
        SkipWhiteSpace(e);
        if (e.position < e.text.size())
            e.Fail(ArithmeticError::NotArithmetic, e.position + 1);
        else
            result.value = value.isInteger ? Value::Integer(value.integer) : Value::Real(value.real);
    }
    result.error = e.error;
    result.errorPosition = e.errorPosition;
    if (result.error != ArithmeticError::None) result.value = Value::Integer(0);
    return result;
}

ArithmeticResult EvaluateExpression(std::u16string_view text, const CultureNumberFormat& format) {
    ArithmeticEvaluator evaluator(text, format);
    return EvaluateExpression(evaluator);
}

bool CheckedMultiply(std::int64_t a, std::int64_t b) {
    if (a == 0 || b == 0) return false;
    // -1 times the smallest Integer is the one product whose test below would itself divide badly.
    if (a == -1) return b == kSmallestInteger;
    if (b == -1) return a == kSmallestInteger;
    if (a > 0) {
        return b > 0 ? a > kLargestInteger / b : b < kSmallestInteger / a;
    }
    return b > 0 ? a < kSmallestInteger / b : a < kLargestInteger / b;
}

std::u16string ArithmeticErrorText(ArithmeticError error, std::uint64_t position) {
    using base::StringId;
    switch (error) {
        case ArithmeticError::None:  // not a failure; the most general text rather than none
        case ArithmeticError::NotArithmetic: break;
        case ArithmeticError::Empty: return base::LoadLocalizedString(StringId::ExpressionEmpty);
        case ArithmeticError::TooLong: return base::LoadLocalizedString(StringId::ExpressionTooLong);
        case ArithmeticError::TooDeep: return base::LoadLocalizedString(StringId::ExpressionTooDeep);
        case ArithmeticError::DivideByZero: return base::LoadLocalizedString(StringId::ExpressionDividesByZero);
        case ArithmeticError::OutOfRange: return base::LoadLocalizedString(StringId::ExpressionOutOfRange);
    }
    const StringId id = StringId::ExpressionNotArithmetic;
    if (auto text = FormatNotArithmeticText(base::LoadLocalizedString(id), position)) return *std::move(text);
    return FormatNotArithmeticText(base::EnglishText(id), position).value_or(std::u16string(base::EnglishText(id)));
}

std::optional<std::u16string> FormatNotArithmeticText(std::u16string_view templateText, std::uint64_t position) {
    constexpr std::size_t kMaxUnits = 511;
    // The position is at most kMaxExpressionLength + 1, so the signed argument holds it.
    const std::initializer_list<base::PrintfArgument> arguments = {static_cast<std::int64_t>(position)};
    std::optional<std::u16string> text = base::FormatPrintfText(templateText, arguments);
    if (!text || text->size() <= kMaxUnits) return text;
    std::size_t cut = kMaxUnits;
    if (const char16_t last = (*text)[cut - 1]; last >= 0xD800 && last <= 0xDBFF) --cut;
    text->resize(cut);
    return text;
}

}  // namespace vn::scripting
