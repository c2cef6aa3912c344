// The controller's way up and down: the user interface created at the end of Initialize, the start-up
// sequence that brings the program from the splash to its running state, the input restart it shares
// with the settings apply and the display-change timer, and Shutdown. The order of the steps is
// App/Shell/StartupSequence's; the steps here are calls on their owners.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <wtsapi32.h>

#include <array>

#include "Builtins/System/KeepAwakeControl.h"
#include "Scripting/Actions/ActionRunObserver.h"
#include "Scripting/PluginBuiltinProvider.h"
#include "Scripting/Toasts/ToastKit.h"
#include "Console/ConsoleState.h"
#include "App/Shell/ActiveGestureProfile.h"
#include "App/Shell/AutocorrectListLoad.h"
#include "App/Shell/GlobalEventRuns.h"
#include "App/Shell/ProtectedFilesMismatchDialog.h"
#include "App/Shell/SplashLayout.h"
#include "App/Shell/StartupSequence.h"
#include "App/Shell/StartupState.h"
#include "App/Win32/OverlayPresenters.h"
#include "App/Win32/ApplicationController.h"
#include "App/Win32/DesktopIntegrationWin32.h"
#include "App/Win32/LicenseConsent.h"
#include "App/Win32/ProtectedFileAccess.h"
#include "App/Win32/ScriptWithMessagePump.h"
#include "App/Win32/ShellNotices.h"
#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/OrdinalCase.h"
#include "Base/Text/PrintfFormat.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/ShellStart.h"
#include "Base/Win32/WideText.h"
#include "Builtins/Capture/CapturePreviewHost.h"
#include "Builtins/Mouse/MouseSpeedRestore.h"
#include "Builtins/Storage/PersistentStorageSaver.h"
#include "Builtins/Window/WindowPropertyStore.h"
#include "Scripting/AutoHotkey/AutoHotkeyProcessTracker.h"
#include "Storage/ConfigBackups.h"
#include "Storage/ConfigPaths.h"
#include "Storage/Protection/PasswordCache.h"
#include "Storage/Protection/ProtectedFileSet.h"
#include "ConfigWindow/Win32/ConfigWindowLauncher.h"
#include "Storage/Win32/ConfigLocation.h"
#include "Storage/Win32/StateFileStore.h"

namespace vn::app {
namespace {

constexpr wchar_t kMainWindowClass[] = L"Vantrel";
// The style program the installer offers, looked for beside the executable.
constexpr std::u16string_view kStyleProgramName = u"Vantrel.Styles.exe";
constexpr int kWelcomePage = 2;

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

// Groups that act only while their application is full screen need the watcher's full-screen poll.
bool NeedsFullScreenPoll(const config::Settings& settings) {
    for (const config::ApplicationGroup& group : settings.application_groups)
        if (group.enabled && group.is_ignored && group.ignore_only_when_fullscreen) return true;
    return false;
}

}  // namespace

bool ApplicationController::CreateUi(HINSTANCE instance, config::Settings settings) {
    if (IsStartupAborted()) return false;
    PublishSettings(std::make_shared<const config::Settings>(std::move(settings)));
    base::SelectUiLanguage(base::Utf8ToUtf16(currentSettings_->general.culture_override));
    pluginSupervisor_->SetUiLanguage(base::GetUiLocaleName());
    console_->SetModule(instance);
    ShowConfigTooLargeWarning(GetEffectiveConfigPath());
    if (const std::shared_ptr<PendingLoadIssues> issues = std::exchange(pendingLoadIssues_, nullptr))
        ReportLoadWarnings(issues->repairIssues, issues->warningIssues);
    // With caching off this empties the cache: from here on the start-up password is the only one at hand.
    config::PasswordCache::Instance().SetLifetimeSeconds(currentSettings_->general.password_cache_seconds);
    {
        std::u16string password = startupPassword_.Reveal();
        startupPassword_ = config::SecurePasswordBuffer{};
        const config::ScopedWipe wipe(password);
        DialogPasswordPrompt prompt;
        const ConsoleStateText console;  // a missing console.toml is created protected from the defaults
        config::ReconcileProtectedFiles(config::ProtectedFileSet(GetEffectiveConfigPath()), password, prompt,
                                        ShowProtectedFilesMismatchDialog, console);
        // The seed comes after them, in the user interface language just selected.
        SeedOlderConfiguration(password);
        // Read now, while the password is at hand. Each applied configuration asks for the list again and,
        // the file unchanged, gets the one this read made.
        LoadAutocorrectList(password);
    }

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    if (IsStartupAborted()) return false;
    // Declining the agreement ends start-up quietly (exit code 0); so does a close request meanwhile.
    if (!EnsureLicenseTermsAccepted()) return false;
    if (IsStartupAborted()) return false;
    if (!mainWindow_->Create(instance, kMainWindowClass,
                             static_cast<Theme>(static_cast<std::int32_t>(currentSettings_->general.theme))))
        return false;
    hintWindow_ = std::make_unique<BuiltInHintWindow>(instance, currentSettings_->hint_window);
    displayMessages_ = std::make_unique<BuiltInDisplayMessages>();
    return true;
}

// The start-up steps on the controller's members.
class ApplicationController::StartupSteps final : public IStartupSteps {
public:
    StartupSteps(ApplicationController& controller, std::chrono::milliseconds splashDuration)
        : c_(controller), splashDuration_(splashDuration) {}

