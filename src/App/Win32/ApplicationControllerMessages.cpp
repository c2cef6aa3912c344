// The main window's message handlers: the table that RegisterMessageHandlers fills, and the bodies of
// the messages that belong to the shell's life cycle (close, end of session, destroy, power, display,
// device and session changes, the tray icon's callback).
#include <windows.h>
#include <dbt.h>

#include <algorithm>
#include <dwmapi.h>
#include <wtsapi32.h>

#include "App/Shell/ExitDuringEditSession.h"
#include "App/Shell/MainWindowTimers.h"
#include "App/Shell/StartupState.h"
#include "App/Win32/ApplicationController.h"
#include "App/Win32/MainThreadCalls.h"
#include "App/Win32/StartupGate.h"
#include "ConfigWindow/Win32/ConfigWindowLauncher.h"
#include "Scripting/Toasts/ToastKit.h"

namespace vn::app {
namespace {

// RegisterWindowMessageW returns the same id to each process that passes the same text, so these
// strings are a contract with the configuration window: a change on one side alone breaks it.
constexpr wchar_t kConfigExitRequestedMessage[] = L"Vantrel.ConfigUI.ExitRequested";
constexpr wchar_t kConfigRequestAttachMessage[] = L"Vantrel.ConfigUI.RequestAttach";
constexpr wchar_t kConfigOpenRequestedMessage[] = L"Vantrel.ConfigUI.OpenRequested";

constexpr UINT_PTR kSettleTimer = TimerId(MainWindowTimer::Settle);
constexpr UINT kSettleMilliseconds = static_cast<UINT>(kSettleDelay.count());
constexpr UINT_PTR kTrayClickTimer = TimerId(MainWindowTimer::TrayClick);
constexpr UINT_PTR kTypedOutputGuardTimer = TimerId(MainWindowTimer::TypedOutputGuard);
constexpr UINT kTypedOutputGuardMilliseconds = static_cast<UINT>(kTypedOutputGuardInterval.count());
constexpr UINT_PTR kHeldKeyReplayTimer = TimerId(MainWindowTimer::HeldKeyReplay);

constexpr int kNoPage = 0;
constexpr WPARAM kStopAllHotkeyId = 1;
constexpr WPARAM kMacroStopHotkeyId = 2;
constexpr unsigned kLastCaptureButtonIndex = 5;

// A cloaked window still counts as visible to calls such as IsWindowVisible although DWM does not
// show it, so DWM has to be asked.
bool IsCloaked(HWND window) {
    DWORD cloaked = 0;
    // A failed query (as under some compositors) counts as not cloaked.
    return SUCCEEDED(::DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof cloaked)) && cloaked != 0;
}

}  // namespace

void ApplicationController::AddHandler(std::uint32_t messageId, MessageHandler handler) {
    // Each id is registered once, from this one table.
    [[maybe_unused]] const auto outcome = handlers_.Add(messageId, std::move(handler));
}

