/*
 * Checks the table of named script constants from three sides: as one flat list, as consecutive
 * groups laid over that list, and through lookups by name. The groups hold no range of their own
 * that is tested here; the test finds each one by adding up member counts, so list order and group
 * order must match. Lookups are tried with both narrow and UTF-16 names and, for two names, at
 * compile time. The last test starts a separate process, because the first use of the list can
 * only be observed once per process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "Scripting/ScriptConstants.h"
#include "Support/SpinLatch.h"

namespace vn::scripting {
namespace {

// A name without a dot comes back whole, because find gives npos and substr cuts that to the
// length of the string.
std::string_view GroupOf(std::string_view name) { return name.substr(0, name.find('.')); }

TEST(ScriptConstants, Holds282UniqueDottedNames) {
    const ScriptConstantList& constants = ScriptConstants();
    // Fatal on a wrong count, since front() and back() below need a list that is not empty.
    ASSERT_EQ(constants.size(), 282u);
    EXPECT_EQ(constants.front().name, "FileNotify.FileName");
    EXPECT_EQ(constants.front().value, 1);
    EXPECT_EQ(constants.back().name, "SystemSound.Question");
    EXPECT_EQ(constants.back().value, 4);
    std::set<std::string_view> names;
    for (const ScriptConstant& constant : constants) {
        SCOPED_TRACE(constant.name);
        // insert reports false in second when the name is already in the set, so a duplicate fails
        // at its second occurrence.
        EXPECT_TRUE(names.insert(constant.name).second);
        EXPECT_EQ(std::count(constant.name.begin(), constant.name.end(), '.'), 1);
        EXPECT_GE(constant.value, 0);
        EXPECT_LE(constant.value, 256);
    }
    // A second call must return the same object, not an equal copy, so references to the list can
    // be kept.
    EXPECT_EQ(&ScriptConstants(), &constants);
}

// Adding, removing or moving a constant means changing its row here as well as the total of 282,
// which is the sum of the member counts. Documentation ids step by 32 from group to group up to
// ClipboardFormat at 25088; KnownFolder then starts at 25568.
TEST(ScriptConstants, GroupsStandInTableOrderWithTheirMembers) {
    const struct {
        std::string_view group;
        std::size_t members;
        std::uint32_t documentationId;
        std::uint8_t documentsMembers;
        std::string_view first;
        std::int64_t firstValue;
        std::string_view last;
        std::int64_t lastValue;
    } kGroups[] = {
        {"FileNotify", 8, 24576, 1, "FileNotify.FileName", 1, "FileNotify.Security", 256},
        {"VirtualKey", 151, 24608, 0, "VirtualKey.LButton", 1, "VirtualKey.Oem102", 226},
        {"MouseButton", 7, 24640, 1, "MouseButton.Left", 0, "MouseButton.Secondary", 6},
        {"AudioEndpoint", 3, 24672, 1, "AudioEndpoint.Playback", 0, "AudioEndpoint.Communications", 2},
        {"WindowStyle", 4, 24704, 1, "WindowStyle.Normal", 0, "WindowStyle.Hidden", 3},
        {"Location", 9, 24736, 1, "Location.TopLeft", 0, "Location.BottomRight", 8},
        {"TextAlign", 3, 24768, 1, "TextAlign.Left", 0, "TextAlign.Right", 2},
        {"ShellVerb", 7, 24800, 1, "ShellVerb.Open", 0, "ShellVerb.Find", 6},
        {"LockResult", 3, 24832, 1, "LockResult.Acquired", 0, "LockResult.Pinned", 2},
        {"LockState", 4, 24864, 1, "LockState.Free", 0, "LockState.Pinned", 3},
        {"SerialParity", 5, 24896, 1, "SerialParity.None", 0, "SerialParity.Space", 4},
        {"SerialStopBits", 3, 24928, 1, "SerialStopBits.One", 0, "SerialStopBits.Two", 2},
        {"DateTimeStyle", 7, 24960, 1, "DateTimeStyle.ShortDate", 0, "DateTimeStyle.FileStamp", 6},
        {"DateTimePart", 7, 24992, 1, "DateTimePart.Year", 0, "DateTimePart.Weekday", 6},
        {"CursorShape", 17, 25024, 1, "CursorShape.Unknown", 0, "CursorShape.UpArrow", 16},
        {"SnapPosition", 12, 25056, 1, "SnapPosition.Left", 0, "SnapPosition.Center", 11},
        {"ClipboardFormat", 5, 25088, 1, "ClipboardFormat.Text", 0, "ClipboardFormat.Files", 4},
        {"KnownFolder", 22, 25568, 1, "KnownFolder.Desktop", 0, "KnownFolder.Recent", 21},
        {"SystemSound", 5, 25600, 1, "SystemSound.Default", 0, "SystemSound.Question", 4},
    };
    const auto groups = ScriptConstantGroups();
    // This must hold before the loop, which uses the same g to index both tables.
    ASSERT_EQ(groups.size(), std::size(kGroups));
    const ScriptConstantList& constants = ScriptConstants();
    // Start of the current group in the flat list. FileNotify covers 0 to 7, so VirtualKey starts
    // at 8 and, with 151 members, MouseButton at 159.
    std::size_t next = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& row = kGroups[g];
        SCOPED_TRACE(row.group);
        EXPECT_EQ(groups[g].name, row.group);
        EXPECT_EQ(groups[g].documentationId, row.documentationId);
        EXPECT_EQ(groups[g].documentsMembers, row.documentsMembers);
        // Stops the test before a wrong member count makes the reads below run past the end of the
        // list.
        ASSERT_LE(next + row.members, constants.size());
        for (std::size_t i = next; i < next + row.members; ++i) EXPECT_EQ(GroupOf(constants[i].name), row.group);
        EXPECT_EQ(constants[next].name, row.first);
        EXPECT_EQ(constants[next].value, row.firstValue);
        EXPECT_EQ(constants[next + row.members - 1].name, row.last);
        EXPECT_EQ(constants[next + row.members - 1].value, row.lastValue);
        next += row.members;
    }
    // Nothing may be left over after the last group; a constant that belongs to no listed group
    // would show up here.
    EXPECT_EQ(next, constants.size());
}

// The result is an optional because 0 is a real value: SnapPosition.Left gives 0, while an unknown
// name gives nullopt. Case, a trailing space, a missing group or a missing member each make the
// lookup fail.
TEST(FindScriptConstant, MatchesTheWholeDottedNameExactly) {
    const struct {
        std::string_view name;
        std::optional<std::int64_t> value;
    } kCases[] = {
        {"SnapPosition.Left", 0},
        {"TextAlign.Left", 0},
        {"MouseButton.Left", 0},
        {"VirtualKey.LButton", 1},
        {"VirtualKey.PageUp", 33},
        {"VirtualKey.Oem102", 226},
        {"FileNotify.Security", 256},
        {"SerialStopBits.OnePointFive", 1},
        {"KnownFolder.CommonStartup", 17},
        {"snapposition.left", std::nullopt},
        {"SnapPosition.left", std::nullopt},
        {"SnapPosition.Middle", std::nullopt},
        {"SnapPosition", std::nullopt},
        {"Left", std::nullopt},
        {"SnapPosition.Left ", std::nullopt},
        {".Left", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_EQ(FindScriptConstant(row.name), row.value);
        // Widening byte by byte is a correct conversion to UTF-16 here only because the names in
        // the rows are plain ASCII.
        const std::u16string wide(row.name.begin(), row.name.end());
        EXPECT_EQ(FindScriptConstant(std::u16string_view(wide)), row.value);
    }
    // These are evaluated by the compiler, so a wrong value breaks the build instead of failing a
    // test run.
    static_assert(ScriptConstantValue("SnapPosition.Center") == 11);
    static_assert(ScriptConstantValue("VirtualKey.F24") == 135);
}

// An id is the group's id plus the member's position counted from 1, not its value:
// FileNotify.Security has the value 256 but is the eighth member, giving 24576 + 8 = 24584.
// VirtualKey does not document its members, so its names give 0, the same answer as for unknown
// names. Its 151 members would not fit in the 32 ids before MouseButton at 24640.
TEST(ConstantDocumentationId, CountsTheMemberWithinItsGroup) {
    const struct {
        std::string_view name;
        std::uint32_t id;
    } kCases[] = {
        {"FileNotify.FileName", 24577},
        {"FileNotify.Security", 24584},
        {"KnownFolder.Desktop", 25569},
        {"KnownFolder.Recent", 25590},
        {"SystemSound.Question", 25605},
        {"SnapPosition.Center", 25068},
        {"VirtualKey.Enter", 0},
        {"VirtualKey.A", 0},
        {"Nothing.Here", 0},
        {"FileNotify", 0},
        {"SnapPosition.Middle", 0},
        {"snapposition.Left", 0},
        {".Left", 0},
        {"", 0},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_EQ(ConstantDocumentationId(ScriptConstants(), row.name), row.id);
    }
}

// Runs in the child process of the death test below and never returns; the exit code carries the
// verdict. Each thread writes only its own slot, and both are joined before the slots are read, so
// the test adds no data race of its own.
void TakeTheConstantsFromTwoThreadsAtOnce() {
    vn::testing::SpinLatch start(2);
    const ScriptConstantList* seen[2] = {};
    auto take = [&](int slot) {
        // Holds each thread until both have arrived, so that the two first calls to
        // ScriptConstants overlap as closely as possible.
        start.ArriveAndWait();
        seen[slot] = &ScriptConstants();
    };
    std::thread first(take, 0);
    std::thread second(take, 1);
    first.join();
    second.join();
    std::exit(seen[0] == seen[1] && seen[0]->size() == 282 ? 0 : 1);
}

TEST(ScriptConstantsDeathTest, TwoThreadsOnAFreshStartSeeOneCompleteList) {
    // In this style gtest runs the test program again for the child instead of just forking it. A
    // forked child would inherit a list that an earlier test in this process may already have
    // built, and the race on first use would not be tried.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(TakeTheConstantsFromTwoThreadsAtOnce(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vn::scripting