    void ShowSplash() override {
        c_.mainWindow_->ShowSplash();
        splashStart_ = std::chrono::steady_clock::now();
        (void)PumpPendingMessages();
    }
    void AllowSetForeground() override { ::AllowSetForegroundWindow(ASFW_ANY); }
    void ClearForegroundLockTimeout() override {
        if (!c_.currentSettings_->general.allow_set_foreground_lock_timeout) return;
        DWORD timeout = 0;
        if (::SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0) && timeout != 0)
            ::SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
    }
    void RefreshAutostartEntry() override {
        WindowsUserRegistry registry;
        WindowsPathProbe files;
        (void)vn::app::RefreshAutostartEntry(registry, files, config::GetModuleFilePath());
    }
    void RestoreActiveGestureProfile() override {
        const std::u16string path = c_.StateFilePath(config::kGestureProfileStateName);
        // Taken as stored, even when no profile of the settings has that id any more.
        if (!path.empty()) ActiveGestureProfile::Instance().Set(config::LoadGestureProfileState(path));
    }
    void LoadScriptStorage() override { c_.StartScriptStorage(); }
    void StartPlugins() override {
        c_.pluginSupervisor_->StartRegisteredPlugins([this](std::u16string_view displayName) {
            const std::u16string format = base::LoadLocalizedString(base::StringId::SplashLoadingPlugin, 128);
            const std::array<base::PrintfArgument, 1> inserts{displayName};
            auto status = base::FormatPrintfText(format, inserts, 255);
            if (!status) status = base::FormatPrintfText(base::EnglishText(base::StringId::SplashLoadingPlugin), inserts, 255);
            c_.mainWindow_->SetStatusText(status.value_or(std::u16string(displayName)));
            const int dpi = static_cast<int>(::GetDpiForWindow(c_.mainWindow_->Window()));
            const SplashRect area = ScaleForDpi(kStatusRect, dpi);
            const RECT invalid{area.left, area.top, area.right, area.bottom};
            ::InvalidateRect(c_.mainWindow_->Window(), &invalid, TRUE);
            (void)PumpPendingMessages();
        });
    }
    void InitializePresentationRouter() override {
        c_.InitializePresentationRouter();
    }
    // The autocorrect list was read by CreateUi, with the password that unlocked the configuration.
    void StartInput() override { c_.input_->Start(*c_.presentationRouter_); }
    bool HasApplicationGroupIndex() override { return c_.input_->HasApplicationGroupIndex(); }
    void StartForegroundWatcher() override { c_.foregroundWatcher_->Start(NeedsFullScreenPoll(*c_.currentSettings_)); }
    void RegisterSessionNotifications() override {
        ::WTSRegisterSessionNotification(c_.mainWindow_->Window(), NOTIFY_FOR_THIS_SESSION);
    }
    void AddForegroundListeners() override {
        ApplicationController& c = c_;
        c_.foregroundWatcher_->AddListener(
            [&c](WindowHandle) { c.RunGlobalEventAndForget(config::GlobalEventKind::ForegroundChanged); });
        c_.foregroundWatcher_->AddListener([&c](WindowHandle) { c.input_->ResetTypedText(); });
    }
    void RegisterStopAllActionsHotkey() override {
        if (!c_.input_->RegisterStopAllActionsHotkey(*c_.currentSettings_)) ShowStopAllHotkeyFailure();
    }
    void RegisterConfiguredHotkeys() override { c_.RegisterConfiguredHotkeys(); }
    void CheckAutoHotkeyExecutable() override { c_.CheckAutoHotkeyExecutable(); }
    void RunLoadScript() override {
        const std::shared_ptr<const config::Settings> settings = c_.currentSettings_;  // held for the run
        const config::GlobalEvent* load = FirstGlobalEvent(*settings, config::GlobalEventKind::Load);
        scripting::ActionRunner* runner = c_.input_->Runner();
        if (!load || !load->enabled || !runner) return;
        const PumpedScriptTexts texts{base::StringId::LoadScriptWaitCaption, base::StringId::LoadScriptWaitText,
                                      base::EnglishText(base::StringId::LoadScriptWaitCaption),
                                      base::EnglishText(base::StringId::LoadScriptWaitText)};
        RunScriptWithMessagePump(*runner, load->body, std::chrono::milliseconds(settings->general.load_script_timeout_ms),
                                 texts, config::GlobalEventKind::Load, true);
    }
    void WaitOutSplash() override { vn::app::WaitOutSplash(splashStart_, splashDuration_); }
    bool MainWindowExists() override { return c_.mainWindow_->Exists(); }
    void BecomeOverlay() override {
        c_.mainWindow_->BecomeOverlay(c_.currentSettings_->gesture_trail.opacity);
        c_.UpdateOverlayZOrder();
    }
    void AllowTaskbarCreated() override {
        if (const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated"); taskbarCreated != 0)
            ::ChangeWindowMessageFilterEx(c_.mainWindow_->Window(), taskbarCreated, MSGFLT_ALLOW, nullptr);
    }
    void AddTrayIcon() override {
        // Balloons asked for before this point (the Load script's, the start-up's notices) are shown
        // now, or reported as lost when there is no icon to show them on.
        const bool added = c_.tray_->Add(c_.instance_, c_.mainWindow_->Window());
        if (!added) base::PrintSystemLine(u"Vantrel: the notification-area icon could not be added (Shell_NotifyIconW)");
        scripting::SetToastBalloonWindow(added ? c_.mainWindow_->Window() : nullptr);
        c_.UpdateTrayTooltip();
    }
    void RestoreMinimizedWindows() override {
        c_.minimizedWindows_->RestoreAfterRestart(c_.mainWindow_->Window(),
                                                  c_.StateFilePath(config::kMinimizedTrayStateName));
    }
    void RestoreHiddenWindows() override {
        c_.hiddenWindows_->RestoreAfterRestart(c_.mainWindow_->Window(), c_.StateFilePath(config::kHiddenWindowStateName));
    }
    void PublishHookState() override {
        c_.PublishHookState();
        c_.UpdateOverlayZOrder();
    }
    void AttachRunningConfigWindow() override {
        if (HWND configWindow = FindWindowByProperty(kConfigMainWindowProperty)) c_.configChannel_->AttachConfigWindow(configWindow);
    }
    void ApplyFirstRunPresentation() override { c_.ApplyFirstRunPresentation(); }
    void OpenWelcomePageForNewConfiguration() override {
        if (!c_.newConfigurationCreated_ || IsStartupAborted()) return;
        c_.newConfigurationCreated_ = false;
        c_.configChannel_->OpenConfigWindow(kWelcomePage);
    }

private:
    ApplicationController& c_;
    std::chrono::milliseconds splashDuration_;
    std::chrono::steady_clock::time_point splashStart_ = std::chrono::steady_clock::now();
};

void ApplicationController::RunStartupSequence(std::optional<std::chrono::milliseconds> splashDuration) {
    if (!mainWindow_ || !mainWindow_->Exists()) return;
    StartupSteps steps(*this, splashDuration.value_or(
                                  std::chrono::milliseconds(currentSettings_->general.splash_display_duration_ms)));
    RunStartupSteps(steps, SafeModeActive.load());
}

void ApplicationController::InitializePresentationRouter() {
    // A fresh renderer each time input starts, so a changed longest visible trail takes effect.
    if (!trailTarget_) trailTarget_ = std::make_unique<MainWindowTrailTarget>(*mainWindow_);
    const std::int32_t longest = currentSettings_ ? currentSettings_->gesture_trail.max_visible_length_px : 0;
    auto trail = std::make_shared<GdiTraceRenderer>(std::make_unique<GdiTraceSurface>(*trailTarget_), longest);
    presentationRouter_->Initialize(std::move(trail), hintWindow_->Presenter(), displayMessages_->Presenter(),
                                    *pluginSupervisor_);
}

void ApplicationController::RestartInput() {
    if (!SafeModeActive) {
        InitializePresentationRouter();
        input_->Start(*presentationRouter_);
        if (input_->HasApplicationGroupIndex()) foregroundWatcher_->Start(NeedsFullScreenPoll(*currentSettings_));
        previewHooks_ = false;
        SetPreviewHooks(pluginPreview_->NeedsInputHooks());
        if (training_.Active() && input_->IsStarted()) input_->SetTrainingMode(true);
        if (macroRecorder_->IsRecording() && !input_->RestartMacroRecordingCapture()) ShowMacroStopHotkeyWarning();
        if (!input_->RegisterStopAllActionsHotkey(*currentSettings_)) ShowStopAllHotkeyFailure();
        RegisterConfiguredHotkeys();
    }
}

void ApplicationController::RunGlobalEventAndForget(config::GlobalEventKind kind) {
    const std::shared_ptr<const config::Settings> settings = currentSettings_;  // held while the body is copied
    const config::GlobalEvent* event = GlobalEventToRun(*settings, kind, enabledState_.load());
    scripting::ActionRunner* runner = input_->Runner();
    if (!event || !runner) return;
    config::TriggerContext trigger;
    trigger.action_name = config::GlobalEventActionName(kind);
    // Not waited for; refused in Safe Mode, like every configured action.
    runner->RunAction(event->body, std::move(trigger), {}, false, std::nullopt);
}

void ApplicationController::LoadAutocorrectList(std::u16string_view password) {
    if (givenAutocorrectList_) {
        autocorrectList_ = std::move(givenAutocorrectList_);
    } else {
        AutocorrectListLoad load = autocorrectListCache_.Load(*currentSettings_, CurrentConfigFilePath(), password);
        if (load.skippedLines) ReportLoadWarnings({}, {*load.skippedLines});
        if (!load.keepInstalled) autocorrectList_ = std::move(load.list);
    }
    hasAutocorrectList_ = autocorrectList_ != nullptr;
    input_->SetAutocorrectList(autocorrectList_);
}

void ApplicationController::RegisterConfiguredHotkeys() {
    std::vector<FailedHotkey> failures = input_->RegisterTriggerHotkeys(*currentSettings_);
    {
        std::lock_guard lock(failedHotkeysMutex_);
        failedHotkeys_ = failures;
    }
    // Shown on every start and every apply while the conflict lasts.
    if (!failures.empty()) ShowHotkeyRegistrationFailures(failures);
}

std::vector<FailedHotkey> ApplicationController::FailedHotkeys() {
    std::lock_guard lock(failedHotkeysMutex_);
    return failedHotkeys_;
}

void ApplicationController::ApplyFirstRunPresentation() {
    if (SafeModeActive) return;
    const std::u16string folder = config::GetExecutableDirectory();
    std::u16string styleProgram = folder;
    if (!styleProgram.empty() && styleProgram.back() != u'\\') styleProgram += u'\\';
    styleProgram += kStyleProgramName;
    // The installer's choice counts for one start only: reading it removes it.
    WindowsUserRegistry registry;
    FirstRunChoice choice = ReadFirstRunPresentationChoice(registry);
    if (choice == FirstRunChoice::None) {
        // A portable copy unpacked with the style program beside it gets the styles on its first start.
        if (!newConfigurationCreated_) return;
        if (config::CheckPortableFolder(folder).answer != config::PortableFolderAnswer::Portable) return;
        const DWORD attributes = ::GetFileAttributesW(base::AsWide(styleProgram));
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
        choice = FirstRunChoice::Styles;
    }
    for (const PluginListEntry& plugin : pluginSupervisor_->ListPlugins()) {
        const std::size_t nameStart = plugin.executable.find_last_of(u"\\/");
        const std::u16string_view name = std::u16string_view(plugin.executable).substr(nameStart == std::u16string::npos ? 0 : nameStart + 1);
        if (base::EqualsOrdinalIgnoreCase(name, kStyleProgramName)) return;
    }
    if (firstRunWorker_.joinable()) {
        firstRunWorker_.request_stop();
        firstRunWorker_.join();
    }
    firstRunWorker_ = std::jthread([this, choice, styleProgram](std::stop_token) {
        const AddPluginResult added = pluginSupervisor_->TryAddPlugin(styleProgram);
        if (added.code != AddPluginCode::Added || choice != FirstRunChoice::Classic) return;
        // The trail and the script messages stay with the built-in presentation while the styles are
        // registered.
        (void)PostToMainThread([this] {
            UpdatePresentationSettings([](config::Settings& settings) {
                settings.gesture_trail.draw_owner = config::PresentationOwner::Internal;
                settings.display_message.owner = config::PresentationOwner::Internal;
            });
        });
    });
}

bool ApplicationController::OpenConfigFolder() {
    // A shell start, so it holds the process start lock (or a script's pipe end could go to the file
    // manager), on a thread of its own: this thread must not wait for the lock.
    return base::StartThroughShellInBackground(u"explorer.exe", u"/select,\"" + GetEffectiveConfigPath() + u"\"",
                                               SW_SHOWNORMAL);
}

// The shutdown steps on the controller's members.
class ApplicationController::ShutdownSteps final : public IShutdownSteps {
public:
    explicit ShutdownSteps(ApplicationController& controller) : c_(controller) {}