// The bodies capture this and look up members such as input_ when a message arrives, so the
// controller has to outlive the table, and a member has to exist by the time its message can be
// dispatched.
void ApplicationController::RegisterMessageHandlers() {
    using Message = MainWindowMessage;
    // Most rows ignore the window and parameters, or read them as plain values.
    const auto on = [this](std::uint32_t id, auto body) {
        // handled is set before the body runs, so a body that ignores it has answered the message;
        // one that writes false, as for WM_DEVICECHANGE, passes it on to the default procedure.
        // The parameters go in by value, so a body cannot alter the caller's wParam or lParam
        // although the handler signature would let it.
        AddHandler(id, [body](WindowHandle window, std::uintptr_t& wParam, std::intptr_t& lParam, bool& handled) {
            handled = true;
            return static_cast<std::intptr_t>(body(static_cast<HWND>(window), static_cast<WPARAM>(wParam),
                                                   static_cast<LPARAM>(lParam), handled));
        });
    };
    const auto onApp = [&on](Message message, auto body) { on(MessageId(message), body); };

    on(WM_PAINT, [this](HWND, WPARAM, LPARAM, bool&) -> LRESULT { return mainWindow_->Paint(); });
    // A nonzero answer tells Windows the background is already erased, so none is painted before
    // Paint draws.
    on(WM_ERASEBKGND, [](HWND, WPARAM, LPARAM, bool&) -> LRESULT { return 1; });
    onApp(Message::TrayIconCallback, [this](HWND, WPARAM, LPARAM lParam, bool&) -> LRESULT {
        OnTrayIconCallback(LOWORD(lParam));
        return 0;
    });
    // Explorer broadcasts this when it creates a taskbar, for instance after it has restarted.
    // Registration can fail with 0, which is also the id of WM_NULL, so no row is added then.
    if (const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated"); taskbarCreated != 0) {
        on(taskbarCreated, [this](HWND, WPARAM, LPARAM, bool&) -> LRESULT {
            OnTaskbarCreated();
            return 0;
        });
    }
    onApp(Message::MinimizeWindowToTray, [this](HWND, WPARAM, LPARAM lParam, bool&) -> LRESULT {
        // lParam is a token for a payload the main window holds, not a pointer. A token that
        // yields nothing makes the message do nothing; the other payload rows below follow the
        // same pattern.
        if (auto request = mainWindow_->TakePayload<TrayMinimizeRequest>(Message::MinimizeWindowToTray, lParam))
            minimizedWindows_->Minimize(std::move(request));
        return 0;
    });
    onApp(Message::MinimizedWindowIconCallback, [this](HWND, WPARAM wParam, LPARAM lParam, bool&) -> LRESULT {
        const UINT mouseMessage = LOWORD(lParam);
        if (mouseMessage == WM_LBUTTONUP || mouseMessage == WM_RBUTTONUP)
            minimizedWindows_->OnIconCallback(static_cast<unsigned>(wParam), mouseMessage);
        return 0;
    });
    onApp(Message::RestoreAllMinimizedWindows, [this](HWND, WPARAM, LPARAM, bool&) -> LRESULT {
        minimizedWindows_->RestoreAll();
        return 0;
    });
    onApp(Message::WindowHiddenByScript, [this](HWND, WPARAM, LPARAM lParam, bool&) -> LRESULT {
        if (auto notice = mainWindow_->TakePayload<HiddenWindowNotice>(Message::WindowHiddenByScript, lParam))
            hiddenWindows_->Add(std::move(notice));
        return 0;
    });
    onApp(Message::WindowShownByScript, [this](HWND, WPARAM, LPARAM lParam, bool&) -> LRESULT {
        hiddenWindows_->Forget(reinterpret_cast<HWND>(lParam));
        return 0;
    });
    on(WM_COMMAND, [this](HWND, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
        handled = HandleTrayCommand(wParam);
        return 0;
    });
    onApp(Message::OpenConsole, [this](HWND, WPARAM wParam, LPARAM lParam, bool&) -> LRESULT {
        // lParam 0 asks for no waiter; any other value must be a live token.
        std::shared_ptr<ConsoleOpenWaiter> waiter;
        if (lParam != 0) {
            waiter = mainWindow_->TakePayload<ConsoleOpenWaiter>(Message::OpenConsole, lParam);
            if (!waiter) return 0;
        }
        console_->Open(static_cast<int>(wParam), std::move(waiter));
        return 0;
    });
    onApp(Message::ConsoleStateLoaded, [this](HWND, WPARAM, LPARAM lParam, bool&) -> LRESULT {
        if (auto record = mainWindow_->TakePayload<ConsoleStateRecord>(Message::ConsoleStateLoaded, lParam))
            console_->OnStateLoaded(std::move(record));
        return 0;
    });
    onApp(Message::HandBackDrawButton, [this](HWND, WPARAM, LPARAM lParam, bool&) -> LRESULT {
        if (auto press = mainWindow_->TakePayload<DrawButtonHandBack>(Message::HandBackDrawButton, lParam))
            input_->HandBackDrawButton(std::move(press));
        return 0;
    });
    onApp(Message::HandBackDrawButtonClick, [this](HWND, WPARAM, LPARAM lParam, bool&) -> LRESULT {
        if (auto click = mainWindow_->TakePayload<DrawButtonClickHandBack>(Message::HandBackDrawButtonClick, lParam))
            input_->HandBackDrawButtonClick(std::move(click), true);
        return 0;
    });
    onApp(Message::CaptureTimedOut, [this](HWND, WPARAM wParam, LPARAM lParam, bool&) -> LRESULT {
        // The range is tested on the full WPARAM before it is narrowed: in a 64-bit build
        // 0x100000002 is refused here, whereas the cast alone would turn it into index 2.
        if (wParam <= kLastCaptureButtonIndex)
            input_->EndTimedOutCapture(static_cast<unsigned>(wParam), static_cast<std::uint32_t>(lParam));
        return 0;
    });
    // Same payload type as HandBackDrawButtonClick; the two rows differ in the flag they pass,
    // true there and false here.
    onApp(Message::HandBackDrawButtonClickInPlace, [this](HWND, WPARAM, LPARAM lParam, bool&) -> LRESULT {
        if (auto click =
                mainWindow_->TakePayload<DrawButtonClickHandBack>(Message::HandBackDrawButtonClickInPlace, lParam))
            input_->HandBackDrawButtonClick(std::move(click), false);
        return 0;
    });
    onApp(Message::CompleteSwallowedKeyUps, [this](HWND, WPARAM, LPARAM lParam, bool&) -> LRESULT {
        if (auto keys = mainWindow_->TakePayload<SwallowedKeyUps>(Message::CompleteSwallowedKeyUps, lParam))
            input_->CompleteSwallowedKeyUps(std::move(keys));
        return 0;
    });
    onApp(Message::PendingExpansionBoundary, [this](HWND, WPARAM, LPARAM lParam, bool&) -> LRESULT {
        if (auto request = mainWindow_->TakePayload<PendingExpansionRequest>(Message::PendingExpansionBoundary, lParam))
            input_->OnPendingExpansionBoundary(std::move(request));
        return 0;
    });
    onApp(Message::ApplyAutocorrectMatch, [this](HWND, WPARAM, LPARAM lParam, bool&) -> LRESULT {
        if (auto match = mainWindow_->TakePayload<AutocorrectMatch>(Message::ApplyAutocorrectMatch, lParam))
            input_->ApplyAutocorrectMatch(std::move(match));
        return 0;
    });
    onApp(Message::TypedOutputNotice, [this](HWND, WPARAM wParam, LPARAM, bool&) -> LRESULT {
        OnTypedOutputNotice(wParam);
        return 0;
    });
    onApp(Message::ForegroundNotice, [this](HWND, WPARAM, LPARAM, bool&) -> LRESULT {
        OnForegroundNotice();
        return 0;
    });
    onApp(Message::StopAllActions, [this](HWND, WPARAM, LPARAM, bool&) -> LRESULT {
        input_->StopAllActions();
        return 0;
    });
    const auto recover = [this](HWND, WPARAM, LPARAM, bool&) -> LRESULT {
        foregroundWatcher_->Stop();  // the reaction to focus changes is part of what the recovery turns off
        input_->TriggerRecovery();
        input_->StopAllActions();
        return 0;
    };
    onApp(Message::InputRecovery, recover);
    onApp(Message::KeyboardHookRecovery, recover);
    onApp(Message::RegexTooComplex, [this](HWND, WPARAM, LPARAM, bool&) -> LRESULT {
        input_->ReportRegexTooComplex();
        return 0;
    });
    onApp(Message::SetEnabledState, [this](HWND, WPARAM wParam, LPARAM, bool&) -> LRESULT {
        SetEnabledState(wParam != 0 ? 1 : 0);
        return 0;
    });
    onApp(Message::StartTemporaryMacroRecording, [this](HWND, WPARAM, LPARAM, bool&) -> LRESULT {
        // Only a script of this process sets the flag before it posts: the same message from anyone else
        // would record the user's input for them, and starts nothing.
        if (macroRecorder_->TakePendingStart()) NotifyMacroRecordingStart(true);
        return 0;
    });
    onApp(Message::TrayPasswordOperationDone, [this](HWND, WPARAM wParam, LPARAM lParam, bool&) -> LRESULT {
        OnTrayPasswordOperationDone(wParam, lParam);
        return 0;
    });
    onApp(Message::GlobalActionsSaved, [this](HWND, WPARAM, LPARAM lParam, bool&) -> LRESULT {
        OnGlobalActionsSaved(static_cast<QueuedConfigSaveOutcome>(lParam));
        return 0;
    });
    onApp(Message::SwitchGestureProfile, [this](HWND, WPARAM, LPARAM lParam, bool&) -> LRESULT {
        if (auto id = mainWindow_->TakePayload<std::string>(Message::SwitchGestureProfile, lParam))
            SwitchGestureProfile(*id);
        return 0;
    });
    onApp(Message::MainThreadCall, [this](HWND, WPARAM, LPARAM lParam, bool&) -> LRESULT {
        RunPostedMainThreadCall(*mainWindow_, lParam);
        return 0;
    });
    on(WM_HOTKEY, [this](HWND, WPARAM wParam, LPARAM, bool&) -> LRESULT {
        // The macro stop is handled by the controller and returns before the input side; other ids
        // go on to OnHotkey.
        if (wParam == kMacroStopHotkeyId) {
            OnMacroStopHotkey();
            return 0;
        }
        if (wParam == kStopAllHotkeyId) foregroundWatcher_->Stop();  // the recovery follows in the input side
        input_->OnHotkey(static_cast<int>(wParam));
        return 0;
    });
    on(WM_DEVICECHANGE, [this](HWND, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
        OnDeviceChange(wParam);
        handled = false;  // the default procedure's answer stands
        return 0;
    });
    // Display changes share the settle timer with device changes and resume from sleep, so a run
    // of them ends in one restart.
    on(WM_DISPLAYCHANGE, [this](HWND, WPARAM, LPARAM, bool&) -> LRESULT {
        StartMainWindowTimer(kSettleTimer, kSettleMilliseconds);
        return 0;
    });
    on(WM_POWERBROADCAST, [this](HWND, WPARAM wParam, LPARAM, bool&) -> LRESULT {
        OnPowerBroadcast(wParam);
        return TRUE;
    });
    on(WM_TIMER, [this](HWND window, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
        handled = OnTimer(window, wParam);
        return 0;
    });
    on(WM_CLOSE, [this](HWND, WPARAM, LPARAM, bool& handled) -> LRESULT { return OnClose(handled); });
    if (const UINT requestAttach = ::RegisterWindowMessageW(kConfigRequestAttachMessage); requestAttach != 0) {
        on(requestAttach, [this](HWND, WPARAM wParam, LPARAM, bool&) -> LRESULT {
            configChannel_->AttachConfigWindow(reinterpret_cast<HWND>(wParam));
            return 0;
        });
    }
    if (const UINT openRequested = ::RegisterWindowMessageW(kConfigOpenRequestedMessage); openRequested != 0) {
        on(openRequested, [this](HWND, WPARAM, LPARAM, bool&) -> LRESULT {
            configChannel_->OpenConfigWindow(kNoPage);
            return 0;
        });
    }
    on(WM_WTSSESSION_CHANGE, [this](HWND, WPARAM wParam, LPARAM, bool&) -> LRESULT {
        OnSessionChange(wParam);
        return 0;
    });
    // Agreeing commits to nothing yet: another program may still refuse the shutdown, so the
    // clean-up waits for WM_ENDSESSION with a nonzero wParam.
    on(WM_QUERYENDSESSION, [](HWND, WPARAM, LPARAM, bool&) -> LRESULT { return TRUE; });
    on(WM_ENDSESSION, [this](HWND, WPARAM wParam, LPARAM, bool&) -> LRESULT {
        OnEndSession(wParam);
        return 0;
    });
    on(WM_DESTROY, [this](HWND, WPARAM, LPARAM, bool&) -> LRESULT {
        OnDestroy();
        return 0;
    });
}

