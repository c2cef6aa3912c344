// The serial line splitter on a long unterminated stream arriving in 512-byte reads: each read is
// searched once, not the whole pending run again (aim: 64 KiB under 100 µs).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Scripting/Serial/SerialLineSplitter.h"

namespace {

void BM_SplitLinesUnterminated64KiBIn512ByteReads(benchmark::State& state) {
    const std::string read(512, 'x');
    std::vector<vn::scripting::LinePiece> pieces;
    for (auto _ : state) {
        vn::scripting::PendingLineBytes pending;
        pending.bytes.reserve(65'536 + 512);
        for (int i = 0; i < 128; ++i) {
            pending.bytes += read;
            vn::scripting::SplitLineBytes(pending, "\r\n", pieces);
        }
        benchmark::DoNotOptimize(pending.bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * 128 * 512);
}
BENCHMARK(BM_SplitLinesUnterminated64KiBIn512ByteReads);

void BM_SplitLinesShortLines(benchmark::State& state) {
    std::string read;
    while (read.size() < 500) read += "21.5\r\n";
    for (auto _ : state) {
        vn::scripting::PendingLineBytes pending;
        std::vector<std::u16string> lines;
        pending.bytes = read;
        vn::scripting::SplitLines(pending, "\r\n", lines);
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_SplitLinesShortLines);

}  // namespace
