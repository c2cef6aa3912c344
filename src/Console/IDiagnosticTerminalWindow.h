#pragma once
// The diagnostic console as the shell sees it: one for the whole run, its window created at each opening.
// Thread: main, except EnqueueLine (any).
#include <memory>
#include <string>

#include "Console/ConsoleOpening.h"

namespace vn::app {

class IDiagnosticTerminalWindow {
public:
    virtual ~IDiagnosticTerminalWindow() = default;
    // The module instance for creating the window later.
    virtual void SetModule(void* module) = 0;
    // tab: 0 any, 1 System, 2 User. The waiter (may be empty) is told when the window is open.
    virtual void Open(int tab, std::shared_ptr<ConsoleOpenWaiter> waiter) = 0;
    virtual void OnStateLoaded(std::shared_ptr<ConsoleStateRecord> record) = 0;
    virtual bool HasWindow() const = 0;
    // Any thread: asks an open console to empty its User tab; nothing when there is no window.
    virtual void ClearUserTab() {}
    // Marks the console closing, queues its state save, sends later output lines to the log files and
    // destroys the window.
    virtual void CloseForShutdown() = 0;
    virtual void DestroyWindow() = 0;
    // Any thread: a time-stamped line for the stream's tab (1 System, else User); dropped without a window.
    virtual void EnqueueLine(int stream, std::u16string line) = 0;
};

class NullDiagnosticTerminalWindow final : public IDiagnosticTerminalWindow {
public:
    void SetModule(void*) override {}
    void Open(int, std::shared_ptr<ConsoleOpenWaiter>) override {}
    void OnStateLoaded(std::shared_ptr<ConsoleStateRecord>) override {}
    bool HasWindow() const override { return false; }
    void CloseForShutdown() override {}
    void DestroyWindow() override {}
    void EnqueueLine(int, std::u16string) override {}
};

}  // namespace vn::app