// WM_CLOSE can come several times before the window goes. The cases are tried in order: a start-up
// under way is aborted, a running password operation postpones the close, and a close already
// agreed goes straight through. Otherwise the configuration window is asked first. While handled
// stays true the default procedure is not called and the window stays; with handled false it
// destroys the window, which leads to OnDestroy.
LRESULT ApplicationController::OnClose(bool& handled) {
    handled = true;
    if (StartupInProgress) {
        AbortStartup();
        return 0;
    }
    if (trayPassword_->IsOperationRunning()) {
        closeDeferred_ = true;  // the password operation closes the window when it ends
        return 0;
    }
    if (closing_) {
        handled = false;  // the default procedure destroys the window
        return 0;
    }
    // Ask the configuration window to exit first; its link closes us again when it has detached.
    const CloseDuringSession close = CloseWithEditSession(*configChannel_, [] {
        static const UINT exitRequested = ::RegisterWindowMessageW(kConfigExitRequestedMessage);
        HWND configWindow = FindWindowByProperty(kConfigMainWindowProperty);
        // True means the request was queued: a window was found, the id exists and the post
        // succeeded. Posting rather than sending keeps this thread from waiting on the other
        // window's thread.
        return configWindow && exitRequested != 0 && ::PostMessageW(configWindow, exitRequested, 0, 0);
    });
    // closing_ stays false here, so the later WM_CLOSE runs these checks again instead of passing
    // straight through.
    if (close == CloseDuringSession::WaitsForSession) return 0;
    closing_ = true;
    handled = false;
    return 0;
}

