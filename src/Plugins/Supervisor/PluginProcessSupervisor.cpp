/*
 * Starts the registered plugin executables, shakes hands with each over its channel, passes
 * messages both ways and stops the processes at the end. The list mutex guards the list and the
 * launches made from it. Senders and the incoming message handler work without it, on a published
 * copy of the list, atomics and small mutexes of their own, because a launch can hold the list
 * mutex for seconds. A plugin counts as reachable only after negotiation, an answered ping and the
 * catalogue load. Role ownership is recomputed from the whole list, and the plugins whose roles
 * changed are told.
 */
#include "Plugins/Supervisor/PluginProcessSupervisor.h"

#include <algorithm>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Base/Text/Utf.h"
#include "Plugins/Presentation/PluginPresentationForwarder.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/Supervisor/PluginPaths.h"
#include "Plugins/Supervisor/PluginStartRules.h"
#include "Settings/Settings.h"

namespace vn::app {

using presentation::Bit;
using presentation::Capability;
using presentation::PresentationMessageType;

// The three references are kept, not owned. They must outlive this object, since the destructor
// still runs Shutdown, which reads the clock.
PluginProcessSupervisor::PluginProcessSupervisor(IPluginSupervisorHost& host, IPluginLauncher& launcher, IPluginClock& clock,
                                                 WatchdogThread watchdog)
    : host_(host), launcher_(launcher), clock_(clock), watchdogThread_(watchdog) {}

PluginProcessSupervisor::~PluginProcessSupervisor() {
    // The shell clears the provider before it shuts plugins down; one that did not must not leave
    // scripts a pointer to a supervisor that is gone.
    if (scripting::GetPluginBuiltinProvider() == this) scripting::SetPluginBuiltinProvider(nullptr);
    // After an earlier Shutdown this one finds an empty list, so it has no process left to stop.
    Shutdown();
}

// Shutdown calls the callback while it holds the list mutex, so the callback must not wait for
// another thread that needs that mutex.
void PluginProcessSupervisor::SetPluginStoppedCallback(PluginStoppedCallback callback) {
    std::lock_guard lock(listMutex_);
    pluginStopped_ = std::move(callback);
}

// The vector is a copy but the records are shared: a caller may keep one after it has left the
// list, and sees later changes to it.
std::vector<std::shared_ptr<PluginProcessSupervisor::ManagedPlugin>> PluginProcessSupervisor::Plugins() const {
    std::lock_guard lock(listMutex_);
    return plugins_;
}

// Works in two passes. The first builds the whole list under the mutex and picks the plugins the
// settings call for; the second launches those one after another, taking the mutex anew for each,
// so that other users of the list get a turn between two launches.
void PluginProcessSupervisor::StartRegisteredPlugins(const Progress& progress) {
    // Runs are told from now on (only while a connected plugin listens), and scripts compiled from now
    // on resolve plugin builtins here (Unavailable while a plugin starts).
    scripting::ProcessActionRunObserver().observer.store(this);
    scripting::SetPluginBuiltinProvider(this);
    bool persist = false;
    PluginList candidates;
    {
        std::lock_guard lock(listMutex_);
        plugins_.clear();
        const std::shared_ptr<const config::Settings> settings = host_.CurrentSettings();
        const std::u16string programFolder = host_.ExecutableDirectory();
        for (const config::PluginRegistration& registration : settings->plugins) {
            auto plugin = std::make_shared<ManagedPlugin>();
            plugin->registration = registration;
            plugin->allowEngineCallbacks.store(registration.allow_engine_callbacks);
            plugin->channel = launcher_.MakeChannel();
            // A registration written with an absolute path into the program's folder follows the
            // folder when the program is moved: it is stored relative to it from now on (one outside
            // the folder in its normal form).
            const std::u16string relative =
                MakePathRelativeTo(ResolvePluginExePath(registration.exe_path, programFolder), programFolder);
            // With the program in C:\App, "C:\App\plugins\a.exe" becomes "plugins\a.exe" and is
            // saved. A path registered as relative stays as written, even when its normal form
            // differs.
            if (relative != registration.exe_path && IsAbsoluteWindowsPath(registration.exe_path)) {
                plugin->registration.exe_path = relative;
                persist = true;
            }
            plugins_.push_back(std::move(plugin));
        }
        // From here a posted save may write the list. Before this, it would have replaced the
        // stored registrations with an incomplete one.
        listLoaded_ = true;
        // Published before the first launch, so that the lookups by id, which use only this table,
        // find the new records.
        PublishSenderTable();
        const PresentationDemand demand = ReadPresentationDemand(*settings);
        for (const std::shared_ptr<ManagedPlugin>& plugin : plugins_) {
            const config::PluginRegistration& registration = plugin->registration;
            if (!registration.enabled || registration.auto_disabled_due_to_failure || plugin->dormant) continue;
            if (Wants(*plugin, demand)) candidates.push_back(plugin);
        }
    }
    // The progress callback runs without the mutex. The list may change in that gap, which is why
    // the plugin is looked up and checked again once the mutex is held.
    for (const std::shared_ptr<ManagedPlugin>& plugin : candidates) {
        if (progress) progress(plugin->registration.display_name);
        std::lock_guard lock(listMutex_);
        if (std::find(plugins_.begin(), plugins_.end(), plugin) == plugins_.end()) continue;  // removed meanwhile
        // Disabled while an earlier plugin started: its disable found nothing running to stop.
        if (!IsEligible(*plugin)) continue;
        // A failed start does not hold up the others: it counts as the first failure and the
        // plugin is given a time for its next try.
        if (!LaunchAndAwaitHandshake(*plugin, kStartupHandshakeTimeout, false)) {
            plugin->consecutiveFailures = 1;
            plugin->restartAt = clock_.Now() + kFirstRetryDelay;
            continue;
        }
        // The accepted capabilities are remembered in the registration, and a save is asked for
        // only when they differ from the stored ones.
        const std::uint32_t granted = plugin->channel->AcceptedCapabilities();
        if (IsNegotiatedAndConnected(*plugin) && granted != plugin->registration.last_known_claims) {
            plugin->registration.last_known_claims = granted;
            persist = true;
        }
    }
    if (persist) SchedulePersistPluginRegistrations();
    RefreshOwnership();
    // Ends a loop left from an earlier start before a new thread takes its place. The loop starts
    // only after the launches above, so it does not compete with them.
    StopWatchdog();
    if (watchdogThread_ == WatchdogThread::Run) watchdog_ = std::jthread([this](std::stop_token stop) { WatchdogLoop(stop); });
    started_.store(true);
}

// Both tests are needed: the negotiated version can fall back to 0 while the connected flag is
// still set, because only StopPluginProcess clears that flag.
bool PluginProcessSupervisor::IsNegotiatedAndConnected(const ManagedPlugin& plugin) const {
    return plugin.connected.load() && plugin.channel && plugin.channel->NegotiatedVersion() != 0;
}

bool PluginProcessSupervisor::IsEligible(const ManagedPlugin& plugin) {
    return plugin.registration.enabled && !plugin.registration.auto_disabled_due_to_failure && !plugin.dormant;
}

// A preview or an explicit request counts as a reason to run besides what the settings demand.
// Eligibility is a separate question, which callers check through IsEligible.
bool PluginProcessSupervisor::Wants(const ManagedPlugin& plugin, const PresentationDemand& demand) const {
    return WantsToRun(plugin.registration, demand, plugin.previewTarget || plugin.startedOnRequest);
}

// The caller holds the list mutex. Null when no registration has the id.
std::shared_ptr<PluginProcessSupervisor::ManagedPlugin> PluginProcessSupervisor::FindLocked(std::string_view pluginIdUtf8) const {
    for (const std::shared_ptr<ManagedPlugin>& plugin : plugins_)
        if (plugin->registration.id == pluginIdUtf8) return plugin;
    return nullptr;
}

// Clearing the flag makes the next launch set the handlers and create the channel again.
void PluginProcessSupervisor::CloseChannelLocked(ManagedPlugin& plugin) {
    plugin.channel->Close();
    plugin.channelCreated = false;
}

// All processes share one deadline, so the total wait stays about kPoliteExitWait however many
// there are. If the first uses it all up, the others get 0 ms, which only checks whether they have
// ended. The result is ignored: in Shutdown, StopPluginProcess then terminates whatever is left.
void PluginProcessSupervisor::AwaitExits(std::vector<std::shared_ptr<IPluginProcess>>& exiting) {
    const PluginClockPoint deadline = clock_.Now() + kPoliteExitWait;
    for (std::shared_ptr<IPluginProcess>& process : exiting) {
        const auto left = std::max(std::chrono::milliseconds(0),
                                   std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_.Now()));
        (void)process->WaitForExit(left);
        process.reset();
    }
    exiting.clear();
}

