#pragma once
// The one object that owns everything living for the whole run: the shell's windows and tables, the
// input side, the plugin host, the configuration-window link, the current settings and the save queue.
// Services of subsystems that are not in this build are present as their interfaces with Null
// implementations, which do nothing and report absence; the real objects take their places.
//
// Thread: main. Others go through InvokeOnMainThread, PostToMainThread, the posted messages or the
// members' own locks; Instance, SharedSettingsSnapshot and the posting members are safe on any thread.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "App/Services/ICapturePreviewList.h"
#include "App/Services/IDiagnosticTerminalWindow.h"
#include "App/Services/IDisplayMessageManager.h"
#include "App/Services/IForegroundWatcher.h"
#include "App/Services/IHintWindow.h"
#include "App/Services/IInputHookManager.h"
#include "App/Services/IKeepAwakeRequest.h"
#include "App/Services/IMacroRecorder.h"
#include "App/Services/IMinimizedToTrayWindows.h"
#include "App/Services/IMmfConfigChannel.h"
#include "App/Services/IPluginPreviewSession.h"
#include "App/Services/IPluginProcessSupervisor.h"
#include "App/Services/IPresentationRouter.h"
#include "App/Services/IProtectedFileWriteQueue.h"
#include "App/Services/IScriptHiddenWindows.h"
#include "App/Services/IScriptLockTable.h"
#include "App/Services/ITrainingModeState.h"
#include "App/Services/ITrayIconManager.h"
#include "App/Shell/MessageHandlerMap.h"
#include "App/Shell/OverlayZOrder.h"
#include "App/Win32/MainWindow.h"

namespace vn::config {
struct Settings;
}  // namespace vn::config
namespace vn::input {
class AutocorrectList;
}  // namespace vn::input

namespace vn::app {

struct PendingLoadIssues;  // the repair and warning issue lists of the last configuration load

// The plugin supervisor as the action runner reaches it: set by Initialize, cleared when Shutdown
// begins stopping plugins (release order), so that a run never reaches a supervisor being shut down.
std::atomic<IPluginProcessSupervisor*>& ProcessPluginSupervisor();

// The configuration window program's main window: the first top-level window carrying the property
// "Vantrel.ConfigUI.MainWindow"; null when none runs.
HWND FindConfigWindow();

class ApplicationController {
public:
    static ApplicationController& Instance();
    ApplicationController(const ApplicationController&) = delete;
    ApplicationController& operator=(const ApplicationController&) = delete;
    ~ApplicationController();

    // Creates the services, registers the message handlers, loads the configuration and creates the
    // windows. False when the program is not to start (nothing of the shell was shown).
    bool Initialize(HINSTANCE instance);
    // Brings the program from the splash to its running state. Nothing without a main window.
    void RunStartupSequence(std::optional<std::chrono::milliseconds> splashDuration = std::nullopt);
    // Once; a second call returns at once.
    void Shutdown(bool sessionEnding);

    void RegisterMessageHandlers();
    const MessageHandlerMap& MessageHandlers() const { return handlers_; }

    // Any thread but the main one. True when the callable ran on the main thread before the time-out
    // ended (a started call is awaited to its end).
    bool InvokeOnMainThread(std::function<void()> callable, std::chrono::milliseconds timeout);
    // The callable's result, when it ran.
    template <typename R>
    std::optional<R> InvokeOnMainThreadFor(std::function<R()> callable, std::chrono::milliseconds timeout) {
        auto result = std::make_shared<std::optional<R>>();
        if (!InvokeOnMainThread([result, callable = std::move(callable)] { *result = callable(); }, timeout))
            return std::nullopt;
        return std::move(*result);
    }
    bool PostToMainThread(std::function<void()> callable);
    // Any thread. A non-empty id must name a profile of the published settings.
    bool PostSwitchGestureProfile(std::string profileIdUtf8);

    void OnDeviceChange(WPARAM event);
    bool OnTimer(HWND window, UINT_PTR timerId);
    void SetEnabledState(EnabledState state);
    EnabledState GetEnabledState() const { return enabledState_.load(); }
    void UpdateOverlayZOrder();

    // The published settings; empty while no settings record is loaded.
    std::shared_ptr<const config::Settings> SharedSettingsSnapshot() const;

    MainWindow* GetMainWindow() const { return mainWindow_.get(); }
    bool IsClosing() const { return closing_; }
    void SetClosing() { closing_ = true; }

private:
    ApplicationController();

    void CreateServices();
    bool LoadConfiguration();
    bool CreateUi(HINSTANCE instance);
    void AddHandler(std::uint32_t messageId, MessageHandler handler);

