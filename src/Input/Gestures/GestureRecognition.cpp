/*
 * Turns paths of points into sequences of direction angles and picks the stored gesture whose
 * sequences lie closest to those of a drawn stroke. Stored patterns go through
 * BuildGestureTemplates ahead of time and the drawn stroke through MatchGesture; both use
 * StrokeDirections, so they are smoothed and resampled alike before ScoreDirections compares them
 * angle by angle. Sequences of unequal length score 0, so templates have to be built with the same
 * resample count as the later match and rebuilt when it changes. ThinGesturePoints is separate
 * from matching and reduces a recorded stroke to a bounded list of integer points.
 */
#include "Input/Gestures/GestureRecognition.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vn::input {
namespace {

double Distance(StrokePoint a, StrokePoint b) {
    const double dx = double{b.x} - a.x;
    const double dy = double{b.y} - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3. The first range test is negated so
// that NaN also takes that branch and never reaches the cast, which would be undefined for it.
std::int32_t RoundHalfAway(float value) {
    const double rounded = std::round(double{value});
    // Points beyond the 32-bit range (never drawn on a real screen) are held at its ends.
    if (!(rounded >= -2147483648.0)) return INT32_MIN;
    if (rounded > 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(rounded);
}

}  // namespace

std::int32_t ResampleCount(std::uint32_t precision) {
    // Values above INT32_MAX become negative here and pass through the cap unchanged;
    // ResampleStroke then returns nothing, so such a precision matches no gesture.
    const auto count = static_cast<std::int32_t>(precision);
    return std::min(count, kMaxResamplePoints);
}

std::vector<StrokePoint> ResampleStroke(std::span<const StrokePoint> points, std::int32_t count) {
    std::vector<StrokePoint> result;
    if (points.empty() || count <= 0) return result;
    result.push_back(points.front());
    if (points.size() == 1) return result;
    double length = 0;
    for (std::size_t i = 1; i < points.size(); ++i) length += Distance(points[i - 1], points[i]);
    // A path without length has no directions; stated here rather than left to NaN comparisons, which a
    // build with relaxed floating point would not honour.
    if (!(length > 0) || !std::isfinite(length)) return result;
    // Dividing by count rather than count - 1 leaves the end of the path out: a length of 100 with
    // count 4 gives steps of 25 and points at 0, 25, 50 and 75.
    const double interval = length / count;
    result.reserve(static_cast<std::size_t>(count));
    double walked = 0;
    StrokePoint previous = points.front();
    // The index moves on only when a segment is used up, so one long segment can yield several
    // points.
    for (std::size_t i = 1; i < points.size();) {
        const StrokePoint current = points[i];
        const double d = Distance(previous, current);
        if (walked + d < interval) {
            walked += d;
            previous = current;
            ++i;
            continue;
        }
        // walked is always below interval here, so reaching this line means d is above 0 and the
        // division is sound. With interval 25, walked 10 and d 30, u is 0.5.
        const double u = (interval - walked) / d;
        const StrokePoint placed{static_cast<float>(previous.x + u * (double{current.x} - previous.x)),
                                 static_cast<float>(previous.y + u * (double{current.y} - previous.y))};
        result.push_back(placed);
        if (result.size() >= static_cast<std::size_t>(count)) break;
        walked = 0;
        // The next step is measured from the placed point, on what remains of the same segment.
        previous = placed;
    }
    return result;
}

DirectionSequence StrokeDirections(std::span<const StrokePoint> points, std::int32_t count) {
    std::vector<StrokePoint> smoothed(points.begin(), points.end());
    // Two points are left as they are, since averaging would move both to their midpoint and leave
    // a path without length.
    if (points.size() >= 3) {
        const std::size_t last = points.size() - 1;
        for (std::size_t i = 0; i <= last; ++i) {
            // The window is the point and its neighbours, cut to two points at either end: x
            // values 0, 3, 9 become 1.5, 4, 6. Sums read the untouched input, so a smoothed value
            // never feeds into the next.
            const std::size_t from = i == 0 ? 0 : i - 1;
            const std::size_t to = std::min(i + 1, last);
            float sumX = 0;
            float sumY = 0;
            for (std::size_t j = from; j <= to; ++j) {
                sumX += points[j].x;
                sumY += points[j].y;
            }
            const auto n = static_cast<float>(to - from + 1);
            smoothed[i] = {sumX / n, sumY / n};
        }
    }
    const std::vector<StrokePoint> resampled = ResampleStroke(smoothed, count);
    DirectionSequence angles;
    if (resampled.size() < 2) return angles;
    angles.reserve(resampled.size() - 1);
    for (std::size_t i = 1; i < resampled.size(); ++i)
        angles.push_back(std::atan2(double{resampled[i].y} - resampled[i - 1].y, double{resampled[i].x} - resampled[i - 1].x));
    return angles;
}

double ScoreDirections(std::span<const double> a, std::span<const double> b) {
    if (a.empty() || b.empty() || a.size() != b.size()) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        double d = std::abs(a[i] - b[i]);
        // Takes the shorter way round the circle: 3.0 and -3.0 differ by 6.0 as numbers but only
        // by about 0.28 as directions.
        if (d > std::numbers::pi) d = 2 * std::numbers::pi - d;
        sum += d;
    }
    // The mean lies between 0 and pi and is mapped linearly to 100 down to 0; a quarter turn
    // throughout gives 50. The subtraction below comes out negative or zero, hence the outer abs.
    const double mean = sum / static_cast<double>(a.size());
    // Divided by pi first, so a mean of exactly pi (opposite throughout) gives exactly 0.
    return std::abs(mean / std::numbers::pi * 100 - 100);
}

std::vector<GestureTemplate> BuildGestureTemplates(std::span<const config::GestureDefinition* const> definitions,
                                                   const config::GestureMatchingSettings& settings) {
    const std::int32_t count = ResampleCount(settings.precision);
    std::vector<GestureTemplate> templates;
    std::vector<StrokePoint> points;
    for (const config::GestureDefinition* definition : definitions) {
        if (!definition || definition->point_patterns.empty()) continue;
        // This reference stays valid only until the next emplace_back, so the template is filled
        // completely within this iteration.
        GestureTemplate& made = templates.emplace_back();
        made.id = definition->id;
        made.variants.reserve(definition->point_patterns.size());
        for (const auto& pattern : definition->point_patterns) {
            points.clear();
            for (const config::PatternPoint& p : pattern) points.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
            made.variants.push_back(StrokeDirections(points, count));
        }
    }
    return templates;
}

std::optional<GestureMatch> MatchGesture(std::span<const GestureTemplate> templates,
                                         std::span<const StrokePoint> strokePoints,
                                         const config::GestureMatchingSettings& settings) {
    const DirectionSequence stroke = StrokeDirections(strokePoints, ResampleCount(settings.precision));
    if (stroke.empty()) return std::nullopt;
    const GestureTemplate* best = nullptr;
    double bestScore = 0;
    for (const GestureTemplate& candidate : templates) {
        double score = 0;
        if (!candidate.variants.empty()) {
            switch (settings.variant_scoring) {
                case config::VariantScoring::BestVariant:
                    for (const DirectionSequence& variant : candidate.variants)
                        score = std::max(score, ScoreDirections(stroke, variant));
                    break;
                // Variants with an empty sequence score 0 yet still count in the divisor: scores
                // of 90 and 0 average to 45.
                case config::VariantScoring::AverageVariants: {
                    double sum = 0;
                    for (const DirectionSequence& variant : candidate.variants) sum += ScoreDirections(stroke, variant);
                    score = sum / static_cast<double>(candidate.variants.size());
                    break;
                }
            }
        }
        // The separate test against 0 keeps a threshold of 0 or less from accepting a stroke with
        // no resemblance. Written as negations, both tests also reject NaN.
        if (!(score > 0) || !(score >= settings.match_threshold)) continue;
        // The strict comparison lets the earlier template win a tie, so the order of templates
        // matters.
        if (!best || score > bestScore) {
            best = &candidate;
            bestScore = score;
        }
    }
    if (!best) return std::nullopt;
    return GestureMatch{best->id, bestScore};
}

std::vector<IntegerPoint> ThinGesturePoints(std::span<const StrokePoint> points, float minimumDistance) {
    std::vector<IntegerPoint> kept;
    if (points.empty()) return kept;
    const auto toInteger = [](StrokePoint p) { return IntegerPoint{RoundHalfAway(p.x), RoundHalfAway(p.y)}; };
    kept.push_back(toInteger(points.front()));
    // Squared distances are compared to avoid a square root per point; a minimum of 0 therefore
    // keeps each point with finite coordinates.
    const float minimumSquared = minimumDistance * minimumDistance;
    StrokePoint reference = points.front();
    // The last point is left out here because it is added below regardless of its distance.
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const float dx = points[i].x - reference.x;
        const float dy = points[i].y - reference.y;
        if (dx * dx + dy * dy >= minimumSquared) {
            kept.push_back(toInteger(points[i]));
            // Distances are measured from the unrounded point, so rounding errors don't build up,
            // though close neighbours may still round to equal integers.
            reference = points[i];
        }
    }
    if (points.size() >= 2) kept.push_back(toInteger(points.back()));
    if (kept.size() <= kMaxThinnedPoints) return kept;
    std::vector<IntegerPoint> sampled;
    sampled.reserve(kMaxThinnedPoints);
    const std::size_t n = kept.size();
    // Spreads the indices evenly from 0 to n - 1, so both ends survive: with n = 4096, i = 1 picks
    // 2 and i = 2047 picks 4095. As n exceeds the cap, the step is above 1 and no index repeats.
    for (std::size_t i = 0; i < kMaxThinnedPoints; ++i) sampled.push_back(kept[i * (n - 1) / (kMaxThinnedPoints - 1)]);
    return sampled;
}

}  // namespace vn::input
