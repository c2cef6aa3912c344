// The String builtins on the texts that make naive searching slow: a pattern that almost matches at
// every position of a long repetitive text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/ExecutionContext.h"

namespace {

using namespace vn::scripting;

// StringCount of 'a…ab' (1,000 units) in a million 'a's: every position matches 999 units and fails.
void BM_StringCountRepetitive(benchmark::State& state) {
    const std::vector<Value> args = {Value::Text(std::u16string(1'000'000, u'a')),
                                     Value::Text(std::u16string(999, u'a') + u"b")};
    ExecutionContext context;
    for (auto _ : state) {
        BuiltinResult result = Bi_StringCount(args, context);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_StringCountRepetitive)->Unit(benchmark::kMillisecond);

void BM_StringReplaceEveryUnit(benchmark::State& state) {
    const std::vector<Value> args = {Value::Text(std::u16string(1'000'000, u'a')), Value::Text(u"a"), Value::Text(u"bc")};
    ExecutionContext context;
    for (auto _ : state) {
        BuiltinResult result = Bi_StringReplace(args, context);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_StringReplaceEveryUnit)->Unit(benchmark::kMillisecond);

}  // namespace
