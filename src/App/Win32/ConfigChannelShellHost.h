/*
 * Puts one object behind six request interfaces, so requests of different kinds act on the same
 * controller and share one password host. Methods that return a value answer within the call, and
 * some of them wait for the main thread to do so. The Post methods, ConfirmClose and
 * QueueSaveOfRunningSettings only hand work over, and their effect comes after they return. For a
 * numbered write, a snapshot from PublishPasswordCacheSeconds goes to WriteSnapshotIfNewest, which
 * decides whether it may still be written.
 */
#pragma once
// The shell's side of the configuration window's control channel: the settings, gesture profiles, macro
// recorder, reload, plugins and paths of the controller, as the channel's requests ask for them.
// Thread: as IConfigChannelHost says (the server thread, and the main thread inside InvokeOnMainThread).
#include "ConfigWindow/ConfigChannelHost.h"
#include "App/Win32/ControllerPasswordHost.h"
#include "ConfigWindow/CommitRequest.h"
#include "ConfigWindow/EditSessionHost.h"
#include "ConfigWindow/PasswordRequestsHost.h"
#include "ConfigWindow/PluginRequestsHost.h"
#include "ConfigWindow/PresentationRequestsHost.h"

namespace vn::app {

// A declaration is enough here because the class holds only a reference; the bodies that use the
// controller are in the source file.
class ApplicationController;

// Where two of the bases declare the same method, the single override here answers both, so a
// change to it affects the requests of each.
class ConfigChannelShellHost final : public control::IConfigChannelHost,
                                     public control::IEditSessionHost,
                                     public control::IPasswordRequestsHost,
                                     public control::ICommitHost,
                                     public control::IPluginRequestsHost,
                                     public control::IPresentationRequestsHost {
public:
    // Keeps a reference to the controller, which must outlive this host.
    explicit ConfigChannelShellHost(ApplicationController& controller);

    // Waits for the call up to a fixed limit; check the result before using anything the call was
    // to fill in.
    bool InvokeOnMainThread(const std::function<void()>& call) override;
    std::shared_ptr<const config::Settings> CurrentSettings() override;
    std::string ActiveGestureProfile() override;
    bool SwitchGestureProfile(const std::string& profileIdUtf8) override;
    control::MacroRecordingStatus MacroRecording() override;
    void StartMacroRecording() override;
    // The recorder's result comes back as a plain byte, and path is handed to the recorder to
    // fill.
    std::uint8_t StopAndSaveMacroRecording(std::u16string& path) override;
    // On false, the message with the reason is posted to the main thread and appears separately
    // from this result.
    bool ReloadConfiguration() override;
    std::uint32_t RegisteredPluginCount() override;
    std::vector<control::FailedHotkey> FailedHotkeys() override;
    std::u16string EffectiveConfigPath() override;
    std::u16string LocalConfigPath() override;
    bool IsProtectedFile(std::u16string_view path) override;
    bool SameFileSystemPath(std::u16string_view a, std::u16string_view b) override;
    std::u16string RecordingsFolder() override;
    // Acts within the call, whereas PostTrainingModeOff leaves the change to the main thread and
    // returns at once.
    void SetTrainingMode(bool on) override;
    bool TrainingModeOn() override;
    input::TrainingStroke LastTrainingStroke() override;

    std::uint64_t TickMilliseconds() override;
    // An empty string means that no GUID could be made.
    std::u16string NewBracedGuid() override;
    void FlushSaveQueue() override;
    control::ConfigPathPair ConfigPaths() override;
    config::PasswordCache& Passwords() override;
    std::mutex& PasswordOperationMutex() override;
    void PostTrainingModeOff() override;
    bool PluginPreviewRunning() override;
    void PostStopPluginPreview() override;
    // Marks the controller as closing and posts the close to the main window, both later on the
    // main thread.
    void ConfirmClose() override;

    // Comes from the password host, so these requests and the password operations work with the
    // same store.
    const config::IConsoleSettingsStore& ConsoleStore() override { return passwordHost_.ConsoleStore(); }
    void NoteConfigFileWritten(std::u16string_view path) override;
    control::ProtectFilesOutcome ProtectFiles(std::u16string_view password) override;
    bool ChangeFilesPassword(std::u16string_view currentPassword, std::u16string_view newPassword) override;
    bool RemoveFilesPassword(std::u16string_view currentPassword) override;
    // Empty when the main thread gave no answer; otherwise the lifetime together with the snapshot
    // to write.
    std::optional<control::PublishedCacheLifetime> PublishPasswordCacheSeconds(std::uint32_t seconds) override;
    // NewerWritten also covers a snapshot without settings. After Failed, a save of the running
    // settings has already been queued, so the caller need not queue another.
    control::SnapshotWriteOutcome WriteSnapshotIfNewest(const control::ConfigFileSnapshot& snapshot,
                                                        std::u16string_view password) override;

    // A second name for CurrentSettings. Two calls may return different snapshots, so keep one
    // pointer where the values must agree.
    std::shared_ptr<const config::Settings> RunningSettings() override { return CurrentSettings(); }
    void SupersedeQueuedSaves() override;
    // Returns before the save is even queued; the main thread queues it from the settings that run
    // at that moment.
    void QueueSaveOfRunningSettings() override;
    bool WriteConfigFile(std::u16string_view path, const config::Settings& settings, std::u16string_view password) override;
    bool HasAutocorrectList() override;
    // Takes the settings, path and list by value, so they can be moved into the main-thread call.
    // ahkPathNow is written only when the result is true.
    bool ApplyOnMainThread(config::Settings settings, const config::ConfigLoadResult& parsed, std::u16string path,
                           std::shared_ptr<const input::AutocorrectList> list, std::u16string& ahkPathNow) override;

    std::vector<PluginListEntry> ListPlugins() override;
    AddPluginResult TryAddPlugin(std::u16string_view exePath) override;
    bool RemovePlugin(std::string_view pluginIdUtf8) override;
    bool SetPluginEnabled(std::string_view pluginIdUtf8, bool enabled) override;
    bool RearmPlugin(std::string_view pluginIdUtf8) override;
    bool SetAllowEngineCallbacks(std::string_view pluginIdUtf8, bool allowed) override;
    bool OpenPluginSettings(std::string_view pluginIdUtf8) override;
    PluginCatalogQueryResult QueryPluginCatalog(std::string_view pluginIdUtf8, std::string_view cultureUtf8,
                                                std::uint16_t first) override;
    PluginEventQueryResult QueryPluginEvents(std::string_view pluginIdUtf8, std::string_view cultureUtf8,
                                             std::uint16_t first) override;
    PluginSettingReply ExchangePluginSettings(std::string_view pluginIdUtf8,
                                              settings_exchange::PluginSettingRequest request) override;

    void EnsurePluginReady(std::string_view pluginIdUtf8) override;
    std::uint32_t StartPluginPreview(const std::string& pluginIdUtf8) override;
    std::uint32_t StartPluginStyleDemo(const std::string& pluginIdUtf8, std::int32_t style, control::DemoRectangle rectangle,
                                       std::uint8_t roles) override;
    bool StopPluginPreview() override;
    std::string PreviewedPluginId() override;
    void SetPreviewPlugin(std::string_view pluginIdUtf8) override;
    // Test for an empty result before testing bits, since 0 is a valid answer.
    std::optional<std::uint32_t> RendererRoles(std::string_view pluginIdUtf8) override;
    std::optional<std::vector<PluginStyleEntry>> StyleCatalog(std::string_view pluginIdUtf8) override;
    void UpdatePresentationSettings(const std::function<void(config::Settings&)>& change) override;
    void ApplySelectedStyle(const std::string& pluginIdUtf8, std::int32_t style) override;

private:
    ApplicationController& c_;
    // Built from the constructor's argument, not from c_, so it does not depend on the order of
    // these two members.
    ControllerPasswordHost passwordHost_;  // the tray's password operations run through it
};

}  // namespace vn::app
