#pragma once
// The one object that owns everything living for the whole run: the shell's windows and tables, the
// input side, the plugin host, the configuration-window link, the current settings and the save queue.
// Its services are held by their interfaces: the constructor gives each a Null implementation, which
// does nothing and reports absence, and CreateServices (or CreateUi, for the windows) puts the real
// object in its place before anything uses it.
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

#include "App/Shell/PluginCommandShellHost.h"
#include "App/Services/ICapturePreviewList.h"
#include "App/Win32/CapturePreviewWindow.h"
#include "Console/IConsoleHost.h"
#include "Console/IDiagnosticTerminalWindow.h"
#include "App/Services/IDisplayMessageManager.h"
#include "App/Services/IForegroundWatcher.h"
#include "App/Shell/ForegroundWatcher.h"
#include "App/Services/IHintWindow.h"
#include "App/Services/IInputHookManager.h"
#include "App/Services/IKeepAwakeRequest.h"
#include "App/Services/IMacroRecorder.h"
#include "App/Shell/MacroRecorder.h"
#include "App/Services/IMinimizedToTrayWindows.h"
#include "App/Services/IMmfConfigChannel.h"
#include "ConfigWindow/ConfigChannelHost.h"
#include "App/Shell/PluginPreviewRequests.h"
#include "Plugins/Presentation/PluginPreviewAction.h"
#include "Plugins/Presentation/PluginPreviewSession.h"
#include "App/Services/IProtectedFileAccess.h"
#include "App/Services/IProtectedFileWriteQueue.h"
#include "App/Services/IScriptHiddenWindows.h"
#include "App/Services/ITrayIconManager.h"
#include "App/Services/ITrayPasswordCommands.h"
#include "App/Shell/AutocorrectListLoad.h"
#include "App/Shell/ConfigLoadDecisions.h"
#include "App/Shell/DesktopIntegration.h"
#include "App/Shell/GlobalActionsSave.h"
#include "App/Shell/MessageHandlerMap.h"
#include "App/Shell/OverlayZOrder.h"
#include "Storage/SecurePasswordBuffer.h"
#include "App/Shell/SettingsSave.h"
#include "App/Shell/SharedSettings.h"
#include "App/Shell/StartupState.h"
#include "App/Win32/EngineBuiltinShellHost.h"
#include "App/Win32/InputHookService.h"
#include "Input/Gestures/TrainingModeState.h"
#include "App/Win32/MainWindow.h"
#include "App/Win32/ConfigChannelShellHost.h"
#include "Sandbox/DryRunRequest.h"
#include "App/Win32/MainWindowTrailTarget.h"
#include "App/Win32/PluginPresentationShellHosts.h"
#include "App/Win32/PluginSupervisorShellHost.h"
#include "App/Win32/TrayBuiltinShellHost.h"
#include "App/Win32/UiBuiltinShellHost.h"
#include "App/Win32/WindowBuiltinShellHost.h"
#include "Console/DiagnosticOutput.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"
#include "Plugins/Win32/Win32PluginLauncher.h"
#include "Presentation/Presenters/PresentationRouter.h"
#include "Settings/ConfigIssue.h"
#include "Scripting/Locks/IScriptLockTable.h"
#include "Settings/Settings.h"

namespace vn::input {
class AutocorrectList;
}  // namespace vn::input
namespace vn::scripting {
class PersistentStorageSaver;
}  // namespace vn::scripting

namespace vn::app {

// The repair and warning issue lists of the last configuration load, kept until they are reported.
struct PendingLoadIssues {
    config::ConfigIssueList repairIssues;
    config::ConfigIssueList warningIssues;
};

// The plugin supervisor as the action runner reaches it: set by Initialize, cleared when Shutdown
// begins stopping plugins (release order), so that a run never reaches a supervisor being shut down.
std::atomic<PluginProcessSupervisor*>& ProcessPluginSupervisor();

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

