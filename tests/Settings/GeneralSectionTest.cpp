/*
 * Checks how the [general] table becomes a GeneralSettings record and back, with ReadGeneral and
 * WriteGeneral as the two ends. The cases in ReadingKeys start from the table that WriteGeneral
 * makes of a default record, lay a few TOML keys over it and read the result into a ReadResult.
 * They then compare record, issues and rewrite flag with a second record, built by applying the
 * expected change to the defaults. Reader and writer share those defaults, so the golden text is
 * what pins their actual values.
 */
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "Settings/ConfigText.h"
#include "Settings/GeneralSection.h"

namespace vn::config {
namespace {

using testing::Describe;
using testing::ParseToml;

// ReadGeneral changes these three in place, so a fresh ReadResult means a default record, no
// issues and no rewrite asked for.
struct ReadResult {
    GeneralSettings general;
    ConfigIssueList issues;
    bool rewrite = false;
};

// Reads `text` laid over a complete default table, so that only the keys a row names differ and no key
// is missing. `setup` changes the record before reading.
ReadResult ReadOverDefaults(std::string_view text, void (*setup)(GeneralSettings&) = nullptr) {
    // Missing keys set the rewrite flag, so a table with just the row's keys could not tell the
    // row's effect from that of the absent ones. With the full table, rewrite stays false unless
    // the row's own value causes it.
    toml::table table = WriteGeneral(GeneralSettings{});
    // Replaces the whole value under a top-level key and merges nothing: a row that gives
    // stop_all_actions_hotkey as an inline table swaps out the full default sub-table.
    for (auto&& [key, value] : ParseToml(text)) table.insert_or_assign(key.str(), value);
    ReadResult result;
    // Changes the record but not the table. A row must therefore name the key that its setup
    // touches, or the default still in the table is read over the prepared value. It runs before
    // ReadGeneral so that the row can show whether the held value is kept or replaced.
    if (setup) setup(result.general);
    ReadGeneral(table, result.general, result.issues, result.rewrite);
    return result;
}

TEST(GeneralSection, EmptyTableKeepsDefaultsAndAsksForARewrite) {
    ReadResult result;
    ReadGeneral(toml::table{}, result.general, result.issues, result.rewrite);
    EXPECT_EQ(result.general, GeneralSettings{});
    EXPECT_TRUE(result.issues.empty());
    EXPECT_TRUE(result.rewrite);
}

// If the reader expected a key that WriteGeneral does not write for a default record, rewrite
// would come back true on a freshly written table and this test would fail.
TEST(GeneralSection, CompleteDefaultTableReadsBackWithoutARewrite) {
    const ReadResult result = ReadOverDefaults("");
    EXPECT_EQ(result.general, GeneralSettings{});
    EXPECT_TRUE(result.issues.empty());
    EXPECT_FALSE(result.rewrite);
}

// Every key the writer writes is one the reader expects, except the two whose absence means something.
TEST(GeneralSection, EachMissingKeyAsksForARewrite) {
    // A default record has no seed_version and WriteGeneral then leaves the key out, so it is set
    // here to bring that key into the table as well.
    GeneralSettings withSeed;
    withSeed.seed_version = 3;
    const toml::table full = WriteGeneral(withSeed);
    // The 49 plain keys and the hotkey sub-table of the golden text below, plus seed_version, make
    // 51. A newly written key has to raise this number, and the loop then covers its absence
    // without further code.
    EXPECT_EQ(full.size(), 51u);
    for (auto&& [key, value] : full) {
        SCOPED_TRACE(key.str());
        toml::table table = full;
        table.erase(key.str());
        ReadResult result;
        ReadGeneral(table, result.general, result.issues, result.rewrite);
        // An absent seed_version means unset, and an absent stop_all_actions_hotkey leaves the
        // hotkey as it was. Neither counts as a gap to fill in.
        const bool optional = key.str() == "seed_version" || key.str() == "stop_all_actions_hotkey";
        EXPECT_EQ(result.rewrite, !optional);
        EXPECT_TRUE(result.issues.empty());
        GeneralSettings expected = withSeed;
        // The reader starts from a record without a seed version, so the field stays empty instead
        // of becoming 3. For the other keys the record already holds what the table would have
        // given.
        if (key.str() == "seed_version") expected.seed_version.reset();
        EXPECT_EQ(result.general, expected);
    }
}

// A wrong type leaves names, texts and flags alone in silence (theme = 1), while an unknown name
// or a number out of range adds an issue (theme = 'Dark', tap_sequence_window_ms = 99). Clamped
// fields take the nearest bound without an issue, so max_plugin_calls_in_flight = -3 gives 1. Two
// keys differ: an unknown draw_key name sets 0 instead of keeping the held key, and a seed_version
// of the wrong type is an issue too.
TEST(GeneralSection, ReadingKeys) {
    // Numbers cross types where the value is whole: tap_sequence_window_ms = 1000.0 reads as 1000
    // and splash_display_duration_ms = true as 1. The fraction in cancel_timeout_ms = 750.5 is
    // ignored without an issue, but nan and -inf are reported like values out of range. Flags are
    // narrower: the integer 0 reads as false and -4 as true, while 0.0 changes nothing.
    const struct {
        std::string_view toml;
        void (*expect)(GeneralSettings&);  // changes the default record into the expected one
        std::vector<std::string> issues;
        // Sets a start value where the default would hide the outcome. With draw_key starting at
        // 0x5D, 'f25' must give 0 and the integer 20 must keep 0x5D; from the default, 'none',
        // both would end at 0.
        void (*setup)(GeneralSettings&) = nullptr;
        // True for draw_buttons = 'right' and combination_only_buttons = {}: a button list that
        // isn't an array is handled like a missing key. An array with bad names is not:
        // draw_buttons = ['key'] reports the name and ends with the default list, while [] really
        // empties it.
        bool rewrite = false;
    } kCases[] = {
        // Texts.
        {"culture_override = 'de-DE'", [](GeneralSettings& g) { g.culture_override = "de-DE"; }, {}},
        {"culture_override = 5", [](GeneralSettings&) {}, {}},
        {"engine_ui_font_family = ''", [](GeneralSettings& g) { g.engine_ui_font_family.clear(); }, {}},
        {"engine_edit_font_family = 'Caf\u00e9 Mono \U0001F600'",
         [](GeneralSettings& g) { g.engine_edit_font_family = u"Caf\u00e9 Mono \U0001F600"; }, {}},
        {"ahk_executable_path = 'C:\\AHK\\AutoHotkey64.exe'",
         [](GeneralSettings& g) { g.ahk_executable_path = u"C:\\AHK\\AutoHotkey64.exe"; }, {}},
        {"ahk_executable_path = ['x']", [](GeneralSettings&) {}, {}},
        // Ignore keys: only ctrl, shift and alt survive.
        {"ignore_modifier_keys = ['ctrl', 'win']", [](GeneralSettings& g) { g.ignore_modifier_keys = kModifierCtrl; },
         {"6@general.ignore_modifier_keys="}},
        {"ignore_modifier_keys = ['shift', 'alt', 'mouseleft', 'Ctrl', 3]",
         [](GeneralSettings& g) { g.ignore_modifier_keys = kModifierShift | kModifierAlt; },
         {"6@general.ignore_modifier_keys="}},
        {"ignore_modifier_keys = []", [](GeneralSettings& g) { g.ignore_modifier_keys = 0; }, {}},
        {"ignore_modifier_keys = 'shift'", [](GeneralSettings&) {}, {}},
        {"ignore_modifier_keys = 'shift'", [](GeneralSettings& g) { g.ignore_modifier_keys = kModifierAlt; },
         {"6@general.ignore_modifier_keys="},
         [](GeneralSettings& g) { g.ignore_modifier_keys = kModifierAlt | kModifierWin; }},
        // Flags.
        {"allow_set_foreground_lock_timeout = 0",
         [](GeneralSettings& g) { g.allow_set_foreground_lock_timeout = false; }, {}},
        {"allow_set_foreground_lock_timeout = 0.0", [](GeneralSettings&) {}, {}},
        {"allow_set_foreground_lock_timeout = 'no'", [](GeneralSettings&) {}, {}},
        {"tap_sequences_enabled = -4", [](GeneralSettings& g) { g.tap_sequences_enabled = true; }, {}},
        {"send_keys_for_app_commands = true\nahk_enabled = true\ntoast_notifications_enabled = false",
         [](GeneralSettings& g) {
             // Each of the three values is the opposite of its default, so a flag that is not read
             // fails the row.
             g.send_keys_for_app_commands = true;
             g.ahk_enabled = true;
             g.toast_notifications_enabled = false;
         },
         {}},
        // Names.
        {"theme = 'dark'", [](GeneralSettings& g) { g.theme = Theme::Dark; }, {}},
        {"theme = 'Dark'", [](GeneralSettings&) {}, {"1@general.theme=Dark"}},
        {"theme = 1", [](GeneralSettings&) {}, {}},
        {"system_message_action = 'open_console'\nuser_message_action = 'show_messagebox'",
         [](GeneralSettings& g) {
             g.system_message_action = MessageAction::OpenConsole;
             g.user_message_action = MessageAction::ShowMessageBox;
         },
         {}},
        {"user_message_action = 'popup'", [](GeneralSettings&) {}, {"1@general.user_message_action=popup"}},
        // Button lists; the draw key is never a member.
        {"draw_buttons = ['right', 'key', 'pen']", [](GeneralSettings&) {},
         {"2@general.draw_buttons=key", "2@general.draw_buttons=pen"}},
        {"draw_buttons = ['key']", [](GeneralSettings&) {}, {"2@general.draw_buttons=key"}},
        {"draw_buttons = ['x1', 'x1', 3, 'middle']",
         [](GeneralSettings& g) { g.draw_buttons = {kButtonX1, kButtonX1, kButtonMiddle}; }, {}},
        {"draw_buttons = []", [](GeneralSettings& g) { g.draw_buttons.clear(); }, {}},
        {"draw_buttons = 'right'", [](GeneralSettings&) {}, {}, nullptr, true},
        {"combination_only_buttons = ['left', 'Left']",
         [](GeneralSettings& g) { g.combination_only_buttons = {kButtonLeft}; },
         {"2@general.combination_only_buttons=Left"}},
        {"combination_only_buttons = {}", [](GeneralSettings&) {}, {}, nullptr, true},
        // The draw key: an unknown name turns it off.
        {"draw_key = 'caps_lock'", [](GeneralSettings& g) { g.draw_key = 0x14; }, {}},
        {"draw_key = 'f24'", [](GeneralSettings& g) { g.draw_key = 0x87; }, {}},
        {"draw_key = 'none'", [](GeneralSettings& g) { g.draw_key = 0; }, {},
         [](GeneralSettings& g) { g.draw_key = 0x5D; }},
        {"draw_key = 'f25'", [](GeneralSettings& g) { g.draw_key = 0; }, {"1@general.draw_key=f25"},
         [](GeneralSettings& g) { g.draw_key = 0x5D; }},
        {"draw_key = 'F13'", [](GeneralSettings& g) { g.draw_key = 0; }, {"1@general.draw_key=F13"},
         [](GeneralSettings& g) { g.draw_key = 0x5D; }},
        {"draw_key = 20", [](GeneralSettings& g) { g.draw_key = 0x5D; }, {},
         [](GeneralSettings& g) { g.draw_key = 0x5D; }},
        // Signed values.
        {"min_gesture_movement_px = -2147483648",
         [](GeneralSettings& g) { g.min_gesture_movement_px = -2147483647 - 1; }, {}},
        {"min_gesture_movement_px = 2147483648", [](GeneralSettings&) {},
         {"1@general.min_gesture_movement_px=2147483648"}},
        // Narrow ranges.
        {"combination_hand_back_px = 201", [](GeneralSettings&) {}, {"1@general.combination_hand_back_px=201"}},
        {"combination_hand_back_px = 200", [](GeneralSettings& g) { g.combination_hand_back_px = 200; }, {}},
        {"combination_hand_back_px = 0", [](GeneralSettings& g) { g.combination_hand_back_px = 0; }, {}},
        {"combination_hand_back_px = -1", [](GeneralSettings&) {}, {"1@general.combination_hand_back_px=-1"}},
        {"combination_hand_back_px = '5'", [](GeneralSettings&) {}, {}},
        {"tap_sequence_window_ms = 99", [](GeneralSettings&) {}, {"1@general.tap_sequence_window_ms=99"}},
        {"tap_sequence_window_ms = 1001", [](GeneralSettings&) {}, {"1@general.tap_sequence_window_ms=1001"}},
        {"tap_sequence_window_ms = 100", [](GeneralSettings& g) { g.tap_sequence_window_ms = 100; }, {}},
        {"tap_sequence_window_ms = 1000.0", [](GeneralSettings& g) { g.tap_sequence_window_ms = 1000; }, {}},
        {"tap_sequence_window_ms = nan", [](GeneralSettings&) {}, {"1@general.tap_sequence_window_ms=nan"}},
        // The optional cancel time-out.
        {"cancel_timeout_ms = false", [](GeneralSettings& g) { g.cancel_timeout_ms.reset(); }, {}},
        {"cancel_timeout_ms = true", [](GeneralSettings&) {}, {"1@general.cancel_timeout_ms=true"}},
        {"cancel_timeout_ms = 750.0", [](GeneralSettings& g) { g.cancel_timeout_ms = 750; }, {}},
        {"cancel_timeout_ms = 0", [](GeneralSettings& g) { g.cancel_timeout_ms = 0; }, {}},
        {"cancel_timeout_ms = 750.5", [](GeneralSettings&) {}, {}},
        {"cancel_timeout_ms = '750'", [](GeneralSettings&) {}, {}},
        {"cancel_timeout_ms = -1", [](GeneralSettings&) {}, {"1@general.cancel_timeout_ms=-1"}},
        {"cancel_timeout_ms = 100", [](GeneralSettings& g) { g.cancel_timeout_ms = 100; }, {},
         [](GeneralSettings& g) { g.cancel_timeout_ms.reset(); }},
        // Unsigned values.
        {"splash_display_duration_ms = -5", [](GeneralSettings&) {}, {"1@general.splash_display_duration_ms=-5"}},
        {"splash_display_duration_ms = 4294967296", [](GeneralSettings&) {},
         {"1@general.splash_display_duration_ms=4294967296"}},
        {"splash_display_duration_ms = 4294967295",
         [](GeneralSettings& g) { g.splash_display_duration_ms = 4294967295u; }, {}},
        {"splash_display_duration_ms = true", [](GeneralSettings& g) { g.splash_display_duration_ms = 1; }, {}},
        {"splash_display_duration_ms = -inf", [](GeneralSettings&) {},
         {"1@general.splash_display_duration_ms=-inf"}},
        {"splash_display_duration_ms = 1e300", [](GeneralSettings&) {},
         {"1@general.splash_display_duration_ms=1e+300"}},
        {"password_cache_seconds = 0\ndiagnostic_console_max_lines = 0",
         [](GeneralSettings& g) {
             // Here 0 is valid and stays 0, unlike max_concurrent_script_executions, where it is
             // raised to 1. Clamping also has a limit: plugin_call_timeout_ms = -3 becomes 0, but
             // 3000000000 is reported and the default stays.
             g.password_cache_seconds = 0;
             g.diagnostic_console_max_lines = 0;
         },
         {}},
        // Clamps, without an issue.
        {"max_concurrent_script_executions = 0", [](GeneralSettings& g) { g.max_concurrent_script_executions = 1; },
         {}},
        {"consume_physical_input_max_seconds = 0",
         [](GeneralSettings& g) { g.consume_physical_input_max_seconds = 1; }, {}},
        {"consume_physical_input_max_seconds = 100000",
         [](GeneralSettings& g) { g.consume_physical_input_max_seconds = 86400; }, {}},
        {"consume_physical_input_max_seconds = 86400",
         [](GeneralSettings& g) { g.consume_physical_input_max_seconds = 86400; }, {}},
        {"max_plugin_calls_in_flight = -3", [](GeneralSettings& g) { g.max_plugin_calls_in_flight = 1; }, {}},
        {"max_plugin_calls_in_flight = 0", [](GeneralSettings& g) { g.max_plugin_calls_in_flight = 1; }, {}},
        {"plugin_call_timeout_ms = -3", [](GeneralSettings& g) { g.plugin_call_timeout_ms = 0; }, {}},
        {"plugin_call_timeout_ms = 3000000000", [](GeneralSettings&) {},
         {"1@general.plugin_call_timeout_ms=3000000000"}},
        {"max_plugin_command_queue_size = -1", [](GeneralSettings& g) { g.max_plugin_command_queue_size = 0; }, {}},
        // The stop-all hotkey is wired in.
        {"stop_all_actions_hotkey = false", [](GeneralSettings& g) { g.stop_all_actions_hotkey.enabled = false; }, {}},
        {"stop_all_actions_hotkey = {key = 'f9', modifiers = ['shift']}", [](GeneralSettings&) {},
         {"13@general.stop_all_actions_hotkey=shift+f9"}},
        // The seed version: any bad value is an issue, without a value text.
        {"seed_version = 7", [](GeneralSettings& g) { g.seed_version = 7; }, {}},
        {"seed_version = 7.0", [](GeneralSettings& g) { g.seed_version = 7; }, {}},
        {"seed_version = 0", [](GeneralSettings& g) { g.seed_version = 0; }, {}},
        {"seed_version = '7'", [](GeneralSettings&) {}, {"1@general.seed_version="}},
        {"seed_version = 7.5", [](GeneralSettings&) {}, {"1@general.seed_version="}},
        {"seed_version = -1", [](GeneralSettings&) {}, {"1@general.seed_version="}},
        {"seed_version = 4294967296", [](GeneralSettings& g) { g.seed_version = 2; }, {"1@general.seed_version="},
         [](GeneralSettings& g) { g.seed_version = 2; }},
        // Unknown keys are ignored.
        {"no_such_key = 1\nschema_version = '9.9'", [](GeneralSettings&) {}, {}},
        // Issues come in the reader's order, not the file's.
        {"seed_version = 'x'\nstop_all_actions_hotkey = true\nplugin_call_timeout_ms = 1e10\n"
         "engine_edit_font_size_pt = -1\ntap_sequence_window_ms = 5\ndraw_key = 'x'\ntheme = 'x'\n"
         "splash_display_duration_ms = -1\nignore_modifier_keys = ['win']",
         [](GeneralSettings& g) {
             // The list ['win'] leaves no allowed key, so the mask becomes 0 and does not fall
             // back to the default ctrl. A button list without a single valid name behaves
             // differently and ends with its default.
             g.ignore_modifier_keys = 0;
             g.draw_key = 0;
         },
         {"6@general.ignore_modifier_keys=", "1@general.splash_display_duration_ms=-1", "1@general.theme=x",
          "1@general.draw_key=x", "1@general.tap_sequence_window_ms=5", "1@general.engine_edit_font_size_pt=-1",
          "1@general.plugin_call_timeout_ms=10000000000", "1@general.stop_all_actions_hotkey=true",
          "1@general.seed_version="}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        const ReadResult result = ReadOverDefaults(row.toml, row.setup);
        GeneralSettings expected;
        // The same setup runs on the record that is read into and on the expected one, so expect
        // describes just what the read itself changes.
        if (row.setup) row.setup(expected);
        row.expect(expected);
        EXPECT_EQ(result.general, expected);
        EXPECT_EQ(Describe(result.issues), row.issues);
        EXPECT_EQ(result.rewrite, row.rewrite);
    }
}

// The clamps hold for what the field holds after reading, also when its key is missing.
TEST(GeneralSection, ClampsApplyToTheValueHeldOnEntry) {
    // 90000 drops to 86400, and the others rise to the lower bound of their own field: 1 for
    // max_concurrent_script_executions and max_plugin_calls_in_flight, 0 for the queue size and
    // the time-out. Clamping just when a key is present would leave them unchanged here.
    ReadResult result;
    result.general.consume_physical_input_max_seconds = 90000;
    result.general.max_concurrent_script_executions = 0;
    result.general.max_plugin_command_queue_size = -1;
    result.general.plugin_call_timeout_ms = -1;
    result.general.max_plugin_calls_in_flight = -1;
    ReadGeneral(toml::table{}, result.general, result.issues, result.rewrite);
    EXPECT_EQ(result.general.consume_physical_input_max_seconds, 86400u);
    EXPECT_EQ(result.general.max_concurrent_script_executions, 1u);
    EXPECT_EQ(result.general.max_plugin_command_queue_size, 0);
    EXPECT_EQ(result.general.plugin_call_timeout_ms, 0);
    EXPECT_EQ(result.general.max_plugin_calls_in_flight, 1);
    EXPECT_TRUE(result.issues.empty());
}

TEST(GeneralSection, IssueTextsNameTheKey) {
    // The ignore-key issue comes first because the reader takes that key first, although theme
    // stands first in the text. The theme message quotes the refused value; the other has no value
    // to show and states the rule instead.
    const ReadResult result = ReadOverDefaults("theme = 'Dark'\nignore_modifier_keys = ['win']");
    // Asserted, not expected, because the lines below index the list and must not run on a shorter
    // one.
    ASSERT_EQ(result.issues.size(), 2u);
    EXPECT_EQ(FormatConfigIssue(result.issues[0]),
              "general.ignore_modifier_keys: only ctrl/shift/alt can be ignore keys, the rest removed");
    EXPECT_EQ(FormatConfigIssue(result.issues[1]), "general.theme: 'Dark' isn't a valid value, the default is used");
    EXPECT_TRUE(result.issues[1].owner_id.empty());
    EXPECT_TRUE(result.issues[1].item_id.empty());
}

// The default table as printed: plain values in byte order of their keys, then the hotkey sub-table.
TEST(GeneralSection, GoldenDefaultTable) {
    toml::table document;
    document.insert_or_assign("general", WriteGeneral(GeneralSettings{}));
    // Compared character by character, including the indent of the sub-table and the absence of a
    // final newline. A renamed key or a changed default has to be edited here as well. There is no
    // seed_version line, because it is unset in a default record.
    EXPECT_EQ(PrintTomlDocument(std::move(document)), R"([general]
activate_window_below_mouse_on_match = true
ahk_enabled = false
ahk_executable_path = ''
allow_set_foreground_lock_timeout = true
before_after_action_timeout_ms = 3000
cache_window_executables = true
cancel_timeout_ms = 500
combination_hand_back_px = 20
combination_only_buttons = []
complete_swallowed_key_ups_after_capture = true
consume_physical_input_max_seconds = 120
culture_override = ''
diagnostic_console_max_lines = 5000
diagnostic_console_trim_working_set_on_close = true
disable_global_action_bubbling = false
draw_buttons = [ 'right' ]
draw_key = 'none'
engine_edit_font_family = 'Consolas'
engine_edit_font_size_pt = 13
engine_ui_font_family = 'Segoe UI'
engine_ui_font_size_pt = 12
ignore_modifier_keys = [ 'ctrl' ]
load_script_timeout_ms = 10000
macro_recording_start_confirmation_delay_ms = 300
macro_recording_start_confirmation_enabled = true
macro_recording_stop_toast_enabled = true
macro_recordings_retention_count = 50
macro_replay_move_step_interval = 1
macro_replay_speed_percent = 100
macro_replay_window_wait_ms = 2000
max_capture_duration_ms = 10000
max_concurrent_script_executions = 50
max_plugin_calls_in_flight = 16
max_plugin_command_queue_size = 10
min_gesture_movement_px = 5
password_cache_seconds = 60
plugin_call_timeout_ms = 10000
reset_cancel_timeout_on_input = true
send_keys_for_app_commands = false
splash_display_duration_ms = 1000
system_message_action = 'do_nothing'
tap_sequence_window_ms = 300
tap_sequences_enabled = false
theme = 'system'
toast_notifications_enabled = true
type_text_inter_char_delay_ms = 30
unload_script_timeout_ms = 10000
user_message_action = 'do_nothing'
wheel_modifier_window_ms = 500

    [general.stop_all_actions_hotkey]
    key = 'f9'
    modifiers = [ 'ctrl', 'shift', 'alt' ])");
}

TEST(GeneralSection, WritingValuesOutsideTheLists) {
    GeneralSettings general;
    // The writer puts out a name even for a value outside its list. Both enum fields fall back to
    // the name that the default record prints, system and do_nothing.
    general.theme = static_cast<Theme>(9);
    general.system_message_action = static_cast<MessageAction>(-1);
    general.draw_key = 0x41;  // not a draw key
    // An unset time-out and a disabled hotkey are both written as false, which the reader turns
    // back into the same state, so neither can be mistaken for a missing key.
    general.cancel_timeout_ms.reset();
    general.stop_all_actions_hotkey.enabled = false;
    // TOML integers are signed with 64 bits, so the largest unsigned 32-bit value has to be
    // widened before it is stored. Passing through a signed 32-bit type would give -1 instead of
    // 4294967295.
    general.seed_version = 4294967295u;
    general.splash_display_duration_ms = 4294967295u;
    // The smallest int is spelled as a subtraction because 2147483648 does not fit an int, so
    // negating that literal would give a wider type.
    general.min_gesture_movement_px = -2147483647 - 1;
    // 77 is no known button and is written as left in its own place, so the list keeps its length.
    // The fallback is not the default draw button, which is right.
    general.draw_buttons = {kButtonX2, 77};
    general.engine_ui_font_family = u"\u00c9";
    const toml::table table = WriteGeneral(general);
    EXPECT_EQ(table["theme"].value<std::string>(), "system");
    EXPECT_EQ(table["system_message_action"].value<std::string>(), "do_nothing");
    EXPECT_EQ(table["draw_key"].value<std::string>(), "");
    EXPECT_EQ(table["cancel_timeout_ms"].value<bool>(), false);
    EXPECT_EQ(table["stop_all_actions_hotkey"].value<bool>(), false);
    EXPECT_EQ(table["seed_version"].value<std::int64_t>(), 4294967295);
    EXPECT_EQ(table["splash_display_duration_ms"].value<std::int64_t>(), 4294967295);
    EXPECT_EQ(table["min_gesture_movement_px"].value<std::int64_t>(), -2147483648);
    EXPECT_EQ(table["draw_buttons"][1].value<std::string>(), "left");
    // U+00C9 is one UTF-16 unit in the record and the two UTF-8 bytes C3 89 in the table.
    EXPECT_EQ(table["engine_ui_font_family"].value<std::string>(), "\xC3\x89");
    EXPECT_FALSE(WriteGeneral(GeneralSettings{}).contains("seed_version"));
}

}  // namespace
}  // namespace vn::config
