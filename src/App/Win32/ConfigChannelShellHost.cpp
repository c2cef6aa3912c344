/*
 * Answers the configuration window's requests by passing them to the application controller, its
 * plugin supervisor and macro recorder, or the password operations. Many calls run directly on the
 * calling thread. Work meant for the main thread is either waited for, with a time limit, when the
 * request needs a result, or posted, in which case the call returns before the work is done.
 * Snapshots of the settings carry a save generation, which must be claimed before the snapshot is
 * written, so an overtaken one does not replace newer settings.
 */
#include "App/Win32/ConfigChannelShellHost.h"

#include <windows.h>
#include <objbase.h>

#include <chrono>
#include <limits>

#include "App/Shell/ActiveGestureProfile.h"
#include "App/Win32/ApplicationController.h"
#include "App/Win32/ShellNotices.h"
#include "Builtins/Macro/MacroSession.h"
#include "Storage/Protection/ProtectedFile.h"
#include "Storage/Win32/FileSystem.h"

namespace vn::app {
namespace {

// Limit for the calls below that wait for an answer. A request whose wait runs out gets an empty
// result to report instead of holding the channel for as long as the main thread is busy.
constexpr std::chrono::milliseconds kMainThreadWait{3000};

}  // namespace

ConfigChannelShellHost::ConfigChannelShellHost(ApplicationController& controller)
    : c_(controller), passwordHost_(controller, controller.saveGenerations_) {}

bool ConfigChannelShellHost::InvokeOnMainThread(const std::function<void()>& call) {
    return c_.InvokeOnMainThread(call, kMainThreadWait);
}

// The shared pointer keeps this snapshot alive for the caller even if the controller publishes new
// settings meanwhile.
std::shared_ptr<const config::Settings> ConfigChannelShellHost::CurrentSettings() { return c_.SharedSettingsSnapshot(); }

std::string ConfigChannelShellHost::ActiveGestureProfile() { return ActiveGestureProfile::Instance().Id(); }

bool ConfigChannelShellHost::SwitchGestureProfile(const std::string& profileIdUtf8) {
    return c_.SwitchGestureProfile(profileIdUtf8);
}

// Reports a running recording first; only when there is none does it look for a start that is
// still pending. With neither, both flags stay false.
control::MacroRecordingStatus ConfigChannelShellHost::MacroRecording() {
    const scripting::MacroSession& session = scripting::ProcessMacroSession();
    control::MacroRecordingStatus status;
    status.recording = c_.macroRecorder_->IsRecording();
    if (status.recording) {
        status.scriptOwned = c_.macroRecorder_->IsTemporary();
        // The steady clock does not follow changes to the system time, so the elapsed time cannot
        // jump when the clock is set.
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                   c_.macroRecorder_->StartTime());
        // Clamped before the cast to unsigned, because -1 would otherwise become
        // 18446744073709551615.
        status.elapsedMs = static_cast<std::uint64_t>(std::max<std::int64_t>(0, elapsed.count()));
        return status;
    }
    // A start is pending while its notice shows or a script's request waits for the main thread.
    const bool requested = session.startRequestPosted.load();
    // Each flag is read once into a local, so startPending and scriptOwned are worked out from the
    // same values even if a flag changes in between.
    const bool confirming = session.confirmationPending.load();
    status.startPending = requested || confirming;
    // A posted request counts as the script's by itself, while a pending confirmation does so only
    // for a temporary start. With requested false, confirming true and macroStartTemporary_ false,
    // the start is pending but not script-owned.
    status.scriptOwned = requested || (confirming && c_.macroStartTemporary_);
    return status;
}

// Stops an active plugin preview before recording. The temporary mark is cleared before the start,
// because MacroRecording reads it while the confirmation is pending and would otherwise report
// this start as a script's.
void ConfigChannelShellHost::StartMacroRecording() {
    if (c_.pluginPreview_->IsActive()) (void)c_.StopPluginPreview();
    c_.macroStartTemporary_ = false;
    c_.StartMacroRecording(false);
}

