// The default seed merged into a new configuration (start-up of a first run), and merged again into
// a seeded one, where every item is found and skipped (a start-up with seed_version 0 and nothing missing).
#include <benchmark/benchmark.h>

#include <string>

#include "Settings/Seed/DefaultSeed.h"

namespace {

using namespace vn::config;

std::string FixedText(DefaultSeedText) { return "name"; }

void BM_DefaultSeedIntoNewConfiguration(benchmark::State& state) {
    for (auto _ : state) {
        Settings settings;
        benchmark::DoNotOptimize(ApplyDefaultSeed(settings, 0, FixedText));
        benchmark::DoNotOptimize(settings);
    }
}
BENCHMARK(BM_DefaultSeedIntoNewConfiguration)->Unit(benchmark::kMicrosecond);

void BM_DefaultSeedIntoSeededConfiguration(benchmark::State& state) {
    Settings seeded;
    ApplyDefaultSeed(seeded, 0, FixedText);
    for (auto _ : state) {
        Settings settings = seeded;
        benchmark::DoNotOptimize(ApplyDefaultSeed(settings, 0, FixedText));
    }
}
BENCHMARK(BM_DefaultSeedIntoSeededConfiguration)->Unit(benchmark::kMicrosecond);

}  // namespace