// Success is tested first in each round, so a condition met during the last sleep still counts
// although the deadline has passed, and it also wins over a failure seen at the same moment. The
// wait can overrun the deadline by about one poll interval.
bool PluginProcessSupervisor::WaitUntil(PluginClockPoint deadline, const std::function<bool()>& done,
                                        const std::function<bool()>& failed) {
    for (;;) {
        if (done()) return true;
        if (clock_.Now() >= deadline || failed()) return false;
        clock_.Sleep(kPollInterval);
    }
}

// Goes through channel, process, version negotiation, ping, startup messages and catalogues, and
// marks the plugin connected only at the end. A failure before the process exists simply returns;
// each later one goes through FailLaunch, so that no half-started process stays behind.
bool PluginProcessSupervisor::LaunchAndAwaitHandshake(ManagedPlugin& plugin, std::chrono::milliseconds timeout,
                                                      bool adoptIdentity, std::stop_token stop) {
    // Left set from the previous process, this flag would make RecomputeOwnershipLocked treat the
    // new one as leaving and give it no roles.
    plugin.exitAnnounced.store(false);
    plugin.exitAnnouncedAt = {};
    // A catalogue belongs to one connection: the new process sends its own.
    ForgetStyles(plugin);
    // A channel that was only Reset after the last run is still created and keeps its handlers;
    // one that was closed is set up from the start.
    if (!plugin.channelCreated) {
        // A name that is not a plugin channel's, or the control channel's, is never opened: that
        // mapping carries passwords.
        if (!IsUsableChannelName(plugin.registration.channel_name)) return false;
        // Both handlers are in place before Create, so no message can arrive without one. They
        // refer to the record by plain reference, which holds because the record owns the channel.
        plugin.channel->SetMessageHandler(
            [this, &plugin](std::uint8_t kind, std::span<const std::uint8_t> payload) { DispatchPluginMessage(plugin, kind, payload); });
        plugin.channel->SetCapabilityChangeCallback(
            [this, &plugin](std::uint32_t oldBits, std::uint32_t newBits) { OnCapabilitiesChanged(plugin, oldBits, newBits); });
        if (!plugin.channel->Create(plugin.registration.channel_name)) return false;
        plugin.channelCreated = true;
    }
    const std::u16string executable = ResolvePluginExePath(plugin.registration.exe_path, host_.ExecutableDirectory());
    const std::uint16_t subsystem = launcher_.ReadPeSubsystem(executable);
    const std::u16string parameters = BuildConfigDirectoryArgument(ParentFolderOf(host_.EffectiveConfigPath()));
    // Only a GUI program gets a normal window. A console program starts hidden, and so does a file
    // that cannot be read as a PE image, since that is reported as 3, the console value.
    const PluginWindowShow show = subsystem == kWindowsGuiSubsystem ? PluginWindowShow::Normal : PluginWindowShow::Hidden;
    std::shared_ptr<IPluginProcess> process = launcher_.Start(executable, parameters, show);
    // There is no process to clean up, and the channel stays created for the next try.
    if (!process) return false;

    // One deadline covers both waits below, counted from after the start. With a time-out of 5,000
    // ms, a negotiation that takes 4,000 ms leaves 1,000 ms for the ping.
    const PluginClockPoint deadline = clock_.Now() + timeout;
    IPluginChannel& channel = *plugin.channel;
    // Checking the process as well ends the wait early when the program exits at once, instead of
    // sitting out the time-out.
    if (!WaitUntil(
            deadline, [&] { return channel.NegotiatedVersion() != 0; },
            [&] { return stop.stop_requested() || process->HasEnded(); })) {
        FailLaunch(plugin, std::move(process));
        return false;
    }
    // The counter runs on across launches, so a number stored from an earlier process's pong does
    // not equal the new one and cannot pass for its answer.
    plugin.lastPingSequence = ++plugin.pingCounter;
    plugin.lastPingAt = clock_.Now();
    channel.SendRaw(BuildPingMessage(plugin.lastPingSequence));
    // Negotiation alone does not show that the plugin handles messages, so the exact number has to
    // come back. The wait gives up when the channel loses its negotiated version.
    if (!WaitUntil(
            deadline, [&] { return plugin.lastPongSequence.load() == plugin.lastPingSequence; },
            [&] { return stop.stop_requested() || channel.NegotiatedVersion() == 0; })) {
        FailLaunch(plugin, std::move(process));
        return false;
    }
    // Sent while the connected flag is still clear: SendToPlugin and SetUiLanguage skip the plugin
    // until then, so their messages do not get ahead of these.
    SendStartupMessages(plugin);
    if (!LoadCatalogues(plugin, adoptIdentity, stop)) {
        FailLaunch(plugin, std::move(process));
        return false;
    }
    // Process and id are filled in before the connected flag goes up, because code that sees the
    // flag goes on to use the process.
    plugin.processId = process->Id();
    plugin.process = std::move(process);
    plugin.connected.store(true);
    plugin.missedHeartbeats.store(0);
    plugin.connectedAt = clock_.Now();
    // The flag in the record ties one increment to one decrement in StopPluginProcess, so that the
    // shared count of listeners stays right over restarts.
    if ((channel.AcceptedCapabilities() & Bit(Capability::ActionRuns)) != 0 && !plugin.countedAsListener) {
        scripting::ProcessActionRunObserver().subscribers.fetch_add(1);
        plugin.countedAsListener = true;
    }
    return true;
}

