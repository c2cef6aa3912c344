/*
 * Checks the trip between the Settings record and its TOML text, both ways. Most reading cases
 * parse a TOML literal into a record that starts at its defaults, then compare the record, the
 * reported issues and the rewrite flag. Writing is checked on the table from WriteSettings and on
 * printed text. One large record, filled by NonDefaultSettings with the help of
 * AddNonDefaultGroups and EveryTriggerType, is printed, read back and printed again. A member left
 * at its default there gets little protection from that test, so new settings need a value in it.
 */
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "Settings/ActionSection.h"
#include "Settings/ConfigText.h"
#include "Settings/GestureAnnotation.h"
#include "Settings/SettingsDocument.h"
#include "Settings/TextExpansionCaseForms.h"

namespace vn::config {
namespace {

using testing::Describe;
using testing::ParseToml;

// Holds what ReadSettings hands back through its reference parameters. The record starts at its
// defaults, so a value the input omits or the reader refuses shows up as the default in a
// comparison.
struct ReadResult {
    Settings settings;
    ConfigIssueList issues;
    bool rewrite = false;
};

// Starts from a new record on each call, so nothing carries over between cases. A test that needs
// a record with earlier contents has to call ReadSettings itself.
ReadResult Read(const toml::table& document) {
    ReadResult result;
    ReadSettings(document, result.settings, result.issues, result.rewrite);
    return result;
}

ReadResult Read(std::string_view text) { return Read(ParseToml(text)); }

// Tables the writer puts out even for an untouched record. The golden test also erases these names
// to keep its expected text small.
constexpr std::string_view kSections[] = {"general", "hint_window", "gesture_trail", "display_message",
                                          "gesture_matching", "text_expansion", "autocorrect"};
// Top-level arrays that are written even when they hold nothing, as an empty array and not as a
// missing key.
constexpr std::string_view kArrays[] = {"gestures", "gesture_profiles", "application_groups", "exclusion_zones",
                                        "plugins", "snippets"};

TEST(SettingsDocument, DefaultRecordWritesTheFrame) {
    const toml::table document = WriteSettings(Settings{});
    for (const std::string_view section : kSections) {
        SCOPED_TRACE(section);
        ASSERT_TRUE(document[section].is_table());
        // The version is a TOML string; a number 1.0 would give no std::string value and fail
        // here.
        EXPECT_EQ(document[section]["schema_version"].value<std::string>(), "1.0");
    }
    for (const std::string_view array : kArrays) {
        SCOPED_TRACE(array);
        ASSERT_TRUE(document[array].is_array());
        EXPECT_TRUE(document[array].as_array()->empty());
    }
    // This array is never empty, unlike those in kArrays: it holds one entry per event kind.
    const toml::array* events = document["global_events"].as_array();
    ASSERT_TRUE(events);
    ASSERT_EQ(events->size(), 13u);
    // An entry's position equals the numeric value of its kind, so the index can be cast to get
    // the expected name. Reordering the enum or the written list breaks this.
    for (std::size_t kind = 0; kind < 13; ++kind) {
        const toml::table& event = *(*events)[kind].as_table();
        EXPECT_EQ(event["kind"].value<std::string>(), GlobalEventKindName(static_cast<GlobalEventKind>(kind)));
        EXPECT_EQ(event["schema_version"].value<std::string>(), "1.0");
    }
    // Optional keys are left out entirely while unset, not written as empty values.
    for (const std::string_view key : {"global_before_action", "global_after_action", "renderer_plugin", "renderer_styles",
                                       "button_styles", "renderer_shuffle"})
        EXPECT_FALSE(document.contains(key)) << key;
    // Of 20 possible top-level keys the 6 optional ones are absent. The 14 left are 7 sections, 6
    // arrays and global_events, so an unexpected extra key fails here even though no line names
    // it.
    EXPECT_EQ(document.size(), 20u - 6u);
}

TEST(SettingsDocument, PrintedFileStartsWithHeaderAndPlainValues) {
    const std::string text = FormatConfigText(Settings{});
    EXPECT_TRUE(text.starts_with(kConfigHeaderComment));
    // Cuts off the header comment so the next check sees the first line of real TOML. The view
    // points into text, which has to stay alive and unchanged.
    const std::string_view body = std::string_view(text).substr(kConfigHeaderComment.size());
    // Plain top-level values have to come before the first table header, because TOML would
    // otherwise count them as members of that table.
    EXPECT_TRUE(body.starts_with("application_groups = []\nexclusion_zones = []\ngesture_profiles = []\ngestures = []\n"
                                 "plugins = []\nsnippets = []\n\n[autocorrect]\n"))
        << body;
    // Tables are printed ahead of arrays of tables, so the events come after the last section
    // despite their name sorting earlier.
    EXPECT_LT(body.find("[text_expansion]"), body.find("[[global_events]]"));
    EXPECT_TRUE(text.ends_with("\n"));
}

// An empty document is not an error: the defaults stand and no issue is listed. The rewrite flag
// alone tells the caller that the file lacks content it should have.
TEST(SettingsDocument, EmptyDocumentKeepsDefaultsAndAsksForARewrite) {
    const ReadResult result = Read("");
    EXPECT_EQ(result.settings, Settings{});
    EXPECT_TRUE(result.issues.empty());
    EXPECT_TRUE(result.rewrite);
}

// Each row changes one thing in a complete default document. The record stays at its defaults in
// all rows, so what differs is the rewrite flag: losing general, text_expansion or global_events
// asks for a rewrite, while losing autocorrect or having a mistyped gestures does not.
TEST(SettingsDocument, MissingOrMistypedSections) {
    const std::string full = PrintTomlDocument(WriteSettings(Settings{}));
    const struct {
        std::string_view name;
        std::string_view dropped;  // a top-level key removed from the full document
        std::string_view extra;    // a line put before the document
        bool rewrite;
    } kCases[] = {
        {"complete", "", "", false},
        {"general missing", "general", "", true},
        {"general mistyped", "general", "general = 5\n", true},
        {"text_expansion missing", "text_expansion", "", true},
        {"autocorrect missing", "autocorrect", "", false},
        {"gestures mistyped", "gestures", "gestures = 'x'\n", false},
        {"global events missing", "global_events", "", true},
        {"unknown key and schema_version", "", "schema_version = '9'\nunknown = 1\n", false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        // Parsed again for each row, because the row then edits the table in place.
        toml::table document = ParseToml(full);
        // An empty name means that the row removes nothing.
        if (!row.dropped.empty()) document.erase(row.dropped);
        const toml::table extra = ParseToml(row.extra);
        // The extra text is parsed on its own and its keys are set in the full table, so 'general
        // = 5' stands in for the erased section without a duplicate-key error from the parser.
        for (const auto& [key, value] : extra) document.insert_or_assign(key.str(), value);
        const ReadResult result = Read(document);
        // A section of the wrong type counts as a missing one: defaults, and no issue.
        EXPECT_EQ(result.settings, Settings{});
        EXPECT_TRUE(result.issues.empty()) << ::testing::PrintToString(Describe(result.issues));
        EXPECT_EQ(result.rewrite, row.rewrite);
    }
}

// The entries are deliberately out of order, repeated, misnamed or incomplete. The reader must
// still produce one event per kind, sorted by kind, and report the bad entries in the order in
// which the document gives them.
TEST(SettingsDocument, GlobalEventsAreAssembledInKindOrder) {
    const ReadResult result = Read(R"(
        [[global_events]]
        kind = 'no_match'
        enabled = true
        [[global_events]]
        kind = 'load'
        consume_event = 1
        script = { engine = 'script', script_body = 'first' }
        [[global_events]]
        kind = 'load'
        enabled = true
        script = { engine = 'script', script_body = 'second' }
        [[global_events]]
        kind = 'Load'
        [[global_events]]
        enabled = true
        [[global_events]]
        kind = 'wheel_vertical'
        wheel_throttle_ms = -5
        [[global_events]]
        kind = 'wheel_horizontal'
        wheel_throttle_ms = 250.0
        [[global_events]]
        kind = 'mouse_x1'
        wheel_throttle_ms = nan
    )");
    ASSERT_EQ(result.settings.global_events.size(), 13u);
    for (std::size_t kind = 0; kind < 13; ++kind)
        EXPECT_EQ(static_cast<std::size_t>(result.settings.global_events[kind].kind), kind);
    const auto& events = result.settings.global_events;
    // no_match comes first in the input but belongs at index 12, so entries are placed by kind and
    // not by position.
    EXPECT_TRUE(events[12].enabled);
    EXPECT_FALSE(events[7].enabled);  // the first load entry wins
    // The integer 1 is accepted as true for a flag.
    EXPECT_TRUE(events[7].consume_event);
    EXPECT_EQ(events[7].body.script_body, "first");
    // A negative throttle leaves 0 and is reported; nan on mouse_x1 ends the same way. The
    // whole-valued float 250.0 is accepted as 250 without an issue.
    EXPECT_EQ(events[5].wheel_throttle_ms, 0u);
    EXPECT_EQ(events[6].wheel_throttle_ms, 250u);
    EXPECT_EQ(events[3].wheel_throttle_ms, 0u);
    // Kind names are case-sensitive, so 'Load' is refused. An entry with an unknown or missing
    // kind is reported under an empty name, since there is no valid kind to name it by.
    EXPECT_EQ(Describe(result.issues),
              (std::vector<std::string>{"9@global_events['load']=", "2@global_events[''].kind=Load",
                                        "3@global_events[''].kind=",
                                        "1@global_events['wheel_vertical'].wheel_throttle_ms=-5",
                                        "1@global_events['mouse_x1'].wheel_throttle_ms=nan"}));
    EXPECT_EQ(FormatConfigIssue(result.issues[0]), "global_events['load']: duplicate entry, ignored");
    EXPECT_TRUE(result.rewrite);  // kinds without an entry got their defaults
}

// Calls ReadSettings directly to start from a record that was already changed and is one event
// short. The reader must rebuild the whole list, not patch the entries that the document mentions.
TEST(SettingsDocument, GlobalEventsReplaceWhatTheRecordHeld) {
    ReadResult result;
    result.settings.global_events[2].enabled = true;
    // Leaves 12 events, so the size check below proves that the missing last one was restored.
    result.settings.global_events.pop_back();
    ReadSettings(ParseToml("[[global_events]]\nkind = 'release'\nenabled = true\n"), result.settings, result.issues,
                 result.rewrite);
    ASSERT_EQ(result.settings.global_events.size(), 13u);
    // The document says nothing about kind 2, so its earlier true must fall back to the default
    // and not linger.
    EXPECT_FALSE(result.settings.global_events[2].enabled);
    EXPECT_TRUE(result.settings.global_events[11].enabled);
}

TEST(SettingsDocument, RendererMaps) {
    const ReadResult result = Read(R"(
        renderer_plugin = 'A'
        [renderer_styles]
        a = 0
        b = 4294967295
        c = 7.0
        d = 7.5
        e = true
        f = '3'
        g = 4294967296
        h = nan
        [renderer_shuffle]
        p = [3, 3, 0, 4294967295, 5, 2.0, 'x', inf]
        q = []
        r = 'x'
        s = [0]
        [button_styles]
        left = { trail = 'none', style = 9 }
        right = { trail = 'style', renderer = '', style = 3 }
        middle = { trail = 'Style' }
        x1 = { trail = 'style', renderer = 'A', style = 0 }
        x2 = { trail = 'style', renderer = 'A', style = 12 }
        key = { trail = 'classic' }
        pen = { trail = 'classic' }
    )");
    EXPECT_EQ(result.settings.renderer_plugin, "A");
    // Kept are b, the largest 32-bit value, c, a whole-valued float, and e, where true becomes 1.
    // Dropped are 0, 7.5, the string, nan, and 4294967296, which is one past the 32-bit range.
    EXPECT_EQ(result.settings.renderer_styles,
              (std::map<std::string, std::uint32_t, std::less<>>{{"b", 4294967295u}, {"c", 7}, {"e", 1}}));
    // From p the repeated 3, the 0, the string and inf are dropped, and 2.0 becomes 2; first-seen
    // order is kept. 4294967295 goes too, although renderer_styles accepts it, because it is
    // kShuffleStyleId and not a style to pick. Lists with nothing left, such as q and s, get no
    // entry.
    EXPECT_EQ(result.settings.renderer_shuffle,
              (std::map<std::string, std::vector<std::uint32_t>, std::less<>>{{"p", {3, 5, 2}}}));
    // With trail 'none' the style 9 is discarded, so left is stored with 0. A 'style' entry needs
    // both a renderer and a non-zero style, which rules out right and x1. 'Style' fails on its
    // capital letter, and key and pen give no entry even with a valid trail name.
    EXPECT_EQ(result.settings.button_styles,
              (std::map<ButtonNumber, ButtonStyle>{{kButtonLeft, {TrailMode::None, "", 0}},
                                                   {kButtonX2, {TrailMode::Style, "A", 12}}}));
    // Values refused in these maps are dropped silently, unlike the bad numbers in events and
    // action bodies.
    EXPECT_TRUE(result.issues.empty());
}

TEST(SettingsDocument, ShuffleListsKeepTheFirst256Ids) {
    std::string text = "[renderer_shuffle]\np = [";
    // Counts from 1 because an id of 0 would be dropped and shift the result. The comma left after
    // the last number is valid in a TOML array.
    for (int id = 1; id <= 300; ++id) text += std::to_string(id) + ", ";
    text += "]\n";
    const ReadResult result = Read(text);
    const auto& list = result.settings.renderer_shuffle.at("p");
    ASSERT_EQ(list.size(), 256u);
    EXPECT_EQ(list.front(), 1u);
    EXPECT_EQ(list.back(), 256u);
}

// The writer filters as well: it puts out only the members that matter for the trail mode,
// whatever else the record holds.
TEST(SettingsDocument, RendererMapsAreWrittenOnlyWhenSet) {
    Settings settings;
    settings.renderer_plugin = "A";
    settings.renderer_styles = {{"A", 7}, {"B", kShuffleStyleId}};
    settings.renderer_shuffle = {{"A", {4, 2}}};
    // The key entry carries a renderer and a style that its None mode does not use. The middle
    // entry holds a mode outside the enum, which must come out as 'classic' and not as an
    // unreadable name.
    settings.button_styles = {{kButtonRight, {TrailMode::Style, "A", 3}},
                              {kButtonKey, {TrailMode::None, "ignored", 5}},
                              {kButtonMiddle, {static_cast<TrailMode>(7), "A", 3}}};
    const toml::table document = WriteSettings(settings);
    EXPECT_EQ(document["renderer_plugin"].value<std::string>(), "A");
    // The shuffle marker is written as the plain number 4294967295, which needs a 64-bit read
    // because TOML integers are signed.
    EXPECT_EQ(document["renderer_styles"]["B"].value<std::int64_t>(), 4294967295);
    EXPECT_EQ(document["renderer_shuffle"]["A"][1].value<std::int64_t>(), 2);
    EXPECT_EQ(document["button_styles"]["right"]["trail"].value<std::string>(), "style");
    EXPECT_EQ(document["button_styles"]["right"]["renderer"].value<std::string>(), "A");
    EXPECT_EQ(document["button_styles"]["right"]["style"].value<std::int64_t>(), 3);
    EXPECT_EQ(document["button_styles"]["key"]["trail"].value<std::string>(), "none");
    EXPECT_FALSE(document["button_styles"]["key"]["style"]);
    EXPECT_EQ(document["button_styles"]["middle"]["trail"].value<std::string>(), "classic");
    EXPECT_FALSE(document["button_styles"]["middle"]["renderer"]);
    // The keys of these two tables are renderer and button names, so a schema_version among them
    // would look like one more name.
    EXPECT_FALSE(document["renderer_styles"]["schema_version"]);
    EXPECT_FALSE(document["button_styles"]["schema_version"]);
}

// A refused timeout leaves the optional unset and is reported with its before or after path; the
// rest of the body is still read. The second body uses the general 'body' key, which lands in
// ahk_body because the engine is 'ahk'.
TEST(SettingsDocument, GlobalBeforeAndAfterBodies) {
    const ReadResult result = Read(R"(
        [global_before_action]
        engine = 'script'
        script_body = 'Print(1)'
        plugin_timeout_ms = -1
        schema_version = '1.0'
        [global_after_action]
        engine = 'ahk'
        body = 'MsgBox'
        plugin_timeout_ms = nan
    )");
    ASSERT_TRUE(result.settings.global_before_action);
    EXPECT_EQ(result.settings.global_before_action->script_body, "Print(1)");
    EXPECT_FALSE(result.settings.global_before_action->plugin_timeout_ms);
    ASSERT_TRUE(result.settings.global_after_action);
    EXPECT_EQ(result.settings.global_after_action->ahk_body, "MsgBox");
    EXPECT_EQ(Describe(result.issues),
              (std::vector<std::string>{"1@global_before_after.before.plugin_timeout_ms=-1",
                                        "1@global_before_after.after.plugin_timeout_ms=nan"}));

    // A value that is not a table leaves the action unset, so no empty body is created.
    const ReadResult notTables = Read("global_before_action = 'x'\nglobal_after_action = []\n");
    EXPECT_FALSE(notTables.settings.global_before_action);
    EXPECT_FALSE(notTables.settings.global_after_action);
}

// Each row is a body table, the record it must give and its issues. Numbers out of range are
// reported, while values of the wrong type, such as a string timeout or a numeric engine, are
// ignored without an issue.
TEST(ActionBodyTables, Reading) {
    // The general 'body' key fills the script text only when script_body is absent; when both are
    // given, script_body wins.
    ActionBody legacyScript = MakeActionBody("script", "legacy");
    ActionBody scriptWins = MakeActionBody("script", "kept");
    ActionBody plugins;
    // A string key ending in _body that is not a built-in one is stored under the part before the
    // suffix, with its case kept: 'Synth_body' gives "Synth". A bare '_body' has no name to store
    // under and number_body is not a string, so both are skipped.
    plugins.plugin_bodies = {{"midi", "m"}, {"Synth", "s"}};
    plugins.steps_body = "steps";
    ActionBody noWait;
    noWait.ahk_wait = false;
    // Zero is a real timeout, distinct from leaving the value unset.
    noWait.plugin_timeout_ms = 0;
    ActionBody maxTimeout;
    // The largest accepted timeout; the row with 2147483648 is one more and is refused. The same
    // row shows that ahk_wait = 0.0 leaves the default, while the integer 0 in the row above it
    // turns waiting off.
    maxTimeout.plugin_timeout_ms = 2147483647;
    ActionBody midiOnly;
    // A plugin engine does not take the general 'body' key, so the text is dropped and only the
    // engine name is kept.
    midiOnly.engine = "midi";
    const struct {
        std::string_view toml;
        ActionBody expected;
        std::vector<std::string> issues;
    } kCases[] = {
        {"engine = 'script'\nbody = 'legacy'", legacyScript, {}},
        {"engine = 'script'\nbody = 'legacy'\nscript_body = 'kept'", scriptWins, {}},
        {"midi_body = 'm'\nSynth_body = 's'\nsteps_body = 'steps'\n_body = 'x'\nnumber_body = 5", plugins, {}},
        {"ahk_wait = 0\nplugin_timeout_ms = 0", noWait, {}},
        {"ahk_wait = 0.0\nplugin_timeout_ms = 2147483647", maxTimeout, {}},
        {"plugin_timeout_ms = 2147483648", {}, {"1@global_before_after.before.plugin_timeout_ms=2147483648"}},
        {"plugin_timeout_ms = -1", {}, {"1@global_before_after.before.plugin_timeout_ms=-1"}},
        {"plugin_timeout_ms = 'x'\nengine = 1", {}, {}},
        {"engine = 'midi'\nbody = 'not for plugins'", midiOnly, {}},
    };
    // The trailing dot lets the reader append the member name, giving paths such as
    // global_before_after.before.plugin_timeout_ms.
    const IssueLocation location{IssueLocationKind::GlobalBeforeAfter, {}, {}, "before."};
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        ActionBody body;
        ConfigIssueList issues;
        ReadActionBody(ParseToml(row.toml), body, issues, location);
        EXPECT_EQ(body, row.expected);
        EXPECT_EQ(Describe(issues), row.issues);
    }
}

// ---- Application groups, actions and triggers -------------------------------------------------------
// Every trigger type, every engine, both reference modes that carry a body, and action ids that repeat
// with comments of their own. Each value is one a read can give (a one-press sequence repeats its
// button, a chord completed by a key times "after", case forms are those the reader builds).
std::vector<Trigger> EveryTriggerType() {
    std::vector<Trigger> triggers(9);
    Trigger& hotkey = triggers[0];
    hotkey.hotkey = {kModifierCtrl | kModifierWin, 0x1FF, HotkeyMode::Unregistered, true,
                     ModifierHandling::ReleaseAndRestore};
    Trigger& gesture = triggers[1];
    gesture.type = TriggerType::Gesture;
    gesture.gesture_id = "g1";
    gesture.gesture_modifiers = kModifierShift | kModifierWheelUp | kModifierMouseX2;
    gesture.gesture_timing = TriggerTiming::After;
    gesture.gesture_button = kButtonKey;
    // The repeated cell must survive: region cells are an ordered list, not a set.
    gesture.region_cells = {{1, 255}, {3, 2}, {3, 2}};
    gesture.gesture_modifier_handling = ModifierHandling::LeaveHeld;
    Trigger& onePress = triggers[2];
    onePress.type = TriggerType::MouseSequence;
    onePress.first_press = onePress.second_press = kButtonMiddle;
    onePress.two_presses = false;
    onePress.sequence_modifiers = kModifierAlt;
    onePress.sequence_modifier_handling = ModifierHandling::LeaveHeld;
    Trigger& expansion = triggers[3];
    expansion.type = TriggerType::TextExpansion;
    expansion.text_expansion = {"\u00e9t\u00e9 'q'", false, true, nullptr};
    // The comparison needs the same forms that the reader builds from the text, so the UTF-16
    // literal here must spell exactly what the UTF-8 literal above does. Change both together.
    expansion.text_expansion.case_forms =
        std::make_shared<const TextExpansionCaseForms>(BuildTextExpansionCaseForms(u"\u00e9t\u00e9 'q'"));
    Trigger& wheel = triggers[4];
    wheel.type = TriggerType::Wheel;
    wheel.wheel_direction = WheelDirection::Right;
    wheel.wheel_gesture_id = "g2";
    wheel.wheel_button = kButtonX1;
    wheel.wheel_modifiers = kModifierCtrl;
    Trigger& keyChord = triggers[5];
    keyChord.type = TriggerType::Chord;
    keyChord.chord_held_button = kButtonRight;
    keyChord.chord_key = 0x5D;
    keyChord.chord_modifiers = kModifierShift;
    keyChord.chord_modifier_handling = ModifierHandling::LeaveHeld;
    Trigger& buttonChord = triggers[6];
    buttonChord.type = TriggerType::Chord;
    buttonChord.chord_button = kButtonX2;
    buttonChord.chord_timing = TriggerTiming::Either;
    Trigger& plugin = triggers[7];
    plugin.type = TriggerType::PluginEvent;
    plugin.plugin_source = "Midi2";
    plugin.plugin_event = "note_on_2";
    Trigger& twoPresses = triggers[8];
    twoPresses.type = TriggerType::MouseSequence;
    twoPresses.first_press = kButtonX2;
    twoPresses.second_press = kButtonLeft;
    return triggers;
}

// Replaces the groups and action comments of the record. One group is changed almost throughout,
// and a second, global one stays close to the defaults, so both full and sparse groups make the
// round trip.
void AddNonDefaultGroups(Settings& settings) {
    ApplicationGroup browsers;
    browsers.id = "browsers";
    browsers.name = "Web \"browsers\"";
    browsers.enabled = false;
    // Six match types, with texts full of quotes, backslashes and pattern characters that must
    // come back unescaped and unchanged.
    browsers.qualifiers = {{QualifierKind::ExecutableName, MatchType::Exact, "chrome.exe", false},
                           {QualifierKind::ExecutablePath, MatchType::StartsWith, "C:\\Program Files\\", true},
                           {QualifierKind::WindowClassName, MatchType::EndsWith, "_WidgetWin_1", false},
                           {QualifierKind::WindowTitle, MatchType::Contains, " - Mail", true},
                           {QualifierKind::WindowTitle, MatchType::Wildcard, "* - Firefox?", false},
                           {QualifierKind::WindowTitle, MatchType::Regex, "^(?i)inbox \\(\\d+\\)", true}};
    browsers.qualifier_match_mode = QualifierMatchMode::Any;
    browsers.bubble_up_to_global = false;
    browsers.is_ignored = true;
    browsers.ignore_only_when_fullscreen = true;
    browsers.gestures_enabled = false;
    browsers.hotkeys_enabled = false;
    browsers.mouse_buttons_draw = false;
    // The empty and the repeated id must both survive, so the reader may neither filter nor
    // deduplicate this list.
    browsers.profile_ids = {"work", "", "work"};
    browsers.auto_disable_while_focused = true;
    browsers.cancel_timeout_ms = 4294967295u;
    browsers.region_layout = {true, 3, 255};
    // The text looks like a TOML table header. It must stay inside its string and not become part
    // of the document's structure.
    browsers.before = {ScriptReferenceMode::Explicit, MakeActionBody("steps", "[[steps]]\nkind = 'wait'\n")};
    browsers.before.body.plugin_bodies["midi"] = "kept while steps run";
    // A mode of None does not discard the body. The text contains three single quotes in a row,
    // which a TOML literal string cannot hold, so the writer has to fall back to an escaped form.
    browsers.after = {ScriptReferenceMode::None, MakeActionBody("ahk", "MsgBox '''after'''\n")};
    browsers.after.body.ahk_wait = false;

    Action all;
    all.id = "all";
    all.name = "Every trigger";
    all.category = "Tests";
    all.enabled = false;
    all.triggers = EveryTriggerType();
    // TOML drops a line break that directly follows an opening multi-line delimiter, so the
    // leading one here survives only if the writer allows for that. The last line resembles a
    // gesture reference and must not gain an annotation inside the script.
    all.body = MakeActionBody("script", "\nPrint(\"x\")\n  gesture = 'g1'\n");
    all.note = "line 1\nline 2";
    all.profile_ids = {"work", ""};
    Action ahk;
    ahk.id = "twice";
    ahk.name = "First of two";
    ahk.body = MakeActionBody("ahk", "Run notepad");
    ahk.body.ahk_wait = false;
    Action plugin;
    plugin.id = "twice";
    plugin.name = "Second of two";
    plugin.body = MakeActionBody("Synth", "play C4");
    plugin.body.plugin_timeout_ms = 0;
    Action steps;
    steps.id = "twice";
    steps.name = "Third of two";
    steps.body = MakeActionBody("steps", "[[steps]]\n");
    // Three actions share the id "twice", so neither reader nor writer may use the id as a unique
    // key.
    browsers.actions = {all, ahk, plugin, steps};

    ApplicationGroup global;
    global.id = "global";
    global.name = "";
    global.is_global = true;
    global.before.mode = ScriptReferenceMode::None;
    Action empty;
    empty.id = "empty";
    global.actions = {empty};

    settings.application_groups = {browsers, global};
    // Comments for a repeated id are matched by order. The empty one holds the place of the first
    // "twice", which keeps the next two with the second and third actions.
    settings.action_comments = {{"browsers", "all", "why:\n  because"},
                                {"browsers", "twice", ""},
                                {"browsers", "twice", "the second 'twice'"},
                                {"browsers", "twice", "the third"},
                                {"global", "empty", "nothing here"}};
}

// A record whose frame-owned members all differ from the defaults. The sections that plug into the
// frame add their own non-default values here as they land.
Settings NonDefaultSettings() {
    Settings settings;
    ActionBody before = MakeActionBody("script", "\nPrint('a ''' b')\ngesture = 'g1'\n  gesture = \"g1\"\n");
    // A carriage return, a tab and a backslash before a line break would be altered by a careless
    // multi-line string: TOML treats a backslash at a line end as a continuation and swallows the
    // break.
    before.ahk_body = "MsgBox \"hi\"\r\n\tExitApp\\\n";
    before.steps_body = "[[steps]]\nkind = 'wait'\n";
    // Texts ending in quotes run into the closing delimiter, so they test the choice between
    // literal and escaped strings.
    before.plugin_bodies = {{"midi", "note = 'C4'\n''"}, {"Synth", "x'''"}};
    before.plugin_timeout_ms = 2500;
    before.ahk_wait = false;
    settings.global_before_action = std::move(before);
    // An action with empty text must come back as present and empty, not as unset.
    settings.global_after_action = MakeActionBody("steps", "");
    GlobalEvent& load = settings.global_events[7];
    load.enabled = true;
    load.consume_event = true;
    load.wheel_throttle_ms = 4294967295u;
    load.body = MakeActionBody("ahk", "line 1\nline 2 ends with a quote'");
    settings.global_events[5].wheel_throttle_ms = 16;
    settings.renderer_plugin = "Glow.Renderer";
    // The dot, the space and the empty name cannot stand in a bare TOML key. Unquoted,
    // "Glow.Renderer" would read as a table inside a table.
    settings.renderer_styles = {{"Glow.Renderer", kShuffleStyleId}, {"other one", 1}, {"", 7}};
    settings.button_styles = {{kButtonLeft, {TrailMode::None, "", 0}},
                              {kButtonX1, {TrailMode::Style, "Glow.Renderer", 42}},
                              {kButtonX2, {TrailMode::Classic, "", 0}}};
    // 4294967294 is the largest id that a shuffle list keeps, one below the shuffle marker.
    settings.renderer_shuffle = {{"Glow.Renderer", {9, 3, 4294967294u}}, {"\u00e9t\u00e9", {1}}};

    // --- Presentation, exclusion zones, plugins and snippets ---
    HintWindowSettings& hint = settings.hint_window;
    hint.enabled = false;
    hint.position = HintPosition::Custom;
    hint.monitor = HintMonitor::PrimaryMonitor;
    // Written as a subtraction because 2147483648 does not fit an int, so negating it directly
    // would not give an int constant.
    hint.custom_offset_x = -2147483647 - 1;
    hint.custom_offset_y = 2147483647;
    hint.follow_cursor_padding_px = -3;
    // 0.3 has no exact binary form, so the printed digits must be enough to read back the very
    // same double.
    hint.opacity = 0.3;
    hint.background_color_argb = 0x00000000;
    // The emoji takes two UTF-16 units but four UTF-8 bytes, which checks the conversion in both
    // directions.
    hint.group_label = {u"Caf\u00e9 \U0001F600", 4294967295u, true, true, 0x01020304};
    hint.action_label = {u"", 0, false, true, 0xFFFFFFFF};
    hint.note_label = {u"Mono 'quoted' \"name\"", 1, true, false, 0x80FF00FF};
    hint.min_evaluation_time_ms = 4294967295u;
    hint.min_evaluation_distance_px = -24;
    hint.min_points_before_show = 3;
    hint.show_delay_ms = 120;
    hint.keep_after_release_ms = 2000;
    settings.display_message.owner = PresentationOwner::Disabled;
    GestureTrailSettings& trail = settings.gesture_trail;
    trail.draw_owner = PresentationOwner::Plugin;
    trail.hint_owner = PresentationOwner::Plugin;
    trail.lower_surface_when_idle = true;
    trail.min_draw_distance_px = -8;
    trail.line_width_px = 0;
    trail.max_visible_length_px = 2147483647;
    trail.default_color_argb = 0x80FF00FE;
    // The X2 button appears twice with different colours. Both entries and their order must
    // survive, so this list may not be turned into a map.
    trail.colors_by_button = {{kButtonX2, 0x00000000}, {kButtonLeft, 0xFFFFFFFF}, {kButtonX2, 0x12345678}};
    trail.widths_by_button = {{kButtonMiddle, 2147483647}, {kButtonRight, 1}};
    trail.opacity = 0.05;
    ExclusionZone zone;
    zone.description = "Drawing canvas\n\u00e9";
    zone.active = false;
    zone.left = -2147483647 - 1;
    zone.top = -5;
    zone.right = 2147483647;
    zone.bottom = 900;
    zone.anchor = ZoneAnchor::RelativeToWindow;
    zone.left_mode = ZoneEdgeMode::Scale;
    zone.width_mode = ZoneSizeMode::FixedEdge;
    zone.height_mode = ZoneSizeMode::Scale;
    zone.vertical_wheel = true;
    zone.buttons = {kButtonKey, kButtonRight, kButtonRight};
    // The second zone is untouched, which shows that a zone with only defaults is still written
    // and counted.
    settings.exclusion_zones = {zone, ExclusionZone{}};
    PluginRegistration glow;
    glow.id = "0a1b2c3d-0000-4000-8000-00000000abcd";
    glow.display_name = u"Gl\u00f6w \U0001F600";
    glow.exe_path = u"plugins\\Glow\\Glow.exe";
    glow.channel_name = u"GlowChannel";
    glow.enabled = false;
    glow.auto_disabled_due_to_failure = true;
    glow.builtin_prefix = "Glow";
    glow.engine_key = "glowscript";
    glow.allow_engine_callbacks = true;
    glow.last_known_claims = 4294967295u;
    PluginRegistration plain;
    plain.id = "p";
    plain.exe_path = u"C:\\p.exe";
    plain.channel_name = u"p";
    settings.plugins = {glow, plain};
    Snippet greeting{"s1", "Greeting", "Text", MakeActionBody("script", "Send('hi')\ngesture = 'g1'\n")};
    greeting.body.plugin_bodies = {{"glowscript", "draw()"}};
    // Names may repeat and be empty, and the last snippet has an engine but no text, so none of
    // these may be used to skip an entry.
    settings.snippets = {greeting, Snippet{"s2", "", "", {}}, Snippet{"s3", "Greeting", "", MakeActionBody("ahk", "")}};
    // --- general, gesture_matching, text_expansion, autocorrect, gestures, gesture_profiles ---
    GeneralSettings& general = settings.general;
    general.culture_override = "de-DE";
    general.ignore_modifier_keys = kModifierShift | kModifierAlt;
    general.allow_set_foreground_lock_timeout = false;
    general.splash_display_duration_ms = 4294967295u;
    general.theme = Theme::Dark;
    general.system_message_action = MessageAction::OpenConsole;
    general.user_message_action = MessageAction::ShowMessageBox;
    general.draw_buttons = {kButtonX2, kButtonLeft, kButtonX2};
    general.draw_key = 0x91;  // scroll_lock
    general.min_gesture_movement_px = -2147483647 - 1;
    general.combination_only_buttons = {kButtonMiddle};
    general.combination_hand_back_px = 200;
    // Clears a timeout that is set by default. The saved text has to record that it is off,
    // because a reader that just finds nothing would restore the default.
    general.cancel_timeout_ms.reset();
    general.reset_cancel_timeout_on_input = false;
    general.max_capture_duration_ms = 0;
    general.wheel_modifier_window_ms = 1;
    general.tap_sequences_enabled = true;
    general.tap_sequence_window_ms = 1000;
    general.complete_swallowed_key_ups_after_capture = false;
    general.disable_global_action_bubbling = true;
    general.cache_window_executables = false;
    general.load_script_timeout_ms = 11;
    general.unload_script_timeout_ms = 12;
    general.password_cache_seconds = 0;
    general.before_after_action_timeout_ms = 13;
    general.stop_all_actions_hotkey.enabled = false;
    general.max_concurrent_script_executions = 1;
    general.consume_physical_input_max_seconds = 86400;
    general.macro_replay_speed_percent = 250;
    general.macro_replay_move_step_interval = 3;
    general.macro_replay_window_wait_ms = 14;
    general.macro_recordings_retention_count = 0;
    general.macro_recording_start_confirmation_enabled = false;
    general.macro_recording_start_confirmation_delay_ms = 0;
    general.macro_recording_stop_toast_enabled = false;
    general.engine_ui_font_family = u"";
    general.engine_ui_font_size_pt = 0;
    general.engine_edit_font_family = u"Caf\u00e9 \U0001F600 'Mono'";
    general.engine_edit_font_size_pt = 40;
    general.diagnostic_console_max_lines = 0;
    general.diagnostic_console_trim_working_set_on_close = false;
    general.activate_window_below_mouse_on_match = false;
    general.send_keys_for_app_commands = true;
    general.ahk_enabled = true;
    general.ahk_executable_path = u"C:\\Program Files\\AutoHotkey\\v2\\AutoHotkey64.exe";
    general.toast_notifications_enabled = false;
    general.max_plugin_command_queue_size = 0;
    general.plugin_call_timeout_ms = 2147483647;
    general.max_plugin_calls_in_flight = 1;
    general.type_text_inter_char_delay_ms = 0;
    general.seed_version = 4294967295u;

    // The tiny 1e-300 has to survive in full, without being rounded to zero by a fixed number of
    // decimals.
    settings.gesture_matching = {0, -0.1, VariantScoring::AverageVariants, 1e-300};
    // Filled by position, so adding or reordering members of this struct silently changes which
    // switch gets which value.
    settings.text_expansion = {false, false, false, false, false, true};
    AutocorrectSettings& autocorrect = settings.autocorrect;
    autocorrect.enabled = true;
    autocorrect.follow_case = false;
    autocorrect.undo_with_backspace = false;
    autocorrect.undo_keeps_ending = true;
    autocorrect.correct_at_enter = false;
    autocorrect.correct_at_tab = false;
    autocorrect.correct_after_caret_move = true;
    autocorrect.use_clipboard = true;
    autocorrect.restore_clipboard = false;
    autocorrect.clipboard_restore_delay_ms = 5000;
    // Not in alphabetical order on purpose of the comparison: the list must come back in the order
    // given.
    autocorrect.excluded_apps = {"notepad.exe", "\u00e9diteur.exe", "KeePass.exe"};

    // Two gestures share the id "g1" and the second has no patterns at all; neither may be merged
    // or skipped. The points reach both ends of the int range.
    settings.gestures = {
        GestureDefinition{"g1", "Swipe \"up\"\tthen 'left'", {{{0, 0}, {-5, 2147483647}}, {{-2147483647 - 1, 3}}},
                          {MultiPointPattern{{{{1, 1}}, {{2, 2}, {3, 3}}}}}},
        GestureDefinition{"g1", "", {}, {}},
        GestureDefinition{"circle", "Circle\nsecond line", {{{7, 8}}}, {}},
    };
    settings.gesture_profiles = {{"work", "Work \u00e9"}, {"home", ""}, {"work", "again"}};
    // --- application groups, actions and triggers ---
    AddNonDefaultGroups(settings);
    return settings;
}

TEST(SettingsDocument, WriteThenReadGivesAnEqualRecord) {
    const Settings original = NonDefaultSettings();
    const std::string first = FormatConfigText(original);
    const ReadResult read = Read(first);
    // Compared with the original and not just with a second print, since a member the writer
    // forgets would be missing from both prints and still match.
    EXPECT_EQ(read.settings, original);
    EXPECT_TRUE(read.issues.empty()) << ::testing::PrintToString(Describe(read.issues));
    EXPECT_FALSE(read.rewrite);
    // The second round prints the same bytes.
    EXPECT_EQ(FormatConfigText(read.settings), first);
}

// Found by the fuzz target: a renderer named by tabs alone, or a plugin engine key holding a quote,
// used to be printed as a bare key, and the saved file did not read back.
TEST(SettingsDocument, KeysThatNeedQuotesSurviveASave) {
    const ReadResult first = Read(R"(
        [renderer_styles]
        "\t\t\t" = 8
        "a'b" = 9
        [[application_groups]]
        id = "it's"
        actions = [{ id = "x\ny", script = { engine = "it's", "it's_body" = 'Run', "\t_body" = 'tab' } }]
    )");
    // The escapes sit in a C++ raw string, so TOML decodes them: the key is three real tab
    // characters.
    EXPECT_EQ(first.settings.renderer_styles.at("\t\t\t"), 8u);
    ASSERT_EQ(first.settings.application_groups.size(), 1u);
    // The engine name selects the matching "it's_body" entry, which shows that a quote inside the
    // key did not break the lookup.
    EXPECT_EQ(first.settings.application_groups[0].actions.at(0).body.SelectedText(), "Run");
    const std::string saved = FormatConfigText(first.settings);
    const ReadResult second = Read(saved);
    EXPECT_EQ(second.settings, first.settings) << saved;
    EXPECT_TRUE(second.issues.empty());
    EXPECT_EQ(FormatConfigText(second.settings), saved);
}

// The frame's own part of the printed document for a small record: top-level plain values first, then
// tables, then arrays of tables, each group in byte order; literal strings where the text allows.
TEST(SettingsDocument, GoldenPrintedFrame) {
    // Only a few optional members are set, so the expected text stays short enough to compare
    // whole.
    Settings settings;
    settings.renderer_plugin = "Glow";
    settings.renderer_styles = {{"Glow", 4}};
    settings.button_styles = {{kButtonRight, {TrailMode::Style, "Glow", 4}}};
    settings.renderer_shuffle = {{"Glow", {1, 2}}};
    settings.global_after_action = MakeActionBody("script", "Print(\"done\")\ngesture = 'g1'");
    toml::table document = WriteSettings(settings);
    // Removes the large default sections, so a new setting in one of them does not change the
    // expected text here.
    for (const std::string_view section : kSections) document.erase(section);
    document.erase("global_events");
    // Prints and annotates directly, without FormatConfigText, so the result has neither the
    // header comment nor a final line break. Gesture g1 is passed in by name to show that the
    // look-alike line inside the script stays unannotated.
    const std::string text =
        AnnotateGestureReferences(PrintTomlDocument(std::move(document)), {GestureDefinition{"g1", "Swipe", {}, {}}});
    // The four quotes after g1 are right: the first ends the script text and the other three close
    // the string, which TOML allows.
    EXPECT_EQ(text, R"(application_groups = []
exclusion_zones = []
gesture_profiles = []
gestures = []
plugins = []
renderer_plugin = 'Glow'
snippets = []

[button_styles.right]
renderer = 'Glow'
style = 4
trail = 'style'

[global_after_action]
ahk_body = ''
engine = 'script'
schema_version = '1.0'
script_body = '''Print("done")
gesture = 'g1''''
steps_body = ''

[renderer_shuffle]
Glow = [ 1, 2 ]

[renderer_styles]
Glow = 4)");
}

}  // namespace
}  // namespace vn::config
