// Every gesture a new configuration is seeded with is recognised as itself among all of them, with the
// default matching settings, when a hand draws it smaller or larger and not quite straight.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Input/Gestures/GestureRecognition.h"
#include "Settings/Seed/SeedTables.h"

namespace vn::input {
namespace {

// The pattern scaled about its first point and walked as a pointer reports it: a point about every 6 px
// (a 750 px/s stroke with an event every 8 ms), each moved by up to 2 px either way.
std::vector<StrokePoint> DrawnByHand(const std::vector<config::PatternPoint>& pattern, float scale, std::mt19937& random) {
    std::uniform_real_distribution<float> jitter(-2.0f, 2.0f);
    const auto at = [&](std::size_t i) {
        return StrokePoint{pattern[0].x + (pattern[i].x - pattern[0].x) * scale,
                           pattern[0].y + (pattern[i].y - pattern[0].y) * scale};
    };
    std::vector<StrokePoint> points;
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        const StrokePoint from = at(i), to = at(i + 1);
        const float length = std::hypot(to.x - from.x, to.y - from.y);
        const int steps = std::max(1, static_cast<int>(std::ceil(length / 6.0f)));
        for (int k = 0; k < steps; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(steps);
            points.push_back({from.x + (to.x - from.x) * t + jitter(random), from.y + (to.y - from.y) * t + jitter(random)});
        }
    }
    const StrokePoint last = at(pattern.size() - 1);
    points.push_back({last.x + jitter(random), last.y + jitter(random)});
    return points;
}

TEST(SeedGestureRecognition, EachSeedGestureDrawnAtHalfAndDoubleSizeIsRecognisedAsItself) {
    std::vector<config::GestureDefinition> definitions;
    for (const config::SeedGestureEntry& entry : config::SeedGestureShapes())
        definitions.push_back({std::string(entry.id), std::string(entry.id), entry.point_patterns, {}});
    std::vector<const config::GestureDefinition*> pointers;
    for (const auto& definition : definitions) pointers.push_back(&definition);
    const config::GestureMatchingSettings settings;
    const std::vector<GestureTemplate> templates = BuildGestureTemplates(pointers, settings);
    ASSERT_EQ(templates.size(), 29u);

    std::vector<std::string> misread;
    int drawn = 0;
    for (const config::GestureDefinition& definition : definitions) {
        for (std::size_t variant = 0; variant < definition.point_patterns.size(); ++variant) {
            for (const float scale : {0.5f, 2.0f}) {
                for (const unsigned seed : {1u, 2u, 3u}) {
                    std::mt19937 random(seed);
                    const std::vector<StrokePoint> stroke = DrawnByHand(definition.point_patterns[variant], scale, random);
                    const std::optional<GestureMatch> match = MatchGesture(templates, stroke, settings);
                    ++drawn;
                    if (!match || match->id != definition.id)
                        misread.push_back(definition.id + " #" + std::to_string(variant) + " x" + std::to_string(scale) +
                                          " seed " + std::to_string(seed) + ": " +
                                          (match ? match->id + " " + std::to_string(match->score) : "no match"));
                }
            }
        }
    }
    EXPECT_GE(drawn, 29 * 6);
    EXPECT_TRUE(misread.empty()) << [&] {
        std::string text;
        for (const auto& line : misread) text += line + "\n";
        return text;
    }();
}

}  // namespace
}  // namespace vn::input
