// The text-file line scan over 64 MiB held in memory (a count, so the figure is the scanner's own work,
// not the disk's), and each rich-text converter on 1 MiB and 8 MiB of typical markup.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "Builtins/File/TextFileDecoding.h"
#include "Builtins/String/RichTextToPlainText.h"

namespace {

using namespace vn::scripting;


// Lines of 40 to 119 characters, CR LF ended.
const std::string& SixtyFourMiB() {
    // Built on the first call and kept, so a benchmark that asks for it before its timed loop
    // doesn't time the building.
    static const std::string bytes = [] {
        std::string b;
        b.reserve(64u << 20);
        for (std::size_t line = 0; b.size() < (64u << 20); ++line) {
            b.append(40 + line * 7 % 80, static_cast<char>('a' + line % 26));
            b += "\r\n";
        }
        // The loop stops at or past the target, so the last line may be cut short or lose its line
        // end.
        b.resize(64u << 20);
        return b;
    }();
    return bytes;
}

void BM_TextFileLineCount(benchmark::State& state) {
    const std::string& bytes = SixtyFourMiB();
    for (auto _ : state) {
        MemoryChunkSource source(bytes);
        benchmark::DoNotOptimize(ScanTextLines(source, -1).lineCount);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_TextFileLineCount)->Unit(benchmark::kMillisecond);

// Cuts the last copy at exactly the given number of units, perhaps in the middle of a tag or
// control word. The piece must not be empty, or the loop would never end.
std::u16string Repeat(std::u16string_view piece, std::size_t units) {
    std::u16string text;
    // The text overshoots by less than one piece, so this room is enough without reallocation.
    text.reserve(units + piece.size());
    while (text.size() < units) text.append(piece);
    text.resize(units);
    return text;
}

void BM_RtfToPlainText(benchmark::State& state) {
    const std::u16string document =
        u"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}" +
        Repeat(u"{\\b Bold} text with \\'e9 and \\u8364? in it\\par\n{\\*\\generator x;}\\tab cell\\cell ",
               static_cast<std::size_t>(state.range(0)) << 20) +
        u"}";
    for (auto _ : state) benchmark::DoNotOptimize(RtfToPlainText(document));
    // The argument counts UTF-16 units of two bytes each, so Arg(1) reports a little over 2 MiB a
    // pass.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(document.size() * 2));
}
BENCHMARK(BM_RtfToPlainText)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_HtmlToPlainText(benchmark::State& state) {
    const std::u16string fragment = Repeat(
        u"<p class=\"x\">Some <b>bold</b> text &amp; an &eacute;  entity</p>\n<table><tr><td>a</td><td>b</td></tr>"
        u"</table><!-- note --><br/>",
        static_cast<std::size_t>(state.range(0)) << 20);
    for (auto _ : state) benchmark::DoNotOptimize(HtmlToPlainText(fragment));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fragment.size() * 2));
}
BENCHMARK(BM_HtmlToPlainText)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