    // Any thread but the main one. True when the main thread started the callable before the time-out
    // ended and it returned without throwing (a started call is awaited to its end).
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
    // Any thread (script threads): takes or drops the keep-awake request; when its active state changed,
    // the main thread refreshes the tray tooltip (posted, not awaited).
    bool SetKeepAwake(bool on);
    bool IsKeptAwake() const;
    // Any thread. A non-empty id must name a profile of the published settings.
    bool PostSwitchGestureProfile(std::string profileIdUtf8);
    // Main thread. Makes the profile (empty: none) active and saves the choice beside the configuration
    // in the background; false, and nothing changes, when a non-empty id names no profile of the settings.
    bool SwitchGestureProfile(const std::string& profileIdUtf8);
    // Main thread. Saves the settings after the Global Actions switch, with the password (empty: none);
    // a protected file with no password that opens it comes back to OnGlobalActionsSaved.
    void QueueGlobalActionsSave(config::SecurePasswordBuffer password);
    // Main thread. A missing password asks the user for one (never twice at a time, nor during a
    // deferred close); Cancel keeps the switch for this run only.
    void OnGlobalActionsSaved(QueuedConfigSaveOutcome outcome);

    void OnDeviceChange(WPARAM event);
    bool OnTimer(HWND window, UINT_PTR timerId);
    void SetEnabledState(EnabledState state);
    // The tray state follows these (main thread).
    void UpdateTrayTooltip();
    void SetNoGlobalActionsNotice(bool on, std::u16string_view groupName);
    void SetTrainingMode(bool on);
    // After a settings change, a display change or a resume: starts the input side again.
    void RestartInput();
    // Connects the presentation router (never in Safe Mode), with a new built-in trail renderer.
    void InitializePresentationRouter();
    // Reads autocorrect.txt for the current configuration and hands the list to the input side; its
    // skipped lines are reported. password: the one that unlocked the configuration at start-up (a
    // protected list is read with it, else with the cached one). A list that cannot be read now keeps
    // the one installed before.
    void LoadAutocorrectList(std::u16string_view password = {});
    // Main thread. The first global event of the kind, when it is enabled and the program counts as
    // enabled, started and not waited for (never in Safe Mode).
    void RunGlobalEventAndForget(config::GlobalEventKind kind);
    // Any thread. The issues of a load as one report on the System stream: its header and a line each;
    // nothing when both lists are empty.
    static void ReportLoadWarnings(const config::ConfigIssueList& repairIssues,
                                   const config::ConfigIssueList& warningIssues);
    // The tray's "Open Config Folder": Explorer with the configuration file selected.
    bool OpenConfigFolder();
    void ApplyFirstRunPresentation();
    // Main thread. Tells the user when AutoHotkey support is on and its executable is gone, and offers to
    // locate it; one dialog at a time.
    void CheckAutoHotkeyExecutable();
    // Registers the hotkey triggers; tells the user about the ones another program holds.
    void RegisterConfiguredHotkeys();
    std::vector<FailedHotkey> FailedHotkeys();
    // The script request of a temporary macro recording (or a recording started otherwise): shows the
    // start notice when the settings ask for it. False when a recording runs or a notice is pending.
    bool NotifyMacroRecordingStart(bool temporary);
    // Main thread. Ctrl+Break during a recording (hotkey id 2).
    void OnMacroStopHotkey();
    // "Recordings" beside the configuration file in use; not created here. Any thread.
    std::u16string GetRecordingsFolder() const;
    EnabledState GetEnabledState() const { return enabledState_.load(); }
    void UpdateOverlayZOrder();

    // The published settings (never empty: a default record until the configuration is loaded). Any
    // thread; a reader keeps its pointer for the whole of its work.
    std::shared_ptr<const config::Settings> SharedSettingsSnapshot() const { return sharedSettings_.Get(); }
    std::shared_ptr<const config::Settings> CurrentSettings() const { return sharedSettings_.Get(); }
    // Main thread. An empty pointer does nothing.
    void PublishSettings(std::shared_ptr<const config::Settings> settings);
    // Main thread: a changed copy of the settings published and saved, the overlay's z-order brought in
    // line with it.
    void UpdatePresentationSettings(const std::function<void(config::Settings&)>& change);
    // The hint and trail settings to every plugin granted them, and each styled plugin its style.
    void SendSettingsToPlugins(const config::Settings& settings);
    // Main thread: copies the current record, edits the copy, publishes it and returns it.
    std::shared_ptr<const config::Settings> UpdateSettings(const std::function<void(config::Settings&)>& mutator);

