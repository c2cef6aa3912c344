#pragma once
// The pointer speed a script changed, kept so that the program can put the user's own speed back when
// it exits. MouseSetSpeed changes the speed for the session only (never in the user's profile); the
// first change remembers the speed before it. At exit the speed is put back only when it is still the
// one the script set: a speed the user changed meanwhile is left alone.
//
// Thread: any; one mutex serialises the changes with the restore at exit.
#include <mutex>

namespace vn::scripting {

class IInputPlatform;

class MouseSpeedRestore {
public:
    // Clamps to 1..20, reads the current speed and sets the new one (broadcast, not saved). True when
    // the set call succeeded; the record is updated only when both calls did.
    bool SetSpeed(IInputPlatform& platform, int speed);
    // Writes the speed before the first change back (no profile flags) when a change was recorded, the
    // current speed still equals the last one set and differs from the one before.
    void RestoreAtExit(IInputPlatform& platform);

private:
    std::mutex mutex_;
    int speedBefore_ = 0;
    bool saved_ = false;
    int lastSet_ = 0;
};

// The process's record, used by MouseSetSpeed and by the shell's shutdown.
MouseSpeedRestore& ProcessMouseSpeedRestore();
// The shell's shutdown: restores through the platform's own layer.
void RestoreMouseSpeedAtExit();

}  // namespace vn::scripting
