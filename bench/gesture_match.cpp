// Matching a 200-point stroke against 30 gestures of 3 variants each: the capture may do this every 8 ms
// while a hint is shown. Release build (scripts/build-bench.sh).
#include <benchmark/benchmark.h>

#include <cmath>

#include "Input/Gestures/GestureRecognition.h"

namespace {

using namespace vn::input;
namespace config = vn::config;

void BM_MatchGesture200PointsAgainst30Templates(benchmark::State& state) {
    std::vector<config::GestureDefinition> definitions(30);
    for (int g = 0; g < 30; ++g) {
        definitions[g].id = "g" + std::to_string(g);
        for (int v = 0; v < 3; ++v) {
            std::vector<config::PatternPoint> pattern;
            for (int i = 0; i < 60; ++i) {
                // Each variant starts 0.1 further along and spans 1 + g % 5 radians: for g = 7 and
                // v = 2, t runs from 0.2 to 3.2.
                const double t = i / 59.0 * (1 + g % 5) + v * 0.1;
                // The gesture shifts the phase of x and the variant multiplies the frequency of y,
                // so the curves differ; the casts truncate to whole units within ±200.
                pattern.push_back({static_cast<std::int32_t>(200 * std::cos(t + g)), static_cast<std::int32_t>(200 * std::sin(t * (1 + v)))});
            }
            definitions[g].point_patterns.push_back(pattern);
        }
    }
    std::vector<const config::GestureDefinition*> pointers;
    // These point into the vector's elements, so definitions must not grow or shrink while they
    // are in use.
    for (const auto& d : definitions) pointers.push_back(&d);
    const config::GestureMatchingSettings settings;
    const std::vector<GestureTemplate> templates = BuildGestureTemplates(pointers, settings);
    std::vector<StrokePoint> stroke;
    // x runs from 0 to 398 in steps of 2, while y swings through slightly more than one sine
    // period.
    for (int i = 0; i < 200; ++i) stroke.push_back({static_cast<float>(i * 2), static_cast<float>(100 * std::sin(i / 30.0))});
    // Only the match is timed; the templates and the stroke are prepared beforehand.
    for (auto _ : state) benchmark::DoNotOptimize(MatchGesture(templates, stroke, settings));
}
BENCHMARK(BM_MatchGesture200PointsAgainst30Templates)->Unit(benchmark::kMicrosecond);

}  // namespace