// Returns false only when a stop was requested. A catalogue that does not arrive in time does not
// fail the launch here, and a plugin with none of the three script capabilities has nothing to
// load.
bool PluginProcessSupervisor::LoadCatalogues(ManagedPlugin& plugin, bool adoptIdentity, const std::stop_token& stop) {
    plugin.catalogueRefused.store(false);
    const std::uint32_t granted = plugin.channel->AcceptedCapabilities();
    const std::uint32_t scripting = Bit(Capability::ScriptBuiltins) | Bit(Capability::ScriptEngine) | Bit(Capability::Events);
    if ((granted & scripting) == 0) return true;
    // A launch asked to stop (the program exits) must not sit out the catalogues' deadline: ending this
    // connection's fetches is what a stop does to them anyway. The stopper ends them (StopWatchdog);
    // a stop that came before this load was registered is seen right after.
    const bool stoppable = stop.stop_possible();
    if (stoppable) {
        std::lock_guard lock(catalogueLoadMutex_);
        stoppableCatalogueLoad_ = &plugin;
    }
    if (stop.stop_requested()) EndStoppableCatalogueLoad();
    // Reads the real steady clock, not the injected one, so a test's own clock does not move this
    // deadline. Both loads share it: what the first uses up is missing for the second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(catalogueWait_.load());
    LoadExtensionCatalog(plugin, adoptIdentity, deadline);
    if ((granted & Bit(Capability::Events)) != 0) LoadEventCatalog(plugin, deadline);
    if (stoppable) {
        // Taken back under the mutex, so that a later stop does not cut the catalogues of a plugin
        // that is already running.
        std::lock_guard lock(catalogueLoadMutex_);
        stoppableCatalogueLoad_ = nullptr;
    }
    return !stop.stop_requested();
}

