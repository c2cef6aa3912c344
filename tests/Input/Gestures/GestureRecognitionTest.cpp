/*
 * Checks how a stroke becomes a gesture: it is resampled to evenly spaced points, turned into the
 * directions between them, and scored against templates built in the same way, from 0 for opposite
 * to 100 for identical. The tests go from whole matches down to the single steps, with scores
 * worked out by hand. Thinning a stroke to integer points is tested separately at the end. The
 * functions are called directly, with no fixture and no shared state besides three constant
 * patterns.
 */
#include "Input/Gestures/GestureRecognition.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vn::input {
namespace {

// Gives steps + 1 points, both ends included: 40 steps make 41 points. `steps` must be above 0,
// since it is the divisor.
std::vector<StrokePoint> Line(StrokePoint from, StrokePoint to, int steps) {
    std::vector<StrokePoint> points;
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        points.push_back({from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)});
    }
    return points;
}

config::GestureDefinition Definition(std::string id, std::vector<std::vector<config::PatternPoint>> patterns) {
    config::GestureDefinition definition;
    definition.id = std::move(id);
    definition.point_patterns = std::move(patterns);
    return definition;
}

const std::vector<config::PatternPoint> kRight{{0, 0}, {50, 0}, {100, 0}};
// The same points as kRight in reverse order, so each direction differs by half a turn, which is
// the worst score there is.
const std::vector<config::PatternPoint> kLeft{{100, 0}, {50, 0}, {0, 0}};
const std::vector<config::PatternPoint> kUp{{0, 100}, {0, 50}, {0, 0}};

// Takes the definitions by value, so the pointers gathered here stay valid until the match is
// made.
std::optional<GestureMatch> Match(std::vector<config::GestureDefinition> definitions, std::span<const StrokePoint> stroke,
                                  config::GestureMatchingSettings settings = {}) {
    std::vector<const config::GestureDefinition*> pointers;
    for (const auto& d : definitions) pointers.push_back(&d);
    return MatchGesture(BuildGestureTemplates(pointers, settings), stroke, settings);
}

TEST(GestureRecognition, StrokesAgainstTemplates) {
    // Length and position differ from the pattern, 390 px at y = 300 against 100 at y = 0, and the
    // score is still 100: only directions count.
    const auto rightStroke = Line({10, 300}, {400, 300}, 40);
    const auto upStroke = Line({10, 300}, {10, 20}, 40);
    const std::vector<StrokePoint> onePoint{{5, 5}};
    const std::vector<StrokePoint> twoCoincident{{5, 5}, {5, 5}};
    const std::vector<StrokePoint> manyCoincident(30, StrokePoint{7, 9});
    const struct {
        const char* name;
        std::vector<config::GestureDefinition> definitions;
        std::vector<StrokePoint> stroke;
        std::optional<std::string> expectedId;
        double expectedScore;
    } kRows[] = {
        {"same direction scores 100", {Definition("right", {kRight})}, rightStroke, "right", 100},
        {"reversed stroke scores 0: no match", {Definition("left", {kLeft})}, rightStroke, std::nullopt, 0},
        {"one point: no match", {Definition("right", {kRight})}, onePoint, std::nullopt, 0},
        {"two coincident points: no match", {Definition("right", {kRight})}, twoCoincident, std::nullopt, 0},
        {"all points coincide: no match", {Definition("right", {kRight})}, manyCoincident, std::nullopt, 0},
        {"the right template among others", {Definition("right", {kRight}), Definition("up", {kUp})}, upStroke, "up", 100},
        {"ties: the first offered wins", {Definition("a", {kUp}), Definition("b", {kUp})}, upStroke, "a", 100},
        {"a one-point pattern never matches", {Definition("dot", {{{3, 3}}})}, rightStroke, std::nullopt, 0},
        {"a definition without patterns is skipped", {Definition("none", {}), Definition("r", {kRight})}, rightStroke, "r", 100},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const auto match = Match(row.definitions, row.stroke);
        ASSERT_EQ(match.has_value(), row.expectedId.has_value());
        // Rows without a match end here; their expected score is not looked at.
        if (!match) continue;
        EXPECT_EQ(match->id, *row.expectedId);
        EXPECT_NEAR(match->score, row.expectedScore, 1e-6);
    }
}

TEST(GestureRecognition, ThirtySixPointsGiveThirtyFiveAngles) {
    const auto stroke = Line({0, 0}, {300, 120}, 17);
    // Directions lie between neighbouring points, so 36 points give 35. The 18-point stroke and
    // the two-point pattern come out equally long, which lets them be compared.
    EXPECT_EQ(StrokeDirections(stroke, 36).size(), 35u);
    std::vector<StrokePoint> pattern{{0, 0}, {100, 0}};
    EXPECT_EQ(StrokeDirections(pattern, 36).size(), 35u);
    // A short sequence scores 0 against every stroke.
    const std::vector<double> shortOne(34, 0.0);
    EXPECT_EQ(ScoreDirections(StrokeDirections(stroke, 36), shortOne), 0);
    // Two empty sequences are equal, but must not count as a perfect match.
    EXPECT_EQ(ScoreDirections({}, {}), 0);
}

TEST(GestureRecognition, ScoresAreOppositeAndIdenticalAtTheEnds) {
    const std::vector<double> right(35, 0.0);
    const std::vector<double> left(35, std::numbers::pi);
    const std::vector<double> almostLeft(35, -3.0);
    EXPECT_DOUBLE_EQ(ScoreDirections(right, right), 100);
    // The raw difference is pi + 3, about 6.14. Going the other way round it is pi - 3, about
    // 0.14, which costs about 4.5 and leaves a score near 95.5. Without the wrap two almost equal
    // directions would score badly.
    EXPECT_NEAR(ScoreDirections(right, left), 0, 1e-9);
    // The difference wraps around: pi - (-3) is more than pi, so 2 pi - d is used.
    EXPECT_NEAR(ScoreDirections(left, almostLeft), 100 - (std::numbers::pi - 3.0) * 100 / std::numbers::pi, 1e-9);
}

