#pragma once
// Test doubles for the plugin supervisor's seams. The channel wraps the real PluginChannelCore, so the
// handshake, the version stamping and the send and receive gates are the program's own; only the shared
// memory and the two threads are replaced by a scripted plugin that reads the queue whenever the
// supervisor sleeps (or waits for a process) and answers through the core as the reader thread would.
//
// Thread: the clock, the host's settings and the channel core may be used from any thread; everything
// else belongs to the thread that runs the supervisor.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Plugins/Channel/PluginChannelCore.h"
#include "Plugins/Extension/CatalogPageBytes.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/Supervisor/PluginPlatform.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"
#include "Plugins/Supervisor/PluginStartRules.h"
#include "Settings/Settings.h"

namespace vn::app::plugin_fakes {

using Message = std::vector<std::uint8_t>;

// The kind byte of a message type, for comparing with what a plugin received.
constexpr std::uint8_t K(presentation::PresentationMessageType kind) { return static_cast<std::uint8_t>(kind); }

inline std::size_t CountOf(const std::vector<Message>& messages, std::uint8_t kind) {
    std::size_t count = 0;
    for (const Message& message : messages) count += message[2] == kind ? 1 : 0;
    return count;
}

inline Message Frame(std::uint8_t kind, const Message& payload = {}) {
    return PluginMessageWriter(static_cast<presentation::PresentationMessageType>(kind)).Bytes(payload).Finish();
}

inline Message HandshakeRequest(std::uint16_t lowest, std::uint16_t highest, std::uint32_t requested) {
    const Message padding(128, 0x5A);
    return PluginMessageWriter(presentation::PresentationMessageType::Handshake)
        .U16(lowest)
        .U16(highest)
        .U32(requested)
        .Bytes(padding)
        .Finish();
}

inline Message CommandReply(std::uint32_t sequence, std::string_view reply) {
    return PluginMessageWriter(presentation::PresentationMessageType::CommandReply)
        .U32(sequence)
        .Bytes({reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()})
        .Finish();
}

inline Message PongMessage(std::uint32_t sequence) {
    return PluginMessageWriter(presentation::PresentationMessageType::Pong).U32(sequence).Finish();
}

// Time moves only when the supervisor sleeps (or a fake process is waited for in vain); every sleep
// runs the tick, which lets the scripted plugins act. It starts well away from zero, which means unset.
class FakeClock final : public IPluginClock {
public:
    PluginClockPoint Now() override { return PluginClockPoint(PluginClockPoint::duration(ticks_.load())); }
    void Sleep(std::chrono::milliseconds duration) override {
        Advance(duration);
        if (tick) tick();
    }
    void Advance(std::chrono::milliseconds duration) {
        ticks_ += std::chrono::duration_cast<PluginClockPoint::duration>(duration).count();
    }

    std::function<void()> tick;

private:
    std::atomic<std::int64_t> ticks_{std::chrono::duration_cast<PluginClockPoint::duration>(std::chrono::hours(1)).count()};
};

// What one channel was asked to do, with the core behind it; it outlives the channel object, which the
// supervisor's record owns.
struct ChannelRecord {
    PluginChannelCore core;
    bool open = false;  // created and not closed since
    std::vector<std::u16string> creates;
    int resets = 0;
    int closes = 0;
    // The bound plugin's quick answers: it sees each message the gates let through as it is queued.
    std::function<void(const Message&)> answerAtOnce;