// The mutex keeps the registered load from being taken back halfway through. LoadCatalogues calls
// this too and must not hold the mutex then. Does nothing when no load is registered.
void PluginProcessSupervisor::EndStoppableCatalogueLoad() {
    std::lock_guard lock(catalogueLoadMutex_);
    if (stoppableCatalogueLoad_ == nullptr) return;
    stoppableCatalogueLoad_->extension.Disconnect();
    stoppableCatalogueLoad_->events.Reset();
}

// The language goes out without a capability bit and is left out until a culture has been set. The
// other three are sent under the capability they belong to and use the settings as they are now.
void PluginProcessSupervisor::SendStartupMessages(ManagedPlugin& plugin) {
    IPluginChannel& channel = *plugin.channel;
    if (std::vector<std::uint8_t> language = CurrentLanguageMessage(); !language.empty()) channel.SendRaw(std::move(language));
    channel.Send(Bit(Capability::Hints), CurrentHintSettingsMessage());
    channel.Send(Bit(Capability::Trail), CurrentTrailSettingsMessage());
    channel.Send(Bit(Capability::Styles), BuildSelectedStyleMessage(plugin));
}

// Needs none of StopPluginProcess's bookkeeping, as the connected flag was not yet set. The
// channel is reused only if the process has really ended; otherwise the old process could still be
// working on it.
void PluginProcessSupervisor::FailLaunch(ManagedPlugin& plugin, std::shared_ptr<IPluginProcess> process) {
    process->Terminate();
    const bool ended = process->WaitForExit(kKillWait);
    process.reset();
    if (ended) {
        plugin.channel->Reset();
    } else {
        // Something still holds the objects: the next launch makes them anew.
        plugin.channel->Close();
        plugin.channelCreated = false;
    }
}

// The polite half of a stop: asks the plugin to exit and hands back its process to wait for, or
// null when there is nobody to ask. The record still counts as connected, so StopPluginProcess has
// to follow.
std::shared_ptr<IPluginProcess> PluginProcessSupervisor::RequestPluginExit(ManagedPlugin& plugin) {
    if (!plugin.connected.load() || !plugin.process || plugin.channel->NegotiatedVersion() == 0) return nullptr;
    plugin.channel->SendRaw(BuildShutdownMessage());
    return plugin.process;
}

// The final half of a stop, also used after a polite exit. The connected flag makes a second call
// do nothing. Shutdown calls it with the list mutex held.
void PluginProcessSupervisor::StopPluginProcess(ManagedPlugin& plugin) {
    if (!plugin.connected.load()) return;
    bool ended = true;
    if (plugin.process) {
        plugin.process->Terminate();
        ended = plugin.process->WaitForExit(kKillWait);
        plugin.process.reset();
    }
    plugin.processId = 0;
    // Cleared before the waiting commands and calls are ended below, so that SendToPlugin and the
    // style lookups already refuse the plugin by then.
    plugin.connected.store(false);
    plugin.lastPingSequence = 0;
    plugin.missedHeartbeats.store(0);
    plugin.exitAnnounced.store(false);
    plugin.exitAnnouncedAt = {};
    // Ownership messages go out only on a difference. If the old value stayed, a new process given
    // the same roles would not be told about them.
    plugin.ownedRoles.store(0);
    ForgetStyles(plugin);
    // Every command and call still waiting for it ends (a command with an empty reply, a call as
    // disconnected); its catalogues belong to this connection.
    ReleaseCommands(plugin);
    plugin.extension.Disconnect();
    plugin.events.Reset();
    if (plugin.countedAsListener) {
        scripting::ProcessActionRunObserver().subscribers.fetch_sub(1);
        plugin.countedAsListener = false;
    }
    // Only flagged: other plugins may now take over the roles, and working that out needs the
    // whole list.
    ownershipRefreshNeeded_.store(true);
    if (ended) {
        plugin.channel->Reset();
    } else {
        plugin.channel->Close();
        plugin.channelCreated = false;
    }
    // Comes last, when the record is already in its stopped state and the channel has been reset
    // or closed.
    if (pluginStopped_) pluginStopped_(plugin.registration.id);
}

void PluginProcessSupervisor::Shutdown() {
    // No run reaches this supervisor once this returns.
    scripting::DetachActionRunObserver(this);
    // The watchdog is stopped before the list mutex is taken; waiting for it with the mutex held
    // would hang if its loop needed the mutex to finish.
    shuttingDown_.store(true);
    started_.store(false);
    StopWatchdog();
    std::vector<std::shared_ptr<IPluginProcess>> exiting;
    {
        // Every plugin is asked first and the wait comes afterwards, so they all shut down during
        // the same period. The mutex is free during that wait.
        std::lock_guard lock(listMutex_);
        for (const std::shared_ptr<ManagedPlugin>& plugin : plugins_)
            if (std::shared_ptr<IPluginProcess> process = RequestPluginExit(*plugin)) exiting.push_back(std::move(process));
    }
    AwaitExits(exiting);
    // Second pass: terminates what did not leave by itself. The extra Close reaches plugins that
    // were not connected, which StopPluginProcess skips; a channel that it closed itself is closed
    // twice.
    std::lock_guard lock(listMutex_);
    for (const std::shared_ptr<ManagedPlugin>& plugin : plugins_) {
        StopPluginProcess(*plugin);
        plugin->channel->Close();
        plugin->channelCreated = false;
    }
    plugins_.clear();
    // A save that is still posted to the main thread sees this and returns. Otherwise it would
    // store the list just emptied and lose all registrations.
    listLoaded_ = false;
    PublishSenderTable();
}

