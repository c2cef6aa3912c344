// The shuffle pick, paid on the input thread at the start of every gesture while Shuffle is selected:
//   - ShufflePickEmptyAllowed: 256 styles, no allowed list (every unlocked style without a negative id).
//   - ShufflePick64Allowed: 256 styles, 64 allowed ids (the pick copies and sorts them on the stack).
// Aim for both: under 2 µs. Every eighth style is locked and every sixteenth has a negative id, as a
// plugin with a few premium and hidden extras would send them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Plugins/Supervisor/StyleCatalog.h"

namespace {

using namespace vn::app;

std::vector<PluginStyleEntry> Catalogue() {
    std::vector<PluginStyleEntry> styles;
    for (std::int32_t i = 1; i <= 256; ++i) {
        const bool negative = i % 16 == 0;
        std::uint16_t flags = negative ? kStyleNegativeId : 0;
        if (i % 8 == 3) flags |= kStyleLocked;
        styles.push_back({negative ? -i : i, flags, "style_" + std::to_string(i), "Style " + std::to_string(i)});
    }
    return styles;
}

void Pick(benchmark::State& state, const std::vector<std::int32_t>& allowed) {
    const std::vector<PluginStyleEntry> catalogue = Catalogue();
    std::int32_t current = allowed.empty() ? 1 : allowed.front();
    std::uint32_t random = 0x9E3779B9u;
    for (auto _ : state) {
        random = random * 1664525u + 1013904223u;
        current = PickShuffleStyle(catalogue, allowed, current, random);
        benchmark::DoNotOptimize(current);
    }
}

void ShufflePickEmptyAllowed(benchmark::State& state) { Pick(state, {}); }

void ShufflePick64Allowed(benchmark::State& state) {
    // Spread over the catalogue, negative ids among them, in no particular order.
    std::vector<std::int32_t> allowed;
    for (std::int32_t i = 256; i >= 4; i -= 4) allowed.push_back(i % 16 == 0 ? -i : i);
    Pick(state, allowed);
}

}  // namespace

BENCHMARK(ShufflePickEmptyAllowed);
BENCHMARK(ShufflePick64Allowed);