    // Everything queued so far, as the writer thread would hand it over: a stop already requested makes
    // the take return at once, with a message while the queue has one.
    std::vector<Message> TakeAll() {
        std::stop_source stop;
        stop.request_stop();
        std::vector<Message> taken;
        while (std::optional<Message> message = core.TakeOutgoing(stop.get_token())) taken.push_back(std::move(*message));
        return taken;
    }
};

class FakeLauncher;

class FakeChannel final : public IPluginChannel {
public:
    FakeChannel(std::shared_ptr<ChannelRecord> record, FakeLauncher& launcher) : record_(std::move(record)), launcher_(launcher) {}
    void SetMessageHandler(ChannelMessageHandler handler) override { record_->core.SetMessageHandler(std::move(handler)); }
    void SetCapabilityChangeCallback(CapabilityChangeCallback callback) override {
        record_->core.SetCapabilityChangeCallback(std::move(callback));
    }
    bool Create(std::u16string_view baseName) override;
    // As the Windows channel's, both do nothing once the channel is closed: the record's destructor
    // closes it again, on whichever thread lets the record go last.
    void Close() override {
        if (!record_->open) return;
        ++record_->closes;
        record_->open = false;
        record_->core.Forget();
    }
    void Reset() override {
        if (!record_->open) return;
        ++record_->resets;
        record_->core.Forget();
    }
    void Send(std::uint32_t bit, Message message) override {
        const bool passes = record_->core.NegotiatedVersion() != 0 && (record_->core.AcceptedCapabilities() & bit) != 0;
        const Message copy = passes && record_->answerAtOnce ? message : Message{};
        record_->core.Send(bit, std::move(message));
        if (!copy.empty()) record_->answerAtOnce(copy);
    }
    bool SendIfSupported(std::uint32_t bit, Message message) override {
        const Message copy = record_->answerAtOnce ? message : Message{};
        const bool queued = record_->core.SendIfSupported(bit, std::move(message));
        if (queued && !copy.empty()) record_->answerAtOnce(copy);
        return queued;
    }
    void SendRaw(Message message) override { record_->core.SendRaw(std::move(message)); }
    std::uint16_t NegotiatedVersion() const override { return record_->core.NegotiatedVersion(); }
    std::uint32_t AcceptedCapabilities() const override { return record_->core.AcceptedCapabilities(); }

private:
    std::shared_ptr<ChannelRecord> record_;
    FakeLauncher& launcher_;
};

struct ScriptedPlugin;

struct ProcessRecord {
    ScriptedPlugin* plugin = nullptr;
    std::uint32_t id = 0;
    bool ended = false;
    int terminates = 0;
    int terminatedWhileRunning = 0;
    bool hung = false;  // reads nothing and answers nothing, as a plugin stuck in a loop
    std::vector<std::chrono::milliseconds> waits;
};

// One plugin executable: how it behaves, and what it was sent and asked.
struct ScriptedPlugin {
    std::u16string exePath;  // as Start receives it
    std::u16string channelName;
    bool createFails = false;  // its channel's name is taken
    std::uint16_t subsystem = kConsoleSubsystem;
    bool startFails = false;
    bool endsAtStart = false;  // dies before it could open the channel
    bool handshakes = true;
    std::uint16_t lowestVersion = 1;
    std::uint16_t highestVersion = 2;
    std::uint32_t requested = 0x83;
    bool answersPing = true;
    bool exitsOnShutdown = true;
    bool endsOnTerminate = true;
    // Asked for its channel name: what it answers (by default its channel name).
    std::optional<ChannelNameProbe> probe;
    // What it adds to scripts. Each catalogue is answered with one page on the asking thread, as a quick
    // plugin's reader hands it over before the host starts to wait; a silent plugin never answers.
    std::string prefix;
    std::string engineKey;
    std::vector<extension::PluginBuiltinCatalogEntry> builtins;
    std::vector<extension::PluginEventEntry> events;
    bool answersCatalogues = true;
    // Builtin calls are answered at once with the Integer 42; an engine run with the line "ran" and the
    // Integer 1.
    bool answersCalls = true;
    // A slow plugin answers each catalogue after these, from a thread of its own, as its reader would.
    std::chrono::milliseconds extensionCatalogueDelay{0};
    std::chrono::milliseconds eventCatalogueDelay{0};
    // Commands are answered with what this gives for the message (none: no answer), after the delay,
    // from a thread of their own (the host holds the command's mutex while it sends).
    std::function<std::optional<std::string>(const std::string& message)> answerCommand;
    std::chrono::milliseconds commandReplyDelay{0};
    // A settings request is answered at once with the payload this gives for the request's payload (none:
    // no answer).
    std::function<std::optional<Message>(const Message& requestPayload)> answerSettings;
    std::mutex lateAnswersMutex;
    std::vector<std::jthread> lateAnswers;  // joined by the case before the supervisor goes
    std::vector<std::uint32_t> commandSequences;  // as the commands arrived, under lateAnswersMutex

    std::shared_ptr<ChannelRecord> channel;  // the one created with its name
    std::vector<std::shared_ptr<ProcessRecord>> processes;
    bool handshakeSent = false;  // by the current process
    std::vector<Message> received;

