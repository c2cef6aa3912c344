// The seed's tables: its texts and their string ids, the application groups, the gesture shapes and
// the actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <thread>

#include "Settings/Seed/SeedSteps.h"
#include "Settings/Seed/SeedTables.h"
#include "Settings/Seed/SeedTestSupport.h"

namespace vn::config {
namespace {

using testing::EnglishSeedText;

// Checks each value against its range, where the id is the first id plus the distance from the
// first value: value 30 lies in the range from 29 and gives 485 + 1 = 486. The ranges alternate
// between two runs of ids, 481 to 496 and 573 to 695, so the id cannot be worked out from the
// value with a single offset.
TEST(SeedTexts, TheValuesRunThroughEightRangesOfStringIds) {
    const struct {
        unsigned firstValue, lastValue, firstId;
    } kRanges[] = {{0, 3, 481},   {4, 28, 573},  {29, 31, 485}, {32, 42, 598},
                   {43, 50, 488}, {51, 75, 609}, {76, 76, 496}, {77, 138, 634}};
    unsigned covered = 0;
    for (const auto& range : kRanges) {
        for (unsigned value = range.firstValue; value <= range.lastValue; ++value) {
            SCOPED_TRACE(value);
            EXPECT_EQ(DefaultSeedTextStringId(static_cast<DefaultSeedText>(value)), range.firstId + value - range.firstValue);
            // An empty English text would leave an item without a name, or hold back the shrug
            // altogether.
            EXPECT_FALSE(EnglishSeedText(static_cast<DefaultSeedText>(value)).empty());
            ++covered;
        }
    }
    // The ranges hold 4 + 25 + 3 + 11 + 8 + 25 + 1 + 62 = 139 values. The sum catches a range that
    // was shortened in the list above.
    EXPECT_EQ(covered, 139u);
    // The value right after the last one has no string, and 0 is the answer for that.
    EXPECT_EQ(DefaultSeedTextStringId(static_cast<DefaultSeedText>(139)), 0u);
}

TEST(SeedTexts, TheTwoTextsThatAreNoNamesHaveTheirEnglishTexts) {
    EXPECT_EQ(EnglishSeedText(DefaultSeedText::ActionCategoryExamples), "Examples");
    EXPECT_EQ(EnglishSeedText(DefaultSeedText::ShrugAbbreviation), ";shrug");
    // The same two texts are asked for by number, which ties the enumerators to 43 and 50.
    // Inserting a value before them would shift the numbers and fail here.
    EXPECT_EQ(EnglishSeedText(static_cast<DefaultSeedText>(43)), "Examples");
    EXPECT_EQ(EnglishSeedText(static_cast<DefaultSeedText>(50)), ";shrug");
}

// Compares the table row by row at equal indices, so the order of the groups and of their
// qualifiers is checked too. The merge creates the groups in this order.
TEST(SeedGroups, FourteenGroupsInTableOrderWithTheirFlagsAndQualifiers) {
    const struct {
        std::string_view id;
        std::string_view englishName;
        QualifierKind kind;
        std::vector<std::string_view> values;
        bool isGlobal, isIgnored;
    } kRows[] = {
        {"seed-group-remote-desktop", "Remote Desktop", QualifierKind::ExecutableName, {"mstsc.exe", "msrdc.exe"}, false, true},
        {"seed-group-virtual-machines", "Virtual machines and remote control", QualifierKind::ExecutableName,
         {"vmconnect.exe", "vmware.exe", "vmplayer.exe", "VirtualBoxVM.exe", "TeamViewer.exe", "AnyDesk.exe", "parsecd.exe"},
         false, true},
        {"seed-group-desktop", "Windows desktop and taskbar", QualifierKind::WindowClassName,
         {"Progman", "WorkerW", "Shell_TrayWnd", "Shell_SecondaryTrayWnd"}, false, false},
        {"seed-group-explorer", "File Explorer", QualifierKind::WindowClassName, {"CabinetWClass"}, false, false},
        {"seed-group-browsers", "Web browsers", QualifierKind::ExecutableName,
         {"chrome.exe", "msedge.exe", "firefox.exe", "brave.exe", "opera.exe", "vivaldi.exe"}, false, false},
        {"seed-app-excel", "Microsoft Excel", QualifierKind::ExecutableName, {"EXCEL.EXE"}, false, false},
        {"seed-app-word", "Microsoft Word", QualifierKind::ExecutableName, {"WINWORD.EXE"}, false, false},
        {"seed-app-powerpoint", "Microsoft PowerPoint", QualifierKind::ExecutableName, {"POWERPNT.EXE"}, false, false},
        {"seed-app-outlook", "Microsoft Outlook (classic)", QualifierKind::ExecutableName, {"OUTLOOK.EXE"}, false, false},
        {"seed-app-vscode", "Visual Studio Code", QualifierKind::ExecutableName, {"Code.exe"}, false, false},
        {"seed-app-acrobat", "Adobe Acrobat", QualifierKind::ExecutableName, {"Acrobat.exe", "AcroRd32.exe"}, false, false},
        {"seed-app-photoshop", "Adobe Photoshop", QualifierKind::ExecutableName, {"Photoshop.exe"}, false, false},
        {"seed-app-illustrator", "Adobe Illustrator", QualifierKind::ExecutableName, {"Illustrator.exe"}, false, false},
        {"seed-group-global", "Global", QualifierKind::ExecutableName, {}, true, false},
    };
    const auto& groups = SeedApplicationGroups();
    // The sizes have to agree before the loop indexes both lists, or a shorter list would be read
    // past its end.
    ASSERT_EQ(groups.size(), std::size(kRows));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& row = kRows[i];
        const SeedGroupEntry& group = groups[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(group.version, 1u);
        EXPECT_EQ(group.id, row.id);
        EXPECT_EQ(EnglishSeedText(group.name), row.englishName);
        EXPECT_EQ(group.is_global, row.isGlobal);
        EXPECT_EQ(group.is_ignored, row.isIgnored);
        EXPECT_EQ(group.qualifier_match_mode, 1);
        // The global group has no qualifiers, so the inner loop does not run for it and the kind
        // given in its row is not compared.
        ASSERT_EQ(group.qualifiers.size(), row.values.size());
        for (std::size_t q = 0; q < row.values.size(); ++q) {
            EXPECT_EQ(group.qualifiers[q].kind, row.kind);
            EXPECT_EQ(group.qualifiers[q].match_type, MatchType::Exact);
            EXPECT_EQ(group.qualifiers[q].value, row.values[q]);
            // Names are matched whole but without regard to case, so EXCEL.EXE also fits an
            // executable reported as excel.exe.
            EXPECT_FALSE(group.qualifiers[q].case_sensitive);
        }
    }
}

// The four straight strokes have fewer points than the drawn shapes and are therefore compared
// point by point. The drawn ones are measured against outlines further down.
TEST(SeedGestures, TwentyNineShapesWithTheFourShortOnesExactlyAsGiven) {
    using P = std::vector<PatternPoint>;
    const struct {
        std::string_view id;
        std::string_view englishName;
        std::vector<P> patterns;
    } kShort[] = {
        {"seed-gesture-up", "Up",
         {P{{0, 100}, {1, 80}, {0, 60}, {-1, 40}, {0, 20}, {0, 0}}, P{{0, 120}, {0, 90}, {1, 60}, {0, 30}, {0, 0}}}},
        {"seed-gesture-down", "Down",
         {P{{0, 0}, {1, 20}, {0, 40}, {-1, 60}, {0, 80}, {0, 100}}, P{{0, 0}, {0, 30}, {-1, 60}, {0, 90}, {0, 120}}}},
        {"seed-gesture-left", "Left",
         {P{{100, 0}, {80, 1}, {60, 0}, {40, -1}, {20, 0}, {0, 0}}, P{{120, 0}, {90, 0}, {60, 1}, {30, 0}, {0, 0}}}},
        {"seed-gesture-right", "Right",
         {P{{0, 0}, {20, 2}, {40, 0}, {60, 3}, {80, 0}, {100, 1}},
          P{{0, 0}, {15, 0}, {30, 1}, {50, 0}, {70, -1}, {90, 0}, {100, 0}}}},
    };
    const auto& shapes = SeedGestureShapes();
    ASSERT_EQ(shapes.size(), 29u);
    // The short shapes have to be the first four of the table. UpThenLeftIsThePatternGivenInFull
    // depends on that as well, as it takes the next shape by index 4.
    for (std::size_t i = 0; i < std::size(kShort); ++i) {
        SCOPED_TRACE(kShort[i].id);
        EXPECT_EQ(shapes[i].id, kShort[i].id);
        EXPECT_EQ(EnglishSeedText(shapes[i].name), kShort[i].englishName);
        EXPECT_EQ(shapes[i].point_patterns, kShort[i].patterns);
    }
    std::set<std::string_view> ids;
    for (const SeedGestureEntry& shape : shapes) {
        EXPECT_EQ(shape.version, 1u);
        // insert reports false for an id that is already in the set, so a repeated id is named in
        // the failure message.
        EXPECT_TRUE(ids.insert(shape.id).second) << shape.id;
    }
}

// One drawn pattern is pinned exactly, all 32 points of it. The other drawn shapes are held only
// to a size, an outline and an even spacing, so small shifts in their points would pass.
TEST(SeedGestures, UpThenLeftIsThePatternGivenInFull) {
    const std::vector<PatternPoint> expected{
        {153, 217}, {153, 205}, {154, 194}, {154, 182}, {154, 171}, {154, 159}, {153, 148}, {153, 136},
        {152, 125}, {151, 113}, {150, 102}, {150, 90},  {149, 79},  {149, 67},  {149, 56},  {149, 44},
        {149, 33},  {149, 21},  {148, 10},  {138, 5},   {127, 4},   {115, 4},   {104, 4},   {92, 3},
        {81, 3},    {69, 3},    {57, 3},    {46, 2},    {35, 0},    {23, 0},    {11, 0},    {0, 1}};
    const SeedGestureEntry& shape = SeedGestureShapes()[4];
    EXPECT_EQ(shape.id, "seed-gesture-up-left");
    EXPECT_EQ(EnglishSeedText(shape.name), "Up, then left");
    // There has to be a pattern before the first one is read, and this shape has just one.
    ASSERT_EQ(shape.point_patterns.size(), 1u);
    EXPECT_EQ(shape.point_patterns[0], expected);
}

// One entry describes one pattern. A shape with several patterns has several entries under the
// same id, and these must follow the order of its patterns, because the test pairs them by
// counting.
struct Outline {
    std::string_view id;
    // The largest x and y of the pattern. The smallest are 0, so a width of 154 means that x runs
    // from 0 to 154.
    std::int32_t width, height;
    std::vector<PatternPoint> points;  // start, turns, end
};

// The shapes drawn from an outline, in table order: each follows its outline at the stated size.
const Outline kOutlines[] = {
    {"seed-gesture-up-left", 154, 217, {{153, 217}, {148, 10}, {0, 1}}},
    {"seed-gesture-up-right", 241, 240, {{0, 240}, {22, 9}, {241, 0}}},
    {"seed-gesture-right-up", 304, 253, {{0, 253}, {288, 236}, {303, 0}}},
    {"seed-gesture-right-down", 220, 158, {{0, 5}, {210, 6}, {219, 158}}},
    {"seed-gesture-left-down", 224, 197, {{224, 3}, {16, 4}, {3, 197}}},
    {"seed-gesture-down-right", 300, 385, {{38, 0}, {1, 368}, {300, 385}}},
    {"seed-gesture-up-down", 19, 210, {{0, 210}, {11, 0}, {19, 205}}},
    {"seed-gesture-diagonal-up-right", 158, 186, {{0, 186}, {158, 0}}},
    {"seed-gesture-diagonal-down-left", 189, 151, {{189, 0}, {0, 151}}},
    {"seed-gesture-diagonal-up-left", 172, 183, {{172, 183}, {0, 0}}},
    {"seed-gesture-diagonal-down-right", 272, 200, {{0, 0}, {272, 200}}},
    {"seed-gesture-diagonal-up-right-back", 185, 188, {{0, 186}, {185, 0}, {25, 188}}},
    {"seed-gesture-diagonal-up-left-back", 194, 244, {{175, 238}, {156, 182}, {0, 0}, {76, 136}, {194, 244}}},
    {"seed-gesture-letter-c", 278, 287, {{278, 33}, {199, 0}, {112, 16}, {1, 180}, {7, 223}, {59, 265}, {258, 286}}},
    {"seed-gesture-letter-s", 176, 254, {{176, 9}, {64, 7}, {22, 43}, {40, 94}, {151, 165}, {140, 235}, {69, 254}, {0, 229}}},
    {"seed-gesture-letter-e", 368, 136, {{0, 34}, {333, 44}, {368, 35}, {301, 8}, {80, 10}, {4, 77}, {95, 131}, {354, 128}}},
    {"seed-gesture-letter-e", 359, 156, {{0, 56}, {308, 48}, {322, 31}, {259, 7}, {89, 13}, {38, 56}, {27, 121}, {120, 155}, {359, 137}}},
    {"seed-gesture-letter-e", 320, 103, {{0, 39}, {237, 33}, {295, 21}, {277, 5}, {101, 18}, {19, 53}, {27, 75}, {320, 103}}},
    {"seed-gesture-letter-x", 167, 213, {{0, 213}, {127, 97}, {129, 23}, {81, 0}, {36, 34}, {35, 72}, {167, 211}}},
    {"seed-gesture-letter-w", 273, 145, {{0, 0}, {41, 137}, {128, 14}, {198, 145}, {273, 0}}},
    {"seed-gesture-letter-r", 194, 270, {{9, 270}, {0, 40}, {54, 0}, {152, 22}, {132, 86}, {38, 121}, {194, 249}}},
    {"seed-gesture-letter-m", 135, 155, {{0, 155}, {30, 4}, {74, 84}, {120, 0}, {135, 140}}},
    {"seed-gesture-letter-v", 196, 223, {{0, 1}, {78, 223}, {196, 0}}},
    {"seed-gesture-square", 411, 334, {{6, 16}, {24, 326}, {345, 331}, {407, 297}, {411, 22}, {10, 5}}},
    {"seed-gesture-triangle", 504, 329, {{0, 329}, {128, 110}, {251, 0}, {504, 325}, {40, 319}}},
    {"seed-gesture-triangle", 272, 264, {{0, 264}, {90, 71}, {168, 0}, {231, 76}, {272, 230}, {172, 258}, {38, 254}}},
    {"seed-gesture-triangle", 475, 345, {{0, 345}, {192, 0}, {475, 251}, {51, 317}}},
    {"seed-gesture-swirl-left", 413, 136, {{413, 37}, {246, 65}, {214, 108}, {259, 136}, {387, 79}, {374, 15}, {0, 21}}},
    {"seed-gesture-swirl-right", 566, 208, {{65, 26}, {232, 106}, {262, 175}, {205, 208}, {57, 177}, {4, 92}, {566, 0}}},
};

// The straight-line distance, in the units of the pattern: (0, 0) and (3, 4) are 5 apart.
double Distance(PatternPoint a, PatternPoint b) { return std::hypot(double(a.x - b.x), double(a.y - b.y)); }

// Takes the outlines one after the other, finds the pattern each belongs to, and checks its point
// count, its extent, its course along the corners and its spacing. At the end the number of
// outlines used is compared with the number of patterns, so a pattern without an outline is
// noticed.
TEST(SeedGestures, EveryDrawnPatternHas32PointsAtItsSizeAlongItsOutline) {
    std::map<std::string_view, std::size_t> used;  // patterns of each shape checked so far
    // The pointers lead into the seed's own table, which stays in place, so they remain valid
    // through the whole test.
    std::map<std::string_view, const SeedGestureEntry*> byId;
    for (const SeedGestureEntry& shape : SeedGestureShapes()) byId[shape.id] = &shape;
    for (const Outline& outline : kOutlines) {
        // The counter is read and then raised, so the first entry with an id gets pattern 0, the
        // second pattern 1 and the third pattern 2.
        const std::size_t index = used[outline.id]++;
        SCOPED_TRACE(std::string(outline.id) + " #" + std::to_string(index));
        // This must come before the lookups with square brackets, which would insert a null
        // pointer for an unknown id and then follow it.
        ASSERT_TRUE(byId.count(outline.id));
        ASSERT_LT(index, byId[outline.id]->point_patterns.size());
        const std::vector<PatternPoint>& points = byId[outline.id]->point_patterns[index];
        ASSERT_EQ(points.size(), 32u);
        const auto [minX, maxX] = std::minmax_element(points.begin(), points.end(),
                                                      [](PatternPoint a, PatternPoint b) { return a.x < b.x; });
        const auto [minY, maxY] = std::minmax_element(points.begin(), points.end(),
                                                      [](PatternPoint a, PatternPoint b) { return a.y < b.y; });
        // The smallest coordinates are 0 on both axes, so a pattern carries no offset and its
        // largest coordinates are its size.
        EXPECT_EQ(minX->x, 0);
        EXPECT_EQ(minY->y, 0);
        EXPECT_EQ(maxX->x, outline.width);
        EXPECT_EQ(maxY->y, outline.height);

        // Start, turns and end, in order, each near a point of the pattern.
        const double tolerance = 0.03 * std::max(outline.width, outline.height);
        // The tolerance is three hundredths of the longer side: for the shape of 154 by 217 it is
        // 0.03 * 217 = 6.51. The first and last points are compared directly, because the search
        // below would accept a stroke that runs on past its end.
        EXPECT_LE(Distance(points.front(), outline.points.front()), tolerance);
        EXPECT_LE(Distance(points.back(), outline.points.back()), tolerance);
        // The position is not set back between corners, so the corners have to be met in the order
        // of the stroke. For seed-gesture-up-left it stops at point 0 for the start, at point 18,
        // which is (148, 10), for the turn, and at point 31 for the end.
        std::size_t next = 0;
        for (const PatternPoint& corner : outline.points) {
            while (next < points.size() && Distance(points[next], corner) > tolerance) ++next;
            // When no point is near enough the position is at the end, and it stays there, so the
            // later corners of the same outline are reported too.
            EXPECT_LT(next, points.size()) << "no point near (" << corner.x << ", " << corner.y << ")";
        }

        // Nearly even spacing: no gap over twice the mean.
        double total = 0, largest = 0;
        // Starts at 1 because each gap joins a point to the one before it; 32 points have 31 gaps.
        for (std::size_t i = 1; i < points.size(); ++i) {
            const double gap = Distance(points[i - 1], points[i]);
            total += gap;
            largest = std::max(largest, gap);
        }
        // The mean gap is total / 31. With a total length of 310 the mean is 10, and a gap of 20
        // is still allowed.
        EXPECT_LE(largest, 2 * total / 31);
    }
    // Every drawn shape was checked, with all its patterns: three for the letter e and the triangle.
    EXPECT_EQ(used.size(), 25u);
    // Each entry took one pattern, so the counts agree only if no pattern of a shape was left out.
    // Together with the four short shapes, the 25 drawn ones make up the table of 29.
    for (const auto& [id, count] : used) EXPECT_EQ(byId[id]->point_patterns.size(), count) << id;
    EXPECT_EQ(used["seed-gesture-letter-e"], 3u);
    EXPECT_EQ(used["seed-gesture-triangle"], 3u);
}

// The actions of a group have to stand together and the groups follow the order of the group
// table. The remote desktop and virtual machine groups have no actions, which leaves twelve of the
// fourteen.
TEST(SeedActions, NinetySevenActionsInTwelveGroupsInTheirOrder) {
    const std::pair<std::string_view, std::size_t> kGroups[] = {
        {"seed-group-desktop", 8},  {"seed-group-explorer", 6}, {"seed-group-browsers", 5},  {"seed-app-excel", 7},
        {"seed-app-word", 7},       {"seed-app-powerpoint", 6}, {"seed-app-outlook", 5},     {"seed-app-vscode", 9},
        {"seed-app-acrobat", 6},    {"seed-app-photoshop", 8},  {"seed-app-illustrator", 7}, {"seed-group-global", 23}};
    const auto& actions = SeedActions();
    // The counts above add up to 97, so this size has to hold before the loops read the table by
    // index.
    ASSERT_EQ(actions.size(), 97u);
    // Runs on across the groups and is not reset: the desktop takes indices 0 to 7, the explorer 8
    // to 13, and the global group ends at 96.
    std::size_t at = 0;
    for (const auto& [group, count] : kGroups) {
        for (std::size_t i = 0; i < count; ++i, ++at) {
            EXPECT_EQ(actions[at].group_id, group) << actions[at].id;
            EXPECT_EQ(actions[at].version, 1u);
        }
    }
    std::set<std::string_view> ids;
    // Ids have to be unique over the whole table and not just within a group, because the merge
    // holds back an action whose id is found in any group.
    for (const SeedActionEntry& action : actions) EXPECT_TRUE(ids.insert(action.id).second) << action.id;
}

// An action refers to its gesture by id alone, so a misspelled id would compile and still name no
// shape. This looks up each one among the seed's shapes.
TEST(SeedActions, EveryGestureAnActionNamesIsASeedShape) {
    std::set<std::string> shapes;
    for (const SeedGestureEntry& shape : SeedGestureShapes()) shapes.insert(std::string(shape.id));
    std::size_t gestureTriggers = 0;
    for (const SeedActionEntry& action : SeedActions())
        for (const Trigger& trigger : action.triggers) {
            if (trigger.type != TriggerType::Gesture) continue;
            ++gestureTriggers;
            EXPECT_TRUE(shapes.count(trigger.gesture_id)) << action.id << " names " << trigger.gesture_id;
            // Whole triggers are compared, so a seed gesture trigger must differ from the plain
            // one in nothing but its id.
            EXPECT_EQ(trigger, MakeGestureTrigger(trigger.gesture_id));
        }
    // The total shows that the loop did find gesture triggers. The shrug contributes none, and the
    // open settings action has one beside its hotkey.
    EXPECT_EQ(gestureTriggers, 96u);
}

// Sorts the documents by what their text contains. The 79 key combinations, 6 window calls and 8
// empty documents make 93, and the other four are maximize or restore, open explorer, open
// settings and the shrug.
TEST(SeedActions, StepsDocumentsByKind) {
    std::size_t keyCombos = 0, windowCalls = 0, empty = 0;
    for (const SeedActionEntry& action : SeedActions()) {
        if (action.steps.empty()) ++empty;
        if (action.steps.find("fn = \"KeyboardPressKeyCombo\"") != std::string::npos) ++keyCombos;
        // The maximize or restore document fetches the window too, but it has an if step, so it is
        // not counted as a simple window call.
        if (action.steps.find("ContextGetWindow") != std::string::npos && action.steps.find("op = \"if\"") == std::string::npos)
            ++windowCalls;
        if (action.group_id == "seed-group-desktop") {
            EXPECT_TRUE(action.steps.empty()) << action.id;
        }
    }
    EXPECT_EQ(keyCombos, 79u);
    EXPECT_EQ(windowCalls, 6u);
    // The desktop group has eight actions, and the loop has found them empty, so a total of eight
    // means that no other group has an action without steps.
    EXPECT_EQ(empty, 8u);

    // These rows cover each way of making a document: the three builders, with and without an
    // argument where one is optional, and the two fixed texts.
    const struct {
        std::string_view id;
        std::string expected;
    } kRows[] = {
        {"seed-action-copy", MakeKeyComboStepsText("^C")},
        {"seed-action-parent-folder", MakeKeyComboStepsText("%{UP}")},
        {"seed-action-photoshop-new-layer", MakeKeyComboStepsText("^+%N")},
        {"seed-action-capture-region", MakeKeyComboStepsText("@+S")},
        {"seed-action-maximize-restore", std::string(kMaximizeOrRestoreStepsText)},
        {"seed-action-minimize", MakeWindowCallStepsText("WindowMinimize", "")},
        {"seed-action-previous-monitor", MakeWindowCallStepsText("WindowSendToPreviousMonitor", "true")},
        {"seed-action-next-monitor", MakeWindowCallStepsText("WindowSendToNextMonitor", "true")},
        {"seed-action-open-explorer", MakeCallStepsText("ShellRun", "explorer")},
        {"seed-action-open-settings", MakeCallStepsText("UIShowSettings", "")},
        {"seed-action-shrug", std::string(kTypeShrugStepsText)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.id);
        const auto found = std::find_if(SeedActions().begin(), SeedActions().end(),
                                        [&](const SeedActionEntry& action) { return action.id == row.id; });
        // The search must have found something before its result is read on the next line.
        ASSERT_NE(found, SeedActions().end());
        EXPECT_EQ(found->steps, row.expected);
    }
}

TEST(SeedActions, OpenSettingsHasItsHotkeyFirstAndTheShrugAnEmptyAbbreviation) {
    // Returns a copy of the entry, so the result does not depend on the table. The id has to
    // exist, since the search result is used without a check.
    const auto find = [](std::string_view id) {
        return *std::find_if(SeedActions().begin(), SeedActions().end(),
                             [&](const SeedActionEntry& action) { return action.id == id; });
    };
    const SeedActionEntry settings = find("seed-action-open-settings");
    ASSERT_EQ(settings.triggers.size(), 2u);
    // The position matters: when the hotkey clashes with one of the user's, the merge drops it and
    // keeps the gesture that follows.
    const Trigger& hotkey = settings.triggers[0];
    EXPECT_EQ(hotkey.type, TriggerType::Hotkey);
    // Ctrl, Shift and Alt together, and 0x4F is the key code of the letter O. This is the
    // combination with which the merge test provokes a clash.
    EXPECT_EQ(hotkey.hotkey.modifiers, 0x7);
    EXPECT_EQ(hotkey.hotkey.key, 0x4Fu);
    EXPECT_EQ(hotkey.hotkey.mode, HotkeyMode::Registered);
    EXPECT_TRUE(hotkey.hotkey.consume_final_key);
    EXPECT_EQ(hotkey.hotkey.modifier_handling, ModifierHandling::ReleaseAndRestore);
    EXPECT_EQ(settings.triggers[1], MakeGestureTrigger("seed-gesture-triangle"));

    const SeedActionEntry shrug = find("seed-action-shrug");
    ASSERT_EQ(shrug.triggers.size(), 1u);
    EXPECT_EQ(shrug.triggers[0].type, TriggerType::TextExpansion);
    // The table has no text of its own here. The pattern is supplied during the merge from the
    // text source, and without it the action is left out.
    EXPECT_TRUE(shrug.triggers[0].text_expansion.pattern.empty());
    EXPECT_TRUE(shrug.triggers[0].text_expansion.type_ending_key);
    EXPECT_FALSE(shrug.triggers[0].text_expansion.follow_case);

    // Fixes what the helper fills in besides the id. Other tests compare whole triggers with its
    // result, so a changed default here would change what they accept.
    const Trigger gesture = MakeGestureTrigger("seed-gesture-up");
    EXPECT_EQ(gesture.gesture_modifiers, 0);
    EXPECT_EQ(gesture.gesture_timing, TriggerTiming::Either);
    EXPECT_FALSE(gesture.gesture_button);
    EXPECT_TRUE(gesture.region_cells.empty());
}

// Eight threads ask for two of the tables, and each notes the address it was given. Equal
// addresses mean that they all got the same object and not one built for each thread.
TEST(SeedTables, EachTableIsBuiltOnceWhicheverThreadAsksFirst) {
    // The size is fixed before the threads start, and each thread writes only its own element, so
    // no lock is needed and the elements do not move.
    std::vector<const void*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] {
            // Even numbers ask for the shapes and odd ones for the actions. The casts bring the
            // two table types to one pointer type, so both fit in the same vector.
            seen[i] = i % 2 ? static_cast<const void*>(&SeedActions()) : static_cast<const void*>(&SeedGestureShapes());
        });
    // The results may be read only after the joins, which also make the writes of the threads
    // visible here.
    for (auto& thread : threads) thread.join();
    // Elements 0 and 1 serve as the reference for their table: 2, 4 and 6 are compared with 0, and
    // 3, 5 and 7 with 1.
    for (std::size_t i = 2; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i % 2]);
    // The group table is not part of the threaded check. Two calls in a row only show that it is
    // returned by reference and not rebuilt.
    EXPECT_EQ(&SeedApplicationGroups(), &SeedApplicationGroups());
}

}  // namespace
}  // namespace vn::config
