#include "App/Win32/ApplicationController.h"

#include <commctrl.h>
#include <wtsapi32.h>

#include <array>

#include "Base/Strings/LocalizedStrings.h"
#include "App/Shell/ProtectedFileWriteQueue.h"
#include "App/Win32/ProtectedFileAccess.h"
#include "App/Win32/TrayPasswordCommands.h"
#include "App/Shell/ProtectedFilesMismatchDialog.h"
#include "App/Shell/StartupState.h"
#include "Base/Text/PrintfFormat.h"
#include "Base/Text/Utf.h"
#include "App/Win32/MainThreadCalls.h"
#include "App/Win32/StartupGate.h"
#include "App/Win32/ShellDiagnosticHost.h"
#include "App/Win32/ThreadPoolScheduler.h"
#include "Base/Win32/WideText.h"
#include "Builtins/Storage/PersistentStorageSaver.h"
#include "Presentation/Dialogs/DialogSettings.h"
#include "Scripting/Actions/RunThreadIdentity.h"
#include "Scripting/AutoHotkey/AutoHotkeyProcessTracker.h"
#include "Scripting/Locks/ScriptLockTable.h"
#include "Scripting/PluginBuiltinProvider.h"
#include "Scripting/ScriptSettings.h"
#include "Storage/ConfigBackups.h"
#include "Storage/ConfigPaths.h"
#include "Storage/Protection/PasswordCache.h"
#include "Storage/Protection/ProtectedFileSet.h"

namespace vn::app {
namespace {

constexpr wchar_t kMainWindowClass[] = L"Vantrel";
constexpr int kWelcomePage = 2;

// Start-up handles messages at several points before the message loop runs. A quit request met here
// is put back for the loop, which would otherwise never see it.
bool PumpPendingMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return true;
}

// Keeps the splash up until duration has passed since start, handling messages meanwhile.
void WaitOutSplash(std::chrono::steady_clock::time_point start, std::chrono::milliseconds duration) {
    using namespace std::chrono;
    if (duration <= milliseconds::zero()) return;
    for (;;) {
        if (!PumpPendingMessages()) return;
        const auto elapsed = duration_cast<milliseconds>(steady_clock::now() - start);
        if (elapsed >= duration) return;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>((duration - elapsed).count()),
                                    QS_ALLINPUT | QS_POINTER | QS_TOUCH);
    }
}

}  // namespace

std::atomic<IPluginProcessSupervisor*>& ProcessPluginSupervisor() {
    static std::atomic<IPluginProcessSupervisor*> supervisor{nullptr};
    return supervisor;
}

ApplicationController& ApplicationController::Instance() {
    static ApplicationController instance;
    return instance;
}

ApplicationController::ApplicationController()
    : sharedSettings_(std::make_shared<const config::Settings>()), currentSettings_(sharedSettings_.Get()) {
    // Every service starts as its Null object, so no path ever meets an absent member; Initialize puts
    // the objects of this run in place.
    protectedFiles_ = std::make_unique<NullProtectedFileAccess>();
    saveQueue_ = std::make_unique<ProtectedFileWriteQueue>(MakeThreadPoolScheduler());
    keepAwake_ = std::make_unique<NullKeepAwakeRequest>();
    macroRecorder_ = std::make_unique<NullMacroRecorder>();
    hintWindow_ = std::make_unique<NullHintWindow>();
    displayMessages_ = std::make_unique<NullDisplayMessageManager>();
    console_ = std::make_unique<NullDiagnosticTerminalWindow>();
    tray_ = std::make_unique<NullTrayIconManager>();
    minimizedWindows_ = std::make_unique<NullMinimizedToTrayWindows>();
    hiddenWindows_ = std::make_unique<NullScriptHiddenWindows>();
    capturePreviews_ = std::make_unique<NullCapturePreviewList>();
    input_ = std::make_unique<NullInputHookManager>();
    // Dialogs read the theme and fonts of the published settings from here on.
    dialogs::SetDialogSettingsSource([] { return Instance().SharedSettingsSnapshot(); });
    foregroundWatcher_ = std::make_unique<NullForegroundWatcher>();
    trainingMode_ = std::make_unique<NullTrainingModeState>();
    scriptLocks_ = std::make_unique<scripting::ScriptLockTable>();
    scripting::SetProcessScriptLockTable(scriptLocks_.get());
    presentationRouter_ = std::make_unique<NullPresentationRouter>();
    pluginSupervisor_ = std::make_unique<NullPluginProcessSupervisor>();
    pluginPreview_ = std::make_unique<NullPluginPreviewSession>();
    configChannel_ = std::make_unique<NullMmfConfigChannel>();
    trayPasswordCommands_ = std::make_unique<NullTrayPasswordCommands>();
}

