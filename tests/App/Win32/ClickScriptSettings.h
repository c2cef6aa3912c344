#pragma once
// The settings of the end-to-end runs that start a script with a click: no splash, no draw button (a
// left click is an ordinary click), and the mouse_left global event running the script.
#include <string_view>

#include "Settings/Settings.h"

namespace vn::testing {

inline config::Settings ClickScriptSettings(std::string_view script, bool consume = false) {
    config::Settings settings;
    settings.general.splash_display_duration_ms = 0;
    settings.general.draw_buttons.clear();
    for (config::GlobalEvent& event : settings.global_events) {
        if (event.kind != config::GlobalEventKind::MouseLeft) continue;
        event.enabled = true;
        event.consume_event = consume;
        event.body = config::MakeActionBody("script", script);
    }
    return settings;
}

}  // namespace vn::testing
