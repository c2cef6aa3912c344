#pragma once
// Runs every registered plugin as a process of its own and owns what the program knows about it at run
// time: one ManagedPlugin per registration with its channel, the launch with its handshake and first
// heartbeat, the settings messages a connected plugin is sent, the dispatcher of what it sends, the
// senders to one plugin or all, the user-interface language, the watchdog that keeps plugins running
// (PluginWatchdog.cpp), the user's registration changes (PluginRegistrations.cpp), and the end of every
// plugin at shutdown.
//
// Thread: the main thread starts and shuts down; the watchdog on its own thread; registration changes on
// the configuration window's thread or the first-run worker; senders on any thread (the input worker
// included: they never wait for the list mutex, which a launch holds for seconds); the dispatcher on each
// channel's reader thread. Lock order: list mutex, then the language mutex; the sender table's mutex is a
// leaf.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <stop_token>
#include <string_view>
#include <thread>
#include <vector>

#include "Console/PluginDocEntry.h"
#include "Plugins/Supervisor/PluginPlatform.h"
#include "Plugins/Supervisor/PluginStartRules.h"
#include "Input/Gestures/ShuffleStylePicker.h"
#include "Plugins/Extension/PluginEventTable.h"
#include "Plugins/Extension/PluginExtensionSession.h"
#include "Plugins/SettingsExchange/PluginSettingsWire.h"
#include "Plugins/Supervisor/PresentationOwnership.h"
#include "Plugins/Supervisor/StyleCatalog.h"
#include "Scripting/Actions/ActionRunObserver.h"
#include "Scripting/PluginBuiltinProvider.h"
#include "Settings/PluginRegistration.h"