ApplicationController::~ApplicationController() {
    // Runs only when the process returns from its entry early; then no Shutdown ran. Pending saves run
    // first, while every member they reach still exists.
    saveQueue_->Flush();
    ProcessPluginSupervisor().store(nullptr, std::memory_order_release);
    foregroundWatcher_->Stop();
}

void ApplicationController::CreateServices() {
    // The objects of this run, in their creation order. Each service of a subsystem that is not built
    // yet keeps the Null object the constructor gave it; its real object takes that place here, in
    // this order: hint window, display messages, console, tray, windows minimized to the tray and
    // hidden by scripts, capture previews, input hooks, foreground watcher, training state, macro
    // recording flag, script locks, presentation router, plugin supervisor with its preview, and the
    // configuration-window channel.
    mainWindow_ = std::make_unique<MainWindow>(handlers_);
    protectedFiles_ = std::make_unique<ProtectedFileAccess>();
    trayPasswordCommands_ = std::make_unique<TrayPasswordCommands>(*this);
    // Script code reads the published settings; Safe Mode was decided before Initialize.
    scripting::SetScriptSettingsSource([] { return Instance().SharedSettingsSnapshot(); });
    scripting::SetRunsInSafeMode(SafeModeActive.load());
    // A run started at the concurrency limit leads the main thread to recover and stop all actions.
    auto input = std::make_unique<InputStandIn>(
        [window = mainWindow_.get()] { window->Post(MainWindowMessage::InputRecovery, 0, 0); });
    inputStandIn_ = input.get();
    input_ = std::move(input);
    // Every floor's System and User lines reach the output streams from here on.
    diagnosticHost_ = std::make_unique<ShellDiagnosticHost>(inputStandIn_->Runner(), *mainWindow_);
    ProcessDiagnosticOutput().SetHost(*diagnosticHost_);
    base::InstallDiagnosticPrinter(&ProcessDiagnosticOutput());
    macroRecordingActive_ = false;
    ProcessPluginSupervisor().store(pluginSupervisor_.get(), std::memory_order_release);
    // The real preview session is built with a sender that forwards (plugin id, message kind, payload)
    // to pluginSupervisor_->SendToPlugin and returns its result.
    pluginSupervisor_->SetPluginStoppedCallback([this](std::string pluginId) {
        PostToMainThread([this, pluginId = std::move(pluginId)] {
            if (pluginPreview_->CurrentPluginId() == pluginId) pluginPreview_->Stop();
        });
    });
}

bool ApplicationController::Initialize(HINSTANCE instance) {
    instance_ = instance;
    CreateServices();
    RegisterMessageHandlers();
    config::Settings settings;
    if (!LoadConfiguration(settings)) return false;
    return CreateUi(instance, std::move(settings));
}