    // Main thread. Reads config.toml again (through its redirect stub) and applies it; false, with the
    // reason in failure when given, when the file could not be used (nothing of the running system is
    // touched then). From the stub read until every earlier save is superseded it holds the lock a save
    // holds while it claims and writes, so no save of the old record lands on the file just read.
    bool ReloadConfiguration(ConfigReloadFailure* failure = nullptr);
    // Main thread. Makes a loaded record the running configuration, read from path: stops the input,
    // publishes, supersedes every save queued before, and restarts what depends on the settings. A caller
    // that read the file itself supersedes the earlier saves under the save lock first, as the reload does.
    // An autocorrect list given (the configuration window's commit read it already) is installed in
    // place of reading autocorrect.txt again, which with password caching off would find no password.
    void ApplyLoadedSettings(config::Settings settings, std::u16string path,
                             std::shared_ptr<const input::AutocorrectList> autocorrectList = nullptr);
    // Any thread: whether an autocorrect list is loaded.
    bool HasAutocorrectList() const { return hasAutocorrectList_.load(); }

    // Main thread. Queues a save of the current settings to the file a save must use now. The password
    // (may be null) is copied; the completion (may be empty) gets the outcome on the save's thread and
    // must only post to the main window. CreateNew writes only when no file is there by then.
    void QueueSettingsSave(const config::SecurePasswordBuffer* password = nullptr,
                           std::function<void(QueuedConfigSaveOutcome)> completion = {},
                           config::ConfigWriteMode mode = config::ConfigWriteMode::ReplaceExisting);
    // Main thread. Tells the user when the configuration file is too large for the configuration window
    // (the program runs with it); shows nothing when its size cannot be read.
    void ShowConfigTooLargeWarning(std::u16string_view path);
    // A completion for QueueSettingsSave that posts the outcome to the main thread and runs handler there.
    std::function<void(QueuedConfigSaveOutcome)> CompletionOnMainThread(
        std::function<void(QueuedConfigSaveOutcome)> handler);
    // Any thread. Writes the whole config.toml to path (encrypted with the password when the file on
    // disk is protected; never in plain text over a protected file, nor over a file that cannot be read
    // to tell; never larger than the next start would read); on success the path becomes the effective
    // configuration path.
    bool WriteSettingsFile(std::u16string_view path, const config::Settings& settings, std::u16string_view password,
                           config::ConfigWriteMode mode = config::ConfigWriteMode::ReplaceExisting);
    // The queue other owners queue their saves on (console state, gesture profile, script storage).
    IProtectedFileWriteQueue& SaveQueue() { return *saveQueue_; }

    // Configuration paths. The local path is found once at start-up and never changes; the effective path
    // is the file whose settings are running (any thread, under its own lock).
    const std::u16string& GetLocalConfigFilePath() const { return localConfigPath_; }
    std::u16string GetEffectiveConfigPath() const;
    void SetEffectiveConfigPath(std::u16string path);
    // The file a save or a password operation must use now: the redirect stub is read again on every call.
    std::u16string CurrentConfigFilePath() const;
    // Records the program's own write of the configuration for the configuration window's link.
    void NoteConfigFileWritten(std::u16string_view path);
    // The same for autocorrect.txt after a password operation rewrote it. Any thread.
    void RememberFileStamp(std::u16string_view path) { configChannel_->RememberFileStamp(path); }
    bool NewConfigurationCreated() const { return newConfigurationCreated_; }
    // Merges the default seed items newer than seedVersion into settings, with the texts in the user
    // interface language; returns how many were added (Settings/Seed/DefaultSeed.h).
    static std::size_t SeedDefaultConfig(config::Settings& settings, std::uint32_t seedVersion);

