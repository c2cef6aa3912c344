#pragma once
// The shell's side of the UI builtins: the router's display-message presenter, and the console.
// Thread: any run thread; the members reached are safe from any thread.
#include <functional>
#include <memory>

#include "App/Win32/MainWindow.h"
#include "Builtins/UI/UiBuiltinHost.h"
#include "Console/IDiagnosticTerminalWindow.h"
#include "Presentation/Presenters/PresentationRouter.h"

namespace vn::app {

class UiBuiltinShellHost final : public scripting::IUiBuiltinHost {
public:
    // openConfigWindow opens the configuration window (main thread) and tells whether it did.
    UiBuiltinShellHost(PresentationRouter& router, const std::unique_ptr<IDiagnosticTerminalWindow>& console,
                       MainWindow& mainWindow, std::function<bool()> openConfigWindow)
        : router_(router), console_(console), mainWindow_(mainWindow), openConfigWindow_(std::move(openConfigWindow)) {}

    std::shared_ptr<IDisplayMessagePresenter> DisplayMessages() override { return router_.GetDisplayMessagePresenter(); }
    void ClearPrintLog() override;
    // On the main thread the open request is only posted (waiting there would block the opening);
    // elsewhere the run waits until the console reports that it is open, or until it is stopped.
    bool OpenConsoleAndWait(std::stop_token stop) override;
    // On the main thread, waiting up to 3 s for it to begin; false when it did not.
    bool OpenConfigWindow() override;

private:
    PresentationRouter& router_;
    const std::unique_ptr<IDiagnosticTerminalWindow>& console_;
    MainWindow& mainWindow_;
    std::function<bool()> openConfigWindow_;
};

}  // namespace vn::app
