#pragma once
// The desktop as the tables of script-hidden and tray-minimized windows see it, on Win32: hiding and
// showing with ShowWindowAsync and SWP_ASYNCWINDOWPOS (the main thread never waits on another
// program), per-window tray icons without version negotiation, SetTimer on the main window and the
// state files through the atomic writer.
//
// Thread: as IShellWindowPlatform says. It keeps no state.
#include "App/Shell/MinimizedToTrayWindows.h"
#include "App/Services/IMinimizedToTrayWindows.h"

namespace vn::app {

IShellWindowPlatform& Win32ShellWindowPlatform();

// The main window's service over the portable table: a TrayMinimizeRequest's icon passes to the table.
class MinimizedToTrayService final : public IMinimizedToTrayWindows {
public:
    explicit MinimizedToTrayService(IShellWindowPlatform& platform) : table_(platform) {}

    void Minimize(std::shared_ptr<TrayMinimizeRequest> request) override;
    void OnIconCallback(unsigned iconId, unsigned mouseMessage) override { table_.OnIconCallback(iconId, mouseMessage); }
    void RestoreAll() override { table_.RestoreAll(); }
    void ReaddIcons() override { table_.ReaddIcons(); }
    void RestoreAfterRestart(WindowHandle mainWindow, std::u16string statePath) override {
        table_.RestoreAfterRestart(mainWindow, std::move(statePath));
    }
    void Upkeep() override { table_.Upkeep(); }

private:
    MinimizedToTrayWindows table_;
};

}  // namespace vn::app