// Must not wait for the list mutex: StartRegisteredPlugins holds it while the launch waits for the
// pong that is stored here. Work that needs the list is only flagged. Payloads come from another
// process, so the sizes are checked before reading.
void PluginProcessSupervisor::DispatchPluginMessage(ManagedPlugin& plugin, std::uint8_t kind, std::span<const std::uint8_t> payload) {
    switch (static_cast<PresentationMessageType>(kind)) {
    case PresentationMessageType::Pong:
        if (payload.size() == 4) plugin.lastPongSequence.store(ReadU32(payload, 0));
        return;
    case PresentationMessageType::HintSettingsRequest:
        plugin.channel->Send(Bit(Capability::Hints), CurrentHintSettingsMessage());
        return;
    case PresentationMessageType::TrailSettingsRequest:
        plugin.channel->Send(Bit(Capability::Trail), CurrentTrailSettingsMessage());
        return;
    // An answer counts only while a wait is open and only with that wait's number, so a late reply
    // to a wait that timed out is dropped. 0 stands for no open wait.
    case PresentationMessageType::PresentationSyncReply: {
        if (payload.size() != 4) return;
        ManagedPlugin::PresentationSyncState& sync = plugin.sync;
        {
            std::lock_guard lock(sync.mutex);
            if (sync.pending == 0 || sync.pending != ReadU32(payload, 0)) return;
            sync.answered = true;
        }
        sync.answeredChanged.notify_all();
        return;
    }
    case PresentationMessageType::SettingsReply:
        if ((plugin.channel->AcceptedCapabilities() & Bit(Capability::SettingsExchange)) != 0) OnSettingsReply(plugin, payload);
        return;
    case PresentationMessageType::CommandReply:
        OnCommandReply(plugin, payload);
        return;
    case PresentationMessageType::ExtensionCatalogReply:
        plugin.extension.OnCatalogPage(payload);
        return;
    case PresentationMessageType::CallResult:
        plugin.extension.OnCallResult(payload);
        return;
    case PresentationMessageType::CallText:
        plugin.extension.OnCallText(payload);
        return;
    case PresentationMessageType::CallbackRequest:
        // Answers to refused call-backs go out at once, under the same gate as the calls.
        plugin.extension.OnCallbackRequest(payload, [&plugin](std::vector<std::uint8_t> message) {
            return SendExtensionMessage(*plugin.channel, std::move(message));
        });
        return;
    case PresentationMessageType::EventCatalogReply:
        plugin.events.OnEventPage(payload);
        return;
    case PresentationMessageType::EventFire:
        OnEventFire(plugin, payload);
        return;
    case PresentationMessageType::StyleCatalogPage:
        if ((plugin.channel->AcceptedCapabilities() & Bit(Capability::Styles)) != 0) AcceptStylePage(plugin, payload);
        return;
    // Notes the roles held and whether they were gained less than 2 s before: gained at 10.0 s, a
    // notice at 11.5 s counts as soon, one at 12.0 s does not. These values are stored before the
    // flag, so whoever sees the flag finds them filled in. The refresh then takes the roles away,
    // as a leaving plugin is no longer eligible.
    case PresentationMessageType::ExitNotice: {
        if (!payload.empty()) return;
        const std::int64_t gainedAt = plugin.rolesGainedAt.load();
        const std::int64_t now = Ticks(clock_.Now());
        const auto soon = std::chrono::duration_cast<PluginClockPoint::duration>(std::chrono::milliseconds(2000)).count();
        plugin.rolesAtExit.store(plugin.ownedRoles.load());
        plugin.exitedSoonAfterGainingRoles.store(gainedAt != 0 && now - gainedAt < soon);
        plugin.exitAnnounced.store(true);
        ownershipRefreshNeeded_.store(true);
        return;
    }
    default:
        // Anything else a plugin may not send is dropped.
        return;
    }
}

// Runs as a channel callback, so ownership and claims are only flagged. Settings go out just for
// bits that are new: from Hints alone to Hints and Trail, only the trail settings are sent.
void PluginProcessSupervisor::OnCapabilitiesChanged(ManagedPlugin& plugin, std::uint32_t oldBits, std::uint32_t newBits) {
    ownershipRefreshNeeded_.store(true);
    claimsCheckNeeded_.store(true);
    auto gained = [&](Capability bit) { return (newBits & Bit(bit)) != 0 && (oldBits & Bit(bit)) == 0; };
    if (gained(Capability::Hints)) plugin.channel->Send(Bit(Capability::Hints), CurrentHintSettingsMessage());
    if (gained(Capability::Trail)) plugin.channel->Send(Bit(Capability::Trail), CurrentTrailSettingsMessage());
}

std::vector<std::uint8_t> PluginProcessSupervisor::CurrentHintSettingsMessage() {
    const std::shared_ptr<const config::Settings> settings = host_.CurrentSettings();
    return BuildHintSettingsMessage(static_cast<std::int32_t>(settings->hint_window.min_points_before_show),
                                    static_cast<std::int32_t>(settings->hint_window.show_delay_ms));
}

std::vector<std::uint8_t> PluginProcessSupervisor::CurrentTrailSettingsMessage() {
    return BuildTrailSettingsMessage(host_.CurrentSettings()->gesture_trail.max_visible_length_px);
}

