// The supervisor's watchdog: twice a second it starts the plugins that should run and are due, asks the
// ones no longer wanted to exit, checks each connected plugin's heartbeat every 5 s, restarts a plugin
// that stopped answering or died, handles a plugin's own exit announcement and keeps each registration's
// claims current. A launch that fails three times in a row disables the plugin until the user re-arms it.
#include <algorithm>

#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"
#include "Settings/Settings.h"

namespace vn::app {

using presentation::Bit;
using presentation::Capability;

// Does nothing when the thread was never started or has already been joined, so a repeated call is
// harmless. The stop request comes before the wake-up, because the loop's wait predicate looks
// only at the stop token.
void PluginProcessSupervisor::StopWatchdog() {
    if (!watchdog_.joinable()) return;
    watchdog_.request_stop();
    EndStoppableCatalogueLoad();
    {
        // With the mutex held, the notification cannot fall between the loop's predicate check and
        // its sleep. A wake-up lost there would hold the join back for up to a whole round.
        std::lock_guard lock(watchdogMutex_);
        watchdogWake_.notify_all();
    }
    // Joined after the lock is released: the loop must take the mutex again to leave its wait.
    watchdog_.join();
}

void PluginProcessSupervisor::WatchdogLoop(std::stop_token stop) {
    for (;;) {
        {
            std::unique_lock lock(watchdogMutex_);
            // Only a stop request cuts the wait short; StopWatchdog signals under this lock after it.
            (void)watchdogWake_.wait_for(lock, kWatchdogRound, [&stop] { return stop.stop_requested(); });
        }
        if (stop.stop_requested()) return;
        RunWatchdogRound(stop);
    }
}

// Settles what follows a plugin's own exit, once its process is stopped and with listMutex_ held
// by the caller. It ends in one of three ways: the plugin goes dormant, its channel is closed
// because nothing needs it, or it is made due for an immediate relaunch. The caller passes the old
// startedOnRequest because the field is already cleared by then.
void PluginProcessSupervisor::ApplyExitDecision(ManagedPlugin& plugin, bool wasStartedOnRequest, const PresentationDemand& demand) {
    const config::PluginRegistration& registration = plugin.registration;
    const bool scripts = !registration.builtin_prefix.empty() || !registration.engine_key.empty();
    const std::uint32_t claims = registration.last_known_claims;
    if (scripts || (claims & (Bit(Capability::Events) | Bit(Capability::ActionRuns))) != 0 ||
        (claims & kPresentationCapabilities) == 0) {
        plugin.dormant = true;
        return;
    }
    // The empty check keeps an unset renderer from matching a registration by accident.
    const bool needed = demand.rendererNeeded && !demand.rendererPluginId.empty() && demand.rendererPluginId == registration.id;
    if (!needed && !plugin.previewTarget) {
        CloseChannelLocked(plugin);
        plugin.restartAt = {};
        return;
    }
    // A plugin that left while it drew nothing, or just after it was handed a role, is given another go;
    // one that drew for a while and then left on its own is not forced back.
    if (wasStartedOnRequest || plugin.rolesAtExit.load() == 0 || plugin.exitedSoonAfterGainingRoles.load()) {
        // A default time point makes the plugin due at once: the next round finds now >= restartAt
        // and launches it.
        plugin.restartAt = {};
    } else {
        plugin.dormant = true;
    }
}

// Works in phases so that listMutex_ is never held across a slow wait: decide under the lock, wait
// for exits and launch without it, then take it again and recheck, since the list and the settings
// may have changed meanwhile. The checks on each plugin run in a fixed order, and the first that
// applies ends its turn for the round.
void PluginProcessSupervisor::RunWatchdogRound(std::stop_token stop) {
    bool persist = false;
    PluginList stopList;
    std::vector<std::shared_ptr<IPluginProcess>> exiting;
    PluginList restartList;
    {
        std::lock_guard lock(listMutex_);
        const PluginClockPoint now = clock_.Now();
        const PresentationDemand demand = ReadPresentationDemand(*host_.CurrentSettings());
        // Reading and clearing in one step means a request raised during this round is kept for
        // the next one.
        const bool checkClaims = claimsCheckNeeded_.exchange(false);
        for (const std::shared_ptr<ManagedPlugin>& plugin : plugins_) {
            ManagedPlugin& p = *plugin;
            const bool connected = p.connected.load();
            if (!IsEligible(p)) {
                // The operation that made it ineligible stops it; one that found it not yet running (a
                // disable during a launch) left it to run unwatched, so it is asked to exit here.
                if (connected && !p.restartPending) {
                    if (std::shared_ptr<IPluginProcess> process = RequestPluginExit(p)) exiting.push_back(std::move(process));
                    stopList.push_back(plugin);
                }
                continue;
            }
            // Accepted capabilities are compared only once a version is negotiated, and saving is
            // asked for only when they differ from the stored claims.
            if (checkClaims && IsNegotiatedAndConnected(p) && p.channel->AcceptedCapabilities() != p.registration.last_known_claims) {
                p.registration.last_known_claims = p.channel->AcceptedCapabilities();
                persist = true;
            }
            if (connected && p.exitAnnounced.load()) {
                // The grace period runs from the round that first notices the announcement; a
                // default time point means it has not been stamped yet. A process that ends sooner
                // is handled without waiting out the grace.
                if (p.exitAnnouncedAt == PluginClockPoint{}) p.exitAnnouncedAt = now;
                const bool running = p.process && !p.process->HasEnded();
                if (running && now - p.exitAnnouncedAt < kExitAnnouncementGrace) continue;
                const bool wasStartedOnRequest = p.startedOnRequest;
                StopPluginProcess(p);
                p.startedOnRequest = false;
                ApplyExitDecision(p, wasStartedOnRequest, demand);
                continue;
            }
            if (!Wants(p, demand)) {
                if (connected) {
                    if (std::shared_ptr<IPluginProcess> process = RequestPluginExit(p)) exiting.push_back(std::move(process));
                    stopList.push_back(plugin);
                } else if (p.channelCreated) {
                    // No process is connected here, so the channel can go at once. Clearing
                    // restartAt drops any leftover retry delay, and the plugin starts promptly if
                    // it is wanted again.
                    CloseChannelLocked(p);
                    p.restartAt = {};
                }
                continue;
            }
            if (!connected) {
                if (now >= p.restartAt) {
                    // Marked under the lock, before the launch that happens without it; the mark
                    // is removed after the launches.
                    p.restartPending = true;
                    restartList.push_back(plugin);
                }
                continue;
            }
            if (p.process && p.process->HasEnded()) {
                StopPluginProcess(p);
                // A process found dead is relaunched in a later round after a delay, whereas one
                // that stopped answering is relaunched in this round.
                p.restartAt = now + kRelaunchAfterDeath;
                continue;
            }
            if (now - p.lastPingAt < kHeartbeatInterval) continue;
            if (p.lastPingSequence != 0) {
                // Only an answer to the latest ping counts. If ping 7 was sent and the last pong
                // is 6, this is a miss, even though the plugin answered the ping before.
                if (p.lastPongSequence.load() == p.lastPingSequence) {
                    p.missedHeartbeats.store(0);
                    // Failures are forgiven only after a long enough connection, so a plugin that
                    // connects briefly between failed launches keeps its count.
                    if (p.consecutiveFailures > 0 && now - p.connectedAt >= kFailureForgiveness) p.consecutiveFailures = 0;
                } else {
                    p.missedHeartbeats.fetch_add(1);
                }
            }
            // An answered ping sets the count back to 0, so only misses in a row add up to this
            // limit.
            if (p.missedHeartbeats.load() >= kMissedHeartbeatsThatEnd) {
                StopPluginProcess(p);
                p.restartPending = true;
                restartList.push_back(plugin);
                continue;
            }
            p.lastPingSequence = ++p.pingCounter;
            p.lastPingAt = now;
            p.channel->SendRaw(BuildPingMessage(p.lastPingSequence));
        }
        if (ownershipRefreshNeeded_.load()) RecomputeOwnershipLocked();
    }
    if (!stopList.empty()) {
        // Waits with the list unlocked; the loop below then stops every listed plugin, whether or
        // not it left by itself.
        AwaitExits(exiting);
        std::lock_guard lock(listMutex_);
        for (const std::shared_ptr<ManagedPlugin>& plugin : stopList) {
            StopPluginProcess(*plugin);
            CloseChannelLocked(*plugin);
            plugin->restartAt = {};
        }
        RecomputeOwnershipLocked();
    }
    std::vector<std::pair<std::shared_ptr<ManagedPlugin>, bool>> launched;
    for (const std::shared_ptr<ManagedPlugin>& plugin : restartList) {
        if (stop.stop_requested()) break;
        // Launches run one after another on this thread, so a slow handshake delays the plugins
        // behind it as well as the next round's heartbeats.
        launched.emplace_back(plugin, LaunchAndAwaitHandshake(*plugin, kStartupHandshakeTimeout, false, stop));
    }
    PluginList secondStopList;
    {
        std::lock_guard lock(listMutex_);
        // Launches cut short by a stop are ended by Shutdown with the rest.
        for (const std::shared_ptr<ManagedPlugin>& plugin : restartList) plugin->restartPending = false;
        const PluginClockPoint now = clock_.Now();
        for (const auto& [plugin, succeeded] : launched) {
            ManagedPlugin& p = *plugin;
            // The plugin may have been removed during the launch; the shared pointer keeps the
            // object valid, but its new process must still be stopped.
            const bool listed = std::find(plugins_.begin(), plugins_.end(), plugin) != plugins_.end();
            if (!listed || !IsEligible(p)) {
                if (std::shared_ptr<IPluginProcess> process = RequestPluginExit(p)) exiting.push_back(std::move(process));
                secondStopList.push_back(plugin);
            } else if (succeeded) {
                if (IsNegotiatedAndConnected(p) && p.channel->AcceptedCapabilities() != p.registration.last_known_claims) {
                    p.registration.last_known_claims = p.channel->AcceptedCapabilities();
                    persist = true;
                }
            } else if (++p.consecutiveFailures >= kFailuresThatDisable) {
                p.registration.auto_disabled_due_to_failure = true;
                persist = true;
            } else {
                p.restartAt = now + (p.consecutiveFailures == 1 ? kFirstRetryDelay : kSecondRetryDelay);
            }
        }
        if (!launched.empty()) RecomputeOwnershipLocked();
    }
    if (!secondStopList.empty()) {
        AwaitExits(exiting);
        std::lock_guard lock(listMutex_);
        for (const std::shared_ptr<ManagedPlugin>& plugin : secondStopList) {
            const bool listed = std::find(plugins_.begin(), plugins_.end(), plugin) != plugins_.end();
            // A plugin that became eligible again during the wait is left alone, and later rounds
            // judge it by its state.
            if (listed && IsEligible(*plugin)) continue;
            StopPluginProcess(*plugin);
            CloseChannelLocked(*plugin);
            plugin->restartAt = {};
        }
        RecomputeOwnershipLocked();
    }
    if (persist) SchedulePersistPluginRegistrations();
}

// Launches nothing itself: it marks the plugin as asked for and polls until the watchdog has
// connected it or the time is up. It must not run on the watchdog thread, which would then be
// waiting for its own work.
bool PluginProcessSupervisor::EnsurePluginReady(std::string_view pluginIdUtf8, bool forSettings) {
    if (!started_.load()) return false;
    std::shared_ptr<ManagedPlugin> plugin;
    {
        std::lock_guard lock(listMutex_);
        plugin = FindLocked(pluginIdUtf8);
        if (!plugin || !IsEligible(*plugin)) return false;
        const bool ready = IsNegotiatedAndConnected(*plugin);
        if (forSettings && !ready) {
            const PresentationDemand demand = ReadPresentationDemand(*host_.CurrentSettings());
            // Marked only when nothing else would keep the plugin running, so that a later exit is
            // not mistaken for the end of a run made just for this request.
            if (!WantsToRun(plugin->registration, demand, plugin->previewTarget)) plugin->startedOnRequest = true;
        }
        if (!forSettings) plugin->previewTarget = true;
        if (ready) return true;
    }
    const PluginClockPoint deadline = clock_.Now() + kOnDemandWait;
    for (;;) {
        // Polled without listMutex_, which the watchdog needs to make progress. Testing before the
        // deadline lets a connection made during the last sleep still count.
        if (IsNegotiatedAndConnected(*plugin)) return true;
        if (clock_.Now() >= deadline) break;
        clock_.Sleep(kPollInterval);
    }
    std::lock_guard lock(listMutex_);
    // Takes the request back after a timeout, so it does not keep the plugin wanted.
    if (forSettings) plugin->startedOnRequest = false;
    return false;
}

}  // namespace vn::app