    ProcessRecord* Process() const { return processes.empty() ? nullptr : processes.back().get(); }
    bool Running() const { return channel && channel->open && Process() && !Process()->ended; }
    // What it read, and what is still queued for it.
    std::vector<Message> AllReceived() {
        if (channel)
            for (Message& message : channel->TakeAll()) received.push_back(std::move(message));
        return received;
    }
    // The peer's side of the reader thread: a message from the plugin through the real core.
    void Sends(const Message& message) { channel->core.OnMessage(message); }

    // Joins the answers still on their way.
    void JoinAnswers() {
        std::vector<std::jthread> answers;
        {
            std::lock_guard lock(lateAnswersMutex);
            answers = std::move(lateAnswers);
            lateAnswers.clear();
        }
    }

    // Only the script-extension kinds and commands are looked at: other messages are sent from many threads at once
    // while the case changes the plugin's state.
    void AnswerAtOnce(const Message& message) {
        using presentation::PresentationMessageType;
        if (message[2] == K(PresentationMessageType::SettingsRequest) && answerSettings) {
            if (std::optional<Message> reply = answerSettings(Message(message.begin() + 4, message.end())))
                Sends(PluginMessageWriter(PresentationMessageType::SettingsReply).Bytes(*reply).Finish());
            return;
        }
        if (message[2] == K(PresentationMessageType::Command) && answerCommand && message.size() >= 8) {
            const std::uint32_t sequence = extension::testing::MessageU32(message, 0);
            std::optional<std::string> reply = answerCommand(std::string(message.begin() + 8, message.end()));
            std::lock_guard lock(lateAnswersMutex);
            commandSequences.push_back(sequence);
            if (!reply) return;
            lateAnswers.emplace_back([this, sequence, reply = std::move(*reply)] {
                std::this_thread::sleep_for(commandReplyDelay);
                Sends(CommandReply(sequence, reply));
            });
            return;
        }
        const bool call = message[2] == K(PresentationMessageType::BuiltinCall) || message[2] == K(PresentationMessageType::EngineRun);
        const bool extensionRequest = message[2] == K(PresentationMessageType::ExtensionCatalogRequest);
        const bool eventRequest = message[2] == K(PresentationMessageType::EventCatalogRequest);
        if (!(call || extensionRequest || eventRequest) || message.size() < 8) return;
        if (!(call ? answersCalls : answersCatalogues) || !Running() || Process()->hung) return;
        if (call) {
            const std::uint32_t callId = extension::testing::MessageU32(message, 0);
            const bool engine = message[2] == K(PresentationMessageType::EngineRun);
            if (engine)
                Sends(PluginMessageWriter(PresentationMessageType::CallText).Bytes(extension::testing::CallText(callId, "ran")).Finish());
            Sends(PluginMessageWriter(PresentationMessageType::CallResult)
                      .Bytes(extension::testing::CallResultInteger(callId, engine ? 1 : 42))
                      .Finish());
            return;
        }
        const extension::testing::Request request = extension::testing::ReadRequest(message);
        Message reply;
        // One page from the index asked for to the end, documented when asked.
        const auto from = [&](const auto& all) {
            using List = std::decay_t<decltype(all)>;
            return request.first >= all.size() ? List{} : List(all.begin() + request.first, all.end());
        };
        if (extensionRequest) {
            extension::testing::PageHead head{static_cast<std::uint16_t>(builtins.size()), request.first, prefix, engineKey};
            head.documented = request.documentation;
            reply = PluginMessageWriter(PresentationMessageType::ExtensionCatalogReply)
                        .Bytes(extension::testing::Page(request.sequence, head, from(builtins)))
                        .Finish();
        } else {
            reply = PluginMessageWriter(PresentationMessageType::EventCatalogReply)
                        .Bytes(extension::testing::EventPage(request.sequence, static_cast<std::uint16_t>(events.size()),
                                                             request.first, from(events), request.documentation))
                        .Finish();
        }
        const std::chrono::milliseconds delay = extensionRequest ? extensionCatalogueDelay : eventCatalogueDelay;
        if (delay.count() == 0) return Sends(reply);
        std::lock_guard lock(lateAnswersMutex);
        lateAnswers.emplace_back([this, delay, reply] {
            std::this_thread::sleep_for(delay);
            Sends(reply);
        });
    }

