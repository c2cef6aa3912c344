// Gesture recognition over any finite point list: every score stays within 0..100, and thinning keeps
// the first and the last point and at most 2,048. The input is read as pairs of floats; non-finite
// values are skipped (the capture only ever stores screen coordinates).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Input/Gestures/GestureRecognition.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vn::input;
    namespace config = vn::config;
    if (size < 2) return 0;
    const std::int32_t count = 1 + data[0] % 64;
    const bool average = (data[1] & 1) != 0;
    std::vector<StrokePoint> points;
    for (std::size_t offset = 2; offset + 8 <= size; offset += 8) {
        StrokePoint p;
        std::memcpy(&p.x, data + offset, 4);
        std::memcpy(&p.y, data + offset + 4, 4);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        points.push_back(p);
    }
    const DirectionSequence stroke = StrokeDirections(points, count);
    const DirectionSequence half = StrokeDirections(std::span(points).first(points.size() / 2), count);
    for (const double score : {ScoreDirections(stroke, stroke), ScoreDirections(stroke, half)})
        if (!(score >= 0 && score <= 100)) std::abort();
    config::GestureMatchingSettings settings;
    settings.precision = static_cast<std::uint32_t>(count);
    settings.match_threshold = 0;
    settings.variant_scoring = average ? config::VariantScoring::AverageVariants : config::VariantScoring::BestVariant;
    const GestureTemplate templates[] = {{"a", {stroke, half}}, {"b", {half}}};
    if (const auto match = MatchGesture(templates, points, settings))
        if (!(match->score > 0 && match->score <= 100)) std::abort();
    const std::vector<IntegerPoint> thinned = ThinGesturePoints(points, 2.0f);
    if (points.empty() != thinned.empty() || thinned.size() > kMaxThinnedPoints) std::abort();
    if (points.size() >= 2 && thinned.size() < 2) std::abort();
    if (!points.empty()) {
        // The first and the last point stay, rounded as a single point is.
        if (!(thinned.front() == ThinGesturePoints(std::span(points).first(1), 2.0f).front())) std::abort();
        if (!(thinned.back() == ThinGesturePoints(std::span(points).last(1), 2.0f).front())) std::abort();
    }
    return 0;
}