bool ApplicationController::CreateUi(HINSTANCE instance, config::Settings settings) {
    if (IsStartupAborted()) return false;
    PublishSettings(std::make_shared<const config::Settings>(std::move(settings)));
    base::SelectUiLanguage(base::Utf8ToUtf16(currentSettings_->general.culture_override));
    pluginSupervisor_->SetUiLanguage(base::GetUiLocaleName());
    console_->SetModule(instance);
    ShowConfigTooLargeWarning(GetEffectiveConfigPath());
    // The load warnings follow their owner.
    config::PasswordCache::Instance().SetLifetimeSeconds(currentSettings_->general.password_cache_seconds);
    {
        std::u16string password = startupPassword_.Reveal();
        startupPassword_ = config::SecurePasswordBuffer{};
        const config::ScopedWipe wipe(password);
        DialogPasswordPrompt prompt;
        const config::NullConsoleSettingsStore console;
        config::ReconcileProtectedFiles(config::ProtectedFileSet(GetEffectiveConfigPath()), password, prompt,
                                        ShowProtectedFilesMismatchDialog, console);
    }
    // The seed comes after them, in the user interface language just selected.
    SeedOlderConfiguration();

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    if (IsStartupAborted()) return false;
    // The licence agreement consent is asked here once the dialog engine is part of this build.
    if (IsStartupAborted()) return false;
    return mainWindow_->Create(instance, kMainWindowClass,
                               static_cast<Theme>(static_cast<std::int32_t>(currentSettings_->general.theme)));
}

