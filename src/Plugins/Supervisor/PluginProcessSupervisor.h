#pragma once
// Runs every registered plugin as a process of its own and owns what the program knows about it at run
// time: one ManagedPlugin per registration with its channel, the launch with its handshake and first
// heartbeat, the settings messages a connected plugin is sent, the dispatcher of what it sends, the
// senders to one plugin or all, the user-interface language, and the end of every plugin at shutdown.
//
// Thread: the main thread starts and shuts down; senders on any thread (the input worker included: they
// never wait for the list mutex, which a launch holds for seconds); the dispatcher on each channel's
// reader thread. Lock order: list mutex, then the language mutex; the sender table's mutex is a leaf.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Console/PluginDocEntry.h"
#include "Plugins/Supervisor/PluginPlatform.h"
#include "Settings/PluginRegistration.h"

namespace vn::app {

// One plugin's builtins with their documentation texts in the asked culture, each under the prefix.
struct PluginBuiltinDocs {
    std::string prefix;
    std::vector<PluginDocEntry> entries;
};

class PluginProcessSupervisor {
public:
    // A time kept in an atomic: steady-clock ticks, 0 for unset.
    using AtomicTime = std::atomic<std::int64_t>;

    // One registration's run-time record, shared between the list and the operations that work on it.
    // Fields without a note are guarded by the list mutex; the atomic ones are also written or read by
    // the dispatcher, which never takes that mutex.
    struct ManagedPlugin {
        ManagedPlugin() = default;
        ManagedPlugin(const ManagedPlugin&) = delete;
        ManagedPlugin& operator=(const ManagedPlugin&) = delete;
        // The channel's reader thread reaches the fields below it: it is stopped before they go.
        ~ManagedPlugin() {
            if (channel) channel->Close();
        }

        config::PluginRegistration registration;
        std::unique_ptr<IPluginChannel> channel;
        bool channelCreated = false;
        std::shared_ptr<IPluginProcess> process;
        std::uint32_t processId = 0;
        std::atomic<bool> connected{false};
        std::atomic<std::uint32_t> missedHeartbeats{0};
        std::atomic<bool> exitAnnounced{false};
        PluginClockPoint exitAnnouncedAt{};
        bool dormant = false;
        std::uint32_t pingCounter = 0;
        std::uint32_t lastPingSequence = 0;
        PluginClockPoint lastPingAt{};
        std::atomic<std::uint32_t> lastPongSequence{0};
        std::uint32_t consecutiveFailures = 0;
        PluginClockPoint restartAt{};
        PluginClockPoint connectedAt{};
        bool restartPending = false;
        std::atomic<std::uint32_t> ownedRoles{0};
        AtomicTime rolesGainedAt{0};
        std::atomic<std::uint32_t> rolesAtExit{0};
        std::atomic<bool> exitedSoonAfterGainingRoles{false};
        bool previewTarget = false;
        bool startedOnRequest = false;
    };

    using Progress = std::function<void(std::u16string_view displayName)>;
    using PluginStoppedCallback = std::function<void(std::string pluginIdUtf8)>;

    static constexpr std::chrono::milliseconds kStartupHandshakeTimeout{5000};
    static constexpr std::chrono::milliseconds kPollInterval{50};
    static constexpr std::chrono::milliseconds kKillWait{2000};
    static constexpr std::chrono::milliseconds kPoliteExitWait{500};
    static constexpr std::chrono::milliseconds kFirstRetryDelay{2000};

    PluginProcessSupervisor(IPluginSupervisorHost& host, IPluginLauncher& launcher, IPluginClock& clock);
    PluginProcessSupervisor(const PluginProcessSupervisor&) = delete;
    PluginProcessSupervisor& operator=(const PluginProcessSupervisor&) = delete;
    ~PluginProcessSupervisor();

    // Main thread, during start-up (not in Safe Mode): one record per registration, then every enabled
    // plugin that is wanted is launched; progress receives its display name first, outside the list
    // mutex (it pumps window messages, and a call it runs may need that mutex).
    void StartRegisteredPlugins(const Progress& progress);
    // Asks every connected plugin to exit, waits 500 ms in all for them, ends the rest and closes the
    // channels. The list is empty afterwards.
    void Shutdown();
    void SetPluginStoppedCallback(PluginStoppedCallback callback);

