// The main window's timers: OnTimer dispatches ids 1 to 11 (4 is unused) to their ticks. Ticks whose
// owners keep the state (hooks, foreground watcher, the tray and hidden-window tables, the macro
// recorder) call those owners.
#include <windows.h>

#include "App/Shell/MainWindowTimers.h"
#include "App/Shell/TrayModel.h"
#include "App/Win32/ApplicationController.h"
#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"

namespace vn::app {

bool ApplicationController::OnTimer(HWND window, UINT_PTR timerId) {
    switch (static_cast<MainWindowTimer>(timerId)) {
        case MainWindowTimer::Settle: {
            ::KillTimer(window, timerId);
            if (shutDown_) return true;
            if (mainWindow_->CurrentMode() == MainWindow::Mode::Overlay) {
                const std::int32_t mode = mainWindow_->ZOrderMode();
                if (mode == static_cast<std::int32_t>(OverlayZOrderMode::Parked)) {
                    mainWindow_->SetOverlayZOrder(mode);
                } else {
                    mainWindow_->CoverVirtualScreen(0);
                    if (mode == static_cast<std::int32_t>(OverlayZOrderMode::BottomFullScreen))
                        mainWindow_->SetOverlayZOrder(mode);
                }
            }
            foregroundWatcher_->Stop();
            input_->Stop(true);
            presentationRouter_->Reset();
            RestartInput();
            // One line per burst of changes: a user who wonders why a capture ended can see it here.
            base::PrintSystemLine(base::LoadLocalizedString(base::StringId::InputRestartedAfterChange));
            return true;
        }
        case MainWindowTimer::TrayClick:
            ::KillTimer(window, timerId);
            SetEnabledState(ToggledEnabledState(enabledState_.load()));
            return true;
        case MainWindowTimer::MinimizedUpkeep: minimizedWindows_->Upkeep(); return true;
        case MainWindowTimer::MacroStart:
            ::KillTimer(window, timerId);
            StartMacroRecording(macroStartTemporary_);
            return true;
        case MainWindowTimer::HookHealth: input_->CheckHookHealth(); return true;
        case MainWindowTimer::FullScreenPoll: foregroundWatcher_->PollFullScreen(); return true;
        case MainWindowTimer::TypedOutputGuard:
            if (!input_->OnTypedOutputGuardTick()) ::KillTimer(window, timerId);
            return true;
        case MainWindowTimer::HeldKeyReplay:
            if (!input_->ReplayHeldBackKeys()) {
                ::KillTimer(window, timerId);
                input_->SetReplayRunning(false);
            }
            return true;
        case MainWindowTimer::HiddenUpkeep: hiddenWindows_->Upkeep(); return true;
        case MainWindowTimer::ForegroundRetry: foregroundWatcher_->RetryForegroundChange(); return true;
    }
    return false;  // 4, 12 and any other id: default processing
}

}  // namespace vn::app