// Windows may end the process once this message has returned, so everything is done here and the
// process exits without waiting for WM_DESTROY. That is why the windows are shown again here as
// well as in OnDestroy.
void ApplicationController::OnEndSession(WPARAM sessionEnds) {
    // A zero wParam means the session is not ending after all, and the program runs on.
    if (sessionEnds == 0 || StartupInProgress) return;
    minimizedWindows_->RestoreAll();
    hiddenWindows_->ShowAllForExit();
    Shutdown(true);
    ::ExitProcess(0);
}

// Windows minimized to the tray or hidden by scripts would stay out of reach once this process is
// gone, so they come back before the message loop is told to end.
void ApplicationController::OnDestroy() {
    if (mainWindow_->Window()) ::WTSUnRegisterSessionNotification(mainWindow_->Window());
    minimizedWindows_->RestoreAll();
    hiddenWindows_->ShowAllForExit();
    tray_->Remove();
    ::PostQuitMessage(0);
}

// Suspend stops the input and cancels a pending settle restart, which could otherwise start it
// again just before the machine sleeps. Resume merely arms the timer, so devices and displays have
// time to return first. PBT_APMRESUMEAUTOMATIC comes at each resume, with or without a user
// present.
void ApplicationController::OnPowerBroadcast(WPARAM event) {
    if (event == PBT_APMSUSPEND) {
        foregroundWatcher_->Stop();
        input_->Stop(true);
        KillMainWindowTimer(kSettleTimer);
    } else if (event == PBT_APMRESUMEAUTOMATIC) {
        StartMainWindowTimer(kSettleTimer, kSettleMilliseconds);
    }
}

