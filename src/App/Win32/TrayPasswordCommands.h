#pragma once
// The tray's password command: the set-or-change dialog, the operation on the controller's password
// worker (the tooltip says it is busy and a close waits for it), and the result in a message box when
// the worker's message arrives. The worker slot, the running flag, the deferred close and the
// password-operation lock are the controller's, shared with its close handler, its queued saves and
// its shutdown.
// Thread: main (the worker runs RunTrayPasswordOperation and only posts its result).
#include <cstdint>
#include <optional>
#include <string>

#include "App/Services/ITrayPasswordCommands.h"
#include "App/Shell/TrayPasswordOperations.h"
#include "Base/Strings/StringId.h"

namespace vn::app {

class ApplicationController;

class TrayPasswordCommands final : public ITrayPasswordCommands {
public:
    explicit TrayPasswordCommands(ApplicationController& controller);

    bool IsAvailable() const override { return true; }
    void RunPasswordCommand() override;
    bool IsOperationRunning() const override;
    void OnOperationDone(std::uint32_t operation, std::uint32_t outcome) override;

    // Main thread. The passwords are moved in (the sources are zeroed).
    void StartTrayPasswordOperation(TrayPasswordOperation operation, std::u16string& currentPassword,
                                    std::u16string& newPassword);

private:
    ApplicationController& controller_;
    bool startFailed_ = false;  // the worker could not start: its failure is reported at once
};

// The message box text and icon of an operation's outcome (string ids; MessageBoxIcon values).
struct TrayPasswordNotice {
    base::StringId caption;
    std::optional<base::StringId> text;  // none for an unknown outcome: an empty text
    std::int32_t icon;
};
TrayPasswordNotice NoticeFor(std::uint32_t operation, std::uint32_t outcome);

}  // namespace vn::app
