/*
 * Holds the program-wide options as plain values with their defaults; the structs have no methods
 * apart from comparison, and they check no range. ReadGeneral updates an existing record in place,
 * so the initialisers here are what a fresh record holds before a document is read into it.
 * WriteGeneral turns the same record back into a table. Since both structs compare member by
 * member, two whole records can be tested for a difference in one step.
 */
#pragma once
// The `general` table: program-wide options (language and theme, output actions, the buttons and key
// that draw gestures and their limits, script time-outs, the password cache, the stop-all hotkey,
// macro options, fonts, console limits, AutoHotkey, toasts and plugin-call limits).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Settings/ButtonNumber.h"
#include "Settings/Enumerations.h"
#include "Settings/HotkeySpec.h"
#include "Settings/ModifierBits.h"

namespace vn::config {

// The hotkey that stops every running action, and whether it is registered at all.
struct StopAllActionsHotkey {
    // The values are matched by position, so they must follow the order in which HotkeySpec takes
    // them. The default combination is Ctrl+Shift+Alt+F9.
    HotkeySpec hotkey{kModifierCtrl | kModifierShift | kModifierAlt, 0x78 /* F9 */, HotkeyMode::Registered, true,
                      ModifierHandling::ReleaseAndRestore};
    bool enabled = true;

    bool operator==(const StopAllActionsHotkey&) const = default;
};

struct GeneralSettings {
    std::string culture_override;
    ModifierBits ignore_modifier_keys = kModifierCtrl;
    bool allow_set_foreground_lock_timeout = true;
    std::uint32_t splash_display_duration_ms = 1000;
    Theme theme = Theme::System;
    MessageAction system_message_action = MessageAction::DoNothing;
    MessageAction user_message_action = MessageAction::DoNothing;
    // The braces make a list with one element, the right button; round brackets could be taken as
    // a count.
    std::vector<ButtonNumber> draw_buttons{kButtonRight};
    std::uint8_t draw_key = 0;  // virtual-key code; 0: no draw key
    std::int32_t min_gesture_movement_px = 5;
    std::vector<ButtonNumber> combination_only_buttons;
    std::int32_t combination_hand_back_px = 20;
    // Absent and 0 are different states, so test for a value before reading it.
    std::optional<std::uint32_t> cancel_timeout_ms = 500;  // absent: no time-out
    bool reset_cancel_timeout_on_input = true;
    std::uint32_t max_capture_duration_ms = 10000;
    std::uint32_t wheel_modifier_window_ms = 500;
    bool tap_sequences_enabled = false;
    std::uint32_t tap_sequence_window_ms = 300;
    bool complete_swallowed_key_ups_after_capture = true;
    bool disable_global_action_bubbling = false;
    bool cache_window_executables = true;
    std::uint32_t load_script_timeout_ms = 10000;
    std::uint32_t unload_script_timeout_ms = 10000;
    // Whole seconds, unlike the millisecond members around it: 60 is one minute.
    std::uint32_t password_cache_seconds = 60;
    std::uint32_t before_after_action_timeout_ms = 3000;
    StopAllActionsHotkey stop_all_actions_hotkey;
    std::uint32_t max_concurrent_script_executions = 50;
    std::uint32_t consume_physical_input_max_seconds = 120;
    std::uint32_t macro_replay_speed_percent = 100;
    std::uint32_t macro_replay_move_step_interval = 1;
    std::uint32_t macro_replay_window_wait_ms = 2000;
    std::uint32_t macro_recordings_retention_count = 50;
    bool macro_recording_start_confirmation_enabled = true;
    std::uint32_t macro_recording_start_confirmation_delay_ms = 300;
    bool macro_recording_stop_toast_enabled = true;
    std::u16string engine_ui_font_family = u"Segoe UI";
    std::uint32_t engine_ui_font_size_pt = 12;
    std::u16string engine_edit_font_family = u"Consolas";
    std::uint32_t engine_edit_font_size_pt = 13;
    std::uint32_t diagnostic_console_max_lines = 5000;  // 0: no limit
    bool diagnostic_console_trim_working_set_on_close = true;
    bool activate_window_below_mouse_on_match = true;
    bool send_keys_for_app_commands = false;
    bool ahk_enabled = false;
    std::u16string ahk_executable_path;
    bool toast_notifications_enabled = true;
    std::int32_t max_plugin_command_queue_size = 10;
    std::int32_t plugin_call_timeout_ms = 10000;
    std::int32_t max_plugin_calls_in_flight = 16;
    std::uint32_t type_text_inter_char_delay_ms = 30;
    // Starts absent, which compares unequal to each stored number, 0 included.
    std::optional<std::uint32_t> seed_version;

    // Lists compare in order, so the same draw buttons in another order make the records differ.
    bool operator==(const GeneralSettings&) const = default;
};

}  // namespace vn::config
