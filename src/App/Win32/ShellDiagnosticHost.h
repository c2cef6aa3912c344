#pragma once
// The shell's side of the output streams: message actions run on the action runner, console requests
// go to the main window. The console window is not part of this build, so it never opens and its lines
// are never queued (the output writes every line to the log files).
//
// Thread: any (the output calls it from the printing thread).
#include "App/Win32/MainWindow.h"
#include "Console/DiagnosticOutput.h"
#include "Scripting/Actions/ActionRunner.h"

namespace vn::app {

class ShellDiagnosticHost final : public IDiagnosticOutputHost {
public:
    ShellDiagnosticHost(scripting::ActionRunner& runner, MainWindow& mainWindow)
        : runner_(runner), mainWindow_(mainWindow) {}

    void RunMessageAction(const config::ActionBody& body, std::function<void(std::u16string_view)> printSink) override {
        runner_.RunAction(body, config::TriggerContext(), std::move(printSink), false, std::nullopt);
    }
    void RequestConsoleOpen(int tab) override {
        mainWindow_.Post(MainWindowMessage::OpenConsole, static_cast<WPARAM>(tab), 0);
    }
    void EnqueueConsoleLine(int, std::u16string) override {}

private:
    scripting::ActionRunner& runner_;
    MainWindow& mainWindow_;
};

}  // namespace vn::app
