// The load-time checks, one table row per finding (and per configuration that must stay clean): each
// row loads a configuration the way the store does and compares the warnings, in the order raised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Settings/LoadTimeChecks.h"
#include "LoadTimeTestSupport.h"

namespace vn::config {
namespace {

using testing::DescribeWithOther;
using testing::LoadWithPasses;

// Draw button right (the default), no ignore keys, unless a row says otherwise.
constexpr const char* kGeneral = "[general]\nignore_modifier_keys = []\n";

// One group g holding action a with trigger `a` and action b with trigger `b`.
std::string TwoActions(const std::string& a, const std::string& b, const std::string& actionA = "",
                       const std::string& actionB = "", const std::string& group = "") {
    // The texts are spliced in as they are, so a and b may each hold several triggers separated by
    // commas. The profile list has to come first, because TOML would count a key after the
    // [general] header as part of that table. Both p and q are declared so that rows can use them
    // without triggering the repair for unknown profile ids. The comma before actionA or actionB
    // is left out when the text is empty, since TOML 1.0 allows no trailing comma in an inline
    // table: "enabled = false" as actionB ends action b with "], enabled = false }".
    return "gesture_profiles = [{ id = 'p', name = 'P' }, { id = 'q', name = 'Q' }]\n" + std::string(kGeneral) +
           "[[application_groups]]\nid = 'g'\n" + group + "\nactions = [\n  { id = 'a', triggers = [" + a + "]" +
           (actionA.empty() ? "" : ", " + actionA) + " },\n  { id = 'b', triggers = [" + b + "]" +
           (actionB.empty() ? "" : ", " + actionB) + " },\n]\n";
}

// An empty warning list marks a configuration that must stay clean. The text must also need no
// repair, because the test loop expects an empty repair list for every row.
struct Row {
    const char* name;
    std::string toml;
    // The list is compared as a whole and in order, so a row with two findings must name them as
    // they are raised, such as 100 before 101.
    std::vector<std::string> warnings;
};

// The bare trigger, with no button, modifiers or region cells. Used for both actions it ties, and
// beside a Gesture() with an extra key it shows what that key changes. Being a plain const char*,
// it has to be wrapped in std::string before another literal can be added to it.
constexpr const char* kGestureG = "{ type = 'gesture', gesture = 'g' }";
// A finding about a pair from TwoActions is recorded at action a, the first in the file, and names
// b as the other one, so this one location serves those rows.
constexpr const char* kA = "application_groups['g'].actions['a']";

// The extra text follows a comma, so it must hold at least one key; an empty one would leave a
// trailing comma that TOML 1.0 rejects in an inline table.
std::string Gesture(const std::string& extra) { return "{ type = 'gesture', gesture = 'g', " + extra + " }"; }
// Tie("106", "ctrl+f1") gives 106@application_groups['g'].actions['a'].triggers=ctrl+f1>g/b.
// Findings 103, 109 and 110 carry no value, so for them nothing stands between = and >.
std::string Tie(const char* code, const std::string& value = "") {
    return std::string(code) + "@" + kA + ".triggers=" + value + ">g/b";
}

// Many neighbouring rows differ in a single setting, so a failure points at the condition that
// broke. Rows that need other draw or ignore keys write their own [general] table instead of using
// kGeneral, since TOML forbids defining a table twice. In the row for blanks the script body is in
// double quotes, because TOML expands \t, \r and \n there but not in single quotes; the check then
// gets a body of pure whitespace and has to report it.
std::vector<Row> Rows() {
    // Finding 103 is expected once per pair of actions, not per pair of triggers: with two equal
    // gestures on each side four trigger pairs tie, yet the row lists this text a single time.
    const std::string gTie = Tie("103");
    // For 103 the rows fix when two gestures count as one. Buttons must agree, and so must the
    // number of profiles and of region cells: two cells against one stay clean although they share
    // row 1, col 2, while two against two tie through that cell. Modifiers depend on timing: ctrl
    // before and shift before stay apart, but ctrl before and shift after tie, as do ctrl either
    // and alt either. The switches differ by finding: an ignored group silences 103 and 111 but
    // not 106, and gestures_enabled = false silences 103 but not 111.
    return {
        {"clean: different gestures, hotkeys and patterns", TwoActions(
             "{ type = 'gesture', gesture = 'g1' }, { type = 'hotkey', key = 'f1' }, { type = 'text_expansion', pattern = 'btw' }",
             "{ type = 'gesture', gesture = 'g2' }, { type = 'hotkey', key = 'f2' }, { type = 'text_expansion', pattern = 'omw' }"),
         {}},
        // 100 and 101: before-timed modifiers that can never be held
        {"100 draw button before", TwoActions(Gesture("modifiers = ['mouseright'], timing = 'before'"), "{ type = 'gesture', gesture = 'h' }"),
         {"100@application_groups['g'].actions['a'].modifiers="}},
        {"100 not for timing after", TwoActions(Gesture("modifiers = ['mouseright'], timing = 'after'"), "{ type = 'gesture', gesture = 'h' }"), {}},
        {"100 then 101", "[general]\nignore_modifier_keys = ['shift']\n[[application_groups]]\nid = 'g'\nactions = [{ id = 'a', triggers = [" +
                             Gesture("modifiers = ['shift', 'mouseright'], timing = 'before'") + "] }]\n",
         {"100@application_groups['g'].actions['a'].modifiers=", "101@application_groups['g'].actions['a'].modifiers="}},
        {"no draw buttons, no ignore keys", "[general]\nignore_modifier_keys = []\ndraw_buttons = []\n[[application_groups]]\nid = 'g'\n"
                                            "actions = [{ id = 'a', triggers = [" + Gesture("modifiers = ['shift', 'mouseright'], timing = 'before'") + "] }]\n",
         {}},
        // 102
        {"102 even on a disabled action", TwoActions(kGestureG, "{ type = 'gesture', gesture = 'h', region_cells = [{ row = 1, col = 1 }] }",
                                                     "enabled = false", "", "region_layout = { enabled = true, rows = 2, cols = 2 }"),
         {"102@application_groups['g'].actions['a'].region_cells="}},
        // 103
        {"103 one issue for two tying pairs", TwoActions(std::string(kGestureG) + ", " + kGestureG, std::string(kGestureG) + ", " + kGestureG), {gTie}},
        {"103 not with b disabled", TwoActions(kGestureG, kGestureG, "", "enabled = false"), {}},
        {"103 not with gestures off", TwoActions(kGestureG, kGestureG, "", "", "gestures_enabled = false"), {}},
        {"103 not in an ignored group", TwoActions(kGestureG, kGestureG, "", "", "is_ignored = true"), {}},
        {"103 button and none", TwoActions(Gesture("button = 'right'"), kGestureG), {}},
        {"103 same button", TwoActions(Gesture("button = 'right'"), Gesture("button = 'right'")), {gTie}},
        {"103 other button", TwoActions(Gesture("button = 'right'"), Gesture("button = 'left'")), {}},
        {"103 profile counts differ", TwoActions(kGestureG, kGestureG, "profile_ids = ['p']"), {}},
        {"103 same profile", TwoActions(kGestureG, kGestureG, "profile_ids = ['p']", "profile_ids = ['p']"), {gTie}},
        {"103 profiles apart", TwoActions(kGestureG, kGestureG, "profile_ids = ['p']", "profile_ids = ['q']"), {}},
        {"103 regions: cell counts differ", TwoActions(Gesture("region_cells = [{ row = 1, col = 1 }, { row = 1, col = 2 }]"),
                                                       Gesture("region_cells = [{ row = 1, col = 2 }]"), "", "",
                                                       "region_layout = { enabled = true, rows = 2, cols = 2 }"), {}},
        {"103 regions: shared cell", TwoActions(Gesture("region_cells = [{ row = 1, col = 1 }, { row = 1, col = 2 }]"),
                                                Gesture("region_cells = [{ row = 1, col = 2 }, { row = 2, col = 2 }]"), "", "",
                                                "region_layout = { enabled = true, rows = 2, cols = 2 }"), {gTie}},
        {"103 regions: a without a cell", TwoActions(kGestureG, Gesture("region_cells = [{ row = 1, col = 2 }]"), "", "",
                                                     "region_layout = { enabled = true, rows = 2, cols = 2 }"),
         {"102@application_groups['g'].actions['a'].region_cells="}},
        {"103 ctrl before twice", TwoActions(Gesture("modifiers = ['ctrl'], timing = 'before'"), Gesture("modifiers = ['ctrl'], timing = 'before'")), {gTie}},
        {"103 ctrl before, shift before", TwoActions(Gesture("modifiers = ['ctrl'], timing = 'before'"), Gesture("modifiers = ['shift'], timing = 'before'")), {}},
        {"103 ctrl before, shift after", TwoActions(Gesture("modifiers = ['ctrl'], timing = 'before'"), Gesture("modifiers = ['shift'], timing = 'after'")), {gTie}},
        {"103 ctrl before, ctrl after", TwoActions(Gesture("modifiers = ['ctrl'], timing = 'before'"), Gesture("modifiers = ['ctrl'], timing = 'after'")), {}},
        {"103 ctrl+shift either, ctrl either", TwoActions(Gesture("modifiers = ['ctrl', 'shift'], timing = 'either'"), Gesture("modifiers = ['ctrl'], timing = 'either'")), {}},
        {"103 ctrl either, alt either", TwoActions(Gesture("modifiers = ['ctrl'], timing = 'either'"), Gesture("modifiers = ['alt'], timing = 'either'")), {gTie}},
        {"103 ctrl either, ctrl before", TwoActions(Gesture("modifiers = ['ctrl'], timing = 'either'"), Gesture("modifiers = ['ctrl'], timing = 'before'")), {}},
        {"103 modifiers and none", TwoActions(Gesture("modifiers = ['ctrl'], timing = 'after'"), kGestureG), {}},
        // 104 and 106
        {"104 registered here, unregistered in another group",
         std::string(kGeneral) + "[[application_groups]]\nid = 'G1'\nactions = [{ id = 'A', triggers = [{ type = 'hotkey', modifiers = ['ctrl'], key = 'f5' }] },"
                                 " { id = 'C', triggers = [{ type = 'hotkey', modifiers = ['ctrl'], key = 'f5' }] }]\n"
                                 "[[application_groups]]\nid = 'G2'\nactions = [{ id = 'B', triggers = [{ type = 'hotkey', modifiers = ['ctrl'], key = 'f5', mode = 'unregistered' }] }]\n",
         {"104@application_groups['G1'].actions['A'].triggers=ctrl+f5>G2/B", "106@application_groups['G1'].actions['A'].triggers=ctrl+f5>G1/C"}},
        {"104 not across profiles", TwoActions("{ type = 'hotkey', modifiers = ['ctrl'], key = 'f5' }",
                                               "{ type = 'hotkey', modifiers = ['ctrl'], key = 'f5', mode = 'unregistered' }",
                                               "profile_ids = ['p']", "profile_ids = ['q']"), {}},
        {"104 not with hotkeys off", TwoActions("{ type = 'hotkey', modifiers = ['ctrl'], key = 'f5' }",
                                                "{ type = 'hotkey', modifiers = ['ctrl'], key = 'f5', mode = 'unregistered' }", "", "",
                                                "hotkeys_enabled = false"), {}},
        {"106 same hotkey twice", TwoActions("{ type = 'hotkey', modifiers = ['ctrl'], key = 'f1' }", "{ type = 'hotkey', modifiers = ['ctrl'], key = 'f1' }"),
         {Tie("106", "ctrl+f1")}},
        {"106 not registered against unregistered", TwoActions("{ type = 'hotkey', modifiers = ['ctrl'], key = 'f1' }",
                                                               "{ type = 'hotkey', modifiers = ['ctrl'], key = 'f1', mode = 'unregistered' }"),
         {"104@" + std::string(kA) + ".triggers=ctrl+f1>g/b"}},
        {"106 in an ignored group too", TwoActions("{ type = 'hotkey', key = 'f1' }", "{ type = 'hotkey', key = 'f1' }", "", "", "is_ignored = true"),
         {Tie("106", "f1")}},
        // 105
        {"105 explicit before of blanks", std::string(kGeneral) + "[[application_groups]]\nid = 'g'\n"
                                          "before = { mode = 'explicit', script = { engine = 'script', script_body = \" \\t\\r\\n\" } }\n",
         {"105@application_groups['g'].before="}},
        {"105 engine no plugin offers", std::string(kGeneral) + "[[application_groups]]\nid = 'g'\n"
                                        "after = { mode = 'explicit', script = { engine = 'midi', midi_body = 'note' } }\n",
         {"105@application_groups['g'].after="}},
        {"105 engine a plugin offers", "plugins = [{ id = 'm', exe_path = 'm.exe', channel_name = 'm', engine_key = 'midi' }]\n" + std::string(kGeneral) + "[[application_groups]]\nid = 'g'\n"
                                       "after = { mode = 'explicit', script = { engine = 'midi', midi_body = 'note' } }\n",
         {}},
        {"105 not for an inherited reference", std::string(kGeneral) + "[[application_groups]]\nid = 'g'\n"
                                               "before = { mode = 'inherited', script = { engine = 'script' } }\n",
         {}},
        {"105 global after without engine", std::string(kGeneral) + "[global_after_action]\nengine = ''\nscript_body = 'x'\n",
         {"105@global_before_after.after="}},
        // 107
        {"107 regex does not compile", std::string(kGeneral) + "[[application_groups]]\nid = 'g'\n"
                                       "qualifiers = [{ match_type = 'regex', value = '[a-' }, { match_type = 'regex', value = '^fire(fox)?$' }]\n",
         {"107@application_groups['g'].qualifiers=[a-"}},
        {"107 not for an exact match", std::string(kGeneral) + "[[application_groups]]\nid = 'g'\n"
                                       "qualifiers = [{ match_type = 'exact', value = '[a-' }]\n",
         {}},
        // 108
        {"108 hotkey ends in the draw key", "[general]\nignore_modifier_keys = []\ndraw_key = 'f13'\n[[application_groups]]\nid = 'g'\n"
                                            "actions = [{ id = 'a', triggers = [{ type = 'hotkey', modifiers = ['alt'], key = 'f13' }] }]\n",
         {"108@" + std::string(kA) + ".triggers=alt+f13"}},
        {"108 not with hotkeys off", "[general]\nignore_modifier_keys = []\ndraw_key = 'f13'\n[[application_groups]]\nid = 'g'\nhotkeys_enabled = false\n"
                                     "actions = [{ id = 'a', triggers = [{ type = 'hotkey', modifiers = ['alt'], key = 'f13' }] }]\n",
         {}},
        // 109
        {"109 wheel with and without a gesture", TwoActions("{ type = 'wheel', direction = 'up', modifiers = ['ctrl'], gesture = 'g' }",
                                                            "{ type = 'wheel', direction = 'up', modifiers = ['ctrl'] }"), {}},
        {"109 same wheel twice", TwoActions("{ type = 'wheel', direction = 'up', modifiers = ['ctrl'] }",
                                            "{ type = 'wheel', direction = 'up', modifiers = ['ctrl'] }"), {Tie("109")}},
        // 110
        {"110 chord timings after and either", TwoActions("{ type = 'chord', button = 'right', chord_button = 'left', timing = 'after' }",
                                                          "{ type = 'chord', button = 'right', chord_button = 'left', timing = 'either' }"), {}},
        {"110 chord timings both either", TwoActions("{ type = 'chord', button = 'right', chord_button = 'left', timing = 'either' }",
                                                     "{ type = 'chord', button = 'right', chord_button = 'left', timing = 'either' }"), {Tie("110")}},
        {"110 taps of two and of one", TwoActions("{ type = 'mouse_sequence', presses = [{ button = 'x1' }, { button = 'x2' }] }",
                                                  "{ type = 'mouse_sequence', presses = [{ button = 'x1' }] }"), {}},
        {"110 same taps", TwoActions("{ type = 'mouse_sequence', presses = [{ button = 'x1' }, { button = 'x2' }] }",
                                     "{ type = 'mouse_sequence', presses = [{ button = 'x1' }, { button = 'x2' }] }"), {Tie("110")}},
        // 111
        {"111 same pattern", TwoActions("{ type = 'text_expansion', pattern = 'btw' }", "{ type = 'text_expansion', pattern = 'btw' }"), {Tie("111", "btw")}},
        {"111 same capitals", TwoActions("{ type = 'text_expansion', pattern = 'btw', follow_case = true }",
                                         "{ type = 'text_expansion', pattern = 'bTw', follow_case = true }"), {Tie("111", "BTW")}},
        {"111 not when one side keeps case", TwoActions("{ type = 'text_expansion', pattern = 'btw', follow_case = true }",
                                                        "{ type = 'text_expansion', pattern = 'bTw' }"), {}},
        {"111 with gestures off", TwoActions("{ type = 'text_expansion', pattern = 'btw' }", "{ type = 'text_expansion', pattern = 'btw' }", "", "",
                                             "gestures_enabled = false"), {Tie("111", "btw")}},
        {"111 not in an ignored group", TwoActions("{ type = 'text_expansion', pattern = 'btw' }", "{ type = 'text_expansion', pattern = 'btw' }", "", "",
                                                   "is_ignored = true"), {}},
        // 113
        {"113 the wheel trigger takes the down notch",
         TwoActions(Gesture("modifiers = ['ctrl', 'wheelup', 'wheeldown'], timing = 'either'"),
                    "{ type = 'wheel', direction = 'down', modifiers = ['ctrl'] }"),
         {"113@" + std::string(kA) + ".triggers=down>g/b"}},
        {"113 not for other keyboard modifiers", TwoActions(Gesture("modifiers = ['ctrl', 'wheelup', 'wheeldown'], timing = 'either'"),
                                                            "{ type = 'wheel', direction = 'down', modifiers = ['ctrl', 'shift'] }"), {}},
        {"113 not for a before timing", TwoActions(Gesture("modifiers = ['ctrl', 'wheelup'], timing = 'before'"),
                                                   "{ type = 'wheel', direction = 'up', modifiers = ['ctrl'] }"), {}},
    };
}

// Each row runs through all the passes and not just the check it is named after, so a check that
// fires wrongly on another one's row fails there too. In the first 113 row, for example, the
// gesture has both wheel directions as modifiers, and the only warning allowed is the one for
// down, the direction b listens to.
TEST(LoadTimeChecksTest, EachCheckFindsWhatItShouldAndNothingElse) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        // The 104 row shows that order follows the checks and not the file: the hotkey of G1/A
        // meets a registered one in its own group and an unregistered one in G2, and the 104 for
        // G2 comes first although G2 stands later.
        const testing::LoadedConfig loaded = LoadWithPasses(row.toml);
        // A repair would change the record before the checks see it and so spoil the row. If p and
        // q were not declared, for instance, the row with profiles apart would lose both ids, and
        // two gestures meant to be separate would be compared with empty profile lists.
        EXPECT_EQ(testing::Describe(loaded.result.repair_issues), std::vector<std::string>{});
        // The form with the other action is needed here, as a warning that names the wrong partner
        // would otherwise look the same as the right one.
        EXPECT_EQ(DescribeWithOther(loaded.result.warning_issues), row.warnings);
    }
}

// Calls the comparison directly, because the table above cannot isolate it: for 103, one profile
// against an empty list stays clean since the counts differ, although the two lists do overlap
// here.
TEST(LoadTimeChecksTest, ProfilesOverlapTreatsAnEmptyListAsAll) {
    using List = std::vector<std::string>;
    struct Case { List a, b; bool overlap; };
    // Without an empty list, one shared id is enough, as with p and q against q, and ids are
    // compared by exact case, so P and p stay apart. The empty list is tried on each side because
    // the outcome must not depend on the order of the arguments.
    const Case cases[] = {
        {{}, {}, true}, {{"p"}, {}, true}, {{}, {"q"}, true}, {{"p"}, {"q"}, false}, {{"p", "q"}, {"q"}, true}, {{"P"}, {"p"}, false},
    };
    for (const Case& c : cases) {
        // The leading :: is needed: inside vn::config the plain name testing finds
        // vn::config::testing, the helpers of these tests, which hides the GoogleTest namespace.
        SCOPED_TRACE(::testing::PrintToString(c.a) + " " + ::testing::PrintToString(c.b));
        EXPECT_EQ(ProfilesOverlap(c.a, c.b), c.overlap);
    }
}

}  // namespace
}  // namespace vn::config
