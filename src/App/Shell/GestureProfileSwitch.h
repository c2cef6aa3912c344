#pragma once
// Switching the active gesture profile: the id must name a profile of the running settings (an empty id,
// no profile, always may); the process-wide holder takes it, the input side recomputes its profile bit,
// and gesture_profile.dat beside the configuration is rewritten in the background so the choice
// survives a restart. Switching to the profile already active does all of it again.
//
// Thread: main.
#include <string>

#include "Settings/Settings.h"

namespace vn::app {

class IGestureProfileSwitchHost {
public:
    virtual ~IGestureProfileSwitchHost() = default;
    virtual void SetActiveProfile(std::string profileIdUtf8) = 0;
    // The input side recomputes the active profile bit from the id just set.
    virtual void ApplyActiveProfile() = 0;
    // Empty when no configuration file is known yet.
    virtual std::u16string EffectiveConfigPath() const = 0;
    // Queues the write of the state file at path with the id; it replaces a state-file save that has not
    // run yet. A failed write keeps the switch for this run only and is not reported.
    virtual void QueueProfileStateSave(std::u16string path, std::string profileIdUtf8) = 0;
};

// False (nothing changes) when a non-empty id names no profile of settings, byte for byte.
bool SwitchActiveGestureProfile(const config::Settings& settings, const std::string& profileIdUtf8,
                                IGestureProfileSwitchHost& host);

}  // namespace vn::app
