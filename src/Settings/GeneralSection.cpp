/*
 * Turns the general settings into a TOML table and back. WriteGeneral builds the table from a
 * record, and ReadGeneral works on a record the caller has already filled, so that a missing key
 * can leave the value that was there. The two sides are tied together by nothing but the key
 * texts, which must match. Reading goes through one GeneralReader, which carries the table, the
 * issue list and the rewrite request; keys with rules of their own have free functions that borrow
 * it. Clamps on a few fields come last, after all keys are read.
 */
#include "Settings/GeneralSection.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Base/Text/Utf.h"
#include "Settings/ButtonList.h"
#include "Settings/KeyNames.h"
#include "Settings/ModifierList.h"
#include "Settings/StopAllActionsHotkey.h"
#include "Settings/TomlValue.h"
#include "Settings/ValueReaders.h"

namespace vn::config {
namespace {

// The widest limits a 32-bit signed field can take, used by Signed. Fields that need a tighter
// floor get it from the clamps at the end of ReadGeneral.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// The keys whose hold keeps a draw-button press from starting a gesture; the input hooks test no others.
constexpr ModifierBits kIgnoreKeyModifiers = kModifierCtrl | kModifierShift | kModifierAlt;

// Both ends of these ranges are accepted: a hand-back distance of 200 and a tap window of 100 or
// 1000 pass, while 201, 99 and 1001 are reported and leave the field as it was.
constexpr std::int64_t kMaxHandBackPx = 200;
constexpr std::int64_t kMinTapWindowMs = 100;
constexpr std::int64_t kMaxTapWindowMs = 1000;
// A builtin's physical-input lease lasts from one second to one day.
constexpr std::uint32_t kMaxConsumeInputSeconds = 86400;

// One reader of the table. Every key it reads sets the rewrite request when missing, except where a
// method says otherwise, so that a file lacking a key is written again with the full set.
class GeneralReader {
public:
    // The table, the issue list and the flag are held by reference, so all three must outlive the
    // reader. ReadGeneral keeps it as a local variable for a single pass.
    GeneralReader(const toml::table& table, ConfigIssueList& issues, bool& rewriteRequest)
        : table_(table), issues_(issues), rewriteRequest_(rewriteRequest) {
        // Issues recorded through this location all share it; the key passed with each one tells
        // them apart.
        location_.location_kind = IssueLocationKind::General;
    }

    // Handed out for the free functions below, which apply their own rules to a key but report to
    // the same list under the same location.
    const IssueLocation& Location() const { return location_; }
    ConfigIssueList& Issues() { return issues_; }

    // Sets the rewrite request when the key is missing; true when it is there.
    bool Present(std::string_view key) {
        // Only existence counts. A key that is there with a value of the wrong type returns true
        // and asks for no rewrite here.
        if (FindNode(table_, key)) return true;
        rewriteRequest_ = true;
        return false;
    }

