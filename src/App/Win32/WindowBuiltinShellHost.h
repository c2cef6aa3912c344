#pragma once
// The shell's side of the Window builtins: WindowHide's place in the shell's table of script-hidden
// windows, its record and the forget-hidden notice posted to the main window (the record by payload
// token), and the last focus window as the foreground watcher published it (null before the first).
//
// Thread: any run thread. It posts and reserves; the main window and the table outlive it (it is
// unregistered in Shutdown before either goes).
#include <memory>

#include "App/Services/IScriptHiddenWindows.h"
#include "App/Win32/MainWindow.h"
#include "Builtins/Window/WindowBuiltinHost.h"

namespace vn::app {

class WindowBuiltinShellHost final : public scripting::IWindowBuiltinHost {
public:
    WindowBuiltinShellHost(MainWindow& mainWindow, const std::unique_ptr<IScriptHiddenWindows>& hiddenWindows)
        : mainWindow_(mainWindow), hiddenWindows_(hiddenWindows) {}

    bool HasMainWindow() override;
    scripting::HideReservation ReserveAndHide(scripting::WindowHandle window, const std::function<void()>& hide) override;
    void CancelHiddenReservation(scripting::WindowHandle window) override;
    bool PostHiddenWindow(scripting::WindowHandle window, std::u16string executablePath) override;
    void PostShownWindow(scripting::WindowHandle window) override;
    scripting::WindowHandle LastFocusWindow() override;

private:
    MainWindow& mainWindow_;
    const std::unique_ptr<IScriptHiddenWindows>& hiddenWindows_;
};

}  // namespace vn::app
