/*
 * Runs the tray's password operations on a worker thread so that the main thread stays free. The
 * command asks the user and picks the operation, the worker gets its own record with path and
 * passwords, and its outcome comes back as a message to the main window. Handling that message
 * clears the running flag, shows the notice and resumes a close that was put off. One operation
 * runs at a time, because the controller has a single worker slot and a single flag.
 */
#include "App/Win32/TrayPasswordCommands.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "App/Win32/ApplicationController.h"
#include "App/Win32/ControllerPasswordHost.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Console/ConsoleState.h"
#include "Presentation/Dialogs/MessageBox.h"
#include "Presentation/Dialogs/PasswordDialogs.h"
#include "Storage/Protection/ProtectedFile.h"
#include "Storage/SecurePasswordBuffer.h"

namespace vn::app {
namespace {

// Together these let the worker try for about a second (50 x 20 ms) to deliver its result.
constexpr int kPostAttempts = 50;
constexpr auto kPostRetryDelay = std::chrono::milliseconds(20);


// Owned by the worker thread; the passwords are zeroed when it goes.
struct PasswordWorkerRecord {
    TrayPasswordOperation operation;
    HWND mainWindow;
    std::u16string path;
    std::u16string currentPassword;
    std::u16string newPassword;
    // This also covers a worker that could not be started: the record is destroyed with the
    // thread's function, and the passwords are wiped then.
    ~PasswordWorkerRecord() {
        config::WipeText(currentPassword);
        config::WipeText(newPassword);
    }
};

}  // namespace

// Operation 0 is set, 1 is change, and any other number is treated as remove, which shares the
// change title. Operation 2 with outcome 0 gives the change title, the removed text and the
// information icon. An unknown outcome keeps the warning icon and has no text.
TrayPasswordNotice NoticeFor(std::uint32_t operation, std::uint32_t outcome) {
    using base::StringId;
    TrayPasswordNotice notice{operation == 0 ? StringId::SetPasswordTitle : StringId::ChangePasswordTitle, std::nullopt,
                              static_cast<std::int32_t>(MessageBoxIcon::Warning)};
    switch (outcome) {
        case 0:
            notice.icon = static_cast<std::int32_t>(MessageBoxIcon::Information);
            if (operation == 0) notice.text = StringId::PasswordSetDoneText;
            else if (operation == 1) notice.text = StringId::PasswordChangedDoneText;
            else notice.text = StringId::PasswordRemovedDoneText;
            break;
        case 1: notice.text = StringId::PasswordCurrentIncorrectText; break;
        case 2: notice.text = StringId::PasswordChangedElsewhereText; break;
        case 3:
            notice.text = StringId::PasswordPartialFailureText;
            notice.icon = static_cast<std::int32_t>(MessageBoxIcon::Error);
            break;
        default: break;
    }
    return notice;
}

TrayPasswordCommands::TrayPasswordCommands(ApplicationController& controller) : controller_(controller) {}

bool TrayPasswordCommands::IsOperationRunning() const { return controller_.passwordOperationRunning_.load(); }

void TrayPasswordCommands::RunPasswordCommand() {
    if (IsOperationRunning()) return;
    // Read once, before the dialog, and used again after it, so the operation matches the mode the
    // user saw even if the file changes meanwhile.
    const bool isProtected = config::IsProtectedFile(controller_.GetEffectiveConfigPath());
    HWND owner = controller_.mainWindow_ ? controller_.mainWindow_->Window() : nullptr;
    PasswordDialogResult answer =
        ShowSetOrChangePasswordDialog(owner, isProtected ? PasswordDialogMode::Change : PasswordDialogMode::Set);
    if (!answer.accepted) return;
    // On a protected file an empty new password means remove, and any other means change.
    const TrayPasswordOperation operation = !isProtected                  ? TrayPasswordOperation::Set
                                            : answer.newPassword.empty() ? TrayPasswordOperation::Remove
                                                                         : TrayPasswordOperation::Change;
    StartTrayPasswordOperation(operation, answer.currentPassword, answer.newPassword);
}

void TrayPasswordCommands::StartTrayPasswordOperation(TrayPasswordOperation operation, std::u16string& currentPassword,
                                                      std::u16string& newPassword) {
    auto record = std::make_unique<PasswordWorkerRecord>();
    record->operation = operation;
    // Window and path are read here on the main thread, so the worker uses its own copies.
    record->mainWindow = controller_.mainWindow_ ? controller_.mainWindow_->Window() : nullptr;
    record->path = controller_.CurrentConfigFilePath();
    config::MoveText(record->currentPassword, currentPassword);
    config::MoveText(record->newPassword, newPassword);
    // The previous worker may have posted its result and still be finishing, and even a finished
    // thread stays joinable. Joining empties the slot before it is used again.
    if (controller_.passwordOperationWorker_.joinable()) controller_.passwordOperationWorker_.join();
    try {
        // The worker reaches only the controller, which outlives it (its shutdown joins the worker).
        ApplicationController& controller = controller_;
        controller_.passwordOperationWorker_ = std::jthread([&controller, record = std::move(record)]() mutable {
            ControllerPasswordHost host(controller, controller.saveGenerations_);
            const TrayPasswordOutcome outcome =
                RunTrayPasswordOperation(record->operation, record->path, std::move(record->currentPassword),
                                         std::move(record->newPassword), controller.passwordOperationMutex_, host);
            // Posting can fail, for instance when the window's message queue is full, so it is
            // tried again. The loop ends early once the window is gone.
            for (int attempt = 0; attempt < kPostAttempts && ::IsWindow(record->mainWindow); ++attempt) {
                if (::PostMessageW(record->mainWindow, static_cast<UINT>(MainWindowMessage::TrayPasswordOperationDone),
                                   static_cast<WPARAM>(record->operation), static_cast<LPARAM>(outcome)))
                    break;
                std::this_thread::sleep_for(kPostRetryDelay);
            }
        });
    } catch (const std::system_error&) {
        // The running flag was never set on this path, so this flag is what lets OnOperationDone
        // report the failure instead of returning early.
        startFailed_ = true;
        OnOperationDone(static_cast<std::uint32_t>(operation), static_cast<std::uint32_t>(TrayPasswordOutcome::Failed));
        return;
    }
    // A quick worker may post its result before this line, but the message is handled on this same
    // thread, so the flag is set by then.
    controller_.passwordOperationRunning_ = true;
    controller_.UpdateTrayTooltip();
}

void TrayPasswordCommands::OnOperationDone(std::uint32_t operation, std::uint32_t outcome) {
    // Only the worker's own result counts: a message another program posted while nothing runs is not
    // shown (a box that no operation asked for would block the main thread).
    if (!controller_.passwordOperationRunning_.exchange(false) && !startFailed_) return;
    // Both flags are down before the box opens. The box runs its own message loop, and a stray
    // result message arriving there returns at once.
    startFailed_ = false;
    controller_.UpdateTrayTooltip();
    const TrayPasswordNotice notice = NoticeFor(operation, outcome);
    const std::u16string caption = base::LoadLocalizedString(notice.caption, 128);
    const std::u16string text = notice.text ? base::LoadLocalizedString(*notice.text, 512) : std::u16string{};
    MessageBoxOptions options;
    options.owner = controller_.mainWindow_ ? controller_.mainWindow_->Window() : nullptr;
    (void)ShowMessageBox(caption, text, MessageBoxButtonSet::Ok, static_cast<MessageBoxIcon>(notice.icon), options);
    // The close resumes only after the user has dismissed the box. WM_CLOSE is posted, not sent,
    // so this method returns before the close is handled.
    if (controller_.closeDeferred_) {
        controller_.closeDeferred_ = false;
        if (controller_.mainWindow_ && controller_.mainWindow_->Exists())
            ::PostMessageW(controller_.mainWindow_->Window(), WM_CLOSE, 0, 0);
    }
}

}  // namespace vn::app
