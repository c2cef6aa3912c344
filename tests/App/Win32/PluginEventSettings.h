#pragma once
// The settings of the end-to-end plugin runs: one plugin registered as "Peer" under the prefix "Tp", no
// splash, message boxes or toasts, and global actions run by the plugin's events.
#include <string>
#include <string_view>
#include <vector>

#include "Base/Win32/WideText.h"
#include "Settings/Settings.h"

namespace vn::testing {

// An action run by the plugin event `event` of the source "Tp"; its name is "On <event>".
inline config::Action PluginEventAction(std::string event, config::ActionBody body) {
    config::Action action;
    action.id = event;
    action.name = "On " + event;
    config::Trigger trigger;
    trigger.type = config::TriggerType::PluginEvent;
    trigger.plugin_source = "Tp";
    trigger.plugin_event = std::move(event);
    action.triggers.push_back(trigger);
    action.body = std::move(body);
    return action;
}

inline config::Settings PeerPluginSettings(std::string_view pluginId, const std::wstring& exePath, const std::wstring& channel,
                                           std::vector<config::Action> actions) {
    config::Settings settings;
    settings.general.splash_display_duration_ms = 0;
    settings.general.system_message_action = config::MessageAction::DoNothing;
    settings.general.toast_notifications_enabled = false;
    config::PluginRegistration plugin;
    plugin.id = std::string(pluginId);
    plugin.display_name = u"Peer";
    plugin.exe_path = base::ToUtf16(exePath);
    plugin.channel_name = base::ToUtf16(channel);
    plugin.builtin_prefix = "Tp";
    settings.plugins.push_back(plugin);
    config::ApplicationGroup global;
    global.id = "global";
    global.name = "Global";
    global.is_global = true;
    global.actions = std::move(actions);
    settings.application_groups.push_back(global);
    return settings;
}

}  // namespace vn::testing
