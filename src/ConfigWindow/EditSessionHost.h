#pragma once
// What the edit session and the client-owned modes need of the running program: a clock, fresh snapshot
// names, the configuration's paths, the save queue, the password cache and the lock the password
// operations share, and the main-thread modes (gesture training, a plugin preview) that end with the
// client. The shell implements it; the tests have fakes.
//
// Thread: the control channel's server thread, except where marked.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "Storage/Protection/PasswordCache.h"

namespace vn::app::control {

struct ConfigPathPair {
    std::u16string effective;  // the file whose settings run
    std::u16string local;      // before any redirect
};

class IEditSessionHost {
public:
    virtual ~IEditSessionHost() = default;
    // Milliseconds of a monotonic clock (the session's activity and idle end).
    virtual std::uint64_t TickMilliseconds() = 0;
    // A new GUID in its braced text form, "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
    virtual std::u16string NewBracedGuid() = 0;
    // Runs the saves still queued, so that the disk holds them.
    virtual void FlushSaveQueue() = 0;
    // Both, copied together under the controller's path lock.
    virtual ConfigPathPair ConfigPaths() = 0;
    virtual bool SameFileSystemPath(std::u16string_view a, std::u16string_view b) = 0;
    virtual config::PasswordCache& Passwords() = 0;
    // Shared with the tray's password operations and every queued save.
    virtual std::mutex& PasswordOperationMutex() = 0;

    // The modes the client owns besides the session. Any thread: the switches are posted to the main
    // thread, never awaited.
    virtual bool TrainingModeOn() = 0;
    virtual void PostTrainingModeOff() = 0;
    virtual bool PluginPreviewRunning() = 0;
    virtual void PostStopPluginPreview() = 0;
    // The program was asked to exit while a session was open and the client is done: the close is
    // confirmed and the main window is asked to close again (posted).
    virtual void ConfirmClose() = 0;
};

}  // namespace vn::app::control
