// The three load-time repairs: what each removes or switches off, the issue it records, and that the
// checks after them see the repaired record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Settings/ConfigText.h"
#include "Settings/LoadTimeRepairs.h"
#include "Settings/SettingsDocument.h"
#include "LoadTimeTestSupport.h"

namespace vn::config {
namespace {

using testing::Describe;
using testing::LoadWithPasses;

// A configuration, the repairs it must record and the state left behind. The cleaned column holds
// the paths of groups and actions that lost profile ids; groupsLeft holds the group ids in file
// order, so a wrongly dropped or moved group shows.
struct Row {
    const char* name;
    std::string toml;
    std::vector<std::string> repairs;
    std::vector<std::string> cleaned;
    std::vector<std::string> groupsLeft;
    bool multipleGlobals;
};

std::vector<Row> Rows() {
    // The number after profile_ids is how many ids remain: ['a', 'x', 'a'] loses x and keeps both
    // a, giving 2, and ['work', 'Work'] with just Work declared gives 1. Of several Global groups
    // the first stays even when disabled and each later one is removed whole, so one, x, two,
    // three, y becomes one, x, y. A consume_event is repaired where the event's button draws: with
    // right drawing, mouse_x1 and the wheel give no repair, while a disabled mouse_left still does
    // when left is among the draw buttons.
    return {
        {"clean", "gesture_profiles = [{ id = 'p', name = 'P' }]\n[[application_groups]]\nid = 'g'\nis_global = true\nprofile_ids = ['p']\n",
         {}, {}, {"g"}, false},
        {"three Global groups, the first disabled",
         "[[application_groups]]\nid = 'one'\nis_global = true\nenabled = false\n[[application_groups]]\nid = 'x'\n"
         "[[application_groups]]\nid = 'two'\nis_global = true\n[[application_groups]]\nid = 'three'\nis_global = true\n[[application_groups]]\nid = 'y'\n",
         {"10@application_groups['two'].is_global=", "10@application_groups['three'].is_global="}, {}, {"one", "x", "y"}, true},
        {"no profiles: a group's id goes",
         "[[application_groups]]\nid = 'g'\nprofile_ids = ['work']\n",
         {"11@application_groups['g'].profile_ids=0"}, {"application_groups['g']"}, {"g"}, false},
        {"an action keeps its repeats",
         "gesture_profiles = [{ id = 'a', name = 'A' }]\n[[application_groups]]\nid = 'g'\nenabled = false\n"
         "actions = [{ id = 'act', enabled = false, profile_ids = ['a', 'x', 'a'] }]\n",
         {"11@application_groups['g'].actions['act'].profile_ids=2"}, {"application_groups['g'].actions['act']"}, {"g"}, false},
        {"ids compare exactly",
         "gesture_profiles = [{ id = 'Work', name = 'W' }]\n[[application_groups]]\nid = 'g'\nprofile_ids = ['work', 'Work']\n",
         {"11@application_groups['g'].profile_ids=1"}, {"application_groups['g']"}, {"g"}, false},
        {"consume_event on a draw button", "[general]\ndraw_buttons = ['right']\n"
                                           "[[global_events]]\nkind = 'mouse_right'\nconsume_event = true\n"
                                           "[[global_events]]\nkind = 'mouse_x1'\nconsume_event = true\n"
                                           "[[global_events]]\nkind = 'wheel_vertical'\nconsume_event = true\n",
         {"12@global_events['mouse_right'].consume_event="}, {}, {}, false},
        {"consume_event on a disabled left event with left drawing", "[general]\ndraw_buttons = ['x2', 'left']\n"
                                                                     "[[global_events]]\nkind = 'mouse_left'\nenabled = false\nconsume_event = true\n",
         {"12@global_events['mouse_left'].consume_event="}, {}, {}, false},
    };
}

TEST(LoadTimeRepairsTest, EachRepairRemovesOnlyWhatItNames) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        const testing::LoadedConfig loaded = LoadWithPasses(row.toml);
        EXPECT_EQ(Describe(loaded.result.repair_issues), row.repairs);
        EXPECT_EQ(loaded.result.cleaned_profile_paths, row.cleaned);
        EXPECT_EQ(loaded.result.removed_profile_references, !row.cleaned.empty());
        EXPECT_EQ(loaded.result.multiple_global_groups, row.multipleGlobals);
        std::vector<std::string> groups;
        for (const auto& group : loaded.settings.application_groups) groups.push_back(group.id);
        EXPECT_EQ(groups, row.groupsLeft);
    }
}

// The table above compares issues and summaries; here the values in the record are read, to show
// that a repair changed them and did not just report it.
TEST(LoadTimeRepairsTest, RepairedValuesStayRepaired) {
    const testing::LoadedConfig loaded = LoadWithPasses(
        "[general]\ndraw_buttons = ['right']\n[[global_events]]\nkind = 'mouse_right'\nconsume_event = true\n"
        "[[application_groups]]\nid = 'g'\nprofile_ids = ['work']\nactions = [{ id = 'a', profile_ids = ['x', 'y'] }]\n");
    EXPECT_FALSE(loaded.settings.global_events[static_cast<std::size_t>(GlobalEventKind::MouseRight)].consume_event);
    ASSERT_EQ(loaded.settings.application_groups.size(), 1u);
    EXPECT_TRUE(loaded.settings.application_groups[0].profile_ids.empty());
    // No profile is declared, so both ids of the action are unknown and its list ends up empty,
    // which ProfilesOverlap takes as all profiles.
    EXPECT_TRUE(loaded.settings.application_groups[0].actions[0].profile_ids.empty());
}