namespace vn::app {

// One plugin's builtins with their documentation texts in the asked culture, each under the prefix.
struct PluginBuiltinDocs {
    std::string prefix;
    std::vector<PluginDocEntry> entries;
};

// One page of a plugin's catalogue for the configuration window, with the documentation in the asked
// culture. Total, first and entries are filled with status Answered only.
enum class PluginQueryStatus : std::uint32_t {
    Answered = 0,
    NoSuchPlugin = 1,
    NotReady = 2,  // not connected, its catalogue refused, or the capability not granted
    Failed = 3,    // no page in time, or one that breaks the rules
};

template <typename Entry>
struct PluginPageQueryResult {
    PluginQueryStatus status = PluginQueryStatus::Failed;
    std::uint16_t total = 0;
    std::uint16_t first = 0;
    std::vector<Entry> entries;
};
using PluginCatalogQueryResult = PluginPageQueryResult<extension::PluginBuiltinCatalogEntry>;
using PluginEventQueryResult = PluginPageQueryResult<extension::PluginEventEntry>;

// The outcome of adding a plugin executable.
enum class AddPluginCode : std::uint32_t {
    Added = 0,
    NoSuchFile = 1,         // missing, or a folder
    ProbeFailed = 2,        // no temporary file, did not start, exited with a code, wrote no name
    ProbeTimedOut = 3,      // the probe did not end within 10 s
    InvalidChannelName = 4,
    ChannelNameTaken = 5,   // another registered plugin uses that channel name
    NotConnected = 7,       // did not start or complete the handshake and first heartbeat in 10 s
    CatalogueRefused = 8,
    PrefixClash = 9,
    EngineKeyClash = 10,
};

struct AddPluginResult {
    AddPluginCode code = AddPluginCode::ProbeFailed;
    std::vector<std::u16string> clashingPlugins;  // display names, for codes 5, 9 and 10
    std::string pluginId;                         // code 0
    bool claimsPresentation = false;              // code 0: granted trail, hints or display messages
};

// One script command to a plugin, held by its waiting caller and by the plugin's queue or in-flight
// slot; guarded by the plugin's command mutex, which its condition variable waits with.
struct PendingPluginCommand {
    std::uint32_t sequence = 0;  // given when it is sent
    std::string message;         // UTF-8
    std::condition_variable answered;
    bool done = false;  // answered, given up, or ended with the plugin's process
    std::string reply;  // UTF-8; empty until one arrives
};

// How a script command went: completed with the reply (empty when none came in time), or not sent at all
// with a localized reason.
struct PluginCommandResult {
    bool completed = false;
    std::string reply;  // UTF-8
    std::string error;  // UTF-8, when not completed
};

// What a plugin answered to a settings request of the configuration window.
enum class PluginSettingStatus : std::uint32_t {
    Answered = 0,
    Unavailable = 1,  // no such plugin, not connected, no settings exchange, or a request that breaks the rules
    NoAnswer = 2,     // nothing within 3 s
};

struct PluginSettingReply {
    PluginSettingStatus status = PluginSettingStatus::Unavailable;
    std::vector<std::uint8_t> bytes;  // the reply after its sequence: operation, status and body as received
};

// One registered plugin as the configuration window lists it.
struct PluginListEntry {
    std::string id;
    std::u16string displayName;
    std::u16string executable;  // resolved against the program's folder
    bool enabled = false;
    bool autoDisabled = false;
    bool running = false;   // connected, no heartbeat missed
    bool starting = false;  // eligible, not connected, wanted
    bool dormant = false;
    bool idle = false;      // eligible, not connected, not wanted
    std::uint32_t capabilities = 0;  // granted bits less builtins without a catalogue, engine without a key
    std::uint32_t lastKnownClaims = 0;
    std::uint32_t roles = 0;
    std::string builtinPrefix;
    std::string engineKey;
    bool allowEngineCallbacks = false;
};

// Scripts reach plugins through it first of all: it is the process's plugin builtin provider from the
// start of StartRegisteredPlugins until the shell clears the provider before shutting plugins down.
class PluginProcessSupervisor final : public scripting::IPluginBuiltinProvider,
                                      public scripting::IActionRunObserver,
                                      public IPresentationPluginLink,
                                      public input::IShuffleStylePicker {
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

        // One presentation sync at a time (call); the dispatcher marks the pending sequence answered.
        struct PresentationSyncState {
            std::mutex call;
            std::mutex mutex;
            std::condition_variable answeredChanged;
            std::uint32_t counter = 0;
            std::uint32_t pending = 0;
            bool answered = false;
        } sync;

        // One settings exchange at a time (call); the dispatcher stores the reply of the pending sequence.
        struct SettingsExchangeState {
            std::mutex call;
            std::mutex mutex;
            std::condition_variable replied;
            std::uint32_t counter = 0;
            std::uint32_t pending = 0;
            std::optional<std::vector<std::uint8_t>> reply;
        } settingsExchange;

        // The trail styles it offers: pages are assembled on the reader thread, the kept list read by
        // scripts, the configuration window and the input worker. Emptied when its process stops.
        std::mutex styleMutex;
        StyleCatalogAssembly styles;
        AtomicTime lastStyleRefusalAt{0};  // the refusal line is printed at most once a second

        // What it adds to scripts: its builtins and engine with the calls waiting for it, and its events.
        // Both guard themselves; both forget the connection when its process stops.
        extension::PluginExtensionSession extension;
        extension::PluginEventTable events;
        std::atomic<bool> catalogueRefused{false};  // for this connection
        // The registration's allow_engine_callbacks, read by script threads without the list mutex.
        std::atomic<bool> allowEngineCallbacks{false};
        // Its script commands: one with the plugin at a time, the others waiting in order.
        struct CommandState {
            std::mutex mutex;
            std::shared_ptr<PendingPluginCommand> inFlight;
            std::deque<std::shared_ptr<PendingPluginCommand>> queue;
            std::uint32_t sequence = 0;
        } commands;
        AtomicTime lastLateReplyLineAt{0};  // a late reply's line is printed at most once a second
        bool countedAsListener = false;     // in the process's count of connected action-run listeners
    };

