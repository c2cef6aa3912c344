#pragma once
// The shell's side of the UI builtins: the router's display-message presenter, and the console.
// Thread: any run thread; the members reached are safe from any thread.
#include <memory>

#include "App/Services/IDiagnosticTerminalWindow.h"
#include "Builtins/UI/UiBuiltinHost.h"
#include "Presentation/Presenters/PresentationRouter.h"

namespace vn::app {

class UiBuiltinShellHost final : public scripting::IUiBuiltinHost {
public:
    UiBuiltinShellHost(PresentationRouter& router, const std::unique_ptr<IDiagnosticTerminalWindow>& console)
        : router_(router), console_(console) {}

    std::shared_ptr<IDisplayMessagePresenter> DisplayMessages() override { return router_.GetDisplayMessagePresenter(); }
    void ClearPrintLog() override;
    // The console and the configuration window reach scripts with their own parts of the program.
    bool OpenConsoleAndWait(std::stop_token) override { return false; }
    bool OpenConfigWindow() override { return false; }

private:
    PresentationRouter& router_;
    const std::unique_ptr<IDiagnosticTerminalWindow>& console_;
};

}  // namespace vn::app