    // One turn: read what is queued, open with the handshake, answer pings, end on the shutdown request.
    void Act() {
        if (!Running() || Process()->hung) return;
        for (Message& message : channel->TakeAll()) {
            const std::uint8_t kind = message[2];
            if (kind == static_cast<std::uint8_t>(presentation::PresentationMessageType::Ping) && answersPing)
                Sends(PongMessage(ReadU32(message, kMessageHeaderSize)));
            if (kind == static_cast<std::uint8_t>(presentation::PresentationMessageType::Shutdown) && exitsOnShutdown)
                Process()->ended = true;
            received.push_back(std::move(message));
        }
        if (handshakes && !handshakeSent && Running()) {
            handshakeSent = true;
            Sends(HandshakeRequest(lowestVersion, highestVersion, requested));
        }
    }
};

class FakeProcess final : public IPluginProcess {
public:
    FakeProcess(std::shared_ptr<ProcessRecord> record, FakeClock& clock) : record_(std::move(record)), clock_(clock) {}
    std::uint32_t Id() const override { return record_->id; }
    bool HasEnded() override { return record_->ended; }
    bool WaitForExit(std::chrono::milliseconds limit) override {
        record_->waits.push_back(limit);
        record_->plugin->Act();  // a polite plugin reads its shutdown request while it is waited for
        if (record_->ended) return true;
        clock_.Advance(limit);
        return false;
    }
    void Terminate() override {
        ++record_->terminates;
        if (record_->ended) return;
        ++record_->terminatedWhileRunning;
        record_->ended = record_->plugin->endsOnTerminate;
    }

private:
    std::shared_ptr<ProcessRecord> record_;
    FakeClock& clock_;
};

struct StartCall {
    std::u16string path;
    std::u16string parameters;
    PluginWindowShow show;
};

class FakeLauncher final : public IPluginLauncher {
public:
    explicit FakeLauncher(FakeClock& clock) : clock_(clock) {}

    ScriptedPlugin& Add(std::u16string exePath, std::u16string channelName) {
        plugins.push_back(std::make_unique<ScriptedPlugin>());
        plugins.back()->exePath = std::move(exePath);
        plugins.back()->channelName = std::move(channelName);
        return *plugins.back();
    }
    // Every running plugin takes one turn.
    void Step() {
        for (const std::unique_ptr<ScriptedPlugin>& plugin : plugins) plugin->Act();
    }
    // A channel created with a plugin's name is that plugin's; false when the plugin says the name is taken.
    bool Bind(std::u16string_view name, const std::shared_ptr<ChannelRecord>& record) {
        for (const std::unique_ptr<ScriptedPlugin>& plugin : plugins) {
            if (plugin->channelName != name) continue;
            if (plugin->createFails) return false;
            plugin->channel = record;
            record->answerAtOnce = [peer = plugin.get()](const Message& message) { peer->AnswerAtOnce(message); };
        }
        return true;
    }

    std::unique_ptr<IPluginChannel> MakeChannel() override {
        channels.push_back(std::make_shared<ChannelRecord>());
        return std::make_unique<FakeChannel>(channels.back(), *this);
    }
    std::uint16_t ReadPeSubsystem(std::u16string_view path) override {
        subsystemReads.emplace_back(path);
        ScriptedPlugin* plugin = Find(path);
        return plugin ? plugin->subsystem : kConsoleSubsystem;
    }
    std::unique_ptr<IPluginProcess> Start(std::u16string_view path, std::u16string_view parameters, PluginWindowShow show) override {
        starts.push_back({std::u16string(path), std::u16string(parameters), show});
        ScriptedPlugin* plugin = Find(path);
        if (!plugin || plugin->startFails) return nullptr;
        auto record = std::make_shared<ProcessRecord>();
        record->plugin = plugin;
        record->id = nextProcessId_++;
        record->ended = plugin->endsAtStart;
        plugin->processes.push_back(record);
        plugin->handshakeSent = false;
        return std::make_unique<FakeProcess>(std::move(record), clock_);
    }

    PluginFileKind FileKind(std::u16string_view path) override {
        for (const std::u16string& folder : folders)
            if (folder == path) return PluginFileKind::Folder;
        return Find(path) ? PluginFileKind::File : PluginFileKind::Missing;
    }
    ChannelNameProbe ProbeChannelName(std::u16string_view path) override {
        probes.emplace_back(path);
        ScriptedPlugin* plugin = Find(path);
        if (!plugin) return {};
        if (plugin->probe) return *plugin->probe;
        return {ChannelNameProbeOutcome::Answered, std::string(plugin->channelName.begin(), plugin->channelName.end())};
    }
    std::string NewGuidText() override {
        if (guidFails) return {};
        char text[37];
        std::snprintf(text, sizeof text, "00000000-0000-0000-0000-%012u", ++guids_);
        return text;
    }

