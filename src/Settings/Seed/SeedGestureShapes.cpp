// The seed's gesture definitions: four straight strokes given as short patterns, and 25 shapes whose
// 32-point patterns come from the generated table.
#include "Settings/Seed/SeedGesturePatterns.h"
#include "Settings/Seed/SeedTables.h"

namespace vn::config {
namespace {

using Pattern = std::vector<PatternPoint>;

// Joins a shape's display name to its patterns. The id must equal the gestureId of the rows in
// kSeedGesturePatterns character for character, since BuildShapes compares the two texts.
struct ShapeRow {
    std::string_view id;
    DefaultSeedText name;
};

// The shapes whose patterns are in kSeedGesturePatterns, in table order.
constexpr ShapeRow kDrawnShapes[] = {
    {"seed-gesture-up-left", DefaultSeedText::GestureUpThenLeft},
    {"seed-gesture-up-right", DefaultSeedText::GestureUpThenRight},
    {"seed-gesture-right-up", DefaultSeedText::GestureRightThenUp},
    {"seed-gesture-right-down", DefaultSeedText::GestureRightThenDown},
    {"seed-gesture-left-down", DefaultSeedText::GestureLeftThenDown},
    {"seed-gesture-down-right", DefaultSeedText::GestureDownThenRight},
    {"seed-gesture-up-down", DefaultSeedText::GestureUpAndBackDown},
    {"seed-gesture-diagonal-up-right", DefaultSeedText::GestureDiagonalUpRight},
    {"seed-gesture-diagonal-down-left", DefaultSeedText::GestureDiagonalDownLeft},
    {"seed-gesture-diagonal-up-left", DefaultSeedText::GestureDiagonalUpLeft},
    {"seed-gesture-diagonal-down-right", DefaultSeedText::GestureDiagonalDownRight},
    {"seed-gesture-diagonal-up-right-back", DefaultSeedText::GestureDiagonalUpRightAndBack},
    {"seed-gesture-diagonal-up-left-back", DefaultSeedText::GestureDiagonalUpLeftAndBack},
    {"seed-gesture-letter-c", DefaultSeedText::GestureLetterC},
    {"seed-gesture-letter-s", DefaultSeedText::GestureLetterS},
    {"seed-gesture-letter-e", DefaultSeedText::GestureLetterE},
    {"seed-gesture-letter-x", DefaultSeedText::GestureLetterX},
    {"seed-gesture-letter-w", DefaultSeedText::GestureLetterW},
    {"seed-gesture-letter-r", DefaultSeedText::GestureLetterR},
    {"seed-gesture-letter-m", DefaultSeedText::GestureLetterM},
    {"seed-gesture-letter-v", DefaultSeedText::GestureLetterV},
    {"seed-gesture-square", DefaultSeedText::GestureSquare},
    {"seed-gesture-triangle", DefaultSeedText::GestureTriangle},
    {"seed-gesture-swirl-left", DefaultSeedText::GestureSwirlLeft},
    {"seed-gesture-swirl-right", DefaultSeedText::GestureSwirlRight},
};

// Puts the four straight strokes first, then the drawn shapes in the order of kDrawnShapes, giving
// 4 + 25 = 29 entries. The rows of kDrawnShapes decide which shapes exist; pattern rows with other
// ids are ignored.
std::vector<SeedGestureEntry> BuildShapes() {
    std::vector<SeedGestureEntry> shapes;
    shapes.reserve(4 + std::size(kDrawnShapes));
    // Points are x, then y, with y growing downwards as on the screen, so the upward stroke runs
    // from y = 100 to y = 0. Point order carries the direction: reversed, the same points would
    // describe a downward stroke. The two patterns differ in length, point count and sideways
    // wobble.
    shapes.push_back({kCurrentSeedVersion, "seed-gesture-up", DefaultSeedText::GestureUp,
                      {Pattern{{0, 100}, {1, 80}, {0, 60}, {-1, 40}, {0, 20}, {0, 0}},
                       Pattern{{0, 120}, {0, 90}, {1, 60}, {0, 30}, {0, 0}}}});
    shapes.push_back({kCurrentSeedVersion, "seed-gesture-down", DefaultSeedText::GestureDown,
                      {Pattern{{0, 0}, {1, 20}, {0, 40}, {-1, 60}, {0, 80}, {0, 100}},
                       Pattern{{0, 0}, {0, 30}, {-1, 60}, {0, 90}, {0, 120}}}});
    shapes.push_back({kCurrentSeedVersion, "seed-gesture-left", DefaultSeedText::GestureLeft,
                      {Pattern{{100, 0}, {80, 1}, {60, 0}, {40, -1}, {20, 0}, {0, 0}},
                       Pattern{{120, 0}, {90, 0}, {60, 1}, {30, 0}, {0, 0}}}});
    // Not a mirror of the left stroke: the first pattern drifts up to 3 units, and the second has
    // seven unevenly spaced points.
    shapes.push_back({kCurrentSeedVersion, "seed-gesture-right", DefaultSeedText::GestureRight,
                      {Pattern{{0, 0}, {20, 2}, {40, 0}, {60, 3}, {80, 0}, {100, 1}},
                       Pattern{{0, 0}, {15, 0}, {30, 1}, {50, 0}, {70, -1}, {90, 0}, {100, 0}}}});
    // Goes through the whole pattern table for each shape, so a shape collects all rows with its
    // id, in table order, and the rows need not be adjacent. An id without a matching row still
    // gives an entry, with an empty pattern list and no error.
    for (const ShapeRow& row : kDrawnShapes) {
        SeedGestureEntry entry{kCurrentSeedVersion, row.id, row.name, {}};
        for (const SeedPatternRow& pattern : kSeedGesturePatterns)
            if (pattern.gestureId == row.id)
                entry.point_patterns.emplace_back(pattern.points.begin(), pattern.points.end());
        // The entry is moved because it owns the point lists and is not used again.
        shapes.push_back(std::move(entry));
    }
    return shapes;
}

}  // namespace

// BuildShapes runs once, on the first call; later calls return the same vector, so references to
// its entries stay valid until static destruction.
const std::vector<SeedGestureEntry>& SeedGestureShapes() {
    static const std::vector<SeedGestureEntry> shapes = BuildShapes();
    return shapes;
}

}  // namespace vn::config
