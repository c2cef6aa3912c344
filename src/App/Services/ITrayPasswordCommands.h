#pragma once
// The tray menu's password command: asks for the passwords, then protects the configuration files,
// changes their password or removes it on a worker thread and reports the outcome in a message box.
// Thread: main.
#include <cstdint>

namespace vn::app {

class ITrayPasswordCommands {
public:
    virtual ~ITrayPasswordCommands() = default;
    // False while this build cannot protect files: the tray menu leaves the item out.
    virtual bool IsAvailable() const = 0;
    // The item was chosen: shows the password dialog and starts the operation its answer asks for.
    virtual void RunPasswordCommand() = 0;
    // An operation is encrypting or decrypting: the tooltip says so and a close waits for it.
    virtual bool IsOperationRunning() const = 0;
    // The worker's result arrived (main-window message TrayPasswordOperationDone).
    virtual void OnOperationDone(std::uint32_t operation, std::uint32_t outcome) = 0;
};

class NullTrayPasswordCommands final : public ITrayPasswordCommands {
public:
    bool IsAvailable() const override { return false; }
    void RunPasswordCommand() override {}
    bool IsOperationRunning() const override { return false; }
    void OnOperationDone(std::uint32_t, std::uint32_t) override {}
};

}  // namespace vn::app