    std::vector<std::unique_ptr<ScriptedPlugin>> plugins;
    std::vector<std::u16string> folders;  // paths that name folders
    std::vector<std::u16string> probes;
    bool guidFails = false;
    std::vector<std::shared_ptr<ChannelRecord>> channels;  // in the order they were made
    std::vector<std::u16string> subsystemReads;
    std::vector<StartCall> starts;

private:
    ScriptedPlugin* Find(std::u16string_view path) {
        for (const std::unique_ptr<ScriptedPlugin>& plugin : plugins)
            if (plugin->exePath == path) return plugin.get();
        return nullptr;
    }

    FakeClock& clock_;
    std::uint32_t nextProcessId_ = 4100;
    unsigned guids_ = 0;
};

inline bool FakeChannel::Create(std::u16string_view baseName) {
    record_->creates.emplace_back(baseName);
    if (!launcher_.Bind(baseName, record_)) return false;
    record_->open = true;
    return true;
}

class FakeHost final : public IPluginSupervisorHost {
public:
    void Publish(const config::Settings& settings) {
        auto copy = std::make_shared<const config::Settings>(settings);
        std::lock_guard lock(mutex_);
        settings_ = std::move(copy);
    }
    std::shared_ptr<const config::Settings> CurrentSettings() override {
        std::lock_guard lock(mutex_);
        return settings_;
    }
    bool PostToMainThread(std::function<void()> call) override {
        if (!acceptPosts) return false;
        posted.push_back(std::move(call));
        return true;
    }
    std::u16string ExecutableDirectory() override { return programFolder; }
    std::u16string EffectiveConfigPath() override { return configPath; }
    void SavePluginRegistrations(std::vector<config::PluginRegistration> registrations) override {
        saved.push_back(std::move(registrations));
    }
    // Runs the call at once, as a main thread that answers in time would, unless told it is busy: after
    // what was posted before it, since the main thread takes its calls in order.
    bool InvokeOnMainThread(std::function<void()> call, std::chrono::milliseconds) override {
        if (!mainThreadAnswers) return false;
        RunPosted();
        call();
        return true;
    }
    void PostPluginEvent(std::string source, std::string event, std::vector<config::PluginEventValue> values) override {
        std::lock_guard lock(eventsMutex);
        firedEvents.push_back({std::move(source), std::move(event), std::move(values)});
    }
    void UpdatePresentationSettings(const std::function<void(config::Settings&)>& change) override {
        config::Settings copy = *CurrentSettings();
        change(copy);
        Publish(copy);
        ++presentationUpdates;
    }
    // The main thread's turn at what was posted to it.
    void RunPosted() {
        std::vector<std::function<void()>> calls = std::move(posted);
        posted.clear();
        for (std::function<void()>& call : calls) call();
    }

    std::u16string programFolder = u"C:\\Program Files\\Vantrel";
    std::u16string configPath = u"C:\\Users\\Ann\\AppData\\Roaming\\Vantrel\\settings.toml";
    struct FiredEvent {
        std::string source;
        std::string event;
        std::vector<config::PluginEventValue> values;
    };
    std::mutex eventsMutex;
    std::vector<FiredEvent> firedEvents;  // guarded by eventsMutex: posted from the reader thread
    bool acceptPosts = true;
    bool mainThreadAnswers = true;
    int presentationUpdates = 0;
    std::vector<std::function<void()>> posted;
    std::vector<std::vector<config::PluginRegistration>> saved;

private:
    std::mutex mutex_;
    std::shared_ptr<const config::Settings> settings_ = std::make_shared<const config::Settings>();
};

// One supervisor over the fakes, without its watchdog thread. A case runs the rounds itself on a 500 ms
// grid from an origin (the end of start-up), or lets them run inside the clock's sleeps while a call
// waits for the watchdog, as the thread would run them meanwhile. Plugin "x" is registered as
// Plugins\x.exe with the channel Vantrel.Plugin.x and the display name "Plugin x"; its executable asks
// for Styles alone by default, which claims no presentation role, so it is always wanted.
// Registers plugin `id` as Plugins\<id>.exe with the channel Vantrel.Plugin.<id> and the display name
// "Plugin <id>", and gives the launcher its scripted executable.
inline ScriptedPlugin& RegisterScriptedPlugin(config::Settings& settings, FakeLauncher& launcher, const FakeHost& host,
                                              const std::string& id) {
    const std::u16string wide(id.begin(), id.end());
    config::PluginRegistration registration;
    registration.id = id;
    registration.display_name = u"Plugin " + wide;
    registration.exe_path = u"Plugins\\" + wide + u".exe";
    registration.channel_name = u"Vantrel.Plugin." + wide;
    settings.plugins.push_back(registration);
    return launcher.Add(host.programFolder + u"\\" + registration.exe_path, registration.channel_name);
}

struct FakeSupervisorRig {
    using ManagedPlugin = PluginProcessSupervisor::ManagedPlugin;