    // Queued with the gate of that bit when the plugin is connected and negotiated (true even when the
    // gate then drops it); false when the plugin is missing or not connected.
    bool SendToPlugin(std::string_view pluginIdUtf8, std::uint32_t bit, std::vector<std::uint8_t> message);
    // The gate "bit and version 2" (kind 0x19); whether it was queued.
    bool SendToPluginIfSupported(std::string_view pluginIdUtf8, std::vector<std::uint8_t> message);
    // A copy on every plugin's channel, with the gate of that bit.
    void BroadcastMessage(std::uint32_t bit, const std::vector<std::uint8_t>& message);
    // Every connected plugin granted Styles gets its selected style from the current settings.
    void SendSelectedStyles();
    // SelectedStyle with the style the current settings hold for this plugin (0 when none or shuffling).
    std::vector<std::uint8_t> BuildSelectedStyleMessage(const ManagedPlugin& plugin);
    // A culture of 1 to 84 letters, digits, '-' and '_'; sent to every connected plugin when it changed.
    void SetUiLanguage(std::u16string_view cultureName);
    // No plugin offers documented builtins until plugin catalogues are read; late or invalid answers are
    // left out. Not on a thread that must stay responsive.
    std::vector<PluginBuiltinDocs> FetchPluginBuiltinDocs(std::string_view cultureUtf8);

    // The steps the watchdog, registration management and the tests use.
    bool LaunchAndAwaitHandshake(ManagedPlugin& plugin, std::chrono::milliseconds timeout, bool adoptIdentity);
    std::shared_ptr<IPluginProcess> RequestPluginExit(ManagedPlugin& plugin);
    void StopPluginProcess(ManagedPlugin& plugin);
    void DispatchPluginMessage(ManagedPlugin& plugin, std::uint8_t kind, std::span<const std::uint8_t> payload);
    void OnCapabilitiesChanged(ManagedPlugin& plugin, std::uint32_t oldBits, std::uint32_t newBits);
    void SchedulePersistPluginRegistrations();

    // A copy of the list, for inspection.
    std::vector<std::shared_ptr<ManagedPlugin>> Plugins() const;
    bool OwnershipRefreshNeeded() const noexcept { return ownershipRefreshNeeded_.load(); }
    bool ClaimsCheckNeeded() const noexcept { return claimsCheckNeeded_.load(); }

private:
    using PluginList = std::vector<std::shared_ptr<ManagedPlugin>>;

    bool IsNegotiatedAndConnected(const ManagedPlugin& plugin) const;
    void SendStartupMessages(ManagedPlugin& plugin);
    void FailLaunch(ManagedPlugin& plugin, std::shared_ptr<IPluginProcess> process);
    bool WaitUntil(PluginClockPoint deadline, const std::function<bool()>& done, const std::function<bool()>& failed);
    std::vector<std::uint8_t> CurrentHintSettingsMessage();
    std::vector<std::uint8_t> CurrentTrailSettingsMessage();
    std::vector<std::uint8_t> CurrentLanguageMessage();
    // The senders' view of the list: republished under the list mutex whenever the list changes.
    void PublishSenderTable();
    std::shared_ptr<const PluginList> SenderTable() const;
    std::shared_ptr<ManagedPlugin> FindForSending(std::string_view pluginIdUtf8) const;
    std::int64_t Ticks(PluginClockPoint at) const noexcept { return at.time_since_epoch().count(); }

    IPluginSupervisorHost& host_;
    IPluginLauncher& launcher_;
    IPluginClock& clock_;

    mutable std::mutex listMutex_;
    PluginList plugins_;
    // Set while the list holds the registrations start-up read: a persist that runs after Shutdown
    // emptied the list must not write an empty plugin list over the settings.
    bool listLoaded_ = false;
    PluginStoppedCallback pluginStopped_;

    std::mutex languageMutex_;
    std::string uiCulture_;

    std::atomic<bool> ownershipRefreshNeeded_{false};
    std::atomic<bool> claimsCheckNeeded_{false};
    std::atomic<bool> started_{false};

    mutable std::mutex senderTableMutex_;
    std::shared_ptr<const PluginList> senderTable_ = std::make_shared<const PluginList>();
};

}  // namespace vn::app