    using Progress = std::function<void(std::u16string_view displayName)>;
    using PluginStoppedCallback = std::function<void(std::string pluginIdUtf8)>;

    static constexpr std::chrono::milliseconds kStartupHandshakeTimeout{5000};
    static constexpr std::chrono::milliseconds kPollInterval{50};
    static constexpr std::chrono::milliseconds kKillWait{2000};
    static constexpr std::chrono::milliseconds kPoliteExitWait{500};
    static constexpr std::chrono::milliseconds kFirstRetryDelay{2000};
    static constexpr std::chrono::milliseconds kSecondRetryDelay{5000};
    static constexpr std::chrono::milliseconds kAddHandshakeTimeout{10000};
    static constexpr std::chrono::milliseconds kPersistWait{5000};
    static constexpr std::chrono::milliseconds kWatchdogRound{500};
    static constexpr std::chrono::milliseconds kHeartbeatInterval{5000};
    static constexpr std::uint32_t kMissedHeartbeatsThatEnd = 2;
    static constexpr std::chrono::milliseconds kExitAnnouncementGrace{2000};
    static constexpr std::chrono::milliseconds kRelaunchAfterDeath{10000};
    static constexpr std::uint32_t kFailuresThatDisable = 3;
    static constexpr std::chrono::seconds kFailureForgiveness{300};
    static constexpr std::chrono::milliseconds kOnDemandWait{7000};
    // Both catalogues together, from the end of the handshake (on the steady clock itself: the fetches
    // wait for the reader thread). Tests of silent plugins shorten it.
    static constexpr std::chrono::milliseconds kCatalogueWait{5000};
    void SetCatalogueWait(std::chrono::milliseconds wait) { catalogueWait_.store(wait.count()); }

    // With a watchdog thread the rounds run by themselves twice a second once the plugins are started;
    // without one (tests) the caller runs them with RunWatchdogRound.
    enum class WatchdogThread : std::uint8_t { Run, None };
    PluginProcessSupervisor(IPluginSupervisorHost& host, IPluginLauncher& launcher, IPluginClock& clock,
                            WatchdogThread watchdog = WatchdogThread::Run);
    PluginProcessSupervisor(const PluginProcessSupervisor&) = delete;
    PluginProcessSupervisor& operator=(const PluginProcessSupervisor&) = delete;
    ~PluginProcessSupervisor() override;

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
    // The documented builtins of every plugin with an installed catalogue, asked one after the other
    // with 5 s each; late or invalid answers are left out. Not on a thread that must stay responsive.
    // A page of one plugin's builtins or events, with its documentation (5 s at most; one page request
    // of a plugin at a time). Neither takes the list mutex while it waits.
    std::vector<PluginBuiltinDocs> FetchPluginBuiltinDocs(std::string_view cultureUtf8);
    PluginCatalogQueryResult QueryPluginCatalog(std::string_view pluginIdUtf8, std::string_view cultureUtf8, std::uint16_t first);
    PluginEventQueryResult QueryPluginEvents(std::string_view pluginIdUtf8, std::string_view cultureUtf8, std::uint16_t first);
    static constexpr std::chrono::milliseconds kDocumentationWait{5000};

    // Registration management (from the configuration window's thread or the first-run worker; never
    // the main thread, whose calls they may wait for).
    AddPluginResult TryAddPlugin(std::u16string_view exePath);
    // Asks the executable for its channel name: code 0 with the name, 2 failed, 3 timed out, 4 invalid.
    ProbedChannelName ProbePluginChannelName(std::u16string_view resolvedExePath);
    bool RemovePlugin(std::string_view pluginIdUtf8);
    bool SetPluginEnabled(std::string_view pluginIdUtf8, bool enabled);
    bool RearmPlugin(std::string_view pluginIdUtf8);
    bool SetAllowEngineCallbacks(std::string_view pluginIdUtf8, bool allowed);
    // Starts the plugin on request when it is not running and asks it to open its settings window.
    bool OpenPluginSettings(std::string_view pluginIdUtf8);
    // The same start, then the request to the plugin under a new sequence, and up to 3 s for its reply.
    PluginSettingReply ExchangePluginSettings(std::string_view pluginIdUtf8, settings_exchange::PluginSettingRequest request);
    static constexpr std::chrono::milliseconds kSettingsReplyWait{3000};
    void SetSettingsReplyWait(std::chrono::milliseconds wait) { settingsReplyWait_.store(wait.count()); }  // tests
    std::vector<PluginListEntry> ListPlugins();
    // Waits up to 7 s for the watchdog to connect the plugin (started on request for settings, marked as
    // the preview's target otherwise); false at once when not started, disabled or dormant.
    bool EnsurePluginReady(std::string_view pluginIdUtf8, bool forSettings);