    // Script threads: posts the style selection for the plugin (-1 shuffle, 0 none) to the main thread;
    // false when it could not be posted.
    bool RequestSelectStyle(std::string pluginIdUtf8, std::uint32_t style);
    // Main thread: stores a changed selection, saves it and tells the plugin; an equal one does nothing.
    void ApplySelectedStyle(const std::string& pluginIdUtf8, std::uint32_t style);
    // Main thread, for the configuration window: the preview or style demo of a presentation plugin.
    PluginPreviewCheck CheckPluginPreview(std::string_view pluginIdUtf8);
    PluginPreviewCode StartPluginPreview(const std::string& pluginIdUtf8, std::optional<std::uint32_t> style);
    PluginPreviewCode StartPluginStyleDemo(const std::string& pluginIdUtf8, std::int32_t styleValue, RECT rectangle,
                                           std::uint8_t roles);
    // Main thread: ends a running preview or demo; whether one ran. The hooks and the plugin host forget
    // the preview either way.
    bool StopPluginPreview();
    // Main thread: a plugin's fired event runs its plugin-event trigger.
    void RunPluginEvent(std::string_view sourceUtf8, std::string_view eventUtf8, std::vector<config::PluginEventValue> values) {
        input_->OnPluginEvent(sourceUtf8, eventUtf8, std::move(values));
    }
    // The plugin host (the configuration window's requests reach it).
    PluginProcessSupervisor& PluginSupervisor() { return *pluginSupervisor_; }
    // Any thread: the preview session (the configuration window reads its state).
    const PluginPreviewSession& PluginPreview() const { return *pluginPreview_; }

    MainWindow* GetMainWindow() const { return mainWindow_.get(); }
    bool IsClosing() const { return closing_; }
    void SetClosing() { closing_ = true; }

private:
    friend class TrayPasswordCommands;  // the tray's password operations share the controller's worker state
    friend class ConsoleShellHost;      // the console's state load and save share the password lock
    ApplicationController();
    class StartupSteps;
    class ShutdownSteps;
    friend class StartupSteps;
    friend class ControllerForegroundShell;  // the foreground watcher suspends and resumes through it
    friend class ControllerProfileSwitchHost;       // a profile switch reaches the input side
    friend class ControllerGlobalActionsSaveHost;   // the Global Actions save reaches the window and the link
    friend class EngineBuiltinShellHost;            // the Engine builtins reach the state byte and the reload
    friend class ShutdownSteps;
    friend class ControllerMacroRecorderHost;       // the recorder refreshes the tray, hooks and overlay
    friend class ConfigChannelShellHost;            // the configuration window reaches the recorder and the link

    void CreateServices();
    // Locates config.toml and loads it (following its redirect stub) into settings; false when the
    // program is not to start.
    bool LoadConfiguration(config::Settings& settings);
    bool CreateUi(HINSTANCE instance, config::Settings settings);
    // After the loaded record is published: a record whose seed_version is older than the program's
    // seed gets the seed items it lacks, is published and written at once (a protected file with the
    // password that unlocked it).
    void SeedOlderConfiguration(std::u16string_view password);
    // The write itself, by the protection already found for the file; no bookkeeping.
    bool WriteSettingsFileAs(std::u16string_view path, const config::Settings& settings, std::u16string_view password,
                             config::FileProtection protection, config::ConfigWriteMode mode);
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
    // The real watcher, once the input service exists.
    void BuildForegroundWatcher();
    void OnTypedOutputNotice(WPARAM which);
    void BuildGlobalActionsSave();
    void BuildMacroRecorder();
    // Lets MacroRecordTemporary post its start request to the main window (from CreateServices).
    void RegisterMacroRecordingRequests();
    void StartMainWindowTimer(UINT_PTR id, UINT milliseconds);
    void KillMainWindowTimer(UINT_PTR id);