TEST(GestureRecognition, ThresholdAndVariantScoring) {
    // Scores of exactly 90 and 60: angle differences of 0.1 pi and 0.4 pi throughout.
    const std::vector<double> stroke(35, 0.0);
    // A score is 100 minus the mean difference as a percentage of pi: 0.1 pi costs 10 and 0.4 pi
    // costs 40, so the average over both variants is 75.
    GestureTemplate twoVariants{"t", {std::vector<double>(35, 0.1 * std::numbers::pi), std::vector<double>(35, 0.4 * std::numbers::pi)}};
    EXPECT_NEAR(ScoreDirections(stroke, twoVariants.variants[0]), 90, 1e-9);
    // Drive MatchGesture with a stroke whose direction sequence is all 0 (a horizontal line).
    const auto line = Line({0, 0}, {500, 0}, 50);
    const struct {
        const char* name;
        config::VariantScoring scoring;
        double threshold;
        std::optional<double> expected;
    } kRows[] = {
        {"best variant", config::VariantScoring::BestVariant, 75, 90},
        {"average of 90 and 60", config::VariantScoring::AverageVariants, 75, 75},
        {"a score equal to the threshold is accepted", config::VariantScoring::AverageVariants, 75.0, 75},
        {"just above the score: refused", config::VariantScoring::AverageVariants, 75.001, std::nullopt},
        {"an unknown scoring scores 0", static_cast<config::VariantScoring>(7), 0, std::nullopt},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        config::GestureMatchingSettings settings;
        settings.variant_scoring = row.scoring;
        settings.match_threshold = row.threshold;
        const auto match = MatchGesture(std::span(&twoVariants, 1), line, settings);
        ASSERT_EQ(match.has_value(), row.expected.has_value());
        if (match) {
            EXPECT_NEAR(match->score, *row.expected, 1e-6);
        }
    }
    // A score of exactly 0 (here a variant whose resampling came out short) is never a match, even with a
    // threshold of 0.
    config::GestureMatchingSettings zero;
    zero.match_threshold = 0;
    // Its 34 directions cannot be compared with the stroke's 35, so the variant scores 0.
    GestureTemplate shortVariant{"s", {std::vector<double>(34, 0.0)}};
    EXPECT_FALSE(MatchGesture(std::span(&shortVariant, 1), line, zero));
}

TEST(GestureRecognition, ResamplingEdges) {
    EXPECT_TRUE(ResampleStroke({}, 36).empty());
    const std::vector<StrokePoint> line{{0, 0}, {100, 0}};
    EXPECT_TRUE(ResampleStroke(line, 0).empty());
    EXPECT_TRUE(ResampleStroke(line, -5).empty());
    // The step is the length divided by the count, 100 / 4 = 25, giving points at 0, 25, 50 and
    // 75.
    const auto four = ResampleStroke(line, 4);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[0], (StrokePoint{0, 0}));
    EXPECT_EQ(four[3], (StrokePoint{75, 0})) << "the last input point is never added";
    // All bits set reads as -1, and a negative count resamples to nothing, as above. Two thousand
    // million still fits a signed 32-bit number, so it stays positive and is cut to the maximum.
    EXPECT_EQ(ResampleCount(0xFFFFFFFFu), -1) << "read as signed";
    EXPECT_EQ(ResampleCount(2'000'000'000u), kMaxResamplePoints);
}

TEST(GestureRecognition, Thinning) {
    std::vector<StrokePoint> spaced;
    // The points are 2.5 apart, more than the spacing of 2, so distance drops none of them and
    // just the maximum count can limit the result.
    for (int i = 0; i < 5000; ++i) spaced.push_back({static_cast<float>(i) * 2.5f, 1.5f});
    const auto thinned = ThinGesturePoints(spaced, 2.0f);
    ASSERT_EQ(thinned.size(), kMaxThinnedPoints);
    EXPECT_EQ(thinned.front(), (IntegerPoint{0, 2})) << "halves round away from zero";
    // The last input point is 4999 * 2.5 = 12497.5, rounded to 12498: the end of the stroke is
    // kept in spite of the limit.
    EXPECT_EQ(thinned.back(), (IntegerPoint{12498, 2}));

    const std::vector<StrokePoint> coincident{{3, 3}, {3, 3}};
    EXPECT_EQ(ThinGesturePoints(coincident, 2.0f).size(), 2u);
    const std::vector<StrokePoint> near{{0, 0}, {1, 0}, {1.5f, 0}, {2.5f, 0}, {2.6f, 0}};
    // 1 and 1.5 are closer than 2 to the first point and are dropped; 2.5 is far enough. 2.6 is
    // close to 2.5 but stays as the last point. Both round to 3, and the duplicate is not removed.
    EXPECT_EQ(ThinGesturePoints(near, 2.0f), (std::vector<IntegerPoint>{{0, 0}, {3, 0}, {3, 0}}));
    EXPECT_TRUE(ThinGesturePoints({}, 2.0f).empty());
    const std::vector<StrokePoint> negative{{-2.5f, -0.5f}};
    // Away from zero also holds below zero: -2.5 becomes -3 and -0.5 becomes -1.
    EXPECT_EQ(ThinGesturePoints(negative, 2.0f), (std::vector<IntegerPoint>{{-3, -1}}));
}

}  // namespace
}  // namespace vn::input
