#pragma once
// The shell's side of the output streams: message actions run on the action runner, console requests
// go to the main window, and lines for the open console go to its queues.
//
// Thread: any (the output calls it from the printing thread).
#include "App/Win32/MainWindow.h"
#include "Console/DiagnosticOutput.h"
#include "Console/IDiagnosticTerminalWindow.h"
#include "Scripting/Actions/ActionRunner.h"

namespace vn::app {

class ShellDiagnosticHost final : public IDiagnosticOutputHost {
public:
    ShellDiagnosticHost(scripting::ActionRunner& runner, MainWindow& mainWindow, IDiagnosticTerminalWindow& console)
        : runner_(runner), mainWindow_(mainWindow), console_(console) {}

    void RunMessageAction(const config::ActionBody& body, std::function<void(std::u16string_view)> printSink) override {
        runner_.RunAction(body, config::TriggerContext(), std::move(printSink), false, std::nullopt);
    }
    void RequestConsoleOpen(int tab) override {
        mainWindow_.Post(MainWindowMessage::OpenConsole, static_cast<WPARAM>(tab), 0);
    }
    void EnqueueConsoleLine(int stream, std::u16string line) override { console_.EnqueueLine(stream, std::move(line)); }

private:
    scripting::ActionRunner& runner_;
    MainWindow& mainWindow_;
    IDiagnosticTerminalWindow& console_;
};

}  // namespace vn::app
