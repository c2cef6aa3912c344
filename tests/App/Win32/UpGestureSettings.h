#pragma once
// The settings of the end-to-end gesture runs: the right button draws, and an "up" gesture runs the
// global group's one action with the given body.
#include <string>

#include "Settings/Settings.h"

namespace vn::testing {

inline config::Settings UpGestureSettings(const std::string& actionName, config::ActionBody body) {
    config::Settings settings;
    settings.general.splash_display_duration_ms = 0;
    settings.general.draw_buttons = {1};
    // Checking the screen takes a moment: holding still must not give the press back meanwhile.
    settings.general.cancel_timeout_ms = 20000;
    settings.general.max_capture_duration_ms = 0;

    config::GestureDefinition up;
    up.id = "up";
    up.name = "Up";
    up.point_patterns = {{{0, 100}, {0, 0}}};
    settings.gestures.push_back(up);

    config::ApplicationGroup global;
    global.id = "global";
    global.name = "Global";
    global.is_global = true;
    config::Action action;
    action.id = "up-action";
    action.name = actionName;
    action.enabled = true;
    config::Trigger trigger;
    trigger.type = config::TriggerType::Gesture;
    trigger.gesture_id = "up";
    action.triggers.push_back(trigger);
    action.body = std::move(body);
    global.actions.push_back(action);
    settings.application_groups.push_back(global);
    return settings;
}

}  // namespace vn::testing
