// The whole sequence of load-time passes on realistic configurations: the fixed order of the issues,
// and a large configuration that loads with exactly the expected repairs and warnings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LargeConfigText.h"
#include "LoadTimeTestSupport.h"

namespace vn::config {
namespace {

using testing::Describe;
using testing::DescribeWithOther;
using testing::LoadWithPasses;

// The clean text comes from the same generator and has the same size argument as the one with
// planted issues, so this test shows that the findings in the next one stem from what was planted
// and not from the bulk around it.
TEST(LoadTimePassesTest, ALargeCleanConfigurationLoadsWithoutIssues) {
    const testing::LoadedConfig loaded = LoadWithPasses(testing::LargeConfigText(200, false));
    // Counting groups and actions guards the empty expectations below, since a text read only in
    // part could also load without issues. The 1000 actions are 200 per group on average.
    EXPECT_EQ(loaded.settings.application_groups.size(), 5u);
    std::size_t actions = 0;
    for (const auto& group : loaded.settings.application_groups) actions += group.actions.size();
    EXPECT_EQ(actions, 1000u);
    EXPECT_EQ(Describe(loaded.result.repair_issues), std::vector<std::string>{});
    EXPECT_EQ(Describe(loaded.result.warning_issues), std::vector<std::string>{});
}

TEST(LoadTimePassesTest, ALargeConfigurationLoadsWithExactlyItsPlantedIssues) {
    const testing::LoadedConfig loaded = LoadWithPasses(testing::LargeConfigText(200, true));
    // Repairs have a list of their own, in the order 10, 11, 12. The 0 after profile_ids is the
    // number of ids left on the action, not the position of a removed one.
    EXPECT_EQ(Describe(loaded.result.repair_issues),
              (std::vector<std::string>{"10@application_groups['second_global'].is_global=",
                                        "11@application_groups['editor'].actions['save'].profile_ids=0",
                                        "12@global_events['mouse_right'].consume_event="}));
    // The order is not numeric, as 107 comes after 111. It also jumps from browsers to editor and
    // back, because the findings are sorted by check and not by group.
    EXPECT_EQ(DescribeWithOther(loaded.result.warning_issues),
              (std::vector<std::string>{
                  "103@application_groups['browsers'].actions['tie_first'].triggers=>browsers/tie_second",
                  "106@application_groups['editor'].actions['save'].triggers=ctrl+S>editor/save_too",
                  "111@application_groups['editor'].actions['save'].triggers=sig>editor/save_too",
                  "107@application_groups['browsers'].qualifiers=(unclosed",
              }));
    // The result sums up the repairs as well: this flag goes with finding 10 and the path list
    // with finding 11. A path ends at the action, without .profile_ids.
    EXPECT_TRUE(loaded.result.multiple_global_groups);
    EXPECT_EQ(loaded.result.cleaned_profile_paths,
              std::vector<std::string>{"application_groups['editor'].actions['save']"});
}

// One configuration with a finding of every check: the warnings come in the fixed order of the passes,
// not in the order of the file.
TEST(LoadTimePassesTest, WarningsComeInTheOrderOfThePasses) {
    // Both actions list text expansions at the top and the tying gesture near the bottom, roughly
    // the reverse of the checks, so output in file order would not match. Gesture w has no partner
    // in b, but its wheelup modifier meets the wheel trigger for up, which gives 113. Gesture h
    // has no region cell and needs shift and the drawing button beforehand, which gives 102, 101
    // and 100.
    const testing::LoadedConfig loaded = LoadWithPasses(R"(
[general]
draw_buttons = ['right']
ignore_modifier_keys = ['shift']
draw_key = 'f13'
[global_after_action]
engine = ''
[[application_groups]]
id = 'g'
qualifiers = [{ match_type = 'regex', value = '[' }]
before = { mode = 'explicit', script = { engine = 'script' } }
region_layout = { enabled = true }
[[application_groups.actions]]
id = 'a'
triggers = [
  { type = 'text_expansion', pattern = 'btw' },
  { type = 'mouse_sequence', presses = [{ button = 'x1' }] },
  { type = 'chord', chord_key = 'a' },
  { type = 'gesture', gesture = 'w', modifiers = ['wheelup'], timing = 'after', region_cells = [{ row = 1, col = 1 }] },
  { type = 'wheel', direction = 'left' },
  { type = 'hotkey', key = 'f13' },
  { type = 'hotkey', key = 'f2' },
  { type = 'gesture', gesture = 'g', region_cells = [{ row = 1, col = 1 }] },
  { type = 'gesture', gesture = 'h', modifiers = ['shift', 'mouseright'], timing = 'before' },
]
[[application_groups.actions]]
id = 'b'
triggers = [
  { type = 'text_expansion', pattern = 'btw' },
  { type = 'mouse_sequence', presses = [{ button = 'x1' }] },
  { type = 'chord', chord_key = 'a' },
  { type = 'wheel', direction = 'up' },
  { type = 'wheel', direction = 'left' },
  { type = 'hotkey', key = 'f2' },
  { type = 'hotkey', key = 'f2', mode = 'unregistered' },
  { type = 'gesture', gesture = 'g', region_cells = [{ row = 1, col = 1 }] },
]
)");
    EXPECT_EQ(Describe(loaded.result.repair_issues), std::vector<std::string>{});
    // Finding 110 appears twice, once for the equal chords and once for the equal taps, and 113
    // stands between 109 and 110. The first 105 is for the group's before script, which has an
    // engine but no body, the second for the global after action with its empty engine.
    EXPECT_EQ(DescribeWithOther(loaded.result.warning_issues),
              (std::vector<std::string>{
                  "100@application_groups['g'].actions['a'].modifiers=",
                  "101@application_groups['g'].actions['a'].modifiers=",
                  "102@application_groups['g'].actions['a'].region_cells=",
                  "103@application_groups['g'].actions['a'].triggers=>g/b",
                  "104@application_groups['g'].actions['a'].triggers=f2>g/b",
                  "106@application_groups['g'].actions['a'].triggers=f2>g/b",
                  "108@application_groups['g'].actions['a'].triggers=f13",
                  "109@application_groups['g'].actions['a'].triggers=>g/b",
                  "113@application_groups['g'].actions['a'].triggers=up>g/b",
                  "110@application_groups['g'].actions['a'].triggers=>g/b",
                  "110@application_groups['g'].actions['a'].triggers=>g/b",
                  "111@application_groups['g'].actions['a'].triggers=btw>g/b",
                  "105@application_groups['g'].before=",
                  "105@global_before_after.after=",
                  "107@application_groups['g'].qualifiers=[",
              }));
}

}  // namespace
}  // namespace vn::config