    // Handlers of the shell's own messages.
    LRESULT OnClose(bool& handled);
    void OnEndSession(WPARAM sessionEnds);
    void OnDestroy();
    void OnPowerBroadcast(WPARAM event);
    void OnTrayIconCallback(UINT mouseMessage);
    void OnTaskbarCreated();
    void OnSessionChange(WPARAM change);
    void OnForegroundNotice();
    void OnTypedOutputNotice(WPARAM which);
    void StartMainWindowTimer(UINT_PTR id, UINT milliseconds);
    void KillMainWindowTimer(UINT_PTR id);

    // Operations whose bodies belong to other parts of the shell; here they do what their present
    // owners allow.
    bool HandleTrayCommand(WPARAM command);
    void ShowTrayMenu();
    void NotifyMacroRecordingStart(bool temporary);
    void OnTrayPasswordOperationDone(WPARAM operation, LPARAM outcome);
    void OnGlobalActionsSaved(LPARAM outcome);
    void SwitchGestureProfile(const std::string& profileIdUtf8);
    void RestartInput();
    void PublishHookState();
    void UpdateTrayTooltip();
    bool PublishedSettingsHaveProfile(const std::string& profileIdUtf8) const;
    std::u16string StateFilePath(std::u16string_view fileName);

    struct SharedSettingsSlot {
        mutable std::mutex mutex;
        std::shared_ptr<const config::Settings> settings;
    };
    struct FailedHotkey {
        std::uint32_t virtualKey = 0;
        std::uint32_t modifiers = 0;
    };

    // Members in the order of their lifetimes (destroyed in reverse).
    HINSTANCE instance_ = nullptr;
    std::atomic<EnabledState> enabledState_{0};  // a script thread may set 3
    bool trayDoubleClickSeen_ = false;
    std::u16string autoDisableReason_;
    bool noGlobalActionsNoticeShown_ = false;
    std::u16string noGlobalActionsApplication_;
    SharedSettingsSlot sharedSettings_;
    std::shared_ptr<const config::Settings> currentSettings_;
    bool newConfigurationCreated_ = false;
    std::u16string localConfigPath_;
    std::u16string effectiveConfigPath_;  // guarded by pathMutex_
    std::shared_ptr<const input::AutocorrectList> autocorrectList_;
    bool hasAutocorrectList_ = false;
    std::shared_ptr<PendingLoadIssues> pendingLoadIssues_;
    std::mutex pathMutex_;
    bool closing_ = false;
    bool shutDown_ = false;
    std::mutex failedHotkeysMutex_;
    std::vector<FailedHotkey> failedHotkeys_;
    std::mutex passwordOperationMutex_;
    std::jthread passwordOperationWorker_;
    std::jthread firstRunWorker_;
    std::atomic<bool> passwordOperationRunning_{false};
    bool closeDeferred_ = false;
    bool globalActionsPromptActive_ = false;
    bool globalActionsSaveHadPassword_ = false;
    std::atomic<std::uint64_t> saveGeneration_{0};
    std::atomic<std::uint64_t> writtenGeneration_{0};
    std::unique_ptr<IProtectedFileWriteQueue> saveQueue_;
    MessageHandlerMap handlers_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<IHintWindow> hintWindow_;
    std::unique_ptr<IDisplayMessageManager> displayMessages_;
    std::unique_ptr<IDiagnosticTerminalWindow> console_;
    std::unique_ptr<ITrayIconManager> tray_;
    std::unique_ptr<IMinimizedToTrayWindows> minimizedWindows_;
    std::unique_ptr<IScriptHiddenWindows> hiddenWindows_;
    std::unique_ptr<IKeepAwakeRequest> keepAwake_;
    std::unique_ptr<ICapturePreviewList> capturePreviews_;
    std::unique_ptr<IInputHookManager> input_;
    std::unique_ptr<IForegroundWatcher> foregroundWatcher_;
    std::unique_ptr<ITrainingModeState> trainingMode_;
    bool macroRecordingActive_ = false;
    std::unique_ptr<scripting::IScriptLockTable> scriptLocks_;
    std::unique_ptr<IMacroRecorder> macroRecorder_;
    std::unique_ptr<IPresentationRouter> presentationRouter_;
    std::unique_ptr<IPluginProcessSupervisor> pluginSupervisor_;
    std::unique_ptr<IPluginPreviewSession> pluginPreview_;
    std::unique_ptr<IMmfConfigChannel> configChannel_;
};

}  // namespace vn::app
