#include "App/Win32/ApplicationController.h"

#include <commctrl.h>
#include <wtsapi32.h>

#include <array>

#include "Base/Strings/LocalizedStrings.h"
#include "App/Shell/KeepAwakeRequest.h"
#include "App/Shell/ScriptHiddenWindows.h"
#include "App/Shell/ProtectedFileWriteQueue.h"
#include "App/Win32/KeepAwakePowerCalls.h"
#include "App/Win32/ProtectedFileAccess.h"
#include "App/Win32/ShellWindowPlatformWin32.h"
#include "App/Win32/TrayPasswordCommands.h"
#include "App/Shell/ProtectedFilesMismatchDialog.h"
#include "App/Shell/StartupState.h"
#include "Base/Text/PrintfFormat.h"
#include "Base/Text/Utf.h"
#include "App/Win32/MainThreadCalls.h"
#include "App/Win32/StartupGate.h"
#include "App/Win32/ShellDiagnosticHost.h"
#include "App/Win32/ConsoleShellHost.h"
#include "App/Win32/ConfigChannelShellHost.h"
#include "App/Win32/ConfigWindowLink.h"
#include "Console/Win32/DiagnosticTerminalWindow.h"
#include "App/Win32/ThreadPoolScheduler.h"
#include "App/Win32/TrayIconManager.h"
#include "Base/Win32/WideText.h"
#include "Builtins/Storage/PersistentStorageSaver.h"
#include "Builtins/System/KeepAwakeControl.h"
#include "Presentation/Dialogs/DialogSettings.h"
#include "Scripting/Actions/RunThreadIdentity.h"
#include "Scripting/AutoHotkey/AutoHotkeyProcessTracker.h"
#include "Scripting/Locks/ScriptLockTable.h"
#include "Scripting/PluginBuiltinProvider.h"
#include "Scripting/ScriptSettings.h"
#include "Scripting/Toasts/ToastService.h"
#include "Storage/ConfigBackups.h"
#include "Storage/ConfigPaths.h"
#include "Storage/Protection/PasswordCache.h"
#include "Storage/Protection/ProtectedFileSet.h"

