#pragma once
// Names the stored gesture a drawn stroke resembles most, with a score from 0 to 100. Strokes and the
// stored variants are both reduced to the direction angles along their paths at the same number of
// equally spaced points, so size, position and speed do not matter, while orientation and the direction
// of drawing do.
//
// Pure functions without state: any thread may call them; they allocate only their results.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Settings/Gesture.h"
#include "Settings/InputSettings.h"

namespace vn::input {

// Virtual-screen pixels; y grows downwards.
struct StrokePoint {
    float x = 0;
    float y = 0;

    bool operator==(const StrokePoint&) const = default;
};

// Angles in radians within (-pi, pi], one fewer than the resampled points.
using DirectionSequence = std::vector<double>;

struct GestureTemplate {
    std::string id;  // UTF-8
    // One per point pattern, in order; a pattern that yields no sequence stays as an empty one.
    std::vector<DirectionSequence> variants;
};

struct GestureMatch {
    std::string id;
    double score = 0;
};

// The resampled-point count actually used: `precision` read as signed, and capped, since a configured
// count in the billions would ask for gigabytes on the input worker without any gain in accuracy.
inline constexpr std::int32_t kMaxResamplePoints = 4096;
std::int32_t ResampleCount(std::uint32_t precision);

// N points at equal distances along the path, starting with the first point (the last input point is
// never added; rounding may leave fewer than N). Empty for no points or N <= 0.
std::vector<StrokePoint> ResampleStroke(std::span<const StrokePoint> points, std::int32_t count);
// The direction angles of the lightly smoothed, resampled path; empty when fewer than two points remain
// or the path has no length.
DirectionSequence StrokeDirections(std::span<const StrokePoint> points, std::int32_t count);
// 100 for identical sequences, 0 for opposite directions throughout, and 0 when either is empty or the
// lengths differ.
double ScoreDirections(std::span<const double> a, std::span<const double> b);

std::vector<GestureTemplate> BuildGestureTemplates(std::span<const config::GestureDefinition* const> definitions,
                                                   const config::GestureMatchingSettings& settings);
// The first template with the highest score above 0 and at least the threshold; nothing otherwise.
std::optional<GestureMatch> MatchGesture(std::span<const GestureTemplate> templates,
                                         std::span<const StrokePoint> strokePoints,
                                         const config::GestureMatchingSettings& settings);

struct IntegerPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const IntegerPoint&) const = default;
};

// Prepares a recorded stroke for storage: rounds to integers, drops points nearer than the minimum
// distance to the last kept one, keeps the first and the last, and samples down to at most 2,048.
inline constexpr std::size_t kMaxThinnedPoints = 2048;
std::vector<IntegerPoint> ThinGesturePoints(std::span<const StrokePoint> points, float minimumDistance);

}  // namespace vn::input
