#include "App/Shell/StartupSequence.h"

namespace vn::app {

void RunStartupSteps(IStartupSteps& steps, bool safeMode) {
    steps.ShowSplash();
    steps.AllowSetForeground();
    steps.ClearForegroundLockTimeout();
    steps.RefreshAutostartEntry();
    steps.RestoreActiveGestureProfile();
    steps.LoadScriptStorage();
    // Before anything can run a script: the tables can then record, and show again, every window a
    // script hides from the Load script on.
    steps.RestoreMinimizedWindows();
    steps.RestoreHiddenWindows();
    if (!safeMode) {
        steps.StartPlugins();
        steps.InitializePresentationRouter();
        steps.StartInput();
        if (steps.HasApplicationGroupIndex()) steps.StartForegroundWatcher();
    }
    steps.RegisterSessionNotifications();
    steps.AddForegroundListeners();
    // Safe Mode takes no key combination from the rest of the desktop, not even the stop-all one: with
    // the input not started nothing could answer it.
    if (!safeMode) {
        steps.RegisterStopAllActionsHotkey();
        steps.RegisterConfiguredHotkeys();
    }
    steps.CheckAutoHotkeyExecutable();
    steps.RunLoadScript();
    steps.WaitOutSplash();
    if (!steps.MainWindowExists()) return;
    steps.BecomeOverlay();
    steps.AllowTaskbarCreated();
    steps.AddTrayIcon();
    steps.PublishHookState();
    steps.AttachRunningConfigWindow();
    if (!safeMode) steps.ApplyFirstRunPresentation();
    steps.OpenWelcomePageForNewConfiguration();
}

void RunShutdownSteps(IShutdownSteps& steps, bool sessionEnding, bool& shutDown) {
    if (shutDown) return;
    shutDown = true;
    steps.JoinWorkers();
    steps.CloseConsole();
    steps.RemoveScriptWindowProperties();
    steps.DeleteOutputLogs();
    steps.RunUnloadScript(sessionEnding);
    steps.EndScriptAutoHotkeyProcesses();
    steps.StopMacroRecording();
    steps.CloseConfigWindow();
    steps.StopForegroundWatcher();
    steps.DetachPluginSupervisorFromRuns();
    steps.StopInput();
    steps.RestoreMouseSpeed();
    steps.ClearKeepAwake();
    steps.CloseCapturePreviews();
    steps.CloseDisplayMessages();
    steps.StopPluginPreview();
    steps.ClearProcessPluginSupervisor();
    steps.ShutDownPlugins();
    steps.StopConfigWindowSession();
    steps.FlushSaveQueue();
    steps.ResetPresentationRouter();
    steps.DestroyHintWindow();
    steps.DestroyConsoleWindow();
    steps.WriteDatedBackup();
    steps.RemoveTrayIcon();
}

}  // namespace vn::app