    FakeClock clock;
    FakeHost host;
    FakeLauncher launcher{clock};
    config::Settings settings;
    std::vector<std::string> stopped;
    // Runs in every sleep after start-up, after the plugins' turn (start-up launches hold the list mutex).
    std::function<void()> onSleep;
    bool watchdogInSleeps = false;
    PluginProcessSupervisor supervisor{host, launcher, clock, PluginProcessSupervisor::WatchdogThread::None};

    FakeSupervisorRig() {
        clock.tick = [this] { Tick(); };
        supervisor.SetPluginStoppedCallback([this](std::string id) { stopped.push_back(std::move(id)); });
    }
    // The plugins' answers still on their way reach the supervisor: they end before it does.
    ~FakeSupervisorRig() {
        for (const std::unique_ptr<ScriptedPlugin>& peer : launcher.plugins) peer->JoinAnswers();
    }
    FakeSupervisorRig(const FakeSupervisorRig&) = delete;
    FakeSupervisorRig& operator=(const FakeSupervisorRig&) = delete;

    ScriptedPlugin& Add(const std::string& id, std::uint32_t requested = 0x80) {
        ScriptedPlugin& peer = RegisterScriptedPlugin(settings, launcher, host, id);
        peer.requested = requested;
        return peer;
    }
    config::PluginRegistration& Registration(const std::string& id) {
        for (config::PluginRegistration& registration : settings.plugins)
            if (registration.id == id) return registration;
        std::abort();
    }
    ScriptedPlugin& Peer(const std::string& id) {
        const std::u16string path = host.programFolder + u"\\Plugins\\" + Wide(id) + u".exe";
        for (const std::unique_ptr<ScriptedPlugin>& peer : launcher.plugins)
            if (peer->exePath == path) return *peer;
        std::abort();
    }
    std::shared_ptr<ManagedPlugin> Managed(const std::string& id) const {
        for (const std::shared_ptr<ManagedPlugin>& plugin : supervisor.Plugins())
            if (plugin->registration.id == id) return plugin;
        return nullptr;
    }
    void Start(const PluginProcessSupervisor::Progress& progress = {}) {
        host.Publish(settings);
        supervisor.StartRegisteredPlugins(progress);
        live_ = true;
        origin_ = clock.Now();
        grid_ = 0;
        lastRound_ = clock.Now();
    }
    // The plugins' turn, then one round now.
    void Round() {
        launcher.Step();
        RoundOnly();
    }
    // A round on every grid point after the last one up to `ms` after the origin. A point the clock has
    // passed (a launch took the time) is left out: the thread's wait starts after the round.
    void RunRoundsTo(std::int64_t ms) {
        for (std::int64_t at = grid_ + 500; at <= ms; at += 500) {
            grid_ = at;
            const PluginClockPoint point = origin_ + std::chrono::milliseconds(at);
            if (point < clock.Now()) continue;
            clock.Advance(std::chrono::duration_cast<std::chrono::milliseconds>(point - clock.Now()));
            Round();
        }
    }
    // Posted calls, as the main thread runs them.
    void RunPosted() { host.RunPosted(); }

    static std::u16string Wide(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

private:
    void RoundOnly() {
        inRound_ = true;
        supervisor.RunWatchdogRound(std::stop_token{});
        inRound_ = false;
        lastRound_ = clock.Now();
    }
    void Tick() {
        launcher.Step();
        if (!live_) return;
        if (onSleep) onSleep();
        if (watchdogInSleeps && !inRound_ && clock.Now() - lastRound_ >= PluginProcessSupervisor::kWatchdogRound) RoundOnly();
    }

    bool live_ = false;
    bool inRound_ = false;
    PluginClockPoint origin_{};
    std::int64_t grid_ = 0;
    PluginClockPoint lastRound_{};
};

}  // namespace vn::app::plugin_fakes
