#pragma once
// The shell's link to the configuration window program: the control channel it serves and the launch,
// attach and help of the program, behind the interface the tray, the main window and the builtins use.
// Thread: the main thread, except where IMmfConfigChannel says any.
#include <atomic>

#include "App/Services/IMmfConfigChannel.h"
#include "ConfigWindow/Win32/MmfConfigChannel.h"

namespace vn::app {

class ConfigWindowLink final : public IMmfConfigChannel {
public:
    // host answers the channel's requests; it outlives the link.
    explicit ConfigWindowLink(control::IConfigChannelHost& host) : channel_(&host) {}

    bool IsAttached() const override { return channel_.IsAttached(); }
    void SetExitRequestedByProgram(bool requested) override { exitRequested_.store(requested); }
    void AttachConfigWindow(WindowHandle configWindow) override;
    bool OpenConfigWindow(int page) override;
    // No edit of the settings can be opened yet.
    bool IsEditModeOpen() const override { return false; }
    void ShowConfigHelp(int topic) override;
    void NoteOwnConfigWrite(std::uint64_t) override {}
    void Shutdown() override { channel_.Stop(); }

private:
    MmfConfigChannel channel_;
    std::atomic<bool> exitRequested_{false};
};

}  // namespace vn::app
