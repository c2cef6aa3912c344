#include "App/Shell/GestureProfileSwitch.h"

#include <algorithm>

#include "Storage/StateFiles.h"

namespace vn::app {

bool SwitchActiveGestureProfile(const config::Settings& settings, const std::string& profileIdUtf8,
                                IGestureProfileSwitchHost& host) {
    if (!profileIdUtf8.empty() &&
        std::none_of(settings.gesture_profiles.begin(), settings.gesture_profiles.end(),
                     [&](const config::GestureProfile& profile) { return profile.id == profileIdUtf8; }))
        return false;
    host.SetActiveProfile(profileIdUtf8);
    host.ApplyActiveProfile();
    // The path is taken now: a configuration applied later must not receive this profile's file.
    if (const std::u16string configPath = host.EffectiveConfigPath(); !configPath.empty())
        host.QueueProfileStateSave(config::GestureProfileStatePath(configPath), profileIdUtf8);
    return true;
}

}  // namespace vn::app
