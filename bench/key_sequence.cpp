// Reading the longest key sequence a script may send: 4,096 units of mixed text, braced keys with
// repeats, a group and line breaks.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Builtins/Keyboard/KeySequence.h"

namespace {

using namespace vn::scripting;

std::u16string LongestSequence() {
    const std::u16string piece = u"Hello, W\u00f6rld~{LEFT 2}+(ab)^c{ENTER}\r\n{F5}";
    std::u16string text;
    while (text.size() + piece.size() <= kMaxKeySequenceUnits) text += piece;
    text.append(kMaxKeySequenceUnits - text.size(), u'x');
    return text;
}

void BM_ParseKeySequence4096(benchmark::State& state) {
    const std::u16string text = LongestSequence();
    std::vector<KeySequenceStep> steps;
    KeySequenceError error;
    for (auto _ : state) {
        const bool ok = ParseKeySequence(text, steps, error);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("the sequence did not parse");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseKeySequence4096);

}  // namespace