    // One watchdog round without its wait: launches, heartbeats, restarts, exits and claims.
    void RunWatchdogRound(std::stop_token stop);

    // The steps the watchdog, registration management and the tests use. A launch gives up as soon as
    // the stop token is asked to stop.
    bool LaunchAndAwaitHandshake(ManagedPlugin& plugin, std::chrono::milliseconds timeout, bool adoptIdentity,
                                 std::stop_token stop = {});
    std::shared_ptr<IPluginProcess> RequestPluginExit(ManagedPlugin& plugin);
    void StopPluginProcess(ManagedPlugin& plugin);
    void DispatchPluginMessage(ManagedPlugin& plugin, std::uint8_t kind, std::span<const std::uint8_t> payload);
    void OnCapabilitiesChanged(ManagedPlugin& plugin, std::uint32_t oldBits, std::uint32_t newBits);
    // Once a connection's handshake is done, with one deadline for both: the extension catalogue,
    // checked and compared with the registration (or adopted into it while the plugin is added), then
    // the event catalogue under the installed prefix. A refusal prints its line and installs nothing.
    void LoadExtensionCatalog(ManagedPlugin& plugin, bool adoptIdentity, std::chrono::steady_clock::time_point deadline);
    void LoadEventCatalog(ManagedPlugin& plugin, std::chrono::steady_clock::time_point deadline);
    void SchedulePersistPluginRegistrations();
    // Returns once what SchedulePersistPluginRegistrations handed to the main thread is in the running
    // settings (or the main thread did not answer in time). List mutex not held.
    void AwaitPersistedRegistrations();
    void ScheduleRendererCleared(std::string pluginIdUtf8);

    // Who draws the trail, the hints and the display messages, recomputed from the current settings and
    // the plugins (list mutex taken; callers that hold it use RecomputeOwnershipLocked), published whole,
    // and told to every connected plugin whose roles changed (Roles).
    void RefreshOwnership();
    // A copy of the role's current owner (any value but 2 and 4 is the trail); takes only the ownership
    // mutex, so the presentation router never waits for the list.
    RoleOwner GetRoleOwner(PresentationRole role) const override;
    // The presenters that forward a role's drawing to the plugin.
    std::shared_ptr<IPresentationForwarder> MakeForwarder(const std::string& pluginIdUtf8) override;
    // Asks the plugin to confirm it has drawn everything it was sent (under Trail when granted, else
    // Hints) and waits up to the time-out for the answer; false when it is not connected, holds neither
    // role's capability or does not answer in time. Takes no list mutex: a screen capture waits on it.
    bool WaitForPresentationSync(std::string_view pluginIdUtf8, std::chrono::milliseconds timeout);
    // A copy of the plugin's complete style catalogue; none unless it is connected, accepted Styles and
    // completed one since it connected. Takes no list mutex (scripts wait on it during start-up).
    std::optional<std::vector<PluginStyleEntry>> GetStyleCatalog(std::string_view pluginIdUtf8) const;
    // At the start of a shuffled stroke, on the input worker: only the plugin's style mutex is taken.
    std::int32_t PickShuffleStyle(std::string_view pluginIdUtf8, std::span<const std::int32_t> allowed,
                                  std::int32_t currentId, std::uint32_t random) override;
    // Marks the plugin a preview or style demo runs on (an empty id clears the mark of all).
    void SetPreviewPlugin(std::string_view pluginIdUtf8);

