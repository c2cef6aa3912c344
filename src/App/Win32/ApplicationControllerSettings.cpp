// The controller's configuration: locating and loading config.toml at start-up, the paths it keeps,
// publishing a record, applying a loaded one, reloading, and the queued saves.
#include <windows.h>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "App/Win32/ApplicationController.h"

#include "Plugins/Protocol/PluginProtocol.h"
#include "App/Shell/SeedText.h"
#include "Presentation/Dialogs/MessageBox.h"
#include "App/Win32/ConfigLoadFailureFlow.h"
#include "App/Win32/ShellNotices.h"
#include "Storage/Win32/ConfigLocation.h"
#include "Scripting/AutoHotkey/AutoHotkeyProcessTracker.h"
#include "Storage/ConfigStore.h"
#include "Storage/Win32/AtomicFileWriter.h"
#include "Storage/Win32/ConfigFiles.h"
#include "Storage/Win32/FileSystem.h"
#include "Storage/Protection/PasswordCache.h"
#include "Storage/Protection/PasswordOperations.h"
#include "Settings/Seed/DefaultSeed.h"
#include "Settings/Seed/SeedTables.h"
#include "Settings/WarningsReport.h"
#include "Base/Diagnostics/DiagnosticPrint.h"

namespace vn::app {
namespace {

constexpr std::string_view kProtectionNotAvailableMessage =
    "the file is protected with a password, and opening protected files is not available in this build";

}  // namespace

bool ApplicationController::LoadConfiguration(config::Settings& settings) {
    config::ConfigFileLocation location = config::LocateConfigFile(config::GetExecutableDirectory());
    localConfigPath_ = std::move(location.path);
    std::u16string effectivePath = localConfigPath_;
    config::SecurePasswordBuffer password;  // wiped when it goes, whatever the way out
    std::optional<std::string> failureDetails;
    config::ConfigLoadResult load;
    settings = config::Settings{};
    // Writes killed part-way by an earlier run left their temporary files beside the configuration.
    config::SweepLeftoverTemporaryFiles(config::ParentPath(localConfigPath_));

    // A protected file is opened only by the unlock flow, never read as plain text.
    const auto unlock = [&](std::u16string_view pathToOpen) -> bool {
        switch (protectedFiles_->UnlockConfigAtStartup(localConfigPath_, pathToOpen, settings, effectivePath, password,
                                                       load)) {
            case ProtectedUnlockOutcome::Opened:
            case ProtectedUnlockOutcome::OtherSettings: return true;
            case ProtectedUnlockOutcome::Cancelled:
            case ProtectedUnlockOutcome::ExitRequested: return false;
            case ProtectedUnlockOutcome::NotAvailable:
                effectivePath = std::u16string(pathToOpen);
                failureDetails = std::string(kProtectionNotAvailableMessage);
                return true;
        }
        return false;
    };

    if (!location.failure.empty()) {
        failureDetails = std::move(location.failure);
    } else if (config::IsProtectedFile(localConfigPath_)) {
        if (!unlock(localConfigPath_)) return false;
    } else {
        const config::ConfigRedirect redirect = config::ReadConfigRedirect(localConfigPath_);
        if (redirect.status == config::ConfigRedirectStatus::Failed) {
            failureDetails = redirect.message;
        } else {
            const bool throughStub = redirect.status == config::ConfigRedirectStatus::Stub;
            if (throughStub) {
                effectivePath = redirect.targetPath;
                const std::u16string_view targetFolder = config::ParentPath(effectivePath);
                if (targetFolder != config::ParentPath(localConfigPath_)) config::SweepLeftoverTemporaryFiles(targetFolder);
            }
            if (config::IsProtectedFile(effectivePath)) {
                if (!unlock(effectivePath)) return false;
            } else {
                load = config::LoadConfigFile(effectivePath, settings);
                const StartupLoadDecision decision = DecideStartupLoad(load, throughStub);
                switch (decision.action) {
                    case StartupLoadAction::Use: break;
                    case StartupLoadAction::UseAndRewrite:
                        // A failed rewrite is ignored: the settings are used as loaded.
                        (void)WriteSettingsFile(effectivePath, settings, {});
                        break;
                    case StartupLoadAction::WriteDefaults:
                        // A new configuration is the default record with the whole seed. It is written
                        // only where no file is by then: one that appeared meanwhile is the user's.
                        settings = config::Settings{};
                        (void)SeedDefaultConfig(settings, 0);
                        newConfigurationCreated_ =
                            WriteSettingsFile(effectivePath, settings, {}, config::ConfigWriteMode::CreateNew);
                        break;
                    case StartupLoadAction::Fail: failureDetails = decision.failureDetails; break;
                }
            }
        }
    }

    if (failureDetails) {
        load = {};
        const std::u16string triedPath = effectivePath;  // the flow may choose another file
        if (HandleConfigLoadFailure(localConfigPath_, triedPath, *failureDetails, settings, effectivePath, nullptr, &load) ==
            ConfigLoadFailureChoice::Exit)
            return false;
    }
    ShowInitialLoadNotices(load);
    pendingLoadIssues_ = std::make_shared<PendingLoadIssues>(
        PendingLoadIssues{std::move(load.loadIssues), std::move(load.checkIssues)});
    SetEffectiveConfigPath(std::move(effectivePath));
    startupPassword_ = std::move(password);
    return true;
}

std::size_t ApplicationController::SeedDefaultConfig(config::Settings& settings, std::uint32_t seedVersion) {
    return config::ApplyDefaultSeed(settings, seedVersion, LoadSeedText);
}

void ApplicationController::SeedOlderConfiguration(std::u16string_view password) {
    const std::optional<std::uint32_t> stored = currentSettings_->general.seed_version;
    // No seed_version: a configuration written by hand or by an older program that never seeded; it
    // is left as it is.
    if (!stored || *stored >= config::kCurrentSeedVersion) return;
    UpdateSettings([version = *stored](config::Settings& settings) { (void)SeedDefaultConfig(settings, version); });
    // Written whether or not anything was added, so the file records the seed version and the next
    // start seeds nothing. A failed write leaves the seeded record running; the next save writes it.
    (void)WriteSettingsFile(GetEffectiveConfigPath(), *currentSettings_, password);
}

void ApplicationController::ReportLoadWarnings(const config::ConfigIssueList& repairIssues,
                                               const config::ConfigIssueList& warningIssues) {
    // One entry for the whole report: the stream's message action runs once, not once a line.
    config::ReportWarnings(repairIssues, warningIssues, [](std::u16string_view report) { base::PrintSystemLine(report); });
}

void ApplicationController::PublishSettings(std::shared_ptr<const config::Settings> settings) {
    if (!settings) return;
    currentSettings_ = settings;
    sharedSettings_.Replace(std::move(settings));
}

std::shared_ptr<const config::Settings> ApplicationController::UpdateSettings(
    const std::function<void(config::Settings&)>& mutator) {
    currentSettings_ = sharedSettings_.Update(mutator);
    return currentSettings_;
}

std::u16string ApplicationController::GetEffectiveConfigPath() const {
    std::lock_guard lock(pathMutex_);
    return effectiveConfigPath_;
}

void ApplicationController::SetEffectiveConfigPath(std::u16string path) {
    std::lock_guard lock(pathMutex_);
    effectiveConfigPath_ = std::move(path);
}

std::u16string ApplicationController::CurrentConfigFilePath() const {
    if (localConfigPath_.empty()) return GetEffectiveConfigPath();
    const config::ConfigRedirect redirect = config::ReadConfigRedirect(localConfigPath_);
    switch (redirect.status) {
        case config::ConfigRedirectStatus::Stub: return redirect.targetPath;
        case config::ConfigRedirectStatus::NotAStub: return localConfigPath_;
        case config::ConfigRedirectStatus::Failed: break;
    }
    // An unreadable stub: keep to the file in use rather than write over a stub that could not be seen.
    return GetEffectiveConfigPath();
}

void ApplicationController::NoteConfigFileWritten(std::u16string_view path) {
    if (const std::optional<std::uint64_t> written = config::LastWriteTime(path))
        configChannel_->NoteOwnConfigWrite(*written);
}

bool ApplicationController::ReloadConfiguration(ConfigReloadFailure* failure) {
    // A save that claimed its generation before this point finishes its write first; one that claims
    // after it finds the mark raised and writes nothing. Either way the file read below is the file kept.
    std::unique_lock saveLock(passwordOperationMutex_);
    const config::ConfigRedirect redirect = config::ReadConfigRedirect(localConfigPath_);
    const std::u16string path =
        redirect.status == config::ConfigRedirectStatus::Stub ? redirect.targetPath : localConfigPath_;
    config::Settings settings;
    std::optional<config::ConfigLoadResult> load;
    if (redirect.status != config::ConfigRedirectStatus::Failed) load = config::LoadConfigFile(path, settings);

    const ReloadDecision decision =
        DecideReload(redirect, load ? &*load : nullptr, path, config::IsProtectedFile(path));
    if (!decision.success) {
        if (failure) *failure = decision.failure;
        return false;
    }
    saveGenerations_.SupersedeEarlierSaves();
    saveLock.unlock();
    const bool parsed = load && load->status == config::ConfigLoadStatus::Loaded;
    if (parsed) {
        ShowConfigTooLargeWarning(path);
        ShowInitialLoadNotices(*load);
    }
    ApplyLoadedSettings(std::move(settings), path);
    if (decision.saveNeeded) QueueSettingsSave(nullptr, {}, decision.saveMode);
    if (parsed) ReportLoadWarnings(load->loadIssues, load->checkIssues);
    return true;
}

void ApplicationController::ShowInitialLoadNotices(const config::ConfigLoadResult& load) {
    if (load.discardedGlobalGroups) ShowMultipleGlobalGroupsWarning();
    if (load.removedProfileIds) ShowRemovedProfileReferencesWarning(load.profileIdCleanups);
}

void ApplicationController::ShowConfigTooLargeWarning(std::u16string_view path) {
    const config::FileProbe probe = config::ProbeFile(path);
    if (probe.state != config::FileProbeState::Exists || probe.isDirectory) return;
    if (!config::ExceedsConfigWindowLimit(probe.size, config::IsProtectedFile(path))) return;
    ShowLocalizedMessageBox(base::StringId::ConfigWarningCaption, base::LoadLocalizedString(base::StringId::ConfigTooLargeText),
                            MessageBoxIcon::Warning);
}

void ApplicationController::ApplyLoadedSettings(config::Settings settings, std::u16string path,
                                                std::shared_ptr<const input::AutocorrectList> autocorrectList) {
    const bool cultureChanged = settings.general.culture_override != currentSettings_->general.culture_override;

    // Nothing may dispatch with a mixture of the old and the new record.
    foregroundWatcher_->Stop();
    input_->Stop(false);
    presentationRouter_->Reset();

    PublishSettings(std::make_shared<const config::Settings>(std::move(settings)));
    SetEffectiveConfigPath(std::move(path));
    // Every save queued before this point is skipped when it runs: the old record never lands on the
    // file just loaded. (The reload raised the mark already, under the save lock; raising it again costs
    // nothing and covers a caller that did not.)
    saveGenerations_.SupersedeEarlierSaves();

    if (cultureChanged) {
        base::SelectUiLanguage(base::Utf8ToUtf16(currentSettings_->general.culture_override));
        pluginSupervisor_->SetUiLanguage(base::GetUiLocaleName());
    }
    config::PasswordCache::Instance().SetLifetimeSeconds(currentSettings_->general.password_cache_seconds);
    hintWindow_->ApplySettings(currentSettings_->hint_window);
    // Before the input restarts: its start hands the hooks the list installed now.
    givenAutocorrectList_ = std::move(autocorrectList);
    LoadAutocorrectList();
    // Plugins keep running; they are told the new settings.
    SendSettingsToPlugins(*currentSettings_);
    if (mainWindow_ && mainWindow_->Exists()) mainWindow_->SetOpacity(currentSettings_->gesture_trail.opacity);
    PublishHookState();
    UpdateOverlayZOrder();
    RestartInput();
    scriptLocks_->ReleasePinnedLocks();
    scripting::AutoHotkeyProcessTracker::Instance().EndLoadEventProcesses();
    // After the apply, not inside it: the dialog's message loop would run posted calls (a second reload
    // would apply inside this one), and a reload a script awaits would wait on the user.
    (void)PostToMainThread([this] { CheckAutoHotkeyExecutable(); });
    // The stop above ended what the Load script had set going (its runs, its AutoHotkey helpers): it
    // starts again for the new settings, not waited for, unless the program is disabled or in Safe Mode.
    RunGlobalEventAndForget(config::GlobalEventKind::Load);
}

void ApplicationController::UpdatePresentationSettings(const std::function<void(config::Settings&)>& change) {
    (void)UpdateSettings(change);
    QueueSettingsSave();
    UpdateOverlayZOrder();
    // The plugins learn who now draws the trail, the hints and the messages.
    pluginSupervisor_->RefreshOwnership();
}

void ApplicationController::SendSettingsToPlugins(const config::Settings& settings) {
    using presentation::Bit;
    using presentation::Capability;
    pluginSupervisor_->BroadcastMessage(
        Bit(Capability::Hints), BuildHintSettingsMessage(static_cast<std::int32_t>(settings.hint_window.min_points_before_show),
                                                         static_cast<std::int32_t>(settings.hint_window.show_delay_ms)));
    pluginSupervisor_->BroadcastMessage(Bit(Capability::Trail),
                                        BuildTrailSettingsMessage(settings.gesture_trail.max_visible_length_px));
    pluginSupervisor_->SendSelectedStyles();
    pluginSupervisor_->RefreshOwnership();
}

void ApplicationController::QueueSettingsSave(const config::SecurePasswordBuffer* password,
                                              std::function<void(QueuedConfigSaveOutcome)> completion,
                                              config::ConfigWriteMode mode) {
    auto snapshot = std::make_shared<const SettingsSnapshot>(
        SettingsSnapshot{currentSettings_, CurrentConfigFilePath(), saveGenerations_.Next()});
    std::u16string clear = password ? password->Reveal() : std::u16string{};
    auto passwordHolder = std::make_shared<const config::SecurePasswordBuffer>(clear);
    config::WipeText(clear);
    SettingsSaveJob job{std::move(snapshot), std::move(passwordHolder), mode, std::move(completion)};
    // A job still pending in the slot is replaced and never runs: only the newest state is written.
    (void)saveQueue_->Enqueue(SaveSlot::Config, [this, job = std::move(job)] {
        RunQueuedSettingsSave(job, saveGenerations_, passwordOperationMutex_, settingsFileWriter_);
    });
}

std::function<void(QueuedConfigSaveOutcome)> ApplicationController::CompletionOnMainThread(
    std::function<void(QueuedConfigSaveOutcome)> handler) {
    return [this, handler = std::move(handler)](QueuedConfigSaveOutcome outcome) {
        // Posted, never awaited: the queue may be draining on the main thread itself (at shutdown).
        PostToMainThread([handler, outcome] { handler(outcome); });
    };
}

bool ApplicationController::WriteSettingsFile(std::u16string_view path, const config::Settings& settings,
                                              std::u16string_view password, config::ConfigWriteMode mode) {
    if (!WriteSettingsFileAs(path, settings, password, config::ProbeFileProtection(path), mode)) return false;
    SetEffectiveConfigPath(std::u16string(path));
    NoteConfigFileWritten(path);
    return true;
}

bool ApplicationController::WriteSettingsFileAs(std::u16string_view path, const config::Settings& settings,
                                                std::u16string_view password, config::FileProtection protection,
                                                config::ConfigWriteMode mode) {
    switch (protection) {
        case config::FileProtection::Unknown: return false;
        case config::FileProtection::Plain: return config::WriteConfigText(path, config::SerializeConfig(settings), mode);
        case config::FileProtection::Protected: break;
    }
    // A protected file stays protected, and only under the password that opens it: a password that does
    // not would lock the user out of the file.
    if (password.empty() || !config::PasswordOpensFile(path, password)) return false;
    std::string text = config::SerializeConfig(settings);
    const bool written =
        config::FitsConfigFile(text) &&
        protectedFiles_->WriteProtectedFile(path, text, password, kProtectedWriteIterations) == ProtectedWriteOutcome::Written;
    config::WipeBytes(text);
    return written;
}

config::FileProtection ApplicationController::SettingsFileWriter::ProtectionOf(std::u16string_view path) {
    return config::ProbeFileProtection(path);
}

std::optional<config::SecurePasswordBuffer> ApplicationController::SettingsFileWriter::ResolvePasswordForFile(
    std::u16string_view path, const config::SecurePasswordBuffer& candidate) {
    return controller_.protectedFiles_->ResolvePasswordForFile(path, candidate);
}

bool ApplicationController::SettingsFileWriter::WriteSettingsFile(std::u16string_view path,
                                                                  const config::Settings& settings,
                                                                  std::u16string_view password,
                                                                  config::FileProtection protection,
                                                                  config::ConfigWriteMode mode) {
    return controller_.WriteSettingsFileAs(path, settings, password, protection, mode);
}

void ApplicationController::SettingsFileWriter::NoteSettingsFileWritten(std::u16string_view path, bool stillNewest) {
    if (stillNewest) controller_.SetEffectiveConfigPath(std::u16string(path));
    controller_.NoteConfigFileWritten(path);
}

}  // namespace vn::app
