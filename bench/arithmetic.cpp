// The arithmetic evaluator on the longest text it accepts: 4,096 units of Integer and Real numbers
// and all five two-operand operators, read in the invariant format.
#include <benchmark/benchmark.h>

#include <string>

#include "Builtins/Math/ArithmeticEvaluator.h"
#include "Builtins/String/NumberText.h"

namespace {

using namespace vn::scripting;

// Whole runs of terms up to the limit, then the last number's digits fill it exactly.
std::u16string LongestExpression() {
    constexpr std::u16string_view kTerms = u"1234 * 5 - 678 / 9 + 2.5 ^ 2 % 7 + ";
    std::u16string text;
    while (text.size() + kTerms.size() + 1 <= kMaxExpressionLength) text += kTerms;
    text += u'1';
    while (text.size() < kMaxExpressionLength) text += u'0';
    return text;
}

void BM_EvaluateExpressionLongest(benchmark::State& state) {
    const std::u16string text = LongestExpression();
    const CultureNumberFormat format = MakeInvariantNumberFormat();
    if (text.size() != kMaxExpressionLength || EvaluateExpression(text, format).error != ArithmeticError::None) {
        state.SkipWithError("the expression is not 4,096 units of valid arithmetic");
        return;
    }
    for (auto _ : state) {
        ArithmeticResult result = EvaluateExpression(text, format);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size() * sizeof(char16_t)));
}
BENCHMARK(BM_EvaluateExpressionLongest)->Unit(benchmark::kMicrosecond);

}  // namespace
