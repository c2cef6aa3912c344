// The arithmetic evaluator: values and their kind, the six error codes with the position where reading
// stopped, number tokens in invariant and culture formats, the nesting limit and the builtin's messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if !defined(_WIN32)
#include <pthread.h>
#endif

#include "Base/Text/Utf.h"
#include "Builtins/Math/ArithmeticEvaluator.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Builtins/String/Culture.h"
#include "Builtins/String/NumberText.h"

namespace vn::scripting {
namespace {

using testing::B;
using testing::CallBuiltin;
using testing::ErrorText;
using testing::T;

// Feeds expression texts to the evaluator and compares what comes back with tables of expected
// outcomes. The tests of values, errors, cultures and limits turn an ArithmeticResult into one
// short string through Describe, so kind, value, error code and position are checked in a single
// comparison. EvaluateInvariant serves the texts that need no culture; the culture test installs
// an override first and then builds the user's format. The later tests go below that level, to the
// evaluator object, the overflow check and the digit lookup, or above it, to Bi_MathEvaluate with
// its messages and argument checks.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Expressions stay UTF-16 for the evaluator; gtest's failure messages need narrow text, hence the
// UTF-8 copy.
std::string Trace(std::u16string_view text) { return base::Utf16ToUtf8(text); }

// What an evaluation gave, as one comparable text: "Integer 7", "Real 0.25" or "error 4 at 2".
std::string Describe(const ArithmeticResult& result) {
    // The error decides first: the value is not read from a failed result.
    if (result.error != ArithmeticError::None) {
        std::string text = "error " + std::to_string(static_cast<int>(result.error));
        // A position is printed for NotArithmetic alone, so rows with the other codes expect the
        // bare number, as in "error 5".
        if (result.error == ArithmeticError::NotArithmetic) text += " at " + std::to_string(result.errorPosition);
        return text;
    }
    // The kind is part of the text because the digits alone would hide it: 1000 and 1e3 would both
    // print as 1000.
    if (result.value.IsInteger()) return "Integer " + std::to_string(result.value.AsInteger());
    char buffer[64];
    // Seventeen significant digits tell any two different doubles apart, and %g keeps the sign of
    // zero, so -0.0 gives "Real -0". The longest output, a sign, 17 digits, a point and a
    // three-digit exponent, fits well inside the 64 bytes.
    std::snprintf(buffer, sizeof buffer, "Real %.17g", result.value.AsReal());
    return buffer;
}

std::string EvaluateInvariant(std::u16string_view text) {
    return Describe(EvaluateExpression(text, MakeInvariantNumberFormat()));
}

std::string Repeat(std::string_view unit, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
}

// The expected string is in the form that Describe produces.
struct Row {
    std::u16string text;
    std::string expected;
};

TEST(ArithmeticEvaluator, ValuesKeepTheirKind) {
    // The remainder takes the divisor's sign: -7 = -3 * 3 + 2 gives 2, and 7 = -3 * -3 - 2 gives
    // -2. Powers group from the right, 2^(3^2) = 2^9 = 512, and bind tighter than a leading minus.
    // An Integer result that doesn't fit becomes a Real, so 2^63 is Real while (-2)^63 still fits.
    // The smallest Integer is built as -9223372036854775807 - 1, because 9223372036854775808 is
    // read as a Real before the minus applies.
    const Row kRows[] = {
        {u"1 + 2 * 3", "Integer 7"},
        {u"(1 + 2) * 3", "Integer 9"},
        {u"6 / 2", "Integer 3"},
        {u"7 / 2", "Real 3.5"},
        {u"7 % 3", "Integer 1"},
        {u"-7 % 3", "Integer 2"},
        {u"7 % -3", "Integer -2"},
        {u"7.5 % 2", "Real 1.5"},
        {u"-7.5 % 2", "Real 0.5"},
        {u"9223372036854775807 + 1", "Real 9.2233720368547758e+18"},
        {u"9223372036854775808", "Real 9.2233720368547758e+18"},
        {u"4294967296 * 4294967296", "Real 1.8446744073709552e+19"},
        {u"-2^2", "Integer -4"},
        {u"2^-2", "Real 0.25"},
        {u"2^3^2", "Integer 512"},
        {u"0^0", "Integer 1"},
        {u"2^62", "Integer 4611686018427387904"},
        {u"2^63", "Real 9.2233720368547758e+18"},
        {u"(-2)^63", "Integer " + std::to_string(kMin)},
        {u"12 \u00D7 3 \u00F7 4 \u2212 1", "Integer 8"},
        {u"1e3", "Real 1000"},
        {u"1.5E+3", "Real 1500"},
        {u"-(-9223372036854775807 - 1)", "Real 9.2233720368547758e+18"},
        {u"(-9223372036854775807 - 1) / -1", "Real 9.2233720368547758e+18"},
        {u"(-9223372036854775807 - 1) % -1", "Integer 0"},
        {u"(-9223372036854775807 - 1) * -1", "Real 9.2233720368547758e+18"},
        {u"-9223372036854775807 - 2", "Real -9.2233720368547758e+18"},
        {u"3037000499 * 3037000499", "Integer 9223372030926249001"},
        {u"-0.0 * 1", "Real -0"},
        {u".5 + 1", "Real 1.5"},
        {u"  42  ", "Integer 42"},
        // The script's white space: no-break and ideographic spaces, and U+0085, in either build.
        {u"\u00A01\u3000+\u202F2\u0085", "Integer 3"},
    };
    for (const Row& row : kRows) {
        // Names the row in a failure message; EXPECT_EQ then lets the remaining rows run.
        SCOPED_TRACE(Trace(row.text));
        EXPECT_EQ(EvaluateInvariant(row.text), row.expected);
    }
}

TEST(ArithmeticEvaluator, ErrorsNameTheirCodeAndWhereReadingStopped) {
    // Positions count from 1, and a text that ends too early reports one past its end: "1 +" has 3
    // units and stops at 4. An e without digits is not part of the number, so "1e" stops at 2. A
    // literal too large for a double is refused where it starts (1e400, error 4 at 1), while a
    // computed overflow such as 10^400 is error 6. So is (-8)^(1/3), a negative base with a
    // fractional power.
    const Row kRows[] = {
        {u"", "error 1"},
        {u" \t\u3000 ", "error 1"},
        {u"0^-1", "error 5"},
        {u"1 / 0", "error 5"},
        {u"1 % 0.0", "error 5"},
        {u"1 / -0.0", "error 5"},
        {u"0.0^-2.5", "error 5"},
        {u"(-8)^(1/3)", "error 6"},
        {u"10^400", "error 6"},
        {u"1e308 * 10", "error 6"},
        {u"2(3)", "error 4 at 2"},
        {u"2x", "error 4 at 2"},
        {u"1 +", "error 4 at 4"},
        {u"(1 + 2", "error 4 at 7"},
        {u"(1 + 2 ]", "error 4 at 8"},
        {u"1 + * 2", "error 4 at 5"},
        {u"1,234", "error 4 at 2"},
        {u"1e", "error 4 at 2"},
        {u"1e400", "error 4 at 1"},
        {u"1 2", "error 4 at 3"},
        {u"\uFF08" u"1)", "error 4 at 1"},  // only ASCII parentheses
        {u".", "error 4 at 1"},
        {u"1 + \U0001F600", "error 4 at 5"},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(Trace(row.text));
        EXPECT_EQ(EvaluateInvariant(row.text), row.expected);
    }
}

TEST(ArithmeticEvaluator, NumbersFollowTheCulturesSeparators) {
    // Wrong grouping refuses the whole number at its first character: "1,23" in en-US stops at 1,
    // while the invariant format knows no groups and stops at the comma. In German the point is
    // the group separator, so "2.5" is a bad group and not a fraction. Hindi groups three digits
    // and then twos, which makes 1,23,000 + 1 = 123001, here written with native digits.
    const struct {
        const PresetCulture& culture;
        std::u16string text;
        std::string expected;
    } kRows[] = {
        {PresetCulture::EnglishUnitedStates(), u"1,234", "Integer 1234"},
        {PresetCulture::EnglishUnitedStates(), u"1,23", "error 4 at 1"},
        {PresetCulture::EnglishUnitedStates(), u"1,234.5 * 2", "Real 2469"},
        {PresetCulture::German(), u"1.234,5", "Real 1234.5"},
        {PresetCulture::German(), u"2.5", "error 4 at 1"},
        {PresetCulture::German(), u"2,5 * 2", "Real 5"},
        // A space-like group separator accepts all three space-like units.
        {PresetCulture::French(), u"1 234 + 1\u202F000", "Integer 2234"},
        {PresetCulture::French(), u"1\u00A0234,5", "Real 1234.5"},
        {PresetCulture::Hindi(), u"\u0967,\u0968\u0969,\u0966\u0966\u0966 + 1", "Integer 123001"},
        {PresetCulture::Hindi(), u"1,00,000", "Integer 100000"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(Trace(row.culture.GetData().name) + " " + Trace(row.text));
        // The override has to be in place before MakeUserNumberFormat runs below, since that call
        // picks up the culture. It ends with the iteration, so no row sees the culture of the one
        // before.
        const ScopedCultureOverride culture(row.culture);
        EXPECT_EQ(Describe(EvaluateExpression(row.text, MakeUserNumberFormat())), row.expected);
    }
}

TEST(ArithmeticEvaluator, LengthAndNestingAreBounded) {
    // Puts count copies of unit in front of core. Both are ASCII here, so one char becomes one
    // UTF-16 unit and the lengths in the rows can be counted directly.
    const auto many = [](std::string_view unit, std::size_t count, std::string_view core) {
        return base::Utf8ToUtf16(Repeat(unit, count) + std::string(core));
    };
    // Parentheses, signs and powers share one limit: 63 of them pass and 64 fail. The length limit
    // is 4096 units: 4095 spaces and a digit pass, and 4096 opening parentheses get as far as
    // error 3. With 2047 copies of "1+" and a final 1 the text has 4095 units; one more copy makes
    // 4097 and gives error 2.
    const Row kRows[] = {
        {many("(", 63, "1" + Repeat(")", 63)), "Integer 1"},
        {many("(", 64, "1" + Repeat(")", 64)), "error 3"},
        {many("-", 63, "1"), "Integer -1"},
        {many("-", 64, "1"), "error 3"},
        {many("1^", 63, "2"), "Integer 1"},
        {many("1^", 64, "2"), "error 3"},
        {many("(", 4096, ""), "error 3"},
        {many("-", 4096, ""), "error 3"},
        // Operands side by side stay at one level however many there are.
        {many("1+", 2047, "1"), "Integer 2048"},
        {many(" ", 4095, "1"), "Integer 1"},
        // Too long is refused before reading: even a text of spaces.
        {many(" ", 4097, ""), "error 2"},
        {many("1+", 2048, "1"), "error 2"},
    };
    for (const Row& row : kRows) {
        // Shows the length and the first 8 units, since a text of thousands of characters would
        // bury the message.
        SCOPED_TRACE(std::to_string(row.text.size()) + " units: " + Trace(row.text.substr(0, 8)));
        EXPECT_EQ(EvaluateInvariant(row.text), row.expected);
    }
}

// The nesting limit, not the caller's stack, bounds the recursion: the deepest refused texts are read
// on a thread with a 256 KiB stack. Natively only; the Windows run has its own (Win32/).
#if !defined(_WIN32)
TEST(ArithmeticEvaluator, DeepTextsFitInASmallStack) {
    // pthread hands the thread a single void*, so the input and the slot for the answer travel
    // together.
    struct Work {
        std::u16string text;
        ArithmeticResult result;
    };
    for (const char16_t unit : {u'(', u'-'}) {
        // The longest text that passes the length check; a longer one would be refused before the
        // recursion starts and prove nothing about the stack.
        Work work{std::u16string(kMaxExpressionLength, unit), {}};
        SCOPED_TRACE(Trace(work.text.substr(0, 1)));
        pthread_attr_t attributes;
        ASSERT_EQ(pthread_attr_init(&attributes), 0);
        // Small on purpose: if the recursion followed the text instead of the nesting limit, the
        // thread would overflow its stack and the run would crash.
        ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
        pthread_t thread;
        // The lambda captures nothing, so it converts to the plain function pointer pthread_create
        // takes. It stores the result and leaves the checks to the test's own thread.
        const int started = pthread_create(
            &thread, &attributes,
            [](void* argument) -> void* {
                auto& w = *static_cast<Work*>(argument);
                w.result = EvaluateExpression(w.text, MakeInvariantNumberFormat());
                return nullptr;
            },
            &work);
        // Destroying the attributes doesn't affect a thread already created from them. It comes
        // before the check of started, so a failed start doesn't skip it.
        pthread_attr_destroy(&attributes);
        ASSERT_EQ(started, 0);
        // The join has to come before work.result is read and before work goes out of scope,
        // because the thread writes into this stack object.
        ASSERT_EQ(pthread_join(thread, nullptr), 0);
        EXPECT_EQ(work.result.error, ArithmeticError::TooDeep);
    }
}
#endif

TEST(ArithmeticEvaluator, OnlyTheFirstErrorIsKept) {
    const CultureNumberFormat format = MakeInvariantNumberFormat();
    ArithmeticEvaluator evaluator(u"1 / 0", format);
    // This overload runs an evaluator the test owns, so its error can still be inspected and Fail
    // called on it afterwards.
    const ArithmeticResult result = EvaluateExpression(evaluator);
    EXPECT_EQ(result.error, ArithmeticError::DivideByZero);
    // Reports a second, different error by hand; the DivideByZero from the evaluation has to
    // survive it.
    evaluator.Fail(ArithmeticError::NotArithmetic, 1);
    EXPECT_EQ(evaluator.error, ArithmeticError::DivideByZero);
}

TEST(ArithmeticEvaluator, CheckedMultiplyNamesExactlyTheProductsOutOfRange) {
    // The rows sit on both sides of the limits. 2 * (kMax / 2) is kMax - 1 and fits, while one
    // more in the factor gives 2^63. The range reaches one further below zero, so 2 * (kMin / 2)
    // fits exactly and -2 * (kMin / 2) doesn't. 3037000499 is the largest number whose square
    // fits. Products with kMin and -1 are tried in both orders.
    const struct {
        std::int64_t a, b;
        bool overflows;
    } kRows[] = {
        {0, kMin, false},       {kMin, 0, false},        {-1, kMin, true},          {kMin, -1, true},
        {-1, kMax, false},      {1, kMin, false},        {kMin, 1, false},          {2, kMax / 2, false},
        {2, kMax / 2 + 1, true}, {-2, kMin / 2, true},   {2, kMin / 2, false},      {-2, kMin / 2 + 1, false},
        {3037000499, 3037000499, false}, {3037000500, 3037000500, true}, {-3037000500, 3037000500, true},
        {kMax, kMax, true},     {kMin, kMin, true},      {-4611686018427387904, 2, false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::to_string(row.a) + " * " + std::to_string(row.b));
        EXPECT_EQ(CheckedMultiply(row.a, row.b), row.overflows);
    }
}

TEST(ArithmeticEvaluator, DigitValueTakesNativeDigitsOnlyFromATenDigitList) {
    CultureNumberFormat format = MakeInvariantNumberFormat();
    // A native digit's value is its index in this list, so U+0663 at index 3 is 3. ASCII digits
    // keep working beside it.
    format.nativeDigits = u"\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669";
    const ArithmeticEvaluator arabic(u"", format);
    EXPECT_EQ(arabic.DigitValue(u'7'), 7);
    EXPECT_EQ(arabic.DigitValue(u'\u0663'), 3);
    EXPECT_EQ(arabic.DigitValue(u'x'), -1);
    CultureNumberFormat partial = format;
    // With two entries the list is ignored as a whole: U+0661 stands at index 1 and still gives
    // -1.
    partial.nativeDigits = u"\u0660\u0661";
    const ArithmeticEvaluator shortList(u"", partial);
    EXPECT_EQ(shortList.DigitValue(u'\u0661'), -1);
}

TEST(ArithmeticEvaluator, TheBuiltinFailsWithEachCodesMessage) {
    const struct {
        std::u16string text;
        // Passed as the builtin's second argument. "1,234" appears with both settings: 1234 in the
        // user's format, stopped at character 2 in the invariant one.
        bool invariant;
        std::string error;  // empty: succeeds with `value`
        Value value;
    } kRows[] = {
        {u"12.5 * (3 + 4)", true, "", Value::Real(87.5)},
        {u"2^10", true, "", Value::Integer(1024)},
        {u"1,234", false, "", Value::Integer(1234)},  // the native culture is en-US
        {u"  ", true, ErrorText(base::StringId::ExpressionEmpty), {}},
        {std::u16string(4097, u'1'), true, ErrorText(base::StringId::ExpressionTooLong), {}},
        {std::u16string(65, u'-') + u"1", true, ErrorText(base::StringId::ExpressionTooDeep), {}},
        {u"1 + x", true, "the expression isn't valid arithmetic (stopped at character 5)", {}},
        {u"1,234", true, "the expression isn't valid arithmetic (stopped at character 2)", {}},
        {u"1 % 0", true, ErrorText(base::StringId::ExpressionDividesByZero), {}},
        // Unlike the other Math builtins, an infinite result fails instead of answering 0.
        {u"1e308 * 10", true, ErrorText(base::StringId::ExpressionOutOfRange), {}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(Trace(row.text.substr(0, 16)));
        const auto outcome = CallBuiltin(&Bi_MathEvaluate, {T(row.text), B(row.invariant)});
        if (row.error.empty()) {
            // Has to be an ASSERT, because the next line dereferences the value.
            ASSERT_TRUE(outcome.value) << outcome.error;
            EXPECT_EQ(*outcome.value, row.value);
        } else {
            EXPECT_FALSE(outcome.value);
            EXPECT_EQ(outcome.error, row.error);
        }
    }
}

TEST(ArithmeticEvaluator, TheNotArithmeticMessageIsCheckedAndCutWhole) {
    // The message is cut at 511 UTF-16 units, and the padding is measured from there: 509 units
    // plus the two digits of 12 fill it exactly, while 510 leave room for the 1 alone.
    const std::u16string pad509(509, u'x');
    const std::u16string pad510(510, u'x');
    const struct {
        // The template is checked before use: it may hold one %d or none, and a second %d or a %s
        // gives nullopt instead of reading an argument that wasn't passed.
        std::u16string templateText;
        std::optional<std::u16string> expected;
    } kRows[] = {
        {u"stopped at character %d", u"stopped at character 12"},
        {u"at %d and %d", std::nullopt},  // a second number that is not there
        {u"at %s", std::nullopt},         // a text where a number is given
        {u"no position", u"no position"},
        {pad509 + u"%d", pad509 + u"12"},                          // 511 units: whole
        {pad510 + u"%d", pad510 + u"1"},                           // cut at 511
        {pad510 + u"\U0001F600%d", pad510},                        // the pair would be split: left out
        {pad509 + u"\U0001F600%d", pad509 + u"\U0001F600"},        // the pair ends at 511: kept
    };
    for (const auto& row : kRows) {
        // The padded templates all begin with the same run of x, so a long one is shown by its
        // last 6 units, where they differ in kind.
        SCOPED_TRACE(Trace(row.templateText.substr(row.templateText.size() > 20 ? row.templateText.size() - 6 : 0)));
        EXPECT_EQ(FormatNotArithmeticText(row.templateText, 12), row.expected);
    }
}

TEST(ArithmeticEvaluator, TheBuiltinChecksItsArguments) {
    // Both arguments are required and neither is converted: an Integer is accepted neither as the
    // text nor as the Bool.
    const struct {
        std::vector<Value> args;
        std::string error;
    } kRows[] = {
        {{T(u"1")}, "argument count: expected 2, got 1"},
        {{T(u"1"), B(true), B(true)}, "argument count: expected 2, got 3"},
        {{Value::Integer(1), B(true)}, "argument 1 has the wrong type"},
        {{T(u"1"), Value::Integer(1)}, "argument 2 has the wrong type"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.error);
        const auto outcome = CallBuiltin(&Bi_MathEvaluate, row.args);
        EXPECT_FALSE(outcome.value);
        EXPECT_EQ(outcome.error, row.error);
    }
}

}  // namespace
}  // namespace vn::scripting
