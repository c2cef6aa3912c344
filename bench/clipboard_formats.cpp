// The rich clipboard codecs over a 16 M-unit text (the longest a script text grows): wrapping and
// unwrapping a CF_HTML block, and escaping RTF with every tenth unit outside ASCII.
#include <benchmark/benchmark.h>

#include <string>

#include "Builtins/Clipboard/CfHtml.h"
#include "Builtins/Clipboard/RtfClipboardText.h"

namespace {

using namespace vn::scripting;

constexpr std::size_t kUnits = 16 * 1024 * 1024;

void BM_CfHtmlBuild16M(benchmark::State& state) {
    const std::string fragment(kUnits, 'x');
    for (auto _ : state) benchmark::DoNotOptimize(BuildCfHtml(fragment));
}
BENCHMARK(BM_CfHtmlBuild16M)->Unit(benchmark::kMillisecond);

void BM_CfHtmlRead16M(benchmark::State& state) {
    const std::string block = *BuildCfHtml(std::string(kUnits, 'x'));
    for (auto _ : state) benchmark::DoNotOptimize(FindCfHtmlFragment(block));
}
BENCHMARK(BM_CfHtmlRead16M)->Unit(benchmark::kMillisecond);

void BM_EscapeRtfNonAscii16M(benchmark::State& state) {
    std::u16string text(kUnits, u'a');
    for (std::size_t i = 0; i < text.size(); i += 10) text[i] = u'\u00e9';
    for (auto _ : state) benchmark::DoNotOptimize(EscapeRtfNonAscii(text));
}
BENCHMARK(BM_EscapeRtfNonAscii16M)->Unit(benchmark::kMillisecond);

}  // namespace