// Empty until SetUiLanguage has stored a name, which SendStartupMessages takes as nothing to send.
std::vector<std::uint8_t> PluginProcessSupervisor::CurrentLanguageMessage() {
    std::lock_guard lock(languageMutex_);
    if (uiCulture_.empty()) return {};
    return BuildLanguageMessage(std::u16string(uiCulture_.begin(), uiCulture_.end()));
}

// Stores the name for plugins that start later and sends it to those connected now. An unsendable
// name or the current one changes nothing. The language mutex is released before sending.
void PluginProcessSupervisor::SetUiLanguage(std::u16string_view cultureName) {
    if (!IsSendableCultureName(cultureName)) return;
    std::vector<std::uint8_t> message;
    {
        std::lock_guard lock(languageMutex_);
        // Takes one byte for each UTF-16 unit, which is right only because the check above limits
        // what gets here.
        const std::string ascii(cultureName.begin(), cultureName.end());
        if (ascii == uiCulture_) return;
        uiCulture_ = ascii;
        message = BuildLanguageMessage(cultureName);
    }
    // The table is held for the loop: a range over *SenderTable() would keep only the list, which a
    // publication on another thread may free meanwhile.
    const std::shared_ptr<const PluginList> table = SenderTable();
    for (const std::shared_ptr<ManagedPlugin>& plugin : *table)
        if (IsNegotiatedAndConnected(*plugin)) plugin->channel->SendRaw(message);
}

// The caller holds the list mutex. To be called after each change in which records the list holds;
// a change inside a record needs no new table, as the records are shared.
void PluginProcessSupervisor::PublishSenderTable() {
    auto table = std::make_shared<const PluginList>(plugins_);
    std::lock_guard lock(senderTableMutex_);
    senderTable_ = std::move(table);
}

// The returned pointer keeps that table and its records alive, even if a newer one is published
// meanwhile.
std::shared_ptr<const PluginProcessSupervisor::PluginList> PluginProcessSupervisor::SenderTable() const {
    std::lock_guard lock(senderTableMutex_);
    return senderTable_;
}

// The counterpart of FindLocked for senders. It reads the id without the list mutex, so the id of
// a published record must not change.
std::shared_ptr<PluginProcessSupervisor::ManagedPlugin> PluginProcessSupervisor::FindForSending(std::string_view pluginIdUtf8) const {
    const std::shared_ptr<const PluginList> table = SenderTable();
    for (const std::shared_ptr<ManagedPlugin>& plugin : *table)
        if (plugin->registration.id == pluginIdUtf8) return plugin;
    return nullptr;
}

// True means the message was handed to the channel, not that the plugin has received it.
bool PluginProcessSupervisor::SendToPlugin(std::string_view pluginIdUtf8, std::uint32_t bit, std::vector<std::uint8_t> message) {
    const std::shared_ptr<ManagedPlugin> plugin = FindForSending(pluginIdUtf8);
    if (!plugin || !IsNegotiatedAndConnected(*plugin)) return false;
    plugin->channel->Send(bit, std::move(message));
    return true;
}

// Sends a numbered marker and waits until the plugin returns the number. It goes out under Trail
// if that is accepted, else under Hints; with neither there is nothing to wait for and the result
// is false.
bool PluginProcessSupervisor::WaitForPresentationSync(std::string_view pluginIdUtf8, std::chrono::milliseconds timeout) {
    const std::shared_ptr<ManagedPlugin> plugin = FindForSending(pluginIdUtf8);
    if (!plugin || !IsNegotiatedAndConnected(*plugin)) return false;
    const std::uint32_t granted = plugin->channel->AcceptedCapabilities();
    std::uint32_t gate = 0;
    if ((granted & Bit(Capability::Trail)) != 0) gate = Bit(Capability::Trail);
    else if ((granted & Bit(Capability::Hints)) != 0) gate = Bit(Capability::Hints);
    else return false;

    ManagedPlugin::PresentationSyncState& sync = plugin->sync;
    // One wait at a time for each plugin, since the state has room for a single pending number.
    std::lock_guard call(sync.call);
    std::uint32_t sequence = 0;
    {
        std::lock_guard lock(sync.mutex);
        // Skips 0 when the counter wraps, so 4,294,967,295 is followed by 1; as a pending number,
        // 0 would mean that nobody is waiting.
        if (++sync.counter == 0) ++sync.counter;
        // Set before the marker is sent, so that even an immediate answer finds its number.
        sequence = sync.pending = sync.counter;
        sync.answered = false;
    }
    plugin->channel->Send(gate, BuildPresentationSyncMessage(sequence));
    std::unique_lock lock(sync.mutex);
    // With a time-out of zero or less it does not wait and reports only an answer that is already
    // there.
    if (timeout > std::chrono::milliseconds::zero())
        sync.answeredChanged.wait_for(lock, timeout, [&] { return sync.answered; });
    const bool answered = sync.answered;
    // Closes the wait, so that DispatchPluginMessage drops an answer that comes later.
    sync.pending = 0;
    sync.answered = false;
    return answered;
}

// Checks only the connected flag and leaves the question of support to the channel, whose answer
// is returned.
bool PluginProcessSupervisor::SendToPluginIfSupported(std::string_view pluginIdUtf8, std::vector<std::uint8_t> message) {
    const std::shared_ptr<ManagedPlugin> plugin = FindForSending(pluginIdUtf8);
    if (!plugin || !plugin->connected.load()) return false;
    return plugin->channel->SendIfSupported(Bit(Capability::Hints), std::move(message));
}