    void JoinWorkers() override {
        // Waited for without a stop request: an encryption or a plugin registration is not cut short.
        if (c_.passwordOperationWorker_.joinable()) c_.passwordOperationWorker_.join();
        if (c_.firstRunWorker_.joinable()) c_.firstRunWorker_.join();
    }
    void CloseConsole() override { c_.console_->CloseForShutdown(); }
    // No property a script set outlives the program on windows of other processes.
    void RemoveScriptWindowProperties() override {
        scripting::ProcessWindowPropertyStore().RemoveScriptWindowProperties(scripting::PlatformWindowSystem());
    }
    void DeleteOutputLogs() override { DiagnosticOutput::DeleteLogFiles(); }
    void RunUnloadScript(bool sessionEnding) override {
        const std::shared_ptr<const config::Settings> settings = c_.currentSettings_;  // held for the run
        const config::GlobalEvent* unload = FirstGlobalEvent(*settings, config::GlobalEventKind::Unload);
        scripting::ActionRunner* runner = c_.input_->Runner();
        if (!unload || !unload->enabled || !runner) return;
        // At the end of the session nobody is there to answer: the script gets its time-out, no more.
        const PumpedScriptTexts texts{base::StringId::UnloadScriptWaitCaption, base::StringId::UnloadScriptWaitText,
                                      base::EnglishText(base::StringId::UnloadScriptWaitCaption),
                                      sessionEnding ? std::u16string_view{}
                                                    : base::EnglishText(base::StringId::UnloadScriptWaitText)};
        RunScriptWithMessagePump(*runner, unload->body,
                                 std::chrono::milliseconds(settings->general.unload_script_timeout_ms), texts,
                                 config::GlobalEventKind::Unload, !sessionEnding);
    }
    void EndScriptAutoHotkeyProcesses() override { scripting::AutoHotkeyProcessTracker::Instance().EndAll(); }
    void StopMacroRecording() override { c_.macroRecorder_->StopForShutdown(); }
    void CloseConfigWindow() override {
        if (HWND configWindow = FindWindowByProperty(kConfigMainWindowProperty)) ::PostMessageW(configWindow, WM_CLOSE, 0, 0);
    }
    void StopForegroundWatcher() override { c_.foregroundWatcher_->Stop(); }
    // Runs that start from here on tell no plugin; one telling it now is waited for.
    void DetachPluginSupervisorFromRuns() override { scripting::DetachActionRunObserver(c_.pluginSupervisor_.get()); }
    void StopInput() override {
        c_.input_->Stop(false);
        // The runs are over: what the Unload script set goes too, and the Window builtins lose the shell.
        scripting::SetWindowBuiltinHost(nullptr);
        scripting::SetUiBuiltinHost(nullptr);
        scripting::SetTrayBuiltinHost(nullptr);
        scripting::SetCapturePreviewHost(nullptr);
        scripting::SetEngineBuiltinHost(nullptr);
        scripting::SetGestureProfileBuiltinHost(nullptr);
        scripting::SetStyleBuiltinHost(nullptr);
        scripting::SetPluginCommandHost(nullptr);
        scripting::RegisterCapturePresentationSync(nullptr);
        scripting::SetMacroRecordingRequests(nullptr);
        scripting::SetKeepAwakeControl(nullptr);
        RemoveScriptWindowProperties();
    }
    // A pointer speed a script set lasts until sign-out; the user's own comes back when we exit.
    void RestoreMouseSpeed() override { scripting::RestoreMouseSpeedAtExit(); }
    void ClearKeepAwake() override { c_.keepAwake_->ClearForShutdown(); }
    void CloseCapturePreviews() override { c_.capturePreviews_->CloseAllAndJoin(); }
    void CloseDisplayMessages() override { c_.displayMessages_->CloseAllAndJoin(); }
    void StopPluginPreview() override { (void)c_.StopPluginPreview(); }
    // Scripts still running meet no plugin from here on: a call fails, a name is not found.
    void ClearProcessPluginSupervisor() override {
        scripting::SetPluginBuiltinProvider(nullptr);
        ProcessPluginSupervisor().store(nullptr, std::memory_order_release);
    }
    void ShutDownPlugins() override { c_.pluginSupervisor_->Shutdown(); }
    void StopConfigWindowSession() override { c_.configChannel_->Shutdown(); }
    void FlushSaveQueue() override {
        // A storage.toml that could not be written (another program held it) gets a last try.
        if (c_.scriptStorageSaver_) c_.scriptStorageSaver_->RequeueFailedSave();
        // On this thread: the jobs only post their results, so none can wait for the thread that runs it.
        c_.saveQueue_->Flush();
    }
    void ResetPresentationRouter() override { c_.presentationRouter_->Reset(); }
    void DestroyHintWindow() override { c_.hintWindow_->DestroyWindow(); }
    void DestroyConsoleWindow() override { c_.console_->DestroyWindow(); }
    void WriteDatedBackup() override {
        FILETIME now{};
        ::GetSystemTimePreciseAsFileTime(&now);
        constexpr std::uint64_t kUnixEpochIn100ns = 116444736000000000ull;
        const std::uint64_t stamp = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
        (void)config::CreateConfigBackup(c_.GetEffectiveConfigPath(), *c_.currentSettings_,
                                         stamp > kUnixEpochIn100ns ? stamp - kUnixEpochIn100ns : 0);
    }
    void RemoveTrayIcon() override {
        scripting::SetToastBalloonWindow(nullptr);
        c_.tray_->Remove();
    }

private:
    ApplicationController& c_;
};

void ApplicationController::Shutdown(bool sessionEnding) {
    const bool already = shutDown_;
    ShutdownSteps steps(*this);
    RunShutdownSteps(steps, sessionEnding, shutDown_);
    if (already) return;
    // Lines printed from here on still reach the log files, but start no message action.
    static NullDiagnosticOutputHost noHost;
    ProcessDiagnosticOutput().SetHost(noHost);
}

}  // namespace vn::app
