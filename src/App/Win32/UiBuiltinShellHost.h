#pragma once
// The shell's side of the UI builtins: the router's display-message presenter, and the console.
// Thread: any run thread; the members reached are safe from any thread.
#include <memory>

#include "App/Win32/MainWindow.h"
#include "Builtins/UI/UiBuiltinHost.h"
#include "Console/IDiagnosticTerminalWindow.h"
#include "Presentation/Presenters/PresentationRouter.h"

namespace vn::app {

class UiBuiltinShellHost final : public scripting::IUiBuiltinHost {
public:
    UiBuiltinShellHost(PresentationRouter& router, const std::unique_ptr<IDiagnosticTerminalWindow>& console,
                       MainWindow& mainWindow)
        : router_(router), console_(console), mainWindow_(mainWindow) {}

    std::shared_ptr<IDisplayMessagePresenter> DisplayMessages() override { return router_.GetDisplayMessagePresenter(); }
    void ClearPrintLog() override;
    // On the main thread the open request is only posted (waiting there would block the opening);
    // elsewhere the run waits until the console reports that it is open, or until it is stopped.
    bool OpenConsoleAndWait(std::stop_token stop) override;
    // The configuration window reaches scripts with its own part of the program.
    bool OpenConfigWindow() override { return false; }

private:
    PresentationRouter& router_;
    const std::unique_ptr<IDiagnosticTerminalWindow>& console_;
    MainWindow& mainWindow_;
};

}  // namespace vn::app