// Goes to the channel of every listed plugin without asking whether it is connected; each gets its
// own copy of the message.
void PluginProcessSupervisor::BroadcastMessage(std::uint32_t bit, const std::vector<std::uint8_t>& message) {
    const std::shared_ptr<const PluginList> table = SenderTable();
    for (const std::shared_ptr<ManagedPlugin>& plugin : *table) plugin->channel->Send(bit, message);
}

std::vector<std::uint8_t> PluginProcessSupervisor::BuildSelectedStyleMessage(const ManagedPlugin& plugin) {
    return BuildSelectedStyleMessageFor(host_.CurrentSettings()->RendererStyleFor(plugin.registration.id));
}

// Walks the list itself, so unlike SendToPlugin it waits while a launch holds the list mutex.
void PluginProcessSupervisor::SendSelectedStyles() {
    std::lock_guard lock(listMutex_);
    for (const std::shared_ptr<ManagedPlugin>& plugin : plugins_)
        if (IsNegotiatedAndConnected(*plugin)) plugin->channel->Send(Bit(Capability::Styles), BuildSelectedStyleMessage(*plugin));
}

// A configuration window's request that changed a registration is answered only after this: a commit
// right after the answer takes the plugins from the running settings, and would otherwise write (and
// apply) the list without the change. The main thread runs its calls in order, so an empty call behind
// the posted save is enough.
void PluginProcessSupervisor::AwaitPersistedRegistrations() { (void)host_.InvokeOnMainThread([] {}, kPersistWait); }

void PluginProcessSupervisor::SchedulePersistPluginRegistrations() {
    (void)host_.PostToMainThread([this] {
        // The registrations are collected when the call runs, not when it is posted, so several
        // changes in a row are saved in their latest state. The mutex is released before the host
        // is called, so the host's work does not run under it.
        std::vector<config::PluginRegistration> registrations;
        {
            std::lock_guard lock(listMutex_);
            if (!listLoaded_) return;
            for (const std::shared_ptr<ManagedPlugin>& plugin : plugins_) registrations.push_back(plugin->registration);
        }
        host_.SavePluginRegistrations(std::move(registrations));
    });
}


// The caller holds the list mutex. Computes who owns each role, publishes the result, then tells
// the connected plugins whose roles differ from what they were last told.
void PluginProcessSupervisor::RecomputeOwnershipLocked() {
    // Cleared before the state is read: a change that comes in during the computation sets it
    // again and is not lost.
    ownershipRefreshNeeded_.store(false);
    std::vector<OwnershipPluginEntry> entries;
    entries.reserve(plugins_.size());
    for (const std::shared_ptr<ManagedPlugin>& plugin : plugins_) {
        const config::PluginRegistration& registration = plugin->registration;
        // The entries stay in list order, since the loop below pairs them with the plugins by
        // index. A plugin that announced its exit is passed as not eligible although it may still
        // be connected.
        entries.push_back({registration.id, IsEligible(*plugin) && !plugin->exitAnnounced.load(),
                           IsNegotiatedAndConnected(*plugin), plugin->channel ? plugin->channel->AcceptedCapabilities() : 0,
                           !registration.enabled});
    }
    auto snapshot = std::make_shared<const OwnershipSnapshot>(ComputeOwnership(*host_.CurrentSettings(), entries));
    {
        // The snapshot is not changed after this and has its own mutex, so GetRoleOwner does not
        // wait for the list mutex.
        std::lock_guard lock(ownershipMutex_);
        ownership_ = snapshot;
    }
    const PluginClockPoint now = clock_.Now();
    for (std::size_t i = 0; i < plugins_.size(); ++i) {
        ManagedPlugin& plugin = *plugins_[i];
        if (!entries[i].connected) {
            // A plugin that is away holds nothing, so its roles count as newly gained when it
            // comes back.
            plugin.ownedRoles.store(0);
            continue;
        }
        const std::uint32_t roles = snapshot->RolesOf(entries[i]);
        const std::uint32_t owned = plugin.ownedRoles.load();
        if (roles == owned) continue;
        // Only an added role restarts the time that ExitNotice looks at. From 1 to 3, 3 & ~1 is 2,
        // so it is set; from 3 to 1 the result is 0 and only the message goes out.
        if ((roles & ~owned) != 0) plugin.rolesGainedAt.store(Ticks(now));
        plugin.channel->SendRaw(BuildRolesMessage(roles));
        plugin.ownedRoles.store(roles);
    }
}

void PluginProcessSupervisor::RefreshOwnership() {
    std::lock_guard lock(listMutex_);
    RecomputeOwnershipLocked();
}

RoleOwner PluginProcessSupervisor::GetRoleOwner(PresentationRole role) const {
    std::shared_ptr<const OwnershipSnapshot> snapshot;
    {
        std::lock_guard lock(ownershipMutex_);
        snapshot = ownership_;
    }
    return snapshot->Owner(static_cast<std::uint32_t>(role));
}