std::uint8_t ConfigChannelShellHost::StopAndSaveMacroRecording(std::u16string& path) {
    return static_cast<std::uint8_t>(c_.macroRecorder_->StopAndSaveToFile(path));
}

bool ConfigChannelShellHost::ReloadConfiguration() {
    // The posted lambda copies this, since the local is gone once the function has returned and
    // the message may be shown later.
    ConfigReloadFailure failure;
    if (c_.ReloadConfiguration(&failure)) return true;
    // After the reply: a modal box inside the awaited call would hold the channel.
    (void)c_.PostToMainThread([failure] { ShowConfigNotReloadedMessage(failure); });
    return false;
}

std::uint32_t ConfigChannelShellHost::RegisteredPluginCount() {
    const std::size_t count = c_.PluginSupervisor().ListPlugins().size();
    // Capped instead of cut off: a plain cast of 4294967296 would report 0 plugins.
    return static_cast<std::uint32_t>(std::min<std::size_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

std::vector<control::FailedHotkey> ConfigChannelShellHost::FailedHotkeys() {
    std::vector<control::FailedHotkey> list;
    // Two types share this name. The loop reads the shell's and builds the channel's from the key
    // and modifiers alone.
    for (const FailedHotkey& hotkey : c_.FailedHotkeys()) list.push_back({hotkey.virtualKey, hotkey.modifiers});
    return list;
}

std::u16string ConfigChannelShellHost::EffectiveConfigPath() { return c_.GetEffectiveConfigPath(); }

std::u16string ConfigChannelShellHost::LocalConfigPath() { return c_.GetLocalConfigFilePath(); }

// The namespace qualifier is needed: unqualified, the name would find this member and the call
// would recurse.
bool ConfigChannelShellHost::IsProtectedFile(std::u16string_view path) { return config::IsProtectedFile(path); }

bool ConfigChannelShellHost::SameFileSystemPath(std::u16string_view a, std::u16string_view b) {
    return config::AreSameExistingFile(a, b);
}

std::u16string ConfigChannelShellHost::RecordingsFolder() { return c_.GetRecordingsFolder(); }

void ConfigChannelShellHost::SetTrainingMode(bool on) { c_.SetTrainingMode(on); }

bool ConfigChannelShellHost::TrainingModeOn() { return c_.training_.Active(); }

input::TrainingStroke ConfigChannelShellHost::LastTrainingStroke() { return c_.training_.LastStroke(); }

// Milliseconds since the system started, not a time of day, so only differences between two
// readings are meaningful. The 64-bit count does not wrap after about 49.7 days as the 32-bit one
// does.
std::uint64_t ConfigChannelShellHost::TickMilliseconds() { return ::GetTickCount64(); }

// Gives the GUID in its braced text form, or an empty string when either call fails.
std::u16string ConfigChannelShellHost::NewBracedGuid() {
    GUID guid{};
    // The text takes 38 characters (32 digits, 4 hyphens, 2 braces) and a terminating null, 39 in
    // all. StringFromGUID2 returns 0 when the buffer is too small.
    wchar_t text[40] = {};
    if (FAILED(::CoCreateGuid(&guid)) || ::StringFromGUID2(guid, text, 40) == 0) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

void ConfigChannelShellHost::FlushSaveQueue() { c_.SaveQueue().Flush(); }

control::ConfigPathPair ConfigChannelShellHost::ConfigPaths() {
    // The effective path goes first and the local one second. Both are strings, so swapping them
    // would still compile.
    return {c_.GetEffectiveConfigPath(), c_.GetLocalConfigFilePath()};
}

// This is the process-wide cache, the same one whose lifetime PublishPasswordCacheSeconds changes.
config::PasswordCache& ConfigChannelShellHost::Passwords() { return config::PasswordCache::Instance(); }

// Hands out the controller's own mutex without locking it; the caller must hold it for as long as
// its operation needs.
std::mutex& ConfigChannelShellHost::PasswordOperationMutex() { return c_.passwordOperationMutex_; }

// Returns before the mode is off. The lambda refers to the controller and not to this host, so the
// controller must still exist when it runs.
void ConfigChannelShellHost::PostTrainingModeOff() {
    (void)c_.PostToMainThread([&c = c_] { c.SetTrainingMode(false); });
}

bool ConfigChannelShellHost::PluginPreviewRunning() { return c_.PluginPreview().IsActive(); }

// Posts the stop without waiting and drops its result; StopPluginPreview is the call that returns
// it.
void ConfigChannelShellHost::PostStopPluginPreview() {
    (void)c_.PostToMainThread([&c = c_] { (void)c.StopPluginPreview(); });
}

void ConfigChannelShellHost::ConfirmClose() {
    // Set on the main thread by the call that asks for the close again, so the close handler lets it go.
    (void)c_.PostToMainThread([&c = c_] {
        c.SetClosing();
        // The window is looked up when the callback runs, and without one only the closing mark is
        // set. WM_CLOSE is posted, so this callback ends before the close is handled.
        if (MainWindow* window = c.GetMainWindow(); window && window->Exists()) ::PostMessageW(window->Window(), WM_CLOSE, 0, 0);
    });
}

void ConfigChannelShellHost::NoteConfigFileWritten(std::u16string_view path) { c_.NoteConfigFileWritten(path); }

// Takes the settings snapshot on the main thread, then runs the protection on the calling thread
// with that snapshot.
control::ProtectFilesOutcome ConfigChannelShellHost::ProtectFiles(std::u16string_view password) {
    const std::optional<SettingsSnapshot> snapshot = passwordHost_.TakeSnapshotOnMainThread();
    // No snapshot means nothing has been attempted yet, so this case is kept apart from Refused,
    // which stands for a protection that returned false.
    if (!snapshot) return control::ProtectFilesOutcome::MainThreadDidNotAnswer;
    return vn::app::ProtectFilesWithPassword(*snapshot, std::u16string(password), passwordHost_)
               ? control::ProtectFilesOutcome::Protected
               : control::ProtectFilesOutcome::Refused;
}

// Takes no settings snapshot here, unlike ProtectFiles; the operation reaches the controller
// through passwordHost_. The qualifier selects the free function over this member of the same
// name.
bool ConfigChannelShellHost::ChangeFilesPassword(std::u16string_view currentPassword, std::u16string_view newPassword) {
    return vn::app::ChangeFilesPassword(std::u16string(currentPassword), std::u16string(newPassword), passwordHost_);
}

bool ConfigChannelShellHost::RemoveFilesPassword(std::u16string_view currentPassword) {
    return vn::app::RemoveFilesPassword(std::u16string(currentPassword), passwordHost_);
}

// Changes the setting and the cache's lifetime in one main-thread callback, so no other
// main-thread work sees one without the other. The result carries a snapshot that can be handed to
// WriteSnapshotIfNewest; it is empty when no answer came.
std::optional<control::PublishedCacheLifetime> ConfigChannelShellHost::PublishPasswordCacheSeconds(std::uint32_t seconds) {
    ApplicationController& c = c_;
    return c_.InvokeOnMainThreadFor<control::PublishedCacheLifetime>(
        [&c, seconds] {
            const std::shared_ptr<const config::Settings> published =
                c.UpdateSettings([seconds](config::Settings& settings) { settings.general.password_cache_seconds = seconds; });
            config::PasswordCache::Instance().SetLifetimeSeconds(seconds);
            // The lifetime is read back from the published settings. Braced values are evaluated
            // left to right, so the generation number is taken after the settings and the path it
            // belongs to.
            return control::PublishedCacheLifetime{published->general.password_cache_seconds,
                                                   {published, c.CurrentConfigFilePath(), c.saveGenerations_.Next()}};
        },
        kMainThreadWait);
}

control::SnapshotWriteOutcome ConfigChannelShellHost::WriteSnapshotIfNewest(const control::ConfigFileSnapshot& snapshot,
                                                                            std::u16string_view password) {
    // Missing settings are answered like an overtaken snapshot, and the short circuit leaves the
    // generation unclaimed then. If generation 9 was claimed already, a snapshot numbered 8 is
    // refused here and the file is left alone.
    if (!snapshot.settings || !c_.saveGenerations_.Claim(snapshot.saveGeneration)) return control::SnapshotWriteOutcome::NewerWritten;
    if (c_.WriteSettingsFile(snapshot.configFilePath, *snapshot.settings, password)) return control::SnapshotWriteOutcome::Written;
    // The claim superseded the saves queued before; the running settings must still reach the file.
    QueueSaveOfRunningSettings();
    return control::SnapshotWriteOutcome::Failed;
}

void ConfigChannelShellHost::SupersedeQueuedSaves() { c_.saveGenerations_.SupersedeEarlierSaves(); }

void ConfigChannelShellHost::QueueSaveOfRunningSettings() {
    (void)c_.PostToMainThread([&c = c_] { c.QueueSettingsSave(); });
}

// Writes without claiming a generation, unlike WriteSnapshotIfNewest, so the caller has to deal
// with queued saves itself, for which SupersedeQueuedSaves exists.
bool ConfigChannelShellHost::WriteConfigFile(std::u16string_view path, const config::Settings& settings, std::u16string_view password) {
    return c_.WriteSettingsFile(path, settings, password);
}

bool ConfigChannelShellHost::HasAutocorrectList() { return c_.HasAutocorrectList(); }

// Applies loaded settings on the main thread and waits for the script program's path that is in
// force afterwards.
bool ConfigChannelShellHost::ApplyOnMainThread(config::Settings settings, const config::ConfigLoadResult& parsed,
                                               std::u16string path, std::shared_ptr<const input::AutocorrectList> list,
                                               std::u16string& ahkPathNow) {
    ApplicationController& c = c_;
    // The callback owns the settings through a shared pointer, so it does not depend on this
    // function's stack and can be copied without copying the settings.
    auto pending = std::make_shared<config::Settings>(std::move(settings));
    // The issues are copied out of parsed, which belongs to the caller.
    auto issues = std::make_shared<const PendingLoadIssues>(PendingLoadIssues{parsed.loadIssues, parsed.checkIssues});
    const std::optional<std::u16string> ahk = c_.InvokeOnMainThreadFor<std::u16string>(
        [&c, pending, issues, path = std::move(path), list = std::move(list)]() mutable {
            // Moves the captured values out, so the callback is good for one run only.
            c.ApplyLoadedSettings(std::move(*pending), std::move(path), std::move(list));
            ApplicationController::ReportLoadWarnings(issues->repairIssues, issues->warningIssues);
            // Read after the settings are applied, so the caller gets the value now running, not
            // the one from before.
            return c.CurrentSettings()->general.ahk_executable_path;
        },
        kMainThreadWait);
    // Without an answer ahkPathNow keeps what the caller had in it.
    if (!ahk) return false;
    ahkPathNow = *ahk;
    return true;
}

std::vector<PluginListEntry> ConfigChannelShellHost::ListPlugins() { return c_.PluginSupervisor().ListPlugins(); }

AddPluginResult ConfigChannelShellHost::TryAddPlugin(std::u16string_view exePath) {
    return c_.PluginSupervisor().TryAddPlugin(exePath);
}

bool ConfigChannelShellHost::RemovePlugin(std::string_view id) { return c_.PluginSupervisor().RemovePlugin(id); }

bool ConfigChannelShellHost::SetPluginEnabled(std::string_view id, bool enabled) {
    return c_.PluginSupervisor().SetPluginEnabled(id, enabled);
}

bool ConfigChannelShellHost::RearmPlugin(std::string_view id) { return c_.PluginSupervisor().RearmPlugin(id); }

bool ConfigChannelShellHost::SetAllowEngineCallbacks(std::string_view id, bool allowed) {
    return c_.PluginSupervisor().SetAllowEngineCallbacks(id, allowed);
}

bool ConfigChannelShellHost::OpenPluginSettings(std::string_view id) { return c_.PluginSupervisor().OpenPluginSettings(id); }

PluginCatalogQueryResult ConfigChannelShellHost::QueryPluginCatalog(std::string_view id, std::string_view culture, std::uint16_t first) {
    return c_.PluginSupervisor().QueryPluginCatalog(id, culture, first);
}

PluginEventQueryResult ConfigChannelShellHost::QueryPluginEvents(std::string_view id, std::string_view culture, std::uint16_t first) {
    return c_.PluginSupervisor().QueryPluginEvents(id, culture, first);
}

PluginSettingReply ConfigChannelShellHost::ExchangePluginSettings(std::string_view id,
                                                                  settings_exchange::PluginSettingRequest request) {
    return c_.PluginSupervisor().ExchangePluginSettings(id, std::move(request));
}

// The result is dropped, so the caller does not learn from this call whether the plugin became
// ready.
void ConfigChannelShellHost::EnsurePluginReady(std::string_view id) { (void)c_.PluginSupervisor().EnsurePluginReady(id, false); }

std::uint32_t ConfigChannelShellHost::StartPluginPreview(const std::string& id) {
    return static_cast<std::uint32_t>(c_.StartPluginPreview(id, std::nullopt));
}

std::uint32_t ConfigChannelShellHost::StartPluginStyleDemo(const std::string& id, std::int32_t style, control::DemoRectangle rectangle,
                                                           std::uint8_t roles) {
    // RECT holds edges, not a size: left 10 and right 110 make an area 100 wide.
    const RECT area{rectangle.left, rectangle.top, rectangle.right, rectangle.bottom};
    return static_cast<std::uint32_t>(c_.StartPluginStyleDemo(id, style, area, roles));
}

bool ConfigChannelShellHost::StopPluginPreview() { return c_.StopPluginPreview(); }

std::string ConfigChannelShellHost::PreviewedPluginId() { return c_.PluginPreview().PreviewedPluginId(); }

void ConfigChannelShellHost::SetPreviewPlugin(std::string_view id) { c_.PluginSupervisor().SetPreviewPlugin(id); }

// Gives the presentation roles of an enabled plugin. An unknown or disabled one gives nothing,
// which differs from 0, an enabled plugin with none of these roles.
std::optional<std::uint32_t> ConfigChannelShellHost::RendererRoles(std::string_view id) {
    // A copy taken under the registrations lock, which is not held while the main thread is waited for.
    constexpr std::uint32_t kPresentationRoles = 0x7;
    for (const PluginListEntry& entry : c_.PluginSupervisor().ListPlugins()) {
        if (entry.id != id) continue;
        if (!entry.enabled) return std::nullopt;
        // The last known claims stand in only when capabilities is 0 as a whole. The mask comes
        // afterwards: capabilities 0xA gives 0x2, and 0x8 gives 0 without looking at the claims.
        return (entry.capabilities != 0 ? entry.capabilities : entry.lastKnownClaims) & kPresentationRoles;
    }
    return std::nullopt;
}

std::optional<std::vector<PluginStyleEntry>> ConfigChannelShellHost::StyleCatalog(std::string_view id) {
    return c_.PluginSupervisor().GetStyleCatalog(id);
}

void ConfigChannelShellHost::UpdatePresentationSettings(const std::function<void(config::Settings&)>& change) {
    c_.UpdatePresentationSettings(change);
}

void ConfigChannelShellHost::ApplySelectedStyle(const std::string& id, std::int32_t style) {
    // The cast keeps the bits, so a style of -1 arrives as 4294967295.
    c_.ApplySelectedStyle(id, static_cast<std::uint32_t>(style));
}

}  // namespace vn::app
