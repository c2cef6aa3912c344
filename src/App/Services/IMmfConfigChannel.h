#pragma once
// The link to the configuration window program and its shared-memory control channel.
// Thread: any; guarded by its own lock.
#include <cstdint>
#include <string_view>

#include "App/Shell/WindowHandle.h"

namespace vn::app {

class IMmfConfigChannel {
public:
    virtual ~IMmfConfigChannel() = default;
    virtual bool IsAttached() const = 0;
    // Set when the program asked the configuration window to exit; when that window's link then ends,
    // the link closes the main window again.
    virtual void SetExitRequestedByProgram(bool requested) = 0;
    // Takes that request back: true when it was set and this call cleared it. The session's end takes
    // it the same way, so exactly one side confirms the exit.
    virtual bool TakeExitRequestedByProgram() = 0;
    virtual void AttachConfigWindow(WindowHandle configWindow) = 0;
    // page: 0 none, 1 profiles, 2 welcome. True when a window was found or the program started.
    virtual bool OpenConfigWindow(int page) = 0;
    // The configuration window holds an edit of the settings open (the tray leaves Global Actions alone).
    virtual bool IsEditModeOpen() const = 0;
    // topic: 0 home, 1 script.
    virtual void ShowConfigHelp(int topic) = 0;
    // Records the last-write time (a FILETIME value) of the program's own write of the configuration, so
    // that the link tells its own writes from outside changes. Any thread.
    virtual void NoteOwnConfigWrite(std::uint64_t lastWriteFileTime) = 0;
    // Records a protected file's stamp after the program rewrote it (a password operation on
    // autocorrect.txt), so that the link tells that write from another program's. Any thread.
    virtual void RememberFileStamp(std::u16string_view path) = 0;
    // Stops the server thread and releases the channel's mapping, events and mutex.
    virtual void Shutdown() = 0;
};

}  // namespace vn::app