void ApplicationController::OnDeviceChange(WPARAM event) {
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) return;
    // The event is requested for each message, but the restart is shared: two devices arriving
    // within the settle delay ask for two events and one restart.
    RunGlobalEventAndForget(config::GlobalEventKind::HardwareChanged);
    // A new or removed device may change the monitors or the input devices: the input restarts once the
    // changes have settled, also while disabled.
    StartMainWindowTimer(kSettleTimer, kSettleMilliseconds);
}

// A double click reaches the icon as down, up, double click, up. The first up starts the click
// timer, the double click cancels it, sets the flag and opens the configuration window, and the
// last up clears the flag. Without the flag that last up would start the timer again, as if a
// single click had followed.
void ApplicationController::OnTrayIconCallback(UINT mouseMessage) {
    switch (mouseMessage) {
        case WM_CONTEXTMENU:
        case WM_RBUTTONUP:
            ShowTrayMenu();
            break;
        case WM_LBUTTONUP:
            // The release that ends a double click must not also count as a single click.
            if (trayDoubleClickSeen_) {
                trayDoubleClickSeen_ = false;
            } else {
                // Until this time has passed, a second click could still turn the first into a
                // double click.
                StartMainWindowTimer(kTrayClickTimer, ::GetDoubleClickTime());
            }
            break;
        case WM_LBUTTONDBLCLK:
            KillMainWindowTimer(kTrayClickTimer);
            trayDoubleClickSeen_ = true;
            configChannel_->OpenConfigWindow(kNoPage);
            break;
        default:
            break;
    }
}

