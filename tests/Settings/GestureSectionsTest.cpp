/*
 * Checks how gestures and gesture profiles are read from TOML tables and written back. Single
 * tables go through ReadGestureDefinition, which adds an accepted gesture to the list in Settings,
 * or ReadGestureProfile, which fills a profile and returns whether to keep it; the list test goes
 * through ReadSettings instead. A bad point costs just that point, but an example left empty is
 * dropped too, with an issue of its own. The last tests pin the printed form and read it back.
 */
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "Settings/ConfigText.h"
#include "Settings/GestureSections.h"
#include "Settings/Settings.h"
#include "Settings/SettingsDocument.h"

namespace vn::config {
namespace {

using testing::Describe;
using testing::ParseToml;

using Points = std::vector<PatternPoint>;

struct GestureRead {
    std::vector<GestureDefinition> gestures;
    ConfigIssueList issues;
};

// ReadGestureDefinition appends to settings.gestures, so a refused definition shows up as an empty
// list.
GestureRead ReadGesture(std::string_view text) {
    Settings settings;
    GestureRead result;
    ReadGestureDefinition(ParseToml(text), settings, result.issues);
    result.gestures = std::move(settings.gestures);
    return result;
}

GestureDefinition Gesture(std::string id, std::string name, std::vector<Points> single,
                          std::vector<MultiPointPattern> multi = {}) {
    return {std::move(id), std::move(name), std::move(single), std::move(multi)};
}

TEST(GestureSections, ReadingAGesture) {
    // Issues add up from the inside out. A several-finger example whose sole point is ['x', 2]
    // gives three: one for the point, one for the finger path left without points and one for the
    // example left without paths. A point with fewer than two entries, or one that is not an
    // array, adds none itself, so points = [[1], 'y'] gives a single issue, for the empty example.
    const struct {
        // Integer coordinates are cut to 32 bits rather than refused: 4294967306 - 4294967296 =
        // 10, 2147483648 wraps to -2147483648, and -4294967297 + 4294967296 = -1. The float 1e300
        // is beyond a 64-bit integer and counts as a bad point.
        std::string_view toml;
        // Empty when the id is empty, missing or not a string. A missing or non-string name falls
        // back to the id, but name = '' is kept as it is.
        std::vector<GestureDefinition> expected;
        std::vector<std::string> issues;
    } kCases[] = {
        {"id = 'g1'", {Gesture("g1", "g1", {})}, {}},
        {"id = 'g1'\nname = ''", {Gesture("g1", "", {})}, {}},
        {"id = 'g1'\nname = 5", {Gesture("g1", "g1", {})}, {}},
        {"id = 'g1'\nname = 'Swipe \u2192'", {Gesture("g1", "Swipe \u2192", {})}, {}},
        {"id = ''", {}, {"3@gestures[''].id="}},
        {"name = 'no id'", {}, {"3@gestures[''].id="}},
        {"id = 7", {}, {"3@gestures[''].id="}},
        // Points: short or non-array elements are skipped silently; whole floats and booleans count.
        {"id = 'g'\npoint_patterns = [{points = [[10, 20], [30], 'x', [1.0, true], [5, 6, 'extra']]}]",
         {Gesture("g", "g", {{{10, 20}, {1, 1}, {5, 6}}})}, {}},
        // A bad point costs the point; an example without any point is dropped as well.
        {"id = 'g'\npoint_patterns = [{points = [['a', 2]]}]", {Gesture("g", "g", {})},
         {"4@gestures['g'].point_patterns=", "4@gestures['g'].point_patterns="}},
        {"id = 'g'\npoint_patterns = [{points = [[1, 2], [1.5, 2], [3, {}]]}]", {Gesture("g", "g", {{{1, 2}}})},
         {"4@gestures['g'].point_patterns=", "4@gestures['g'].point_patterns="}},
        {"id = 'g'\npoint_patterns = [{points = [[nan, 2], [1, 1e300]]}]", {Gesture("g", "g", {})},
         {"4@gestures['g'].point_patterns=", "4@gestures['g'].point_patterns=",
          "4@gestures['g'].point_patterns="}},
        // Coordinates keep their low 32 bits.
        {"id = 'g'\npoint_patterns = [{points = [[4294967306, -1], [2147483648, -4294967297]]}]",
         {Gesture("g", "g", {{{10, -1}, {-2147483647 - 1, -1}}})}, {}},
        {"id = 'g'\npoint_patterns = [{points = []}, {}, {points = 'x'}, {points = [[1], 'y']}]",
         {Gesture("g", "g", {})},
         {"4@gestures['g'].point_patterns=", "4@gestures['g'].point_patterns=", "4@gestures['g'].point_patterns=",
          "4@gestures['g'].point_patterns="}},
        {"id = 'g'\npoint_patterns = ['x', 3, [[1, 2]], {points = [[3, 4]]}]", {Gesture("g", "g", {{{3, 4}}})}, {}},
        {"id = 'g'\npoint_patterns = {points = [[1, 2]]}", {Gesture("g", "g", {})}, {}},
        // Several-finger examples.
        {"id = 'g'\nmulti_point_patterns = [{finger_paths = [{points = [[1, 2]]}, {points = [[3, 4], [5, 6]]}]}]",
         {Gesture("g", "g", {}, {MultiPointPattern{{{{1, 2}}, {{3, 4}, {5, 6}}}}})}, {}},
        {"id = 'g'\nmulti_point_patterns = [{}]", {Gesture("g", "g", {})}, {"4@gestures['g'].multi_point_patterns="}},
        {"id = 'g'\nmulti_point_patterns = [{finger_paths = []}]", {Gesture("g", "g", {})},
         {"4@gestures['g'].multi_point_patterns="}},
        {"id = 'g'\nmulti_point_patterns = [{finger_paths = [{points = [[1, 2]]}, {points = []}]}]",
         {Gesture("g", "g", {}, {MultiPointPattern{{{{1, 2}}}}})}, {"4@gestures['g'].multi_point_patterns="}},
        {"id = 'g'\nmulti_point_patterns = [{finger_paths = [{points = [['x', 2]]}]}]", {Gesture("g", "g", {})},
         {"4@gestures['g'].multi_point_patterns=", "4@gestures['g'].multi_point_patterns=",
          "4@gestures['g'].multi_point_patterns="}},
        {"id = 'g'\nmulti_point_patterns = [5, {finger_paths = ['x', {points = [[7, 8]]}]}]",
         {Gesture("g", "g", {}, {MultiPointPattern{{{{7, 8}}}}})}, {}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        const GestureRead result = ReadGesture(row.toml);
        EXPECT_EQ(result.gestures, row.expected);
        EXPECT_EQ(Describe(result.issues), row.issues);
    }
}

TEST(GestureSections, ReadingAProfile) {
    const struct {
        std::string_view toml;
        bool kept;
        GestureProfile expected;
        std::vector<std::string> issues;
    } kCases[] = {
        {"id = 'work'\nname = 'Work'", true, {"work", "Work"}, {}},
        {"id = 'work'", true, {"work", "work"}, {}},
        {"id = 'work'\nname = ['x']", true, {"work", "work"}, {}},
        {"id = ''\nname = 'Nameless'", false, {}, {"3@gesture_profiles[''].id="}},
        {"id = 1", false, {}, {"3@gesture_profiles[''].id="}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        GestureProfile profile;
        ConfigIssueList issues;
        EXPECT_EQ(ReadGestureProfile(ParseToml(row.toml), profile, issues), row.kept);
        // For a refused profile the return value and the issue are checked, not what the call left
        // in the record.
        if (row.kept) {
            EXPECT_EQ(profile, row.expected);
        }
        EXPECT_EQ(Describe(issues), row.issues);
    }
}

// Through the document: the lists keep file order and repeated ids, and skip what is not a table.
TEST(GestureSections, ListsInTheDocument) {
    Settings settings;
    ConfigIssueList issues;
    bool rewrite = false;
    // List elements that aren't tables vanish without an issue, while tables without a usable id
    // are reported. Gesture issues come before profile issues although gesture_profiles sorts
    // before gestures, so the order is the reader's own.
    ReadSettings(ParseToml(R"(
        gestures = [{id = 'a', name = 'First'}, 'not a table', {id = 'a', name = 'Second'}, {name = 'x'}]
        gesture_profiles = [{id = 'p'}, 5, {id = ''}, {id = 'p'}]
    )"),
                 settings, issues, rewrite);
    EXPECT_EQ(settings.gestures, (std::vector<GestureDefinition>{Gesture("a", "First", {}), Gesture("a", "Second", {})}));
    EXPECT_EQ(settings.gesture_profiles, (std::vector<GestureProfile>{{"p", "p"}, {"p", "p"}}));
    EXPECT_EQ(Describe(issues), (std::vector<std::string>{"3@gestures[''].id=", "3@gesture_profiles[''].id="}));
}

TEST(GestureSections, GoldenGestureAndProfile) {
    toml::table document;
    toml::array gestures;
    // The second finger's point holds the smallest and the largest signed 32-bit values, so both
    // limits must print unaltered.
    gestures.push_back(WriteGestureDefinition(Gesture("g1", "Swipe", {{{1, -2}, {3, 4}}},
                                                      {MultiPointPattern{{{{5, 6}}, {{-2147483647 - 1, 2147483647}}}}})));
    // Without examples both lists are plain empty arrays and print inline, in byte order with id
    // and name. Filled lists become [[...]] blocks after the plain values.
    gestures.push_back(WriteGestureDefinition(Gesture("empty", "Empty", {})));
    document.insert_or_assign("gestures", std::move(gestures));
    toml::array profiles;
    profiles.push_back(WriteGestureProfile({"work", "Work"}));
    document.insert_or_assign("gesture_profiles", std::move(profiles));
    // The profiles print first though they were inserted last, because keys come in byte order and
    // an underscore precedes s.
    EXPECT_EQ(PrintTomlDocument(std::move(document)), R"([[gesture_profiles]]
id = 'work'
name = 'Work'

[[gestures]]
id = 'g1'
name = 'Swipe'

    [[gestures.multi_point_patterns]]

        [[gestures.multi_point_patterns.finger_paths]]
        points = [ [ 5, 6 ] ]

        [[gestures.multi_point_patterns.finger_paths]]
        points = [ [ -2147483648, 2147483647 ] ]

    [[gestures.point_patterns]]
    points = [ [ 1, -2 ], [ 3, 4 ] ]

[[gestures]]
id = 'empty'
multi_point_patterns = []
name = 'Empty'
point_patterns = [])");
}

TEST(GestureSections, WrittenGestureReadsBackEqual) {
    // There are two examples of each kind, all different, so a lost or swapped one makes the
    // comparison fail.
    const GestureDefinition gesture =
        Gesture("g1", "Swipe", {{{1, -2}, {3, 4}}, {{0, 0}}},
                {MultiPointPattern{{{{5, 6}}, {{-2147483647 - 1, 2147483647}}}}, MultiPointPattern{{{{9, 9}}}}});
    // The gesture is the root table of the printed text, so ReadGesture can parse it directly.
    // Going through text also covers printing and parsing, not just the tables in memory.
    const GestureRead result = ReadGesture(
        PrintTomlDocument(WriteGestureDefinition(gesture)));
    EXPECT_EQ(result.gestures, std::vector<GestureDefinition>{gesture});
    EXPECT_TRUE(result.issues.empty());
}

}  // namespace
}  // namespace vn::config
