#pragma once
// The order in which the program comes up after its configuration is loaded, and goes down at the end.
// Each step is a call on its owner; the controller supplies the steps, and these runners fix their
// order and which are left out in Safe Mode or after the main window went away.
namespace vn::app {

// Thread: main.
class IStartupSteps {
public:
    virtual ~IStartupSteps() = default;
    virtual void ShowSplash() = 0;  // shown, painted, pending messages handled; the splash time starts
    virtual void AllowSetForeground() = 0;
    virtual void ClearForegroundLockTimeout() = 0;  // only when the settings ask for it
    virtual void RefreshAutostartEntry() = 0;
    virtual void RestoreActiveGestureProfile() = 0;
    virtual void LoadScriptStorage() = 0;
    // The two tables of windows hidden for scripts get the main window and their state files, and adopt
    // what a previous run left hidden.
    virtual void RestoreMinimizedWindows() = 0;
    virtual void RestoreHiddenWindows() = 0;
    virtual void StartPlugins() = 0;
    virtual void InitializePresentationRouter() = 0;
    virtual void StartInput() = 0;
    virtual bool HasApplicationGroupIndex() = 0;
    virtual void StartForegroundWatcher() = 0;
    virtual void RegisterSessionNotifications() = 0;
    virtual void AddForegroundListeners() = 0;
    virtual void RegisterStopAllActionsHotkey() = 0;  // shows its failure notice itself
    virtual void RegisterConfiguredHotkeys() = 0;
    virtual void CheckAutoHotkeyExecutable() = 0;
    virtual void RunLoadScript() = 0;
    virtual void WaitOutSplash() = 0;
    virtual bool MainWindowExists() = 0;
    virtual void BecomeOverlay() = 0;  // with the overlay's z-order
    virtual void AllowTaskbarCreated() = 0;
    virtual void AddTrayIcon() = 0;  // with its tooltip
    virtual void PublishHookState() = 0;  // with the overlay's z-order
    virtual void AttachRunningConfigWindow() = 0;
    virtual void ApplyFirstRunPresentation() = 0;
    virtual void OpenWelcomePageForNewConfiguration() = 0;  // only when this start created one
};

// Plugins, the presentation router, the input side, the foreground watcher and the first-run
// presentation stay off in Safe Mode. Everything after the splash wait is skipped when the main window
// is gone by then (closed during start-up, or the session ended).
void RunStartupSteps(IStartupSteps& steps, bool safeMode);

class IShutdownSteps {
public:
    virtual ~IShutdownSteps() = default;
    virtual void JoinWorkers() = 0;  // the password operation, then the first-run presentation
    virtual void CloseConsole() = 0;
    virtual void RemoveScriptWindowProperties() = 0;
    virtual void DeleteOutputLogs() = 0;
    virtual void RunUnloadScript(bool sessionEnding) = 0;
    virtual void EndScriptAutoHotkeyProcesses() = 0;
    virtual void StopMacroRecording() = 0;
    virtual void CloseConfigWindow() = 0;
    virtual void StopForegroundWatcher() = 0;
    virtual void DetachPluginSupervisorFromRuns() = 0;
    virtual void StopInput() = 0;
    virtual void RestoreMouseSpeed() = 0;
    virtual void ClearKeepAwake() = 0;
    virtual void CloseCapturePreviews() = 0;
    virtual void CloseDisplayMessages() = 0;
    virtual void StopPluginPreview() = 0;
    virtual void ClearProcessPluginSupervisor() = 0;
    virtual void ShutDownPlugins() = 0;
    virtual void StopConfigWindowSession() = 0;
    virtual void FlushSaveQueue() = 0;
    virtual void ResetPresentationRouter() = 0;
    virtual void DestroyHintWindow() = 0;
    virtual void DestroyConsoleWindow() = 0;
    virtual void WriteDatedBackup() = 0;
    virtual void RemoveTrayIcon() = 0;
};

// Once: a second call (shutDown already set) does nothing. The Unload script runs before the input,
// plugins and presenters stop; the save queue is flushed after the console, the plugins and the
// configuration window have stopped; the backup is taken after the flush.
void RunShutdownSteps(IShutdownSteps& steps, bool sessionEnding, bool& shutDown);

}  // namespace vn::app
