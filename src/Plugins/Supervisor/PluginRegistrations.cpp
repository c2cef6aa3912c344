// What the user does with registered plugins, through the configuration window or the first run: adding
// an executable (its channel name asked of it, an id given, one launch to see that it connects), removing,
// enabling and disabling, re-arming one the watchdog disabled, opening its settings window, and the list
// of every plugin with its run state. Each change is made on the supervisor's working copy and persisted
// on the main thread.
#include <algorithm>
#include <cctype>

#include "Base/Text/OrdinalCase.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/Supervisor/PluginPaths.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"
#include "Settings/Settings.h"

namespace vn::app {

using presentation::Bit;
using presentation::Capability;

namespace {

// The size test comes first because the three-iterator std::equal reads as many characters of b as
// a holds. The casts matter too: std::tolower is undefined for a negative value, which a plain
// char above 0x7F can become.
bool EqualsAsciiIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Builtin prefixes clash when the shorter is a prefix of the longer, letters compared without case.
bool PrefixesClash(std::string_view a, std::string_view b) {
    // "ab_" against "AB_more": the shorter length is 3, "ab_" equals "AB_" without case, so they
    // clash; "ab_" against "ac_" does not. An empty prefix would clash with everything, so
    // FindClash leaves empty ones out.
    const std::size_t shorter = std::min(a.size(), b.size());
    return EqualsAsciiIgnoreCase(a.substr(0, shorter), b.substr(0, shorter));
}

}  // namespace

// Compares the candidate with the list in a fixed order, channel name, then builtin prefix, then
// engine key, and stops at the first kind that clashes, returning the display names of every
// plugin clashing in that way. It walks plugins_ without locking, so the caller must hold
// listMutex_. The candidate is skipped by address, so it never clashes with itself.
AddPluginResult PluginProcessSupervisor::FindClash(const ManagedPlugin& candidate, bool checkChannel) const {
    AddPluginResult clash;
    const config::PluginRegistration& added = candidate.registration;
    auto collect = [&](AddPluginCode code, auto&& matches) {
        for (const std::shared_ptr<ManagedPlugin>& plugin : plugins_)
            if (plugin.get() != &candidate && matches(plugin->registration)) clash.clashingPlugins.push_back(plugin->registration.display_name);
        if (!clash.clashingPlugins.empty()) clash.code = code;
        return !clash.clashingPlugins.empty();
    };
    if (checkChannel && collect(AddPluginCode::ChannelNameTaken, [&](const config::PluginRegistration& other) {
            return base::EqualsOrdinalIgnoreCase(other.channel_name, added.channel_name);
        }))
        return clash;
    if (!added.builtin_prefix.empty() && collect(AddPluginCode::PrefixClash, [&](const config::PluginRegistration& other) {
            return !other.builtin_prefix.empty() && PrefixesClash(other.builtin_prefix, added.builtin_prefix);
        }))
        return clash;
    // Engine keys are compared exactly, unlike channel names and prefixes; HasEngine and
    // RunEngineScript also match them with case.
    if (!added.engine_key.empty() && collect(AddPluginCode::EngineKeyClash, [&](const config::PluginRegistration& other) {
            return other.engine_key == added.engine_key;
        }))
        return clash;
    clash.code = AddPluginCode::Added;
    return clash;
}

// Folds two sources of failure into one number: a probe that did not answer passes its outcome on
// as the code, an answer gets its code from ParseProbedChannelName (0 when usable). TryAddPlugin
// casts any code but 0 to AddPluginCode, so the numbering of the enums must stay in step.
ProbedChannelName PluginProcessSupervisor::ProbePluginChannelName(std::u16string_view resolvedExePath) {
    const ChannelNameProbe probe = launcher_.ProbeChannelName(resolvedExePath);
    if (probe.outcome != ChannelNameProbeOutcome::Answered) return {static_cast<std::uint32_t>(probe.outcome), {}};
    return ParseProbedChannelName(probe.bytes);
}

// Builds the plugin outside the list, launches it once, and inserts it only after the handshake
// has succeeded and a second clash check has passed. Until the insertion no lookup through
// plugins_ can find it, so every early return has only this local object to clean up.
AddPluginResult PluginProcessSupervisor::TryAddPlugin(std::u16string_view exePath) {
    AddPluginResult result;
    const std::u16string programFolder = host_.ExecutableDirectory();
    const std::u16string resolved = ResolvePluginExePath(exePath, programFolder);
    if (launcher_.FileKind(resolved) != PluginFileKind::File) {
        result.code = AddPluginCode::NoSuchFile;
        return result;
    }
    const ProbedChannelName probed = ProbePluginChannelName(resolved);
    if (probed.code != 0) {
        result.code = static_cast<AddPluginCode>(probed.code);
        return result;
    }
    auto plugin = std::make_shared<ManagedPlugin>();
    config::PluginRegistration& registration = plugin->registration;
    registration.id = launcher_.NewGuidText();
    registration.display_name = FileStemOf(resolved);
    // Kept relative to the program folder; ListPlugins resolves it against that folder again.
    registration.exe_path = MakePathRelativeTo(resolved, programFolder);
    registration.channel_name = probed.name;
    registration.enabled = true;
    plugin->channel = launcher_.MakeChannel();
    {
        std::lock_guard lock(listMutex_);
        // A cheap refusal before anything is launched for good. The lock ends with this block, so
        // the launch does not run under it, which is why the check has to be repeated before the
        // insertion.
        result = FindClash(*plugin, true);
        if (result.code != AddPluginCode::Added) return result;
    }
    // An entry without an id would be dropped from config.toml at the next start.
    if (registration.id.empty() || !LaunchAndAwaitHandshake(*plugin, kAddHandshakeTimeout, true)) {
        plugin->channel->Close();
        return AddPluginResult{AddPluginCode::NotConnected, {}, {}, false};
    }
    // Read only after the handshake, which settles what was accepted. Remembered as the last known
    // claims, it lets later calls judge the plugin without starting it.
    const std::uint32_t granted = plugin->channel->AcceptedCapabilities();
    registration.last_known_claims = granted;
    {
        std::lock_guard lock(listMutex_);
        // Checked again with the insertion: another add may have run meanwhile.
        if (plugin->catalogueRefused.load()) {
            result = AddPluginResult{AddPluginCode::CatalogueRefused, {}, {}, false};
        } else {
            // The adopted prefix and engine key are compared now.
            result = FindClash(*plugin, true);
        }
        // A shutdown that began during the launch turns the add into a refusal, so the process is
        // stopped below instead of entering the list.
        if (result.code == AddPluginCode::Added && shuttingDown_.load()) result.code = AddPluginCode::NotConnected;
        if (result.code != AddPluginCode::Added) {
            // By now the process is running and connected, so a refusal has to stop it as well as
            // close its channel.
            StopPluginProcess(*plugin);
            plugin->channel->Close();
            return result;
        }
        // The newest plugin goes first in the list. The senders' table is published after the
        // insertion so that it includes the new plugin, and all of this stays under the lock that
        // covered the clash check.
        plugins_.insert(plugins_.begin(), plugin);
        PublishSenderTable();
        SchedulePersistPluginRegistrations();
        RecomputeOwnershipLocked();
    }
    // Waits with the list mutex released: the persisting happens on the main thread, and anyone
    // needing the list would otherwise be held up for as long as the wait lasts.
    AwaitPersistedRegistrations();
    result.pluginId = registration.id;
    result.claimsPresentation = (granted & kPresentationCapabilities) != 0;
    if (result.claimsPresentation) {
        // The id and roles are captured by value because the posted task may run after this method
        // has returned.
        const std::string id = registration.id;
        const std::uint32_t roles = granted & kPresentationCapabilities;
        auto makeRenderer = [this, id, roles] {
            host_.UpdatePresentationSettings([&](config::Settings& settings) { settings.SetRendererPlugin(id, roles); });
        };
        // Tries to have the renderer set before returning, for up to five seconds; if that fails
        // the change is posted and the result is returned without waiting for it.
        if (!host_.InvokeOnMainThread(makeRenderer, std::chrono::milliseconds(5000))) (void)host_.PostToMainThread(makeRenderer);
    }
    return result;
}

// Takes the plugin out of the list first, then deals with its process. The local shared pointer
// keeps the object alive after the erase, through the unlocked wait for its exit. False means that
// no plugin has this id.
bool PluginProcessSupervisor::RemovePlugin(std::string_view pluginIdUtf8) {
    std::shared_ptr<ManagedPlugin> plugin;
    std::vector<std::shared_ptr<IPluginProcess>> exiting;
    bool relaunching = false;
    {
        std::lock_guard lock(listMutex_);
        plugin = FindLocked(pluginIdUtf8);
        if (!plugin) return false;
        plugins_.erase(std::find(plugins_.begin(), plugins_.end(), plugin));
        PublishSenderTable();
        SchedulePersistPluginRegistrations();
        RecomputeOwnershipLocked();
        ScheduleRendererCleared(plugin->registration.id);
        // The watchdog asks it to exit when its launch returns.
        relaunching = plugin->restartPending;
        if (!relaunching)
            if (std::shared_ptr<IPluginProcess> process = RequestPluginExit(*plugin)) exiting.push_back(std::move(process));
    }
    AwaitPersistedRegistrations();
    if (relaunching) return true;
    // The exit was requested under the lock but is awaited without it; the lock is taken again for
    // the final stop and the closing of the channel.
    AwaitExits(exiting);
    std::lock_guard lock(listMutex_);
    StopPluginProcess(*plugin);
    CloseChannelLocked(*plugin);
    return true;
}

// Disabling asks the process to exit, waits, then stops it; enabling launches nothing here, it
// only clears what would hold back a new start. False means that no plugin has this id.
bool PluginProcessSupervisor::SetPluginEnabled(std::string_view pluginIdUtf8, bool enabled) {
    std::shared_ptr<ManagedPlugin> plugin;
    std::vector<std::shared_ptr<IPluginProcess>> exiting;
    bool toStop = false;
    {
        std::lock_guard lock(listMutex_);
        plugin = FindLocked(pluginIdUtf8);
        if (!plugin) return false;
        plugin->registration.enabled = enabled;
        if (!enabled) {
            // While a restart is pending no exit is requested here and toStop stays false, so the
            // method returns once the change is persisted.
            if (!plugin->restartPending) {
                toStop = true;
                if (std::shared_ptr<IPluginProcess> process = RequestPluginExit(*plugin)) exiting.push_back(std::move(process));
            }
            ScheduleRendererCleared(plugin->registration.id);
        } else if (!plugin->connected.load()) {
            // The auto-disable stays: only re-arming clears it.
            plugin->dormant = false;
            // The failures counted before are forgotten and the scheduled restart time is emptied,
            // so the plugin starts afresh. A connected plugin keeps its values, as this branch is
            // not entered for it.
            plugin->consecutiveFailures = 0;
            plugin->restartAt = {};
        }
        SchedulePersistPluginRegistrations();
        RecomputeOwnershipLocked();
    }
    AwaitPersistedRegistrations();
    if (!toStop) return true;
    AwaitExits(exiting);
    std::lock_guard lock(listMutex_);
    // Checked again because the lock was free during the wait. If another call enabled the plugin
    // meanwhile, or a restart became pending, its process and channel are left alone.
    if (!plugin->registration.enabled && !plugin->restartPending) {
        StopPluginProcess(*plugin);
        CloseChannelLocked(*plugin);
    }
    return true;
}

// Clears the auto-disable that SetPluginEnabled leaves in place, along with the failure count and
// restart time. The enabled flag is not touched, so a plugin the user switched off stays off.
bool PluginProcessSupervisor::RearmPlugin(std::string_view pluginIdUtf8) {
    {
        std::lock_guard lock(listMutex_);
        const std::shared_ptr<ManagedPlugin> plugin = FindLocked(pluginIdUtf8);
        if (!plugin) return false;
        plugin->registration.auto_disabled_due_to_failure = false;
        plugin->dormant = false;
        plugin->consecutiveFailures = 0;
        plugin->restartAt = {};
        SchedulePersistPluginRegistrations();
    }
    AwaitPersistedRegistrations();
    return true;
}

bool PluginProcessSupervisor::SetAllowEngineCallbacks(std::string_view pluginIdUtf8, bool allowed) {
    {
        std::lock_guard lock(listMutex_);
        const std::shared_ptr<ManagedPlugin> plugin = FindLocked(pluginIdUtf8);
        if (!plugin) return false;
        plugin->registration.allow_engine_callbacks = allowed;
        // The registration's copy is the one persisted; the atomic is the one script calls read
        // without the list mutex. They read it when a call begins, so a change applies from the
        // next call on.
        plugin->allowEngineCallbacks.store(allowed);
        SchedulePersistPluginRegistrations();
    }
    AwaitPersistedRegistrations();
    return true;
}

// True means the request was handed to the channel, not that a window has opened: no answer is
// awaited.
bool PluginProcessSupervisor::OpenPluginSettings(std::string_view pluginIdUtf8) {
    {
        std::lock_guard lock(listMutex_);
        const std::shared_ptr<ManagedPlugin> plugin = FindLocked(pluginIdUtf8);
        if (!plugin) return false;
        // Claims of 0 mean nothing is known yet, so the plugin is started and asked. With other
        // claims that lack the settings window bit, an unconnected plugin is refused without a
        // launch.
        const std::uint32_t claims = plugin->registration.last_known_claims;
        // Known not to have a settings window: not started for nothing. One never connected is asked.
        if (!IsNegotiatedAndConnected(*plugin) && claims != 0 && (claims & Bit(Capability::SettingsWindow)) == 0) return false;
    }
    if (!EnsurePluginReady(pluginIdUtf8, true)) return false;
    std::lock_guard lock(listMutex_);
    // Looked up again because the plugin may have been removed while the lock was free for the
    // start.
    const std::shared_ptr<ManagedPlugin> plugin = FindLocked(pluginIdUtf8);
    if (!plugin) return false;
    if (!plugin->connected.load() || (plugin->channel->AcceptedCapabilities() & Bit(Capability::SettingsWindow)) == 0) {
        // The request ends here without a window, so the plugin no longer counts as started for
        // it.
        plugin->startedOnRequest = false;
        return false;
    }
    plugin->channel->Send(Bit(Capability::SettingsWindow),
                          PluginMessageWriter(presentation::PresentationMessageType::OpenSettings).Finish());
    return true;
}

// Sends one request and blocks until OnSettingsReply, called with the plugin's answer, stores the
// matching reply or the time runs out. Returns before the send leave the result at its default
// status; after it the status is Answered or NoAnswer.
PluginSettingReply PluginProcessSupervisor::ExchangePluginSettings(std::string_view pluginIdUtf8,
                                                                   settings_exchange::PluginSettingRequest request) {
    PluginSettingReply result;
    {
        std::lock_guard lock(listMutex_);
        const std::shared_ptr<ManagedPlugin> plugin = FindLocked(pluginIdUtf8);
        if (!plugin) return result;
        const std::uint32_t claims = plugin->registration.last_known_claims;
        // Known not to exchange settings: not started for nothing. One never connected is asked.
        if (!IsNegotiatedAndConnected(*plugin) && claims != 0 && (claims & Bit(Capability::SettingsExchange)) == 0) return result;
    }
    if (!EnsurePluginReady(pluginIdUtf8, true)) return result;
    std::shared_ptr<ManagedPlugin> plugin;
    {
        std::lock_guard lock(listMutex_);
        plugin = FindLocked(pluginIdUtf8);
        if (!plugin) return result;
        if (!plugin->connected.load() || (plugin->channel->AcceptedCapabilities() & Bit(Capability::SettingsExchange)) == 0) {
            plugin->startedOnRequest = false;
            return result;
        }
    }
    ManagedPlugin::SettingsExchangeState& exchange = plugin->settingsExchange;
    // Held for the whole exchange, since there is a single pending number and a single reply slot;
    // a second caller queues here. The separate exchange.mutex is released during the wait, so the
    // reply can be stored.
    std::lock_guard call(exchange.call);
    {
        std::lock_guard lock(exchange.mutex);
        // 0 stands for nothing pending, so a counter that wraps to 0 moves on to 1.
        if (++exchange.counter == 0) ++exchange.counter;
        exchange.pending = exchange.counter;
        exchange.reply.reset();
        request.sequence = exchange.pending;
    }
    std::vector<std::uint8_t> message = settings_exchange::BuildSettingsRequest(request);
    if (message.empty()) {
        std::lock_guard lock(exchange.mutex);
        // Nothing was sent, so the number is withdrawn and no reply can match it.
        exchange.pending = 0;
        return result;
    }
    plugin->channel->Send(Bit(Capability::SettingsExchange), std::move(message));
    std::unique_lock lock(exchange.mutex);
    // The predicate catches a reply that arrived between the send and this wait, when the
    // notification has already passed, and sends a spurious wake-up back to waiting.
    exchange.replied.wait_for(lock, std::chrono::milliseconds(settingsReplyWait_.load()), [&] { return exchange.reply.has_value(); });
    // Cleared under the same lock whether or not a reply came, so one arriving after the time-out
    // is dropped.
    exchange.pending = 0;
    if (!exchange.reply) {
        result.status = PluginSettingStatus::NoAnswer;
        return result;
    }
    result.status = PluginSettingStatus::Answered;
    result.bytes = std::move(*exchange.reply);
    exchange.reply.reset();
    return result;
}

// A payload that cannot be decoded is dropped silently; the waiting caller then ends with NoAnswer
// unless a proper reply follows in time.
void PluginProcessSupervisor::OnSettingsReply(ManagedPlugin& plugin, std::span<const std::uint8_t> payload) {
    std::optional<settings_exchange::DecodedSettingsReply> reply = settings_exchange::DecodeSettingsReply(payload);
    if (!reply) return;
    ManagedPlugin::SettingsExchangeState& exchange = plugin.settingsExchange;
    {
        std::lock_guard lock(exchange.mutex);
        // A late reply carries an older sequence than the pending one (or there is none pending).
        if (exchange.pending == 0 || reply->sequence != exchange.pending) return;
        exchange.reply = std::move(reply->afterSequence);
    }
    // Notified after the mutex is released, so the woken caller can take it at once.
    exchange.replied.notify_all();
}

// Settings and program folder are read before the lock; the entries are then built under it, so
// the list cannot change halfway.
std::vector<PluginListEntry> PluginProcessSupervisor::ListPlugins() {
    const PresentationDemand demand = ReadPresentationDemand(*host_.CurrentSettings());
    const std::u16string programFolder = host_.ExecutableDirectory();
    std::vector<PluginListEntry> entries;
    std::lock_guard lock(listMutex_);
    for (const std::shared_ptr<ManagedPlugin>& plugin : plugins_) {
        const config::PluginRegistration& registration = plugin->registration;
        // Read once, so that running, starting and idle are all judged from the same value. For an
        // eligible, unconnected plugin, wanted decides between starting and idle.
        const bool connected = plugin->connected.load();
        const bool eligible = IsEligible(*plugin);
        const bool wanted = Wants(*plugin, demand);
        PluginListEntry entry;
        entry.id = registration.id;
        entry.displayName = registration.display_name;
        entry.executable = ResolvePluginExePath(registration.exe_path, programFolder);
        entry.enabled = registration.enabled;
        entry.autoDisabled = registration.auto_disabled_due_to_failure;
        // A single missed heartbeat ends running; while the connection still stands, the plugin is
        // then neither running, starting nor idle.
        entry.running = connected && plugin->missedHeartbeats.load() == 0;
        entry.starting = eligible && !connected && wanted;
        entry.dormant = plugin->dormant;
        entry.idle = eligible && !connected && !wanted;
        // Builtins and an engine are offered once the catalogue that holds them is installed.
        std::uint32_t capabilities = plugin->channel->AcceptedCapabilities();
        if (!plugin->extension.CatalogueInstalled()) capabilities &= ~Bit(Capability::ScriptBuiltins);
        if (plugin->extension.EngineKey().empty()) capabilities &= ~Bit(Capability::ScriptEngine);
        entry.capabilities = capabilities;
        entry.lastKnownClaims = registration.last_known_claims;
        entry.roles = plugin->ownedRoles.load();
        entry.builtinPrefix = registration.builtin_prefix;
        entry.engineKey = registration.engine_key;
        entry.allowEngineCallbacks = registration.allow_engine_callbacks;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Posted rather than run at once, because the callers hold the list mutex. The id is moved into
// the task, which outlives the call.
void PluginProcessSupervisor::ScheduleRendererCleared(std::string pluginIdUtf8) {
    (void)host_.PostToMainThread([this, id = std::move(pluginIdUtf8)] {
        // Tested when the task runs, not when it is posted: the plugin may never have been the
        // renderer, or another may have been chosen since.
        if (host_.CurrentSettings()->renderer_plugin != id) return;
        // The role owners stay: the built-in presenters take the roles of a renderer that is gone.
        host_.UpdatePresentationSettings([](config::Settings& settings) { settings.renderer_plugin.clear(); });
    });
}

}  // namespace vn::app