// Comments are paired with actions by ids and order through the groups: a discarded group sharing ids
// with a later one must take its own comments along, or the later group's actions would get them.
TEST(LoadTimeRepairsTest, ADiscardedGroupTakesItsActionCommentsAlong) {
    // The second group goes because it is another Global one. Both groups named dup have an action
    // a; had the comment 'discarded' stayed, it would be the first entry for dup/a and would now
    // belong to the a of the surviving group, which has no comment.
    const testing::LoadedConfig loaded = LoadWithPasses(
        "[[application_groups]]\nid = 'global'\nis_global = true\nactions = [{ id = 'a', comments = 'first' }]\n"
        "[[application_groups]]\nid = 'dup'\nis_global = true\nactions = [{ id = 'a', comments = 'discarded' }, { id = 'b' }]\n"
        "[[application_groups]]\nid = 'dup'\nactions = [{ id = 'a' }, { id = 'b', comments = 'kept' }]\n");
    ASSERT_EQ(loaded.settings.application_groups.size(), 2u);
    std::vector<std::string> comments;
    for (const ActionComment& comment : loaded.settings.action_comments)
        comments.push_back(comment.group_id + "/" + comment.action_id + "=" + comment.comments);
    // The surviving dup/a needs no entry, as no later action with the same ids has a comment that
    // must be counted past it.
    EXPECT_EQ(comments, (std::vector<std::string>{"global/a=first", "dup/b=kept"}));
}

// The record the program runs with must be the record it saves. When the discarded group held the
// commented action, the comment list kept a placeholder for the first group's uncommented action that no
// file can carry, so the saved file read back as a different record (found by the fuzzer).
TEST(LoadTimeRepairsTest, TheRepairedRecordReadsBackEqualAfterASave) {
    // The misspelled keys in the first text must stay as they are: cneommts is not read as a
    // comment, so the first g/a has none, while the discarded second g holds the only one.
    // Correcting the spelling would remove the case under test.
    const char* const kTexts[] = {
        "gesture_profiles = [{ id = 'p', name = 'P' }]\n[feneral]\ndraw_buttons = ['right', 'x1']\n"
        "ignore_modifier_keys = ['shift']\ndraw_key = 'f12'\n[global_after_action]\nEengine = ''\n"
        "[[global_events]]\nkind = 'mous]_right'\nconsume_event = true\n"
        "[[application_groups]]\nid = 'g'\nis_global = true\nprofile_ids = ['p', 'gone']\n"
        "qualifiers = [{ match_type = 'regex', value = '[' }]\n"
        "before = { mode = 'explicit', script = { engine = 'script' } }\nregion_layout = { enabled = true }\n"
        "[[application_groups.actions]]\nid = 'a'\ncneommts = 'first'\ntriggers = [\n"
        "  { type = 'text_expansion', pattern = 'btw', follow_cases = [{ row = 2, col = 1 }] },\n"
        "  { type = 'gesture', gesture = 'h', modifils = [{ row = 1, col = 1 }] },\n]\n"
        "[[application_groups]]\nid = 'g'\nis_global = true\nactions = [{ id = 'a', comments = 'second' }]\n",
        // Placeholders before a comment that stays are kept: the third action 'a' keeps 'third'.
        "[[application_groups]]\nid = 'g'\nis_global = true\nactions = [{ id = 'a' }]\n"
        "[[application_groups]]\nid = 'g'\nis_global = true\nactions = [{ id = 'a', comments = 'second' }]\n"
        "[[application_groups]]\nid = 'g'\nactions = [{ id = 'a' }, { id = 'a', comments = 'third' }]\n",
    };
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        const testing::LoadedConfig loaded = LoadWithPasses(text);
        // The saved text is read back with ReadSettings alone, without the passes, so a difference
        // cannot be hidden by a second round of repairs.
        const std::string saved = FormatConfigText(loaded.settings);
        Settings readBack;
        ConfigIssueList issues;
        bool rewrite = false;
        ReadSettings(testing::ParseToml(saved), readBack, issues, rewrite);
        EXPECT_TRUE(readBack == loaded.settings) << saved;
        EXPECT_TRUE(issues.empty());
    }
    // The index ties this part to the second text above; a text added before it would move the
    // target.
    const testing::LoadedConfig kept = LoadWithPasses(kTexts[1]);
    std::vector<std::string> comments;
    for (const ActionComment& comment : kept.settings.action_comments) comments.push_back(comment.comments);
    // With the middle group gone, three actions remain that are all g/a, and the two empty entries
    // stand for the first two. Without them 'third' would be the first entry for g/a and land on
    // the Global group's action.
    EXPECT_EQ(comments, (std::vector<std::string>{"", "", "third"}));
}

}  // namespace
}  // namespace vn::config
