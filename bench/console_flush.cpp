// The console's flush of a burst of printed lines into a text box that keeps the newest 5,000:
//   - ConsoleFlushBatch: 100,000 queued lines taken out, joined into one insertion and trimmed once.
//   - ConsoleQueuePush: one line queued by a printing thread (the post is asked for once per burst).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Console/ConsoleLineQueue.h"

namespace {

using namespace vn::app;

void ConsoleFlushBatch(benchmark::State& state) {
    const std::u16string line = u"18/12/2026 12:00:00  a printed line of ordinary length for the console";
    std::u16string box;
    for (auto _ : state) {
        state.PauseTiming();
        ConsoleLineQueue queue;
        for (int i = 0; i < 100000; ++i) (void)queue.Push(line);
        box.clear();
        state.ResumeTiming();
        const std::vector<std::u16string> lines = queue.TakeAll();
        box += ConsoleBatchText(lines, 5000);
        box.erase(0, ConsoleTrimLength(box, 5000));
        benchmark::DoNotOptimize(box.data());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(ConsoleFlushBatch)->Unit(benchmark::kMillisecond);

void ConsoleQueuePush(benchmark::State& state) {
    ConsoleLineQueue queue;
    const std::u16string line = u"a printed line";
    int pushed = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(queue.Push(line));
        if (++pushed == 10000) {
            state.PauseTiming();
            (void)queue.TakeAll();
            pushed = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(ConsoleQueuePush);

}  // namespace
