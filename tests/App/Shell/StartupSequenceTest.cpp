/*
 * Runs the startup and shutdown sequences against recorders that log the name of each step instead
 * of doing it, then compares the log with the expected order. The startup recorder also answers
 * two questions, about the group index and the main window, and those answers together with the
 * safe mode argument decide which steps run. The expected startup logs are joined from shared
 * pieces, cut where one of these conditions adds or removes steps.
 */
#include "App/Shell/StartupSequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vn::app {
namespace {

using Log = std::vector<std::string>;

// The logged text is the method's own name, so the expected lists must spell it exactly. The
// override makes a renamed interface method a compile error instead of a step that silently goes
// unlogged.
#define VN_STEP(name) \
    void name() override { log.push_back(#name); }

class LoggedStartup final : public IStartupSteps {
public:
    Log log;
    // The defaults lead through the full sequence; a test changes one of them before the run to
    // take a branch.
    bool hasIndex = true;
    bool windowExists = true;
    VN_STEP(ShowSplash)
    VN_STEP(AllowSetForeground)
    VN_STEP(ClearForegroundLockTimeout)
    VN_STEP(RefreshAutostartEntry)
    VN_STEP(RestoreActiveGestureProfile)
    VN_STEP(LoadScriptStorage)
    VN_STEP(StartPlugins)
    VN_STEP(InitializePresentationRouter)
    VN_STEP(StartInput)
    bool HasApplicationGroupIndex() override { return hasIndex; }
    VN_STEP(StartForegroundWatcher)
    VN_STEP(RegisterSessionNotifications)
    VN_STEP(AddForegroundListeners)
    VN_STEP(RegisterStopAllActionsHotkey)
    VN_STEP(RegisterConfiguredHotkeys)
    VN_STEP(CheckAutoHotkeyExecutable)
    VN_STEP(RunLoadScript)
    VN_STEP(WaitOutSplash)
    bool MainWindowExists() override { return windowExists; }
    VN_STEP(BecomeOverlay)
    VN_STEP(AllowTaskbarCreated)
    VN_STEP(AddTrayIcon)
    VN_STEP(RestoreMinimizedWindows)
    VN_STEP(RestoreHiddenWindows)
    VN_STEP(PublishHookState)
    VN_STEP(AttachRunningConfigWindow)
    VN_STEP(ApplyFirstRunPresentation)
    VN_STEP(OpenWelcomePageForNewConfiguration)
};

// Common to every startup run compared in full here, safe mode included. The order differs from
// the declarations above: the two restore steps run before StartPlugins.
const Log kBeforeWait{"ShowSplash", "AllowSetForeground", "ClearForegroundLockTimeout", "RefreshAutostartEntry",
                      "RestoreActiveGestureProfile", "LoadScriptStorage", "RestoreMinimizedWindows",
                      "RestoreHiddenWindows"};
// Left out in safe mode. The last entry also needs an application group index.
const Log kInputSide{"StartPlugins", "InitializePresentationRouter", "StartInput", "StartForegroundWatcher"};
// Runs only if the main window still exists once WaitOutSplash has returned.
const Log kAfterWait{"BecomeOverlay", "AllowTaskbarCreated", "AddTrayIcon", "PublishHookState",
                     "AttachRunningConfigWindow"};

Log Join(std::initializer_list<Log> parts) {
    Log all;
    for (const Log& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Log kListeners{"RegisterSessionNotifications", "AddForegroundListeners"};
const Log kHotkeys{"RegisterStopAllActionsHotkey", "RegisterConfiguredHotkeys"};
const Log kLoad{"CheckAutoHotkeyExecutable", "RunLoadScript", "WaitOutSplash"};
// Built during static initialization from the lists above, which are initialized in order of
// definition within a file, so it has to stay below them.
const Log kHotkeysAndLoad = Join({kListeners, kHotkeys, kLoad});

TEST(StartupSequence, StepsInOrder) {
    LoggedStartup steps;
    RunStartupSteps(steps, false);
    EXPECT_EQ(steps.log, Join({kBeforeWait, kInputSide, kHotkeysAndLoad, kAfterWait,
                               {"ApplyFirstRunPresentation", "OpenWelcomePageForNewConfiguration"}}));
}

// The listeners and the load script still run in safe mode, and so does the welcome page step,
// while ApplyFirstRunPresentation is dropped. That is why the listeners and hotkeys are separate
// lists.
TEST(StartupSequence, SafeModeSkipsPluginsPresentationInputHotkeysAndFirstRun) {
    LoggedStartup steps;
    RunStartupSteps(steps, true);
    EXPECT_EQ(steps.log, Join({kBeforeWait, kListeners, kLoad, kAfterWait, {"OpenWelcomePageForNewConfiguration"}}));
}

TEST(StartupSequence, WithoutAnIndexTheForegroundWatcherStaysOff) {
    LoggedStartup steps;
    steps.hasIndex = false;
    RunStartupSteps(steps, false);
    // Counts two steps instead of comparing the whole log: the watcher is gone, while StartInput
    // right before it still runs once.
    EXPECT_EQ(std::count(steps.log.begin(), steps.log.end(), "StartForegroundWatcher"), 0);
    EXPECT_EQ(std::count(steps.log.begin(), steps.log.end(), "StartInput"), 1);
}

TEST(StartupSequence, AMainWindowGoneDuringTheWaitEndsTheSequence) {
    LoggedStartup steps;
    steps.windowExists = false;
    RunStartupSteps(steps, false);
    // The log ends with WaitOutSplash, so neither the overlay and tray steps nor the first-run
    // steps touch a window that is gone.
    EXPECT_EQ(steps.log, Join({kBeforeWait, kInputSide, kHotkeysAndLoad}));
}

class LoggedShutdown final : public IShutdownSteps {
public:
    Log log;
    VN_STEP(JoinWorkers)
    VN_STEP(CloseConsole)
    VN_STEP(RemoveScriptWindowProperties)
    VN_STEP(DeleteOutputLogs)
    void RunUnloadScript(bool sessionEnding) override {
        // The argument goes into the logged text, so a log comparison also checks which value was
        // passed on.
        log.push_back(sessionEnding ? "RunUnloadScript(ending)" : "RunUnloadScript");
    }
    VN_STEP(EndScriptAutoHotkeyProcesses)
    VN_STEP(StopMacroRecording)
    VN_STEP(CloseConfigWindow)
    VN_STEP(StopForegroundWatcher)
    VN_STEP(DetachPluginSupervisorFromRuns)
    VN_STEP(StopInput)
    VN_STEP(RestoreMouseSpeed)
    VN_STEP(ClearKeepAwake)
    VN_STEP(CloseCapturePreviews)
    VN_STEP(CloseDisplayMessages)
    VN_STEP(StopPluginPreview)
    VN_STEP(ClearProcessPluginSupervisor)
    VN_STEP(ShutDownPlugins)
    VN_STEP(StopConfigWindowSession)
    VN_STEP(FlushSaveQueue)
    VN_STEP(ResetPresentationRouter)
    VN_STEP(DestroyHintWindow)
    VN_STEP(DestroyConsoleWindow)
    VN_STEP(WriteDatedBackup)
    VN_STEP(RemoveTrayIcon)
};

TEST(ShutdownSequence, StepsInOrderOnce) {
    LoggedShutdown steps;
    // The caller owns this flag. The sequence sets it, and a call that finds it set runs no steps.
    bool shutDown = false;
    RunShutdownSteps(steps, false, shutDown);
    EXPECT_TRUE(shutDown);
    const Log expected{"JoinWorkers", "CloseConsole", "RemoveScriptWindowProperties", "DeleteOutputLogs",
                       "RunUnloadScript", "EndScriptAutoHotkeyProcesses", "StopMacroRecording", "CloseConfigWindow",
                       "StopForegroundWatcher", "DetachPluginSupervisorFromRuns", "StopInput", "RestoreMouseSpeed",
                       "ClearKeepAwake", "CloseCapturePreviews", "CloseDisplayMessages", "StopPluginPreview",
                       "ClearProcessPluginSupervisor", "ShutDownPlugins", "StopConfigWindowSession", "FlushSaveQueue",
                       "ResetPresentationRouter", "DestroyHintWindow", "DestroyConsoleWindow", "WriteDatedBackup",
                       "RemoveTrayIcon"};
    EXPECT_EQ(steps.log, expected);

    // Passing true this time makes a repeated run easy to spot, as it would log the "(ending)"
    // form.
    RunShutdownSteps(steps, true, shutDown);  // a second call does nothing
    EXPECT_EQ(steps.log, expected);
}

TEST(ShutdownSequence, TheEndOfTheSessionReachesTheUnloadWait) {
    LoggedShutdown steps;
    bool shutDown = false;
    RunShutdownSteps(steps, true, shutDown);
    // Index 4 is the fifth step, after JoinWorkers, CloseConsole, RemoveScriptWindowProperties and
    // DeleteOutputLogs.
    EXPECT_EQ(steps.log[4], "RunUnloadScript(ending)");
}

#undef VN_STEP

}  // namespace
}  // namespace vn::app
