// The number reader on a typical grouped number in the en-US preset, and the invariant writer with
// the fewest digits.
#include <benchmark/benchmark.h>

#include <string>

#include "Builtins/String/Culture.h"
#include "Builtins/String/NumberText.h"

namespace {

using namespace vn::scripting;

// 20 units: white space, a sign, four groups and a fraction.
constexpr std::u16string_view kGrouped = u" -12,345,678.901234 ";
static_assert(kGrouped.size() == 20);

void BM_ParseLenientNumberGrouped(benchmark::State& state) {
    const ScopedCultureOverride culture(PresetCulture::EnglishUnitedStates());
    const CultureNumberFormat format = MakeUserNumberFormat();
    for (auto _ : state) {
        auto number = ParseLenientNumber(kGrouped, format);
        benchmark::DoNotOptimize(number);
    }
}
BENCHMARK(BM_ParseLenientNumberGrouped);

void BM_ParseLenientNumberInteger(benchmark::State& state) {
    const CultureNumberFormat format = MakeInvariantNumberFormat();
    for (auto _ : state) {
        auto number = ParseLenientNumber(u"1234567", format);
        benchmark::DoNotOptimize(number);
    }
}
BENCHMARK(BM_ParseLenientNumberInteger);

void BM_FormatInvariantNumberShortest(benchmark::State& state) {
    const Value value = Value::Real(-12345678.901234);
    for (auto _ : state) {
        std::string text = FormatInvariantNumber(value, -1);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_FormatInvariantNumberShortest);

}  // namespace
