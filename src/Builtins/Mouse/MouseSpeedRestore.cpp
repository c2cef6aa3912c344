/*
 * Changes the pointer speed while remembering the one from before the first recorded change, so
 * that shutdown can put it back through the single process-wide record.
 */
#include "Builtins/Mouse/MouseSpeedRestore.h"

#include <algorithm>

#include "Builtins/SynthesisedInput/InputPlatform.h"

namespace vn::scripting {

bool MouseSpeedRestore::SetSpeed(IInputPlatform& platform, int speed) {
    speed = std::clamp(speed, 1, 20);
    const std::lock_guard lock(mutex_);
    const std::optional<int> before = platform.MouseSpeed();
    const bool set = platform.SetMouseSpeed(speed, true);
    if (before && set) {
        // Later changes leave speedBefore_ alone: from 10, setting 5 and then 8 keeps 10 as the
        // speed to restore, with lastSet_ at 8.
        if (!saved_) {
            speedBefore_ = *before;
            saved_ = true;
        }
        lastSet_ = speed;
    }
    return set;
}

void MouseSpeedRestore::RestoreAtExit(IInputPlatform& platform) {
    const std::lock_guard lock(mutex_);
    if (!saved_) return;
    const std::optional<int> current = platform.MouseSpeed();
    if (current && *current == lastSet_ && *current != speedBefore_) platform.SetMouseSpeed(speedBefore_, false);
}

MouseSpeedRestore& ProcessMouseSpeedRestore() {
    static MouseSpeedRestore record;
    return record;
}

void RestoreMouseSpeedAtExit() { ProcessMouseSpeedRestore().RestoreAtExit(CurrentInputPlatform()); }

}  // namespace vn::scripting
