/*
 * Finds a button's trail colour and width by searching the record's two lists from the front. The
 * searches are independent: a button with only a colour entry still gets the default width, and an
 * empty list gives the default.
 */
#include "Settings/PresentationSettings.h"

#include <algorithm>

namespace vn::config {

ColorArgb TrailColorForButton(const GestureTrailSettings& trail, ButtonNumber button) {
    const auto& list = trail.colors_by_button;
    const auto it = std::find_if(list.begin(), list.end(), [&](const ButtonColor& e) { return e.button == button; });
    return it != list.end() ? it->color_argb : trail.default_color_argb;
}

std::int32_t TrailWidthForButton(const GestureTrailSettings& trail, ButtonNumber button) {
    const auto& list = trail.widths_by_button;
    const auto it = std::find_if(list.begin(), list.end(), [&](const ButtonWidth& e) { return e.button == button; });
    return it != list.end() ? it->width_px : trail.line_width_px;
}

}  // namespace vn::config