void ApplicationController::RunStartupSequence(std::optional<std::chrono::milliseconds> splashDuration) {
    if (!mainWindow_ || !mainWindow_->Exists()) return;
    const auto duration =
        splashDuration.value_or(std::chrono::milliseconds(currentSettings_->general.splash_display_duration_ms));

    mainWindow_->ShowSplash();
    const auto splashStart = std::chrono::steady_clock::now();
    PumpPendingMessages();
    ::AllowSetForegroundWindow(ASFW_ANY);
    // The foreground lock time-out, the autostart entry and the stored gesture profile are taken care of
    // by their owners once they are part of this build.
    StartScriptStorage();

    if (!SafeModeActive) {
        pluginSupervisor_->StartRegisteredPlugins([this](std::u16string_view displayName) {
            const std::u16string format = base::LoadLocalizedString(base::StringId::SplashLoadingPlugin, 128);
            const std::array<base::PrintfArgument, 1> inserts{displayName};
            auto status = base::FormatPrintfText(format, inserts, 255);
            if (!status) status = base::FormatPrintfText(base::EnglishText(base::StringId::SplashLoadingPlugin), inserts, 255);
            mainWindow_->SetStatusText(status.value_or(std::u16string(displayName)));
            const int dpi = static_cast<int>(::GetDpiForWindow(mainWindow_->Window()));
            const SplashRect area = ScaleForDpi(kStatusRect, dpi);
            const RECT invalid{area.left, area.top, area.right, area.bottom};
            ::InvalidateRect(mainWindow_->Window(), &invalid, TRUE);
            PumpPendingMessages();
        });
        presentationRouter_->Initialize(mainWindow_->Window(), *hintWindow_, *displayMessages_, *pluginSupervisor_);
    }
    input_->Start(*presentationRouter_);
    if (input_->HasApplicationGroupIndex()) foregroundWatcher_->Start(false);
    ::WTSRegisterSessionNotification(mainWindow_->Window(), NOTIFY_FOR_THIS_SESSION);
    // Foreground listeners, hotkey registration and the AutoHotkey check follow the input side.
    RunLoadScriptWithMessagePump();

    WaitOutSplash(splashStart, duration);
    if (!mainWindow_->Exists()) return;

    mainWindow_->BecomeOverlay(currentSettings_->gesture_trail.opacity);
    UpdateOverlayZOrder();
    if (const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated"); taskbarCreated != 0)
        ::ChangeWindowMessageFilterEx(mainWindow_->Window(), taskbarCreated, MSGFLT_ALLOW, nullptr);
    tray_->Add(instance_, mainWindow_->Window());
    UpdateTrayTooltip();
    minimizedWindows_->RestoreAfterRestart(mainWindow_->Window(), StateFilePath(config::kMinimizedTrayStateName));
    hiddenWindows_->RestoreAfterRestart(mainWindow_->Window(), StateFilePath(config::kHiddenWindowStateName));
    PublishHookState();
    UpdateOverlayZOrder();
    if (HWND configWindow = FindConfigWindow()) configChannel_->AttachConfigWindow(configWindow);
    // The first-run presentation follows the plugin host.
    if (newConfigurationCreated_ && !IsStartupAborted()) {
        newConfigurationCreated_ = false;
        configChannel_->OpenConfigWindow(kWelcomePage);
    }
}

void ApplicationController::Shutdown(bool sessionEnding) {
    (void)sessionEnding;  // decides whether the Unload script may ask to keep waiting
    if (shutDown_) return;
    shutDown_ = true;

    if (passwordOperationWorker_.joinable()) passwordOperationWorker_.join();
    if (firstRunWorker_.joinable()) firstRunWorker_.join();
    console_->CloseForShutdown();
    // Window properties set by scripts, the temporary output logs, the Unload script and the
    // AutoHotkey processes started by scripts are released by their owners once part of this build.
    macroRecorder_->StopForShutdown();
    if (HWND configWindow = FindConfigWindow()) ::PostMessageW(configWindow, WM_CLOSE, 0, 0);
    foregroundWatcher_->Stop();
    input_->Stop(false);
    // The logs of this run go; lines printed later (by the Unload script) start new ones for the next.
    DiagnosticOutput::DeleteLogFiles();
    scripting::AutoHotkeyProcessTracker::Instance().EndAll();
    keepAwake_->ClearForShutdown();
    capturePreviews_->CloseAllAndJoin();
    displayMessages_->CloseAllAndJoin();
    pluginPreview_->Stop();
    ProcessPluginSupervisor().store(nullptr, std::memory_order_release);
    pluginSupervisor_->Shutdown();
    configChannel_->Shutdown();
    // A storage.toml that could not be written (another program held it) gets a last try.
    if (scriptStorageSaver_) scriptStorageSaver_->RequeueFailedSave();
    // On this thread: the jobs only post their results, so none can wait for the thread that runs it.
    saveQueue_->Flush();
    presentationRouter_->Reset();
    hintWindow_->DestroyWindow();
    console_->DestroyWindow();
    {
        FILETIME now{};
        ::GetSystemTimePreciseAsFileTime(&now);
        constexpr std::uint64_t kUnixEpochIn100ns = 116444736000000000ull;
        const std::uint64_t stamp = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
        (void)config::CreateConfigBackup(GetEffectiveConfigPath(), *currentSettings_,
                                         stamp > kUnixEpochIn100ns ? stamp - kUnixEpochIn100ns : 0);
    }
    tray_->Remove();
    // Lines printed from here on still reach the log files, but start no message action.
    static NullDiagnosticOutputHost noHost;
    ProcessDiagnosticOutput().SetHost(noHost);
}

void ApplicationController::RunLoadScriptWithMessagePump() {
    if (!inputStandIn_) return;
    const std::shared_ptr<const config::Settings> settings = currentSettings_;
    const config::GlobalEvent* load = nullptr;
    for (const config::GlobalEvent& event : settings->global_events) {
        if (event.kind == config::GlobalEventKind::Load) {
            load = &event;
            break;
        }
    }
    if (!load || !load->enabled) return;
    if (!scripting::HasBuiltInEngine(load->body.engine)) {
        scripting::IPluginBuiltinProvider* provider = scripting::GetPluginBuiltinProvider();
        if (!provider || !provider->HasEngine(load->body.engine)) return;
    }
    config::TriggerContext trigger;
    trigger.action_name = config::GlobalEventActionName(config::GlobalEventKind::Load);
    scripting::ActionRunner& runner = inputStandIn_->Runner();
    scripting::ActionRun run = runner.StartAction(load->body, std::move(trigger), {}, std::nullopt);
    if (run.thread.joinable()) runner.SetPumpedRunStopSource(run.thread.get_stop_source());
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(settings->general.load_script_timeout_ms);
    for (;;) {
        PumpPendingMessages();
        if (run.completion.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready) break;
        // The question whether to keep waiting comes with the dialog engine; until then the run is
        // handed over at the time-out and start-up goes on while it runs.
        if (IsStartupAborted() || std::chrono::steady_clock::now() >= deadline) {
            runner.AdoptRun(std::move(run));
            break;
        }
    }
    runner.ClearPumpedRunStopSource();
}

bool ApplicationController::InvokeOnMainThread(std::function<void()> callable, std::chrono::milliseconds timeout) {
    return vn::app::InvokeOnMainThread(mainWindow_.get(), std::move(callable), timeout);
}

bool ApplicationController::PostToMainThread(std::function<void()> callable) {
    return vn::app::PostToMainThread(mainWindow_.get(), std::move(callable));
}

bool ApplicationController::PostSwitchGestureProfile(std::string profileIdUtf8) {
    if (!mainWindow_ || !mainWindow_->Exists()) return false;
    if (!profileIdUtf8.empty() && !PublishedSettingsHaveProfile(profileIdUtf8)) return false;
    return mainWindow_->PostWithPayload(MainWindowMessage::SwitchGestureProfile, 0,
                                        std::make_shared<std::string>(std::move(profileIdUtf8)));
}

bool ApplicationController::PublishedSettingsHaveProfile(const std::string& profileIdUtf8) const {
    const auto snapshot = SharedSettingsSnapshot();
    for (const config::GestureProfile& profile : snapshot->gesture_profiles)
        if (profile.id == profileIdUtf8) return true;
    return false;
}

void ApplicationController::StartScriptStorage() {
    const std::u16string path = StateFilePath(config::kScriptStorageName);
    if (path.empty()) return;
    scriptStorageSaver_ = scripting::PersistentStorageSaver::Start(
        scripting::PersistentScriptStorage::Instance(), path, [this](std::function<void()> job) {
            (void)saveQueue_->Enqueue(SaveSlot::ScriptStorage, std::move(job));  // refused only for a bad slot
        });
}

std::u16string ApplicationController::StateFilePath(std::u16string_view fileName) {
    const std::u16string configPath = GetEffectiveConfigPath();
    if (configPath.empty()) return {};
    return config::FileBesideConfig(configPath, fileName);
}

void ApplicationController::SetEnabledState(EnabledState state) {
    if (SafeModeActive) return;  // Safe Mode keeps its state until the program restarts
    enabledState_ = state;
    autoDisableReason_.clear();
    input_->SetSuspended(state == 1);
    PublishHookState();
    UpdateOverlayZOrder();
    UpdateTrayTooltip();
}

void ApplicationController::UpdateOverlayZOrder() {
    if (!mainWindow_) return;
    const OverlayZOrderInputs inputs{currentSettings_->EffectiveTrailMode() == config::TrailMode::None,
                                     SafeModeActive.load(), enabledState_.load(),
                                     currentSettings_->gesture_trail.lower_surface_when_idle};
    const auto mode = static_cast<std::int32_t>(ChooseOverlayZOrder(inputs));
    if (!mainWindow_->Exists() || mainWindow_->CurrentMode() != MainWindow::Mode::Overlay) {
        mainWindow_->StoreZOrderMode(mode);
        return;
    }
    if (mode == mainWindow_->ZOrderMode()) return;
    mainWindow_->StoreZOrderMode(mode);
    mainWindow_->SetOverlayZOrder(mode);
}

void ApplicationController::RestartInput() {
    if (!SafeModeActive)
        presentationRouter_->Initialize(mainWindow_->Window(), *hintWindow_, *displayMessages_, *pluginSupervisor_);
    input_->Start(*presentationRouter_);
    if (input_->HasApplicationGroupIndex()) foregroundWatcher_->Start(false);
    // Plugin-preview capture, training mode, the macro recording's stop hotkey and the hotkeys are
    // restored by the input side once part of this build.
}

void ApplicationController::PublishHookState() {
    // The hook-state mirror is published by the input side once part of this build.
}

void ApplicationController::UpdateTrayTooltip() { tray_->UpdateTooltip(); }

}  // namespace vn::app