    // Operations whose bodies belong to other parts of the shell; here they do what their present
    // owners allow.
    bool HandleTrayCommand(WPARAM command);
    void ToggleGlobalActions();
    void ShowTrayMenu();
    void StartMacroRecording(bool temporary);
    void OnTrayPasswordOperationDone(WPARAM operation, LPARAM outcome);
    void PublishHookState();
    void ShowInitialLoadNotices(const config::ConfigLoadResult& load);
    bool PublishedSettingsHaveProfile(const std::string& profileIdUtf8) const;
    std::u16string StateFilePath(std::u16string_view fileName);
    // Loads storage.toml beside the configuration in use; its saves go through the save queue.
    void StartScriptStorage();

    // The queued saves' way to the disk: the plain or the protected writer, chosen from the file.
    class SettingsFileWriter final : public ISettingsFileWriter {
    public:
        explicit SettingsFileWriter(ApplicationController& controller) : controller_(controller) {}
        config::FileProtection ProtectionOf(std::u16string_view path) override;
        std::optional<config::SecurePasswordBuffer> ResolvePasswordForFile(std::u16string_view path,
                                                                   const config::SecurePasswordBuffer& candidate) override;
        bool WriteSettingsFile(std::u16string_view path, const config::Settings& settings,
                               std::u16string_view password, config::FileProtection protection,
                               config::ConfigWriteMode mode) override;
        void NoteSettingsFileWritten(std::u16string_view path, bool stillNewest) override;

    private:
        ApplicationController& controller_;
    };

