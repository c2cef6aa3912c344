#pragma once
// The diagnostic console window, created on demand.
// Thread: main.
#include <memory>

#include "App/Services/ServicePayloads.h"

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
};

class NullDiagnosticTerminalWindow final : public IDiagnosticTerminalWindow {
public:
    void SetModule(void*) override {}
    void Open(int, std::shared_ptr<ConsoleOpenWaiter>) override {}
    void OnStateLoaded(std::shared_ptr<ConsoleStateRecord>) override {}
    bool HasWindow() const override { return false; }
    void CloseForShutdown() override {}
    void DestroyWindow() override {}
};

}  // namespace vn::app