    void Text(std::string_view key, std::string& field) {
        // Called for its effect on the rewrite request; the result is not needed, because the read
        // that follows runs either way.
        Present(key);
        ReadText(table_, key, field);
    }
    void Text(std::string_view key, std::u16string& field) {
        Present(key);
        ReadText(table_, key, field);
    }
    void Flag(std::string_view key, bool& field) {
        Present(key);
        ReadFlag(table_, key, field);
    }
    void Unsigned(std::string_view key, std::uint32_t& field) {
        Present(key);
        // The current value goes in as an argument and the result is assigned back, so the field
        // has to hold a meaningful value before the call.
        field = ReadUInt32(table_, key, field, location_, &issues_);
    }
    void Signed(std::string_view key, std::int32_t& field) {
        Present(key);
        field = ReadInt32InRange(table_, key, field, kInt32Min, kInt32Max, location_, &issues_);
    }
    // The unsigned conversion with a narrower accepted range: a number outside it, or an unusable one,
    // records issue 1 and keeps the field.
    template <typename T>
    void InRange(std::string_view key, T& field, std::int64_t minimum, std::int64_t maximum) {
        // The range is checked here, not by a shared reader, because the limits differ from key to
        // key.
        Present(key);
        const IntegerLike number = IntegerLikeValue(FindNode(table_, key));
        switch (number.state) {
            // No number to judge: the field stays as it is and no issue is recorded.
            case NumberState::None: return;
            case NumberState::Unusable:
                issues_.emplace_back(location_, ConfigIssueCode::InvalidValue, key, number.text);
                return;
            case NumberState::Value:
                // Compared as a 64-bit number before the cast. In a 32-bit field 4294967396 would
                // wrap to 100 and pass as a valid tap window; here it is above 1000 and gets
                // reported.
                if (number.value < minimum || number.value > maximum) {
                    issues_.emplace_back(location_, ConfigIssueCode::InvalidValue, key, std::to_string(number.value));
                    return;
                }
                field = static_cast<T>(number.value);
                return;
        }
    }
    template <typename T>
    void Name(std::string_view key, T& field, std::optional<T> (*parse)(std::string_view)) {
        // Present is not called, because ReadEnumValue is given the rewrite request itself. The
        // zone reader passes null in that place, since its tables may be partial.
        ReadEnumValue(table_, key, field, parse, location_, issues_, &rewriteRequest_);
    }
    // A missing key or a value that is not an array keeps the list and asks for a rewrite; the draw key
    // is never a member: it draws through draw_key alone.
    void Buttons(std::string_view key, std::vector<ButtonNumber>& field) {
        const toml::array* array = FindArray(table_, key);
        if (!array) {
            rewriteRequest_ = true;
            return;
        }
        // An empty array is still an array, so it reaches this call and does not ask for a rewrite
        // the way a missing one does.
        field = ReadButtonList(array, field, issues_, location_, key, false);
    }