namespace vn::app {
namespace {

// SystemKeepAwake and SystemIsKeptAwake reach the controller's request through this.
class ControllerKeepAwakeControl final : public scripting::IKeepAwakeControl {
public:
    bool SetKeepAwake(bool on) override { return ApplicationController::Instance().SetKeepAwake(on); }
    bool IsKeptAwake() override { return ApplicationController::Instance().IsKeptAwake(); }
};

// A function-local static keeps one address until the process exits, which the raw pointer given
// to SetKeepAwakeControl relies on.
ControllerKeepAwakeControl& ScriptKeepAwakeControl() {
    static ControllerKeepAwakeControl control;
    return control;
}

}  // namespace

// Null until CreateServices publishes the supervisor, and null again once the destructor starts,
// so a reader must test what it loads. The release stores pair with acquire loads, which then see
// a fully built supervisor.
std::atomic<PluginProcessSupervisor*>& ProcessPluginSupervisor() {
    static std::atomic<PluginProcessSupervisor*> supervisor{nullptr};
    return supervisor;
}

// Built on first use. Callbacks stored by the constructor call Instance() themselves, so none of
// them may run before the constructor has returned: entering the initialisation of the same static
// again is undefined behaviour.
ApplicationController& ApplicationController::Instance() {
    static ApplicationController instance;
    return instance;
}

// currentSettings_ is initialised from sharedSettings_, so the class must declare sharedSettings_
// first; members are built in declaration order, whatever the order of this list.
ApplicationController::ApplicationController()
    : sharedSettings_(std::make_shared<const config::Settings>()), currentSettings_(sharedSettings_.Get()) {
    // Every service starts as its Null object, so no path ever meets an absent member; Initialize puts
    // the objects of this run in place.
    protectedFiles_ = std::make_unique<NullProtectedFileAccess>();
    // A working queue from the start, not a Null object, so the destructor can flush it even if
    // Initialize did not run.
    saveQueue_ = std::make_unique<ProtectedFileWriteQueue>(MakeThreadPoolScheduler());
    keepAwake_ = std::make_unique<KeepAwakeRequest>(WindowsKeepAwakePowerCalls());
    BuildMacroRecorder();
    hintWindow_ = std::make_unique<NullHintWindow>();
    displayMessages_ = std::make_unique<NullDisplayMessageManager>();
    console_ = std::make_unique<NullDiagnosticTerminalWindow>();
    tray_ = std::make_unique<TrayIconManager>();
    minimizedWindows_ = std::make_unique<NullMinimizedToTrayWindows>();
    hiddenWindows_ = std::make_unique<NullScriptHiddenWindows>();
    capturePreviews_ = std::make_unique<NullCapturePreviewList>();
    input_ = std::make_unique<NullInputHookManager>();
    // Dialogs read the theme and fonts of the published settings from here on.
    dialogs::SetDialogSettingsSource([] { return Instance().SharedSettingsSnapshot(); });
    foregroundWatcher_ = std::make_unique<NullForegroundWatcher>();
    scriptLocks_ = std::make_unique<scripting::ScriptLockTable>();
    // The table is registered by raw address, so putting another object into scriptLocks_ calls
    // for a new registration.
    scripting::SetProcessScriptLockTable(scriptLocks_.get());
    presentationRouter_ = std::make_unique<PresentationRouter>();
    pluginSupervisor_ = std::make_unique<PluginProcessSupervisor>(pluginHost_, pluginLauncher_, pluginClock_);
    // The send callback captures this and looks up pluginSupervisor_ on each call, so it follows
    // the member and does not hold on to one supervisor's address.
    pluginPreview_ = std::make_unique<PluginPreviewSession>(
        [this](const std::string& pluginId, std::uint32_t bit, std::vector<std::uint8_t> message) {
            return pluginSupervisor_->SendToPlugin(pluginId, bit, std::move(message));
        });
    // Esc in a preview: the stop changes the hook state, which lives on the main thread.
    pluginPreviewAction_ = std::make_unique<PluginPreviewAction>(
        *pluginPreview_, [this] { (void)PostToMainThread([this] { (void)StopPluginPreview(); }); });
    // One object fills six of the link's roles, while dry runs have their own. The link receives
    // raw pointers, so both objects are created before it and must stay alive as long as it uses
    // them.
    configChannelHost_ = std::make_unique<ConfigChannelShellHost>(*this);
    dryRuns_ = std::make_unique<sandbox::SandboxDryRunRequests>();
    configChannel_ = std::make_unique<ConfigWindowLink>(MmfConfigChannel::Hosts{
        .program = configChannelHost_.get(),
        .session = configChannelHost_.get(),
        .dryRun = dryRuns_.get(),
        .passwords = configChannelHost_.get(),
        .commit = configChannelHost_.get(),
        .plugins = configChannelHost_.get(),
        .presentation = configChannelHost_.get(),
    });
    BuildGlobalActionsSave();
}

ApplicationController::~ApplicationController() {
    // Runs only when the process returns from its entry early; then no Shutdown ran. Pending saves run
    // first, while every member they reach still exists.
    saveQueue_->Flush();
    // Cleared before the members are destroyed, so that a later load finds null and not the
    // address of a dead supervisor.
    ProcessPluginSupervisor().store(nullptr, std::memory_order_release);
    // May still be the Null object if Initialize did not run; the call goes through the same
    // interface either way.
    foregroundWatcher_->Stop();
}

void ApplicationController::CreateServices() {
    // The objects of this run, in their creation order. Each real object takes the place of the Null
    // object the constructor gave its service, in this order: hint window, display messages, console, tray, windows minimized to the tray and
    // hidden by scripts, capture previews, input hooks, foreground watcher, training state, macro
    // recording flag, script locks, presentation router, plugin supervisor with its preview, and the
    // configuration-window channel.
    mainWindow_ = std::make_unique<MainWindow>(handlers_);
    minimizedWindows_ = std::make_unique<MinimizedToTrayService>(Win32ShellWindowPlatform());
    hiddenWindows_ = std::make_unique<ScriptHiddenWindows>(Win32ShellWindowPlatform());
    windowBuiltinHost_ = std::make_unique<WindowBuiltinShellHost>(*mainWindow_, hiddenWindows_);
    scripting::SetWindowBuiltinHost(windowBuiltinHost_.get());
    // console_ is handed over as the owning pointer, not as the object in it. It still holds the
    // Null console at this point and is replaced further down; a reference to the object itself
    // would dangle after that.
    uiBuiltinHost_ = std::make_unique<UiBuiltinShellHost>(*presentationRouter_, console_, *mainWindow_,
                                                          [this] { return configChannel_->OpenConfigWindow(0); });
    scripting::SetUiBuiltinHost(uiBuiltinHost_.get());
    trayBuiltinHost_ = std::make_unique<TrayBuiltinShellHost>(*mainWindow_);
    scripting::SetTrayBuiltinHost(trayBuiltinHost_.get());
    capturePreviewWindows_ = std::make_unique<Win32CapturePreviewWindows>();
    // The local keeps the concrete type for the registration. Moving it into capturePreviews_
    // changes the owner but not the address, so the registered pointer stays valid.
    auto previews = std::make_unique<CapturePreviewList>(*capturePreviewWindows_);
    scripting::SetCapturePreviewHost(previews.get());
    capturePreviews_ = std::move(previews);
    engineBuiltinHost_ = std::make_unique<EngineBuiltinShellHost>(*this);
    scripting::SetEngineBuiltinHost(engineBuiltinHost_.get());
    gestureProfileBuiltinHost_ = std::make_unique<GestureProfileBuiltinShellHost>(*this);
    scripting::SetGestureProfileBuiltinHost(gestureProfileBuiltinHost_.get());
    RegisterMacroRecordingRequests();
    scripting::SetKeepAwakeControl(&ScriptKeepAwakeControl());
    // Records the calling thread as the main thread, so CreateServices has to run on it.
    scripting::SetToastMainThread(std::this_thread::get_id());
    protectedFiles_ = std::make_unique<ProtectedFileAccess>();
    trayPassword_ = std::make_unique<TrayPasswordCommands>(*this);
    consoleHost_ = std::make_unique<ConsoleShellHost>(*this);
    // Destroys the Null console. Code that needs a direct reference to the console object, such as
    // the diagnostic host below, must be built after this line.
    console_ = std::make_unique<DiagnosticTerminalWindow>(*consoleHost_);
    // Script code reads the published settings; Safe Mode was decided before Initialize.
    scripting::SetScriptSettingsSource([] { return Instance().SharedSettingsSnapshot(); });
    // Passed as a value read once, unlike the settings source above, which is asked again on each
    // call.
    scripting::SetRunsInSafeMode(SafeModeActive.load());
    // A run started at the concurrency limit leads the main thread to recover and stop all actions.
    auto input = std::make_unique<InputHookService>(*mainWindow_, [] { return Instance().SharedSettingsSnapshot(); }, training_);
    // A non-owning view of the concrete type for calls made on InputHookService itself. input_
    // owns the object, so replacing input_ would leave this pointer dangling.
    inputService_ = input.get();
    input_ = std::move(input);
    BuildForegroundWatcher();
    // Every floor's System and User lines reach the output streams from here on.
    diagnosticHost_ = std::make_unique<ShellDiagnosticHost>(*inputService_->Runner(), *mainWindow_, *console_);
    ProcessDiagnosticOutput().SetHost(*diagnosticHost_);
    // Installed after SetHost, so that the first line printed through it already finds its host.
    base::InstallDiagnosticPrinter(&ProcessDiagnosticOutput());
    // Published after the supervisor is complete; from here on other code can reach it through
    // ProcessPluginSupervisor.
    ProcessPluginSupervisor().store(pluginSupervisor_.get(), std::memory_order_release);
    inputService_->SetPluginLinks(pluginPreviewAction_.get(), pluginSupervisor_.get());
    styleBuiltinHost_ = std::make_unique<StyleBuiltinShellHost>(*this, *pluginSupervisor_);
    scripting::SetStyleBuiltinHost(styleBuiltinHost_.get());
    pluginCommandHost_ = std::make_unique<PluginCommandShellHost>(*pluginSupervisor_);
    scripting::SetPluginCommandHost(pluginCommandHost_.get());
    captureSyncHost_ = std::make_unique<CapturePresentationSyncShellHost>(*pluginSupervisor_);
    scripting::RegisterCapturePresentationSync(captureSyncHost_.get());
    // A preview ends with its plugin's process.
    pluginSupervisor_->SetPluginStoppedCallback([this](std::string pluginId) {
        PostToMainThread([this, pluginId = std::move(pluginId)] {
            // The id is compared when the main thread runs this, not when the process stopped. If
            // plugin A stopped but the preview has moved on to plugin B by then, B's preview
            // continues.
            if (pluginPreview_->PreviewedPluginId() == pluginId) (void)StopPluginPreview();
        });
    });
}

bool ApplicationController::Initialize(HINSTANCE instance) {
    instance_ = instance;
    // Services come before the handlers and the configuration, which may already use them. If
    // loading fails, the method returns false with the services built but CreateUi not called.
    CreateServices();
    RegisterMessageHandlers();
    config::Settings settings;
    if (!LoadConfiguration(settings)) return false;
    return CreateUi(instance, std::move(settings));
}

bool ApplicationController::InvokeOnMainThread(std::function<void()> callable, std::chrono::milliseconds timeout) {
    // The qualified name is required: inside the class the plain name finds this member and hides
    // the free function.
    return vn::app::InvokeOnMainThread(mainWindow_.get(), std::move(callable), timeout);
}

bool ApplicationController::IsKeptAwake() const { return keepAwake_->IsActive(); }

// Compares the state before and after instead of trusting the argument or the result, so a request
// that changes nothing, such as on while already active, posts no tooltip refresh.
bool ApplicationController::SetKeepAwake(bool on) {
    const bool before = keepAwake_->IsActive();
    const bool result = keepAwake_->Set(on);
    if (keepAwake_->IsActive() != before) {
        // The state is read again when the callable runs. After a quick on and off, both refreshes
        // show the final state and not an outdated one.
        PostToMainThread([this] { tray_->RefreshTooltip(keepAwake_->IsActive()); });
    }
    return result;
}

bool ApplicationController::PostToMainThread(std::function<void()> callable) {
    return vn::app::PostToMainThread(mainWindow_.get(), std::move(callable));
}

// True means that the message was posted, not that the profile has been switched. The id travels
// in a shared string because the handler runs after this call has returned.
bool ApplicationController::PostSwitchGestureProfile(std::string profileIdUtf8) {
    if (!mainWindow_ || !mainWindow_->Exists()) return false;
    // An empty id skips the lookup and is passed on as it is. The lookup sees the settings
    // published now; they can change before the message is handled.
    if (!profileIdUtf8.empty() && !PublishedSettingsHaveProfile(profileIdUtf8)) return false;
    return mainWindow_->PostWithPayload(MainWindowMessage::SwitchGestureProfile, 0,
                                        std::make_shared<std::string>(std::move(profileIdUtf8)));
}

bool ApplicationController::PublishedSettingsHaveProfile(const std::string& profileIdUtf8) const {
    // The local snapshot keeps these settings alive through the loop even if new ones are
    // published meanwhile.
    const auto snapshot = SharedSettingsSnapshot();
    for (const config::GestureProfile& profile : snapshot->gesture_profiles)
        if (profile.id == profileIdUtf8) return true;
    return false;
}

// Without a configuration path there is no place for the state file, so no saver is started. The
// path is worked out once here and handed to the saver.
void ApplicationController::StartScriptStorage() {
    const std::u16string path = StateFilePath(config::kScriptStorageName);
    if (path.empty()) return;
    // The saver's jobs go into their own slot of saveQueue_, the queue the destructor flushes, so
    // a pending job is run before the members go away.
    scriptStorageSaver_ = scripting::PersistentStorageSaver::Start(
        scripting::PersistentScriptStorage::Instance(), path, [this](std::function<void()> job) {
            (void)saveQueue_->Enqueue(SaveSlot::ScriptStorage, std::move(job));  // refused only for a bad slot
        });
}

// Returns an empty path while no configuration path is known; callers must test for it. The result
// follows the effective configuration path at the time of the call.
std::u16string ApplicationController::StateFilePath(std::u16string_view fileName) {
    const std::u16string configPath = GetEffectiveConfigPath();
    if (configPath.empty()) return {};
    return config::FileBesideConfig(configPath, fileName);
}

// Works out the overlay's place in the window order from the trail mode, Safe Mode, the enabled
// state and the idle setting. It has to be called again after one of these changes, since nothing
// here watches them.
void ApplicationController::UpdateOverlayZOrder() {
    if (!mainWindow_) return;
    const OverlayZOrderInputs inputs{currentSettings_->EffectiveTrailMode() == config::TrailMode::None,
                                     SafeModeActive.load(), enabledState_.load(),
                                     currentSettings_->gesture_trail.lower_surface_when_idle};
    const auto mode = static_cast<std::int32_t>(ChooseOverlayZOrder(inputs));
    // Without a window in Overlay mode the value is only remembered. A later call with the same
    // value stops at the equality test below, so the step that enters Overlay mode has to apply
    // the stored value itself.
    if (!mainWindow_->Exists() || mainWindow_->CurrentMode() != MainWindow::Mode::Overlay) {
        mainWindow_->StoreZOrderMode(mode);
        return;
    }
    // An unchanged order needs no window call.
    if (mode == mainWindow_->ZOrderMode()) return;
    mainWindow_->StoreZOrderMode(mode);
    mainWindow_->SetOverlayZOrder(mode);
}

// Derives the whole hook state afresh from its sources, so it must be called after a change to
// recording, preview, training or the enabled state. Exactly one capture mode is published, and
// recording wins: with a macro recording and a plugin preview both active, the hooks get
// MacroRecording.
void ApplicationController::PublishHookState() {
    input::CaptureMode mode = input::CaptureMode::None;
    if (macroRecorder_->IsRecording()) mode = input::CaptureMode::MacroRecording;
    else if (pluginPreview_->IsActive()) mode = input::CaptureMode::PluginPreview;
    input_->PublishHookState(enabledState_.load(), mode, training_.Active());
}

}  // namespace vn::app
