#pragma once
// The shell's link to the configuration window program: the control channel it serves and the launch,
// attach and help of the program, behind the interface the tray, the main window and the builtins use.
// Thread: the main thread, except where IMmfConfigChannel says any.

#include "App/Services/IMmfConfigChannel.h"
#include "ConfigWindow/Win32/MmfConfigChannel.h"

namespace vn::app {

class ConfigWindowLink final : public IMmfConfigChannel {
public:
    // The hosts answer the channel's requests; they outlive the link.
    explicit ConfigWindowLink(const MmfConfigChannel::Hosts& hosts) : channel_(hosts) {}

    bool IsAttached() const override { return channel_.IsAttached(); }
    void SetExitRequestedByProgram(bool requested) override {
        if (requested) channel_.SetExitPending();
    }
    bool TakeExitRequestedByProgram() override { return channel_.TakeExitPending(); }
    void AttachConfigWindow(WindowHandle configWindow) override;
    bool OpenConfigWindow(int page) override;
    bool IsEditModeOpen() const override { return channel_.IsEditSessionOpen(); }
    void ShowConfigHelp(int topic) override;
    void NoteOwnConfigWrite(std::uint64_t lastWriteFileTime) override { channel_.NoteOwnConfigWrite(lastWriteFileTime); }
    void RememberFileStamp(std::u16string_view path) override { channel_.RememberFileStamp(path); }
    void Shutdown() override { channel_.Stop(); }

private:
    MmfConfigChannel channel_;
};

}  // namespace vn::app
