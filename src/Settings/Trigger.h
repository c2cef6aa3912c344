#pragma once
// One trigger of an action. Every record carries the fields of all seven trigger types; only the part
// of its `type` has meaning, the others keep their defaults.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Settings/ButtonNumber.h"
#include "Settings/Enumerations.h"
#include "Settings/HotkeySpec.h"
#include "Settings/ModifierBits.h"
#include "Settings/TextExpansionCaseForms.h"

namespace vn::config {

// A cell of an application group's region layout, 1-based.
struct RegionCell {
    std::uint8_t row = 1;
    std::uint8_t col = 1;

    bool operator==(const RegionCell&) const = default;
};

struct TextExpansionPattern {
    std::string pattern;
    bool type_ending_key = true;
    bool follow_case = false;
    // Computed once when the trigger is read and shared by every copy of the trigger and the settings;
    // null when case is not followed or the pattern has no other case form.
    std::shared_ptr<const TextExpansionCaseForms> case_forms;

    // The case forms compare by content: they are rebuilt on every read.
    bool operator==(const TextExpansionPattern& other) const;
};

struct Trigger {
    TriggerType type = TriggerType::Hotkey;
    HotkeySpec hotkey;
    // gesture
    std::string gesture_id;
    ModifierBits gesture_modifiers = 0;  // all eleven bits allowed
    TriggerTiming gesture_timing = TriggerTiming::Either;
    std::optional<ButtonNumber> gesture_button;
    std::vector<RegionCell> region_cells;
    ModifierHandling gesture_modifier_handling = ModifierHandling::ReleaseAndRestore;
    // mouse_sequence
    ButtonNumber first_press = kButtonX1;
    ButtonNumber second_press = kButtonX2;
    bool two_presses = true;
    ModifierBits sequence_modifiers = 0;
    ModifierHandling sequence_modifier_handling = ModifierHandling::ReleaseAndRestore;
    // text_expansion
    TextExpansionPattern text_expansion;
    // wheel
    WheelDirection wheel_direction = WheelDirection::Up;
    std::string wheel_gesture_id;
    std::optional<ButtonNumber> wheel_button;
    ModifierBits wheel_modifiers = 0;
    ModifierHandling wheel_modifier_handling = ModifierHandling::ReleaseAndRestore;
    // chord
    std::optional<ButtonNumber> chord_held_button;
    ButtonNumber chord_button = kButtonLeft;
    std::uint32_t chord_key = 0;  // 0: the chord is completed by chord_button
    TriggerTiming chord_timing = TriggerTiming::After;
    ModifierBits chord_modifiers = 0;
    ModifierHandling chord_modifier_handling = ModifierHandling::ReleaseAndRestore;
    // plugin_event
    std::string plugin_source;
    std::string plugin_event;

    bool operator==(const Trigger&) const = default;
};

}  // namespace vn::config
