#pragma once
// The shell's side of the Tray builtins: the minimize request (by payload token) and the restore-all
// notice, posted to the main window, whose tray table acts on them on the main thread.
//
// Thread: any run thread. It only reads window attributes and posts; the main window outlives it (it
// is unregistered in Shutdown before the window goes).
#include "App/Win32/MainWindow.h"
#include "Builtins/Tray/TrayBuiltinHost.h"

namespace vn::app {

class TrayBuiltinShellHost final : public scripting::ITrayBuiltinHost {
public:
    explicit TrayBuiltinShellHost(MainWindow& mainWindow) : mainWindow_(mainWindow) {}

    bool HasMainWindow() override { return mainWindow_.Exists(); }
    bool PostMinimizeRequest(scripting::WindowHandle root) override;
    bool PostRestoreAll() override;

private:
    MainWindow& mainWindow_;
};

}  // namespace vn::app