    const toml::table& Table() const { return table_; }

private:
    const toml::table& table_;
    ConfigIssueList& issues_;
    // The caller's own flag. Present and Buttons only ever set it to true, so a key that is there
    // does not undo the request of an earlier one that was missing.
    bool& rewriteRequest_;
    IssueLocation location_;
};

void ReadIgnoreModifierKeys(GeneralReader& reader, ModifierBits& field) {
    constexpr std::string_view kKey = "ignore_modifier_keys";
    if (reader.Present(kKey)) {
        // A value that is not an array leaves the field alone; since the key is present, it asks
        // for no rewrite either.
        if (const toml::array* array = FindArray(reader.Table(), kKey)) field = ParseModifierList(array);
    }
    // Stands outside the check for the key, so bits that were in the field before reading are
    // filtered too. With Ctrl and one bit outside the set, Ctrl stays and the other bit goes. One
    // issue is recorded however many bits are removed, and it carries no value text.
    if (field & ~kIgnoreKeyModifiers) {
        reader.Issues().emplace_back(reader.Location(), ConfigIssueCode::IgnoreKeysRemoved, kKey, std::string());
        field &= kIgnoreKeyModifiers;
    }
}

// An unknown name turns the draw key off rather than keeping an earlier one: a key the user did not
// mean to draw with would swallow its presses.
void ReadDrawKey(GeneralReader& reader, std::uint8_t& field) {
    constexpr std::string_view kKey = "draw_key";
    if (!reader.Present(kKey)) return;
    const auto text = StringAt(reader.Table(), kKey);
    // The key is known to exist here, so no text means a value that is not a string. That case
    // keeps the field, as a missing key does; only a string that does not parse turns the draw key
    // off.
    if (!text) return;
    if (const auto key = ParseDrawKeyName(*text)) {
        field = *key;
        return;
    }
    reader.Issues().emplace_back(reader.Location(), ConfigIssueCode::InvalidValue, kKey, std::string(*text));
    field = 0;
}

// Unlike every other key, a bad seed_version records issue 1 even for a wrong type, with no value text.
void ReadSeedVersion(GeneralReader& reader, std::optional<std::uint32_t>& field) {
    constexpr std::string_view kKey = "seed_version";
    const toml::node* node = FindNode(reader.Table(), kKey);
    // Looked up with FindNode and not with Present: WriteGeneral leaves this key out when it is
    // unset, so a rewrite request for its absence would come back on every load.
    if (!node) return;
    const IntegerLike number = IntegerLikeValue(node);
    // The limits are those of the 32-bit field: 0 and 4294967295 are stored, -1 and 4294967296 are
    // reported. A rejected value leaves the field as it was.
    if (number.state == NumberState::Value && number.value >= 0 && number.value <= 0xFFFFFFFFll) {
        field = static_cast<std::uint32_t>(number.value);
        return;
    }
    reader.Issues().emplace_back(reader.Location(), ConfigIssueCode::InvalidValue, kKey, std::string());
}

// Widens for toml++, whose integers are signed 64-bit, so the largest value, 4294967295, stays
// positive.
std::int64_t Wide(std::uint32_t value) { return static_cast<std::int64_t>(value); }

}  // namespace

toml::table WriteGeneral(const GeneralSettings& general) {
    toml::table table;
    // Forwards its argument, so the temporary strings and arrays built below are moved into the
    // table and not copied.
    const auto put = [&](std::string_view key, auto&& value) { table.insert_or_assign(key, std::forward<decltype(value)>(value)); };
    // For the fields held as UTF-16, the font names and the AutoHotkey path, because TOML text is
    // UTF-8.
    const auto put16 = [&](std::string_view key, std::u16string_view text) { put(key, base::Utf16ToUtf8(text)); };

    // toml++ keeps the keys of a table sorted, so the order of these calls does not decide the
    // order in the printed file.
    put("culture_override", general.culture_override);
    put("ignore_modifier_keys", WriteModifierList(general.ignore_modifier_keys));
    put("allow_set_foreground_lock_timeout", general.allow_set_foreground_lock_timeout);
    put("splash_display_duration_ms", Wide(general.splash_display_duration_ms));
    put("theme", std::string(ThemeName(general.theme)));
    put("system_message_action", std::string(MessageActionName(general.system_message_action)));
    put("user_message_action", std::string(MessageActionName(general.user_message_action)));
    put("draw_buttons", WriteButtonList(general.draw_buttons));
    put("draw_key", std::string(DrawKeyNameText(general.draw_key)));
    // Signed fields are widened with braces and not with Wide, whose unsigned parameter would turn
    // -1 into 4294967295. The braces also refuse to compile if the field's type ever becomes one
    // that might not fit.
    put("min_gesture_movement_px", std::int64_t{general.min_gesture_movement_px});
    put("combination_only_buttons", WriteButtonList(general.combination_only_buttons));
    put("combination_hand_back_px", std::int64_t{general.combination_hand_back_px});
    // No timeout is written as false, not left out, so the key is in the file either way and a
    // reader can tell "none" from "missing".
    if (general.cancel_timeout_ms) {
        put("cancel_timeout_ms", Wide(*general.cancel_timeout_ms));
    } else {
        put("cancel_timeout_ms", false);
    }
    put("reset_cancel_timeout_on_input", general.reset_cancel_timeout_on_input);
    put("max_capture_duration_ms", Wide(general.max_capture_duration_ms));
    put("wheel_modifier_window_ms", Wide(general.wheel_modifier_window_ms));
    put("tap_sequences_enabled", general.tap_sequences_enabled);
    put("tap_sequence_window_ms", Wide(general.tap_sequence_window_ms));
    put("complete_swallowed_key_ups_after_capture", general.complete_swallowed_key_ups_after_capture);
    put("disable_global_action_bubbling", general.disable_global_action_bubbling);
    put("cache_window_executables", general.cache_window_executables);
    put("load_script_timeout_ms", Wide(general.load_script_timeout_ms));
    put("unload_script_timeout_ms", Wide(general.unload_script_timeout_ms));
    put("password_cache_seconds", Wide(general.password_cache_seconds));
    put("before_after_action_timeout_ms", Wide(general.before_after_action_timeout_ms));
    put("macro_replay_speed_percent", Wide(general.macro_replay_speed_percent));
    put("macro_replay_move_step_interval", Wide(general.macro_replay_move_step_interval));
    put("macro_replay_window_wait_ms", Wide(general.macro_replay_window_wait_ms));
    put("macro_recordings_retention_count", Wide(general.macro_recordings_retention_count));
    put("macro_recording_start_confirmation_enabled", general.macro_recording_start_confirmation_enabled);
    put("macro_recording_start_confirmation_delay_ms", Wide(general.macro_recording_start_confirmation_delay_ms));
    put("macro_recording_stop_toast_enabled", general.macro_recording_stop_toast_enabled);
    put("max_concurrent_script_executions", Wide(general.max_concurrent_script_executions));
    put("consume_physical_input_max_seconds", Wide(general.consume_physical_input_max_seconds));
    put16("engine_ui_font_family", general.engine_ui_font_family);
    put("engine_ui_font_size_pt", Wide(general.engine_ui_font_size_pt));
    put16("engine_edit_font_family", general.engine_edit_font_family);
    put("engine_edit_font_size_pt", Wide(general.engine_edit_font_size_pt));
    put("diagnostic_console_max_lines", Wide(general.diagnostic_console_max_lines));
    put("diagnostic_console_trim_working_set_on_close", general.diagnostic_console_trim_working_set_on_close);
    put("activate_window_below_mouse_on_match", general.activate_window_below_mouse_on_match);
    put("send_keys_for_app_commands", general.send_keys_for_app_commands);
    put("type_text_inter_char_delay_ms", Wide(general.type_text_inter_char_delay_ms));
    put("ahk_enabled", general.ahk_enabled);
    put16("ahk_executable_path", general.ahk_executable_path);
    put("toast_notifications_enabled", general.toast_notifications_enabled);
    put("max_plugin_command_queue_size", std::int64_t{general.max_plugin_command_queue_size});
    put("plugin_call_timeout_ms", std::int64_t{general.plugin_call_timeout_ms});
    put("max_plugin_calls_in_flight", std::int64_t{general.max_plugin_calls_in_flight});
    // Receives the table itself and not a value, so the hotkey's own code decides what is written
    // for it.
    WriteStopAllActionsHotkey(table, general.stop_all_actions_hotkey);
    if (general.seed_version) put("seed_version", Wide(*general.seed_version));
    return table;
}

// Keys are read in a fixed order, which is also the order of their issues in the list.
void ReadGeneral(const toml::table& table, GeneralSettings& general, ConfigIssueList& issues, bool& rewriteRequest) {
    // Nothing is reset first: fields whose keys are missing keep what the caller put in the
    // record, so it should come in holding the defaults.
    GeneralReader reader(table, issues, rewriteRequest);

    reader.Text("culture_override", general.culture_override);
    ReadIgnoreModifierKeys(reader, general.ignore_modifier_keys);
    reader.Flag("allow_set_foreground_lock_timeout", general.allow_set_foreground_lock_timeout);
    reader.Unsigned("splash_display_duration_ms", general.splash_display_duration_ms);
    reader.Name("theme", general.theme, ParseTheme);
    reader.Name("system_message_action", general.system_message_action, ParseMessageAction);
    reader.Name("user_message_action", general.user_message_action, ParseMessageAction);
    reader.Buttons("draw_buttons", general.draw_buttons);
    ReadDrawKey(reader, general.draw_key);
    reader.Signed("min_gesture_movement_px", general.min_gesture_movement_px);
    reader.Buttons("combination_only_buttons", general.combination_only_buttons);
    reader.InRange("combination_hand_back_px", general.combination_hand_back_px, 0, kMaxHandBackPx);
    // The field is optional, which the reader's methods do not handle, so this call bypasses them.
    // It is given the same flag, location and issue list to keep its reporting in line with its
    // neighbours.
    general.cancel_timeout_ms = ReadOptionalUInt32(table, "cancel_timeout_ms", general.cancel_timeout_ms,
                                                   rewriteRequest, reader.Location(), &issues);
    reader.Flag("reset_cancel_timeout_on_input", general.reset_cancel_timeout_on_input);
    reader.Unsigned("max_capture_duration_ms", general.max_capture_duration_ms);
    reader.Unsigned("wheel_modifier_window_ms", general.wheel_modifier_window_ms);
    reader.Flag("tap_sequences_enabled", general.tap_sequences_enabled);
    reader.InRange("tap_sequence_window_ms", general.tap_sequence_window_ms, kMinTapWindowMs, kMaxTapWindowMs);
    reader.Flag("complete_swallowed_key_ups_after_capture", general.complete_swallowed_key_ups_after_capture);
    reader.Flag("disable_global_action_bubbling", general.disable_global_action_bubbling);
    reader.Flag("cache_window_executables", general.cache_window_executables);
    reader.Unsigned("load_script_timeout_ms", general.load_script_timeout_ms);
    reader.Unsigned("unload_script_timeout_ms", general.unload_script_timeout_ms);
    reader.Unsigned("password_cache_seconds", general.password_cache_seconds);
    reader.Unsigned("before_after_action_timeout_ms", general.before_after_action_timeout_ms);
    reader.Unsigned("macro_replay_speed_percent", general.macro_replay_speed_percent);
    reader.Unsigned("macro_replay_move_step_interval", general.macro_replay_move_step_interval);
    reader.Unsigned("macro_replay_window_wait_ms", general.macro_replay_window_wait_ms);
    reader.Unsigned("macro_recordings_retention_count", general.macro_recordings_retention_count);
    reader.Flag("macro_recording_start_confirmation_enabled", general.macro_recording_start_confirmation_enabled);
    reader.Unsigned("macro_recording_start_confirmation_delay_ms", general.macro_recording_start_confirmation_delay_ms);
    reader.Flag("macro_recording_stop_toast_enabled", general.macro_recording_stop_toast_enabled);
    reader.Unsigned("max_concurrent_script_executions", general.max_concurrent_script_executions);
    // Read without limits, unlike the InRange keys; the bounds are applied by the clamps below.
    reader.Unsigned("consume_physical_input_max_seconds", general.consume_physical_input_max_seconds);
    reader.Flag("activate_window_below_mouse_on_match", general.activate_window_below_mouse_on_match);
    reader.Flag("send_keys_for_app_commands", general.send_keys_for_app_commands);
    reader.Unsigned("type_text_inter_char_delay_ms", general.type_text_inter_char_delay_ms);
    reader.Text("engine_ui_font_family", general.engine_ui_font_family);
    reader.Unsigned("engine_ui_font_size_pt", general.engine_ui_font_size_pt);
    reader.Text("engine_edit_font_family", general.engine_edit_font_family);
    reader.Unsigned("engine_edit_font_size_pt", general.engine_edit_font_size_pt);
    reader.Unsigned("diagnostic_console_max_lines", general.diagnostic_console_max_lines);
    reader.Flag("diagnostic_console_trim_working_set_on_close", general.diagnostic_console_trim_working_set_on_close);
    reader.Flag("ahk_enabled", general.ahk_enabled);
    reader.Text("ahk_executable_path", general.ahk_executable_path);
    reader.Flag("toast_notifications_enabled", general.toast_notifications_enabled);
    reader.Signed("max_plugin_command_queue_size", general.max_plugin_command_queue_size);
    reader.Signed("plugin_call_timeout_ms", general.plugin_call_timeout_ms);
    reader.Signed("max_plugin_calls_in_flight", general.max_plugin_calls_in_flight);
    // Gets no rewrite request, so a file without the hotkey is not written again on that account.
    ReadStopAllActionsHotkey(table, general.stop_all_actions_hotkey, issues);
    ReadSeedVersion(reader, general.seed_version);

    // The clamps hold for whatever the field holds after reading, a missing key included.
    if (general.max_concurrent_script_executions == 0) general.max_concurrent_script_executions = 1;
    // Clamping differs from InRange: the value is moved to the nearest bound and no issue is
    // recorded. A setting of 0 becomes 1 and 100000 becomes 86400, whereas a tap window of 1500 is
    // reported and the earlier value kept.
    if (general.consume_physical_input_max_seconds == 0) general.consume_physical_input_max_seconds = 1;
    if (general.consume_physical_input_max_seconds > kMaxConsumeInputSeconds)
        general.consume_physical_input_max_seconds = kMaxConsumeInputSeconds;
    // These three are signed and read over the full range, so a negative number can arrive here. A
    // setting of -5 becomes 0 for the queue size and the call timeout, but 1 for the calls in
    // flight, where 0 is raised to 1 as well.
    if (general.max_plugin_command_queue_size < 0) general.max_plugin_command_queue_size = 0;
    if (general.plugin_call_timeout_ms < 0) general.plugin_call_timeout_ms = 0;
    if (general.max_plugin_calls_in_flight < 1) general.max_plugin_calls_in_flight = 1;
}

}  // namespace vn::config