// Pages are collected under the style mutex, which is released before anything is printed. Only
// invalid and refused pages are reported, at most about one line a second for each plugin; 0 as
// the last time means that none was printed yet.
void PluginProcessSupervisor::AcceptStylePage(ManagedPlugin& plugin, std::span<const std::uint8_t> payload) {
    StylePageOutcome outcome;
    {
        std::lock_guard lock(plugin.styleMutex);
        outcome = plugin.styles.Accept(payload);
    }
    if (outcome != StylePageOutcome::InvalidPage && outcome != StylePageOutcome::Refused) return;
    // Every bad page would print a line: a plugin sending them in a loop would flood the log.
    const std::int64_t now = Ticks(clock_.Now());
    const std::int64_t last = plugin.lastStyleRefusalAt.load();
    const auto second = std::chrono::duration_cast<PluginClockPoint::duration>(std::chrono::seconds(1)).count();
    if (last != 0 && now - last < second) return;
    plugin.lastStyleRefusalAt.store(now);
    const std::string_view problem = StylePageProblemText(outcome);
    base::PrintSystemLine(base::FormatMessageText(base::LoadLocalizedString(base::StringId::PluginStyleListRefused, 1024),
                                                  {plugin.registration.display_name, base::Utf8ToUtf16(problem)}));
}

extension::PluginExtensionSession::Sender PluginProcessSupervisor::ExtensionSender(
    const std::shared_ptr<ManagedPlugin>& plugin) {
    // The callable keeps the plugin's record, and so its channel, alive while a call holds it.
    return [plugin](std::vector<std::uint8_t> message) { return SendExtensionMessage(*plugin->channel, std::move(message)); };
}

// A payload that yields no event is dropped. The values are converted here, and the host then runs
// the trigger on the main thread.
void PluginProcessSupervisor::OnEventFire(ManagedPlugin& plugin, std::span<const std::uint8_t> payload) {
    const auto nowMs = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now().time_since_epoch()).count());
    std::optional<extension::PluginFiredEvent> fired = plugin.events.TakeFiredEvent(payload, nowMs);
    if (!fired) return;
    std::vector<config::PluginEventValue> values;
    for (extension::WireValue& wire : fired->values) {
        config::PluginEventValue value;
        // The cast keeps the number, so the wire types and the settings' types must be numbered
        // alike. The value fields are copied whatever the type is.
        value.type = static_cast<config::PluginEventValue::Type>(wire.type);
        value.bool_value = wire.boolValue;
        value.integer_value = wire.integerValue;
        value.real_value = wire.realValue;
        value.text_value = base::Utf8ToUtf16(wire.text);
        value.window_value = reinterpret_cast<config::WindowHandle>(static_cast<std::uintptr_t>(wire.window));
        values.push_back(std::move(value));
    }
    host_.PostPluginEvent(std::move(fired->sourcePrefix), std::move(fired->eventKey), std::move(values));
}

void PluginProcessSupervisor::ForgetStyles(ManagedPlugin& plugin) {
    std::lock_guard lock(plugin.styleMutex);
    plugin.styles.Reset();
}

// Null unless the plugin is connected and has accepted Styles. The returned pointer keeps the
// record alive while the caller locks its style mutex.
std::shared_ptr<PluginProcessSupervisor::ManagedPlugin> PluginProcessSupervisor::FindStyledPlugin(
    std::string_view pluginIdUtf8) const {
    std::shared_ptr<ManagedPlugin> plugin = FindForSending(pluginIdUtf8);
    if (!plugin || !IsNegotiatedAndConnected(*plugin)) return nullptr;
    if ((plugin->channel->AcceptedCapabilities() & Bit(Capability::Styles)) == 0) return nullptr;
    return plugin;
}

// A list that is still arriving is reported as none, so a caller does not see part of it. The
// result is a copy that later pages do not change.
std::optional<std::vector<PluginStyleEntry>> PluginProcessSupervisor::GetStyleCatalog(std::string_view pluginIdUtf8) const {
    const std::shared_ptr<ManagedPlugin> plugin = FindStyledPlugin(pluginIdUtf8);
    if (!plugin) return std::nullopt;
    std::lock_guard lock(plugin->styleMutex);
    if (!plugin->styles.Complete()) return std::nullopt;
    return plugin->styles.Kept();
}

// 0 means no choice: the plugin is unreachable, has no style support or has not sent its whole
// list yet.
std::int32_t PluginProcessSupervisor::PickShuffleStyle(std::string_view pluginIdUtf8, std::span<const std::int32_t> allowed,
                                                       std::int32_t currentId, std::uint32_t random) {
    const std::shared_ptr<ManagedPlugin> plugin = FindStyledPlugin(pluginIdUtf8);
    if (!plugin) return 0;
    std::lock_guard lock(plugin->styleMutex);
    if (!plugin->styles.Complete()) return 0;
    // The qualified name is needed: the bare one would find this method, which hides the free
    // function.
    return vn::app::PickShuffleStyle(plugin->styles.Kept(), allowed, currentId, random);
}

std::shared_ptr<IPresentationForwarder> PluginProcessSupervisor::MakeForwarder(const std::string& pluginIdUtf8) {
    return std::make_shared<PluginPresentationForwarder>(*this, pluginIdUtf8);
}

// At most one id is the preview target: marking it clears the flag on the others, and an empty id
// clears them all. This starts and stops nothing itself; Wants reads the flag.
void PluginProcessSupervisor::SetPreviewPlugin(std::string_view pluginIdUtf8) {
    std::lock_guard lock(listMutex_);
    for (const std::shared_ptr<ManagedPlugin>& plugin : plugins_)
        plugin->previewTarget = !pluginIdUtf8.empty() && plugin->registration.id == pluginIdUtf8;
}

}  // namespace vn::app