void ApplicationController::OnTaskbarCreated() {
    // An icon that could not be added at start-up may come with the new shell; balloons then go to it.
    if (tray_->HasWindow() && tray_->AddAgainAfterTaskbarCreated()) scripting::SetToastBalloonWindow(mainWindow_->Window());
    // A new taskbar knows none of the earlier icons, so those of the minimized windows are added
    // again whatever became of the program's own.
    minimizedWindows_->ReaddIcons();
}

// The kind of change is not passed on: connecting, disconnecting, locking and unlocking lead to
// the same call. Others, such as logon and logoff, are ignored.
void ApplicationController::OnSessionChange(WPARAM change) {
    switch (change) {
        case WTS_CONSOLE_CONNECT:
        case WTS_CONSOLE_DISCONNECT:
        case WTS_REMOTE_CONNECT:
        case WTS_REMOTE_DISCONNECT:
        case WTS_SESSION_LOCK:
        case WTS_SESSION_UNLOCK:
            input_->OnSessionChange();
            break;
        default:
            break;
    }
}

// The two elevation checks run at each notice, also while the watcher is inactive; IsActive guards
// just the reaction to the new window.
void ApplicationController::OnForegroundNotice() {
    input_->CheckForegroundElevation();
    foregroundWatcher_->CheckForegroundElevation();
    if (!foregroundWatcher_->IsActive()) return;
    // The window is read now, not taken from the message: if focus went from A to B to C before
    // the notice was handled, C is used. It can be null while focus is passing between windows.
    HWND foreground = ::GetForegroundWindow();
    if (foreground && !IsCloaked(foreground)) foregroundWatcher_->OnForegroundChanged(foreground);
}

void ApplicationController::OnTypedOutputNotice(WPARAM which) {
    if (which == 0) {
        StartMainWindowTimer(kTypedOutputGuardTimer, kTypedOutputGuardMilliseconds);
    } else if (which == 1) {
        // A typing delay below the minimum, zero included, is raised to it.
        const auto delay = std::max(kMinimumReplayDelay, input_->TypingDelay());
        // SetTimer is called directly, not through StartMainWindowTimer, because the input side
        // has to learn whether the timer runs: a missing window or a failed SetTimer reports
        // false.
        const bool started = mainWindow_->Exists() &&
                             ::SetTimer(mainWindow_->Window(), kHeldKeyReplayTimer, static_cast<UINT>(delay.count()),
                                        nullptr) != 0;
        input_->SetReplayRunning(started);
    }
}

// Starting a timer whose id is already running replaces it and counts from the beginning. With a
// delay of, say, 500 ms, calls at 0 and 300 ms give one expiry at about 800 ms, which lets the
// settle timer gather a burst. Without a window the call does nothing.
void ApplicationController::StartMainWindowTimer(UINT_PTR id, UINT milliseconds) {
    if (mainWindow_ && mainWindow_->Exists()) ::SetTimer(mainWindow_->Window(), id, milliseconds, nullptr);
}

// KillTimer does not remove a WM_TIMER already in the queue, so the id may still arrive once
// afterwards.
void ApplicationController::KillMainWindowTimer(UINT_PTR id) {
    if (mainWindow_ && mainWindow_->Exists()) ::KillTimer(mainWindow_->Window(), id);
}

}  // namespace vn::app
