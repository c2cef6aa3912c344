#pragma once
// The tables that tune recognition of typed and drawn input: `gesture_matching`, `text_expansion` and
// `autocorrect`.
#include <cstdint>
#include <string>
#include <vector>

#include "Settings/Enumerations.h"

namespace vn::config {

struct GestureMatchingSettings {
    std::uint32_t precision = 36;
    double match_threshold = 75.0;
    VariantScoring variant_scoring = VariantScoring::BestVariant;
    double training_suggest_threshold = 80.0;

    bool operator==(const GestureMatchingSettings&) const = default;
};

struct TextExpansionSettings {
    bool enabled = true;
    bool space_boundary_enabled = true;
    bool tab_boundary_enabled = true;
    bool enter_boundary_enabled = true;
    bool punctuation_boundary_enabled = true;
    bool reset_on_focus_inside_window = false;

    bool operator==(const TextExpansionSettings&) const = default;
};

// Makes `list` hold exactly the executables in which autocorrect does nothing by default (password
// managers and terminals), in their fixed order.
void DefaultExcludedApps(std::vector<std::string>& list);

struct AutocorrectSettings {
    bool enabled = false;
    bool follow_case = true;
    bool undo_with_backspace = true;
    bool undo_keeps_ending = false;
    bool correct_at_enter = true;
    bool correct_at_tab = true;
    bool correct_after_caret_move = false;
    bool use_clipboard = false;
    bool restore_clipboard = true;
    std::int32_t clipboard_restore_delay_ms = 150;  // 0 to 5000
    std::vector<std::string> excluded_apps = [] {
        std::vector<std::string> list;
        DefaultExcludedApps(list);
        return list;
    }();

    bool operator==(const AutocorrectSettings&) const = default;
};

}  // namespace vn::config