    // The plugin builtin provider (any thread; none takes the list mutex). A name belongs to the first
    // plugin in the list whose prefix it extends; an engine key to the first plugin registered with it.
    scripting::PluginBuiltinLookup LookupBuiltin(std::string_view name, scripting::PluginBuiltinRef& reference,
                                                 std::string& pluginDisplayName) override;
    scripting::BuiltinResult Invoke(const scripting::PluginBuiltinRef& reference, std::span<const scripting::Value> args,
                                    scripting::ExecutionContext& context) override;
    // Whether some registration, running or not, has the key.
    bool HasEngine(std::string_view engineKey) override;
    scripting::PluginBuiltinLookup RunEngineScript(std::string_view engineKey, std::string_view scriptText,
                                                   std::optional<std::int32_t> timeoutMs,
                                                   scripting::ExecutionContext& context, scripting::BuiltinResult& result,
                                                   std::string& pluginDisplayName) override;

    // Action runs, told to every connected plugin that accepted ActionRuns (any run thread; no list
    // mutex). It is the runner's observer from the start of StartRegisteredPlugins until Shutdown.
    std::uint32_t OnActionRunStarted(const config::TriggerContext& trigger) override;
    void OnActionRunFinished(std::uint32_t token, scripting::ActionRunOutcome outcome) override;

    // A script's command to the first connected plugin of that display name that accepts commands; waits
    // on the run's thread for the reply until the time-out (0 to 10,000 ms; 0 sends and goes on) or the
    // run's stop, which is tested at least every 50 ms.
    PluginCommandResult SendPluginCommand(std::u16string_view displayName, std::string_view messageUtf8,
                                          std::int32_t timeoutMs, std::stop_token stop = {});

    // A copy of the list, for inspection.
    std::vector<std::shared_ptr<ManagedPlugin>> Plugins() const;
    bool OwnershipRefreshNeeded() const noexcept { return ownershipRefreshNeeded_.load(); }
    bool ClaimsCheckNeeded() const noexcept { return claimsCheckNeeded_.load(); }

private:
    using PluginList = std::vector<std::shared_ptr<ManagedPlugin>>;

