/*
 * Checks how a single configuration problem is recorded and turned into text for the user. A
 * location (a kind, up to two ids and a key prefix) is joined with a code, key and value into an
 * issue, and the formatters then build a path, a one-line short text or a fuller long text from
 * it. The report tests at the end combine the path with the long text, one line per issue, and
 * hand the result to a callback. Most cases sit in tables that pair an input with its exact
 * expected string, so a change of wording or punctuation in the formatters has to be repeated
 * here.
 */
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "Settings/ConfigIssue.h"
#include "Settings/WarningsReport.h"

namespace vn::config {
namespace {

using testing::Narrow;

// Arguments run from outside in: the owning group's id, the item's id, then the key prefix. The
// order matters because all three are strings, so a swap would still compile. Kinds without an
// owner pass {} first, as in Location(IssueLocationKind::Gesture, {}, "g1").
IssueLocation Location(IssueLocationKind kind, std::string owner = {}, std::string item = {}, std::string prefix = {}) {
    return IssueLocation{kind, std::move(owner), std::move(item), std::move(prefix)};
}

TEST(ConfigIssue, DefaultIsCodeOneInConfigWithEmptyTexts) {
    const ConfigIssue issue;
    EXPECT_EQ(issue.code, ConfigIssueCode::InvalidValue);
    EXPECT_EQ(issue.location_kind, IssueLocationKind::Config);
    EXPECT_TRUE(issue.owner_id.empty() && issue.item_id.empty() && issue.key_path.empty() && issue.value.empty() &&
                issue.other_group_id.empty() && issue.other_action_id.empty());
}

// The key path is plain concatenation: "" + "triggers." + "script." + "key" gives
// "triggers.script.key". Each prefix therefore brings its own trailing dot, and one passed without
// it would run into the next part.
TEST(ConfigIssue, MadeFromLocationKeyAndValue) {
    const IssueLocation action = Location(IssueLocationKind::Action, "games", "jump");
    const IssueLocation trigger = action.Child("triggers.");
    const ConfigIssue issue = MakeConfigIssue(trigger.Child("script."), ConfigIssueCode::InvalidEntryDropped, "key", "F99");
    EXPECT_EQ(issue.code, ConfigIssueCode::InvalidEntryDropped);
    EXPECT_EQ(issue.location_kind, IssueLocationKind::Action);
    EXPECT_EQ(issue.owner_id, "games");
    EXPECT_EQ(issue.item_id, "jump");
    EXPECT_EQ(issue.key_path, "triggers.script.key");
    EXPECT_EQ(issue.value, "F99");
    // The ids of a second action are not part of a location, so they start empty and are set on
    // the finished issue, as the text tests below do.
    EXPECT_TRUE(issue.other_group_id.empty() && issue.other_action_id.empty());
    EXPECT_EQ(action.key_prefix, "");  // Child copies; the parent is unchanged
}

// A path is the kind's name, then any ids in brackets, then a dot and the key path; with an empty
// key path the dot goes too, giving "gesture_matching". Ids are quoted even when empty
// (gesture_profiles['']), but an exclusion zone's item is a bare index. That zone prints at the
// top level without an owner and under application_groups['games'] with one. The last row casts a
// number that has no kind name, which must still give ".x".
TEST(ConfigIssue, LocationTexts) {
    const struct {
        IssueLocation location;
        ConfigIssueCode code;
        // Normally a settings key, but for AutocorrectLinesSkipped it carries a line number. That
        // is why the last Autocorrect row expects the file name "autocorrect.txt" and not a path
        // ending in ".17".
        std::string_view key;
        std::string_view expected;
    } kCases[] = {
        {Location(IssueLocationKind::Config), ConfigIssueCode::InvalidValue, "", "config"},
        {Location(IssueLocationKind::General), ConfigIssueCode::InvalidValue, "theme", "general.theme"},
        {Location(IssueLocationKind::HintWindow, {}, {}, "group_label."), ConfigIssueCode::InvalidValue, "font_size_pt",
         "hint_window.group_label.font_size_pt"},
        {Location(IssueLocationKind::GestureTrail), ConfigIssueCode::InvalidValue, "opacity", "gesture_trail.opacity"},
        {Location(IssueLocationKind::DisplayMessage), ConfigIssueCode::InvalidValue, "owner", "display_message.owner"},
        {Location(IssueLocationKind::GestureMatching), ConfigIssueCode::InvalidValue, "", "gesture_matching"},
        {Location(IssueLocationKind::TextExpansion), ConfigIssueCode::InvalidValue, "", "text_expansion"},
        {Location(IssueLocationKind::Gesture, {}, "g1"), ConfigIssueCode::UnreadableExample, "point_patterns",
         "gestures['g1'].point_patterns"},
        {Location(IssueLocationKind::GestureProfile, {}, ""), ConfigIssueCode::MissingValueDropped, "id",
         "gesture_profiles[''].id"},
        {Location(IssueLocationKind::ApplicationGroup, "browsers", {}, "qualifiers."), ConfigIssueCode::InvalidValue,
         "match_type", "application_groups['browsers'].qualifiers.match_type"},
        {Location(IssueLocationKind::Action, "g", "a"), ConfigIssueCode::InvalidValue, "", "application_groups['g'].actions['a']"},
        {Location(IssueLocationKind::ExclusionZone, {}, "2"), ConfigIssueCode::InvalidValue, "left_mode",
         "exclusion_zones[2].left_mode"},
        {Location(IssueLocationKind::ExclusionZone, "games", "1"), ConfigIssueCode::InvalidValue, "anchor",
         "application_groups['games'].exclusion_zones[1].anchor"},
        {Location(IssueLocationKind::GlobalEvent, {}, "load"), ConfigIssueCode::DuplicateGlobalEvent, "", "global_events['load']"},
        {Location(IssueLocationKind::GlobalBeforeAfter, {}, {}, "before."), ConfigIssueCode::InvalidValue,
         "plugin_timeout_ms", "global_before_after.before.plugin_timeout_ms"},
        {Location(IssueLocationKind::Plugins), ConfigIssueCode::MissingValueDropped, "id", "plugins.id"},
        {Location(IssueLocationKind::Snippet, {}, "greeting", "script."), ConfigIssueCode::InvalidValue, "engine",
         "snippets['greeting'].script.engine"},
        {Location(IssueLocationKind::Autocorrect), ConfigIssueCode::InvalidValue, "excluded_apps", "autocorrect.excluded_apps"},
        {Location(IssueLocationKind::Autocorrect), ConfigIssueCode::AutocorrectLinesSkipped, "17", "autocorrect.txt"},
        {Location(static_cast<IssueLocationKind>(17)), ConfigIssueCode::InvalidValue, "x", ".x"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(FormatIssueLocation(ConfigIssue(row.location, row.code, row.key, "")), row.expected);
    }
}

TEST(ConfigIssue, ShortTexts) {
    // The constructor has no parameters for the second action, so this fills them in on its
    // by-value copy and returns it for use inside the table. An empty group goes with texts that
    // name the action alone ('B'), a set one with texts that name both ('G2'/'B').
    const auto withOthers = [](ConfigIssue issue, std::string group, std::string action) {
        issue.other_group_id = std::move(group);
        issue.other_action_id = std::move(action);
        return issue;
    };
    const IssueLocation general = Location(IssueLocationKind::General);
    const IssueLocation action = Location(IssueLocationKind::Action, "G1", "A");
    // The value's meaning depends on the code: the rejected text for InvalidValue, the number of
    // profiles left for ProfilesRemoved, the count of skipped lines for AutocorrectLinesSkipped.
    // The '{other_action}' row proves that a value which looks like a placeholder is printed as it
    // stands, and code 42 that an unknown code still yields a text.
    const struct {
        ConfigIssue issue;
        std::string_view expected;
    } kCases[] = {
        {ConfigIssue(general, ConfigIssueCode::InvalidValue, "theme", "Dark"),
         "general.theme: 'Dark' isn't a valid value, the default is used"},
        {ConfigIssue(Location(IssueLocationKind::ExclusionZone, {}, "2"), ConfigIssueCode::InvalidValue, "anchor", "middle"),
         "exclusion_zones[2].anchor: 'middle' isn't a valid value, the default is used"},
        {ConfigIssue(general, ConfigIssueCode::InvalidEntryDropped, "draw_buttons", "key"),
         "general.draw_buttons: entry with 'key' isn't valid, dropped"},
        {ConfigIssue(Location(IssueLocationKind::Plugins), ConfigIssueCode::MissingValueDropped, "id", ""),
         "plugins.id: entry without it, dropped"},
        {ConfigIssue(Location(IssueLocationKind::GlobalEvent, {}, "load"), ConfigIssueCode::DuplicateGlobalEvent, "", ""),
         "global_events['load']: duplicate entry, ignored"},
        {ConfigIssue(Location(IssueLocationKind::GestureTrail), ConfigIssueCode::TrailColorAdjusted, "default_color_argb",
                     "#FFFF00FF"),
         "gesture_trail.default_color_argb: color #FFFF00FF is the transparency key, nudged"},
        {ConfigIssue(Location(IssueLocationKind::ApplicationGroup, "g"), ConfigIssueCode::ProfilesRemoved, "profile_ids", "2"),
         "application_groups['g'].profile_ids: profiles that no longer exist removed, 2 left"},
        {ConfigIssue(general, ConfigIssueCode::StopAllHotkeyInvalid, "stop_all_actions_hotkey", "shift+f9"),
         "general.stop_all_actions_hotkey: 'shift+f9' has no ctrl/alt/win, the default is used"},
        {withOthers(ConfigIssue(action, ConfigIssueCode::GestureTie, "triggers", ""), "", "B"),
         "application_groups['G1'].actions['A'].triggers: ties with action 'B', which never wins"},
        {withOthers(ConfigIssue(action, ConfigIssueCode::RegisteredAndUnregistered, "", "ctrl+f5"), "G2", "B"),
         "application_groups['G1'].actions['A']: 'ctrl+f5' is also unregistered on 'G2'/'B', both run"},
        {ConfigIssue(Location(IssueLocationKind::Autocorrect), ConfigIssueCode::AutocorrectLinesSkipped, "17", "3"),
         "autocorrect.txt: 3 line(s) skipped, the first at line 17"},
        {withOthers(ConfigIssue(action, ConfigIssueCode::GestureWheelModifierNeverRuns, "", "wheelup"), "", "W"),
         "application_groups['G1'].actions['A']: gesture trigger's wheel wheelup modifier never runs: the wheel trigger on "
         "'W' takes the press first"},
        {ConfigIssue(general, ConfigIssueCode::InvalidValue, "x", "{other_action}"),
         "general.x: '{other_action}' isn't a valid value, the default is used"},
        {ConfigIssue(Location(IssueLocationKind::Config), static_cast<ConfigIssueCode>(42), "", ""), "config: issue 42"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(FormatConfigIssue(row.issue), row.expected);
    }
}

// Long texts leave out the location, which is why several rows pass {} for it. The value "%2 and
// %1" must come out unchanged: filling the inserts one after another over the whole string would
// expand the marks inside the user's own text.
TEST(ConfigIssue, LongTextsFillTheirInsertsOnce) {
    ConfigIssue registered(Location(IssueLocationKind::Action, "G1", "A"), ConfigIssueCode::RegisteredAndUnregistered, "",
                           "ctrl+f5");
    registered.other_group_id = "G2";
    registered.other_action_id = "B";
    const struct {
        ConfigIssue issue;
        std::string_view expected;
    } kCases[] = {
        {ConfigIssue({}, ConfigIssueCode::InvalidValue, "k", "Dark"), "'Dark' isn't a valid value; the default is used instead."},
        {ConfigIssue({}, ConfigIssueCode::InvalidValue, "k", "%2 and %1"),
         "'%2 and %1' isn't a valid value; the default is used instead."},
        {registered, "'ctrl+f5' is Registered here and Unregistered on 'G2' / 'B'; both run for one press."},
        {ConfigIssue(Location(IssueLocationKind::Autocorrect), ConfigIssueCode::AutocorrectLinesSkipped, "17", "3"),
         "lines that can't be used as a correction were skipped: 3 in all, the first on line 17."},
        {ConfigIssue({}, static_cast<ConfigIssueCode>(42), "", ""), "problem code 42."},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.expected);
        // The long text is UTF-16 and the expected strings are UTF-8, so it is converted before
        // comparing.
        EXPECT_EQ(Narrow(ConfigIssueText(row.issue)), row.expected);
    }
}

// With both lists empty the callback must not run at all, not even with an empty text.
TEST(WarningsReport, NothingWithoutIssues) {
    int calls = 0;
    ReportWarnings({}, {}, [&](std::u16string_view) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(FormatWarningsReport({}, {}).empty());
}

TEST(WarningsReport, RepairsThenWarningsInOneCall) {
    const ConfigIssueList repairs = {
        ConfigIssue(Location(IssueLocationKind::GlobalEvent, {}, "load"), ConfigIssueCode::DuplicateGlobalEvent, "", ""),
        ConfigIssue(Location(IssueLocationKind::Autocorrect), ConfigIssueCode::AutocorrectLinesSkipped, "17", "3")};
    const ConfigIssueList warnings = {
        ConfigIssue(Location(IssueLocationKind::GlobalBeforeAfter), ConfigIssueCode::NothingToRun, "", "")};
    // The callback gets only a view, so the text is copied into a string that outlives the call.
    std::vector<std::u16string> printed;
    ReportWarnings(repairs, warnings, [&](std::u16string_view text) { printed.emplace_back(text); });
    // An ASSERT, because the next check reads printed[0] and must not run on an empty vector.
    ASSERT_EQ(printed.size(), 1u);
    // Repairs come before warnings, each list in its own order. After the heading, each line is
    // two spaces, the path, a colon and the long text, and the last one ends with a newline as
    // well.
    EXPECT_EQ(Narrow(printed[0]),
              "Vantrel: config.toml loaded with warnings:\n"
              "  global_events['load']: a second entry for this global event is ignored.\n"
              "  autocorrect.txt: lines that can't be used as a correction were skipped: 3 in all, the first on line 17.\n"
              "  global_before_after: this script is set but has nothing to run.\n");
}

}  // namespace
}  // namespace vn::config
