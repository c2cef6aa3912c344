// Load and save of a configuration with 1,000 actions over five groups: load is parse, ReadSettings
// and every load-time repair and check; save is WriteSettings, printing and the gesture annotation.
#include <benchmark/benchmark.h>

#include <string>

#include "Settings/Toml.h"

#include "../tests/Settings/LargeConfigText.h"
#include "Settings/ConfigText.h"
#include "Settings/LoadTimePasses.h"
#include "Settings/SettingsDocument.h"

namespace {

using namespace vn::config;

// Built on the first call and kept, so the benchmarks share one text and none generates it inside
// its timed loop.
const std::string& ThousandActions() {
    static const std::string text = testing::LargeConfigText(200, true);
    return text;
}

void BM_LoadConfig(benchmark::State& state) {
    const std::string& text = ThousandActions();
    // Checked once before timing, since the loop takes parsed.table() without testing the result.
    if (!toml::parse(text)) {
        state.SkipWithError("the generated configuration does not parse");
        return;
    }
    for (auto _ : state) {
        toml::parse_result parsed = toml::parse(text);
        Settings settings;
        ConfigIssueList issues;
        bool rewrite = false;
        ReadSettings(parsed.table(), settings, issues, rewrite);
        LoadTimePassResult result = RunLoadTimePasses(settings, std::move(issues));
        // The generated text is expected to give exactly four warnings; another count marks the
        // run as an error instead of reporting its time.
        if (result.warning_issues.size() != 4) state.SkipWithError("unexpected warnings");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadConfig)->Unit(benchmark::kMillisecond);

// Parsing and reading happen once, outside the loop, which leaves the passes to be timed apart
// from the rest of BM_LoadConfig.
void BM_LoadTimePassesOnly(benchmark::State& state) {
    toml::parse_result parsed = toml::parse(ThousandActions());
    Settings read;
    ConfigIssueList issues;
    bool rewrite = false;
    ReadSettings(parsed.table(), read, issues, rewrite);
    for (auto _ : state) {
        // A fresh copy keeps one iteration's repairs out of the next; its cost is part of the
        // measured time.
        Settings settings = read;
        LoadTimePassResult result = RunLoadTimePasses(settings, {});
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_LoadTimePassesOnly)->Unit(benchmark::kMillisecond);

// The passes run once beforehand, so the settings being formatted are repaired ones. The loop only
// produces the text and writes no file.
void BM_SaveConfig(benchmark::State& state) {
    toml::parse_result parsed = toml::parse(ThousandActions());
    Settings settings;
    ConfigIssueList issues;
    bool rewrite = false;
    ReadSettings(parsed.table(), settings, issues, rewrite);
    (void)RunLoadTimePasses(settings, std::move(issues));
    for (auto _ : state) {
        std::string text = FormatConfigText(settings);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_SaveConfig)->Unit(benchmark::kMillisecond);

}  // namespace