    bool IsNegotiatedAndConnected(const ManagedPlugin& plugin) const;
    void RecomputeOwnershipLocked();
    static bool IsEligible(const ManagedPlugin& plugin);
    bool Wants(const ManagedPlugin& plugin, const PresentationDemand& demand) const;
    std::shared_ptr<ManagedPlugin> FindLocked(std::string_view pluginIdUtf8) const;
    void ApplyExitDecision(ManagedPlugin& plugin, bool wasStartedOnRequest, const PresentationDemand& demand);
    void CloseChannelLocked(ManagedPlugin& plugin);
    // Waits for processes asked to exit, with one shared deadline.
    void AwaitExits(std::vector<std::shared_ptr<IPluginProcess>>& exiting);
    void StopWatchdog();
    void WatchdogLoop(std::stop_token stop);
    // Codes 5, 9 and 10 against the registered plugins (list mutex held).
    AddPluginResult FindClash(const ManagedPlugin& candidate, bool checkChannel) const;
    void SendStartupMessages(ManagedPlugin& plugin);
    // The catalogues of a plugin granted builtins, an engine or events, under one deadline; false when
    // the launch was asked to stop meanwhile.
    bool LoadCatalogues(ManagedPlugin& plugin, bool adoptIdentity, const std::stop_token& stop);
    void FailLaunch(ManagedPlugin& plugin, std::shared_ptr<IPluginProcess> process);
    bool WaitUntil(PluginClockPoint deadline, const std::function<bool()>& done, const std::function<bool()>& failed);
    std::vector<std::uint8_t> CurrentHintSettingsMessage();
    std::vector<std::uint8_t> CurrentTrailSettingsMessage();
    std::vector<std::uint8_t> CurrentLanguageMessage();
    void AcceptStylePage(ManagedPlugin& plugin, std::span<const std::uint8_t> payload);
    // A SettingsReply of a plugin granted SettingsExchange: kept when it is valid and answers the pending
    // request, else dropped (the exchange then ends by its time-out).
    static void OnSettingsReply(ManagedPlugin& plugin, std::span<const std::uint8_t> payload);
    // A CommandReply: the in-flight command's answer, or a late one told on the System stream.
    void OnCommandReply(ManagedPlugin& plugin, std::span<const std::uint8_t> payload);
    // With the command mutex held: the oldest queued command becomes the one in flight and is sent.
    static void SendNextCommandLocked(ManagedPlugin& plugin);
    // The plugin's process stopped: every command waiting for it ends with an empty reply.
    static void ReleaseCommands(ManagedPlugin& plugin);
    // A fired event within the plugin's rate goes to the shell as the plugin-event trigger's data.
    void OnEventFire(ManagedPlugin& plugin, std::span<const std::uint8_t> payload);
    // The sender of the plugin's script-extension messages (calls, engine runs, catalogue requests).
    static extension::PluginExtensionSession::Sender ExtensionSender(const std::shared_ptr<ManagedPlugin>& plugin);
    static void ForgetStyles(ManagedPlugin& plugin);
    // The plugin is found through the senders' table, and must be connected and granted Styles.
    std::shared_ptr<ManagedPlugin> FindStyledPlugin(std::string_view pluginIdUtf8) const;
    // The senders' view of the list: republished under the list mutex whenever the list changes.
    void PublishSenderTable();
    std::shared_ptr<const PluginList> SenderTable() const;
    std::shared_ptr<ManagedPlugin> FindForSending(std::string_view pluginIdUtf8) const;
    std::int64_t Ticks(PluginClockPoint at) const noexcept { return at.time_since_epoch().count(); }

    IPluginSupervisorHost& host_;
    IPluginLauncher& launcher_;
    IPluginClock& clock_;
    const WatchdogThread watchdogThread_;

    mutable std::mutex listMutex_;
    PluginList plugins_;
    // Set while the list holds the registrations start-up read: a persist that runs after Shutdown
    // emptied the list must not write an empty plugin list over the settings.
    bool listLoaded_ = false;
    PluginStoppedCallback pluginStopped_;

    std::mutex languageMutex_;
    std::string uiCulture_;

    mutable std::mutex ownershipMutex_;  // after listMutex_ when both are held
    std::shared_ptr<const OwnershipSnapshot> ownership_ = std::make_shared<const OwnershipSnapshot>();

    std::atomic<std::int64_t> catalogueWait_{kCatalogueWait.count()};  // milliseconds
    std::atomic<std::uint32_t> runTokens_{0};
    std::atomic<std::int64_t> settingsReplyWait_{kSettingsReplyWait.count()};  // milliseconds
    std::atomic<bool> ownershipRefreshNeeded_{false};
    std::atomic<bool> claimsCheckNeeded_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> shuttingDown_{false};

    mutable std::mutex senderTableMutex_;
    std::shared_ptr<const PluginList> senderTable_ = std::make_shared<const PluginList>();

    // The plugin whose catalogues a stoppable launch (the watchdog's) is loading: a stop ends its fetches
    // from the stopping thread, since a std::stop_callback doing it can hang under Wine.
    std::mutex catalogueLoadMutex_;
    ManagedPlugin* stoppableCatalogueLoad_ = nullptr;
    void EndStoppableCatalogueLoad();

    std::mutex watchdogMutex_;
    // Plain: a wait woken through the stop token can hang under Wine (see PluginChannelCore).
    std::condition_variable watchdogWake_;
    std::jthread watchdog_;  // last of the run-time members: its rounds reach the ones above
};

}  // namespace vn::app
