#pragma once
// What the end-to-end cases' configurations share: settings under which the program starts straight
// away and shows nothing of its own (no splash, no draw buttons, no message boxes or toasts), hotkey and
// abbreviation triggers, actions with a body, and the global group that holds them.
#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Base/Text/Utf.h"
#include "Settings/Settings.h"
#include "Settings/TextExpansionCaseForms.h"

namespace vn::testing {

inline config::Settings QuietProgramSettings() {
    config::Settings settings;
    settings.general.splash_display_duration_ms = 0;
    settings.general.draw_buttons.clear();
    settings.general.system_message_action = config::MessageAction::DoNothing;
    settings.general.toast_notifications_enabled = false;
    return settings;
}

inline config::Trigger HotkeyTrigger(WORD key, config::ModifierBits modifiers, config::HotkeyMode mode) {
    config::Trigger trigger;
    trigger.type = config::TriggerType::Hotkey;
    trigger.hotkey.key = key;
    trigger.hotkey.modifiers = modifiers;
    trigger.hotkey.mode = mode;
    return trigger;
}

// A typed abbreviation, with the case forms the reader would build for it.
inline config::Trigger AbbreviationTrigger(const std::string& pattern) {
    config::Trigger trigger;
    trigger.type = config::TriggerType::TextExpansion;
    trigger.text_expansion.pattern = pattern;
    trigger.text_expansion.case_forms = std::make_shared<const config::TextExpansionCaseForms>(
        config::BuildTextExpansionCaseForms(base::Utf8ToUtf16(pattern)));
    return trigger;
}

inline config::Action BodyAction(std::string id, std::string name, std::vector<config::Trigger> triggers,
                                 std::string engine, std::string body) {
    config::Action action;
    action.id = std::move(id);
    action.name = std::move(name);
    action.triggers = std::move(triggers);
    action.body = config::MakeActionBody(std::move(engine), std::move(body));
    return action;
}

inline config::ApplicationGroup GlobalGroup(std::vector<config::Action> actions) {
    config::ApplicationGroup global;
    global.id = "global";
    global.name = "Global";
    global.is_global = true;
    global.actions = std::move(actions);
    return global;
}

}  // namespace vn::testing