    // Members in the order of their lifetimes (destroyed in reverse).
    HINSTANCE instance_ = nullptr;
    std::atomic<EnabledState> enabledState_{0};  // a script thread may set 3
    bool trayDoubleClickSeen_ = false;
    std::u16string autoDisableReason_;
    bool noGlobalActionsNoticeShown_ = false;
    std::u16string noGlobalActionsApplication_;
    SharedSettings sharedSettings_;
    std::shared_ptr<const config::Settings> currentSettings_;
    bool newConfigurationCreated_ = false;
    std::u16string localConfigPath_;
    std::u16string effectiveConfigPath_;  // guarded by pathMutex_
    std::shared_ptr<const input::AutocorrectList> autocorrectList_;
    AutocorrectListCache autocorrectListCache_;
    std::atomic<bool> hasAutocorrectList_{false};
    // Handed to the next LoadAutocorrectList in place of reading the file (main thread).
    std::shared_ptr<const input::AutocorrectList> givenAutocorrectList_;
    std::shared_ptr<PendingLoadIssues> pendingLoadIssues_;
    mutable std::mutex pathMutex_;
    bool closing_ = false;
    bool shutDown_ = false;
    std::mutex failedHotkeysMutex_;
    std::vector<FailedHotkey> failedHotkeys_;
    std::mutex passwordOperationMutex_;
    std::jthread passwordOperationWorker_;
    std::jthread firstRunWorker_;
    std::atomic<bool> passwordOperationRunning_{false};
    bool closeDeferred_ = false;
    AutoHotkeyCheck autoHotkeyCheck_;
    // The unlock password of a protected configuration, from the load until CreateUi has used it.
    config::SecurePasswordBuffer startupPassword_;
    // The Global Actions save's prompt state, over its view of this controller.
    std::unique_ptr<IGlobalActionsSaveHost> globalActionsSaveHost_;
    std::unique_ptr<GlobalActionsSave> globalActionsSave_;
    SaveGenerations saveGenerations_;
    // The queued saves use the two below: both outlive the queue, which is flushed before they go.
    std::unique_ptr<IProtectedFileAccess> protectedFiles_;
    SettingsFileWriter settingsFileWriter_{*this};
    std::unique_ptr<IProtectedFileWriteQueue> saveQueue_;
    std::shared_ptr<scripting::PersistentStorageSaver> scriptStorageSaver_;
    MessageHandlerMap handlers_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<IHintWindow> hintWindow_;
    std::unique_ptr<IDisplayMessageManager> displayMessages_;
    std::unique_ptr<IConsoleHost> consoleHost_;  // outlives the console
    std::unique_ptr<IDiagnosticTerminalWindow> console_;
    std::unique_ptr<ITrayIconManager> tray_;
    std::unique_ptr<IMinimizedToTrayWindows> minimizedWindows_;
    std::unique_ptr<IScriptHiddenWindows> hiddenWindows_;
    // Registered with the Window builtins from CreateServices to Shutdown; reaches the two above.
    std::unique_ptr<WindowBuiltinShellHost> windowBuiltinHost_;
    // Registered with the UI builtins from CreateServices to Shutdown; reaches the router and the console.
    std::unique_ptr<UiBuiltinShellHost> uiBuiltinHost_;
    // Registered with the Tray builtins for the same span; posts to the main window.
    std::unique_ptr<TrayBuiltinShellHost> trayBuiltinHost_;
    // Registered with the Engine and GestureProfile builtins for the same span.
    std::unique_ptr<EngineBuiltinShellHost> engineBuiltinHost_;
    std::unique_ptr<GestureProfileBuiltinShellHost> gestureProfileBuiltinHost_;
    std::unique_ptr<IKeepAwakeRequest> keepAwake_;
    std::unique_ptr<Win32CapturePreviewWindows> capturePreviewWindows_;  // outlives the list
    std::unique_ptr<ICapturePreviewList> capturePreviews_;
    // Gesture training's flag and the strokes it recorded (the configuration window reads them).
    input::TrainingModeState training_;
    std::unique_ptr<IInputHookManager> input_;
    // input_ as the service it is, for the console's script runs (null before CreateServices).
    InputHookService* inputService_ = nullptr;
    std::unique_ptr<IDiagnosticOutputHost> diagnosticHost_;
    // The watcher's view of the system and of this controller, built before the watcher that uses them.
    std::unique_ptr<IForegroundPlatform> foregroundPlatform_;
    std::unique_ptr<IForegroundShell> foregroundShell_;
    std::unique_ptr<IForegroundWatcher> foregroundWatcher_;
    // The macro start notice is on screen or its delay runs (the session's confirmation-pending flag,
    // which the Macro builtins read); this is the kind it will start.
    bool macroStartTemporary_ = false;
    std::unique_ptr<ITrayPasswordCommands> trayPassword_ = std::make_unique<NullTrayPasswordCommands>();
    std::unique_ptr<scripting::IScriptLockTable> scriptLocks_;
    // The recorder's views of this controller and of the disk, built before it; the recording-active
    // flag and the temporary macro are the process's macro session.
    std::unique_ptr<IMacroRecorderHost> macroRecorderHost_;
    std::unique_ptr<IRecordingFileSystem> recordingFiles_;
    std::unique_ptr<MacroRecorder> macroRecorder_;
    std::unique_ptr<scripting::IMacroRecordingRequests> macroRecordingRequests_;
    std::unique_ptr<PresentationRouter> presentationRouter_;
    // The built-in trail's view of the main window, made with the first router initialisation.
    std::unique_ptr<MainWindowTrailTarget> trailTarget_;
    // The plugin host: its launcher, clock and shell host outlive the supervisor, which reaches them.
    PluginSupervisorShellHost pluginHost_{*this};
    Win32PluginLauncher pluginLauncher_{[] { return SafeModeActive.load(); }};
    SteadyPluginClock pluginClock_;
    std::unique_ptr<PluginProcessSupervisor> pluginSupervisor_;
    std::unique_ptr<PluginPreviewSession> pluginPreview_;
    std::unique_ptr<PluginPreviewAction> pluginPreviewAction_;  // the input chain's last action
    std::unique_ptr<StyleBuiltinShellHost> styleBuiltinHost_;
    std::unique_ptr<PluginCommandShellHost> pluginCommandHost_;
    std::unique_ptr<CapturePresentationSyncShellHost> captureSyncHost_;
    // Set while the hooks report cursor moves to a running preview.
    bool previewHooks_ = false;
    void SetPreviewHooks(bool on);
    std::unique_ptr<ConfigChannelShellHost> configChannelHost_;  // before the link, which reaches it
    std::unique_ptr<sandbox::SandboxDryRunRequests> dryRuns_;    // likewise
    std::unique_ptr<IMmfConfigChannel> configChannel_;
};

}  // namespace vn::app
