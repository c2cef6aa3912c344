#pragma once
// The tables that say how strokes are presented: `hint_window`, `display_message` and `gesture_trail`.
#include <cstdint>
#include <string>
#include <vector>

#include "Settings/ButtonNumber.h"
#include "Settings/Color.h"
#include "Settings/Enumerations.h"

namespace vn::config {

// The font and colour of one line of the hint window.
struct HintLabelFont {
    std::u16string font_family = u"Segoe UI";
    std::uint32_t font_size_pt = 14;
    bool font_bold = false;
    bool font_italic = false;
    ColorArgb text_color_argb = 0xFF1F1F1F;

    bool operator==(const HintLabelFont&) const = default;
};

struct HintWindowSettings {
    bool enabled = true;
    HintPosition position = HintPosition::FollowCursor;
    HintMonitor monitor = HintMonitor::GestureStartMonitor;
    std::int32_t custom_offset_x = 0;
    std::int32_t custom_offset_y = 0;
    std::int32_t follow_cursor_padding_px = 12;
    double opacity = 0.85;  // 0.05 to 1.0
    ColorArgb background_color_argb = 0xFFF7F7F5;
    HintLabelFont group_label;
    HintLabelFont action_label;
    HintLabelFont note_label{u"Segoe UI", 12, false, false, 0xFF1F1F1F};
    std::uint32_t min_evaluation_time_ms = 150;
    std::int32_t min_evaluation_distance_px = 24;
    std::uint32_t min_points_before_show = 0;
    std::uint32_t show_delay_ms = 0;
    std::uint32_t keep_after_release_ms = 0;  // at most 2000

    bool operator==(const HintWindowSettings&) const = default;
};

struct DisplayMessageSettings {
    PresentationOwner owner = PresentationOwner::Internal;

    bool operator==(const DisplayMessageSettings&) const = default;
};

struct ButtonColor {
    ButtonNumber button = kButtonLeft;
    ColorArgb color_argb = 0;

    bool operator==(const ButtonColor&) const = default;
};

struct ButtonWidth {
    ButtonNumber button = kButtonLeft;
    std::int32_t width_px = 0;  // above 0 after reading

    bool operator==(const ButtonWidth&) const = default;
};

struct GestureTrailSettings {
    PresentationOwner draw_owner = PresentationOwner::Internal;
    PresentationOwner hint_owner = PresentationOwner::Internal;
    bool lower_surface_when_idle = false;
    std::int32_t min_draw_distance_px = 8;
    std::int32_t line_width_px = 4;
    std::int32_t max_visible_length_px = 0;  // 0: no limit
    ColorArgb default_color_argb = 0xFF5B8CFF;
    std::vector<ButtonColor> colors_by_button;
    std::vector<ButtonWidth> widths_by_button;
    double opacity = 1.0;  // 0.05 to 1.0

    bool operator==(const GestureTrailSettings&) const = default;
};

// The colour and width of the built-in trail of a stroke drawn with `button`: the first list entry for
// that button, else the default. Later entries for the same button are kept in the file but never used.
// Every place that draws or previews a trail asks here, so they all pick the same entry.
ColorArgb TrailColorForButton(const GestureTrailSettings& trail, ButtonNumber button);
std::int32_t TrailWidthForButton(const GestureTrailSettings& trail, ButtonNumber button);

}  // namespace vn::config
