// What a connected plugin sends, through the supervisor's dispatcher: any kind byte with any payload is
// handled or dropped without harm, and the answers it queues are whole messages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "Plugins/Channel/PluginChannelCore.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"
#include "Settings/Settings.h"

namespace {

using namespace vn::app;

// Time moves only when something sleeps on this clock, so a wait costs no real time. The single
// instance outlives each input, so time slept during one input carries over into the next.
class Clock final : public IPluginClock {
public:
    PluginClockPoint Now() override { return now_; }
    void Sleep(std::chrono::milliseconds duration) override { now_ += duration; }

private:
    PluginClockPoint now_{std::chrono::seconds(1000)};
};

// A channel whose queue is the real core's, negotiated with every capability.
class Channel final : public IPluginChannel {
public:
    // Runs a real handshake through the core: versions 1 to 2 and 128 zero bytes after the
    // capabilities, 140 bytes with the header. The core queues a message only for a granted bit,
    // so without this step the answers sent under a bit would be dropped. The reply is drained
    // here, so the later Drain sees only what the dispatched message caused.
    Channel() {
        std::vector<std::uint8_t> hello = PluginMessageWriter(vn::presentation::PresentationMessageType::Handshake)
                                              .U16(1)
                                              .U16(2)
                                              .U32(kKnownCapabilities)
                                              .Bytes(std::vector<std::uint8_t>(128))
                                              .Finish();
        core.OnMessage(hello);
        Drain();
    }
    // The handler is dropped because nothing arrives through this channel; the entry point hands
    // the message straight to the supervisor.
    void SetMessageHandler(ChannelMessageHandler) override {}
    void SetCapabilityChangeCallback(CapabilityChangeCallback) override {}
    bool Create(std::u16string_view) override { return true; }
    void Close() override {}
    void Reset() override {}
    // Sends go through the real core, so its capability gates decide what is queued.
    void Send(std::uint32_t bit, std::vector<std::uint8_t> message) override { core.Send(bit, std::move(message)); }
    bool SendIfSupported(std::uint32_t bit, std::vector<std::uint8_t> message) override {
        return core.SendIfSupported(bit, std::move(message));
    }
    void SendRaw(std::vector<std::uint8_t> message) override { core.SendRaw(std::move(message)); }
    std::uint16_t NegotiatedVersion() const override { return core.NegotiatedVersion(); }
    std::uint32_t AcceptedCapabilities() const override { return core.AcceptedCapabilities(); }
    // Takes each queued message and aborts on a badly framed one. The stop is requested beforehand
    // so that an empty queue ends the loop instead of waiting for more.
    void Drain() {
        std::stop_source stopped;
        stopped.request_stop();
        while (std::optional<std::vector<std::uint8_t>> message = core.TakeOutgoing(stopped.get_token()))
            if (!HasValidFrame(*message)) std::abort();
    }

    PluginChannelCore core;
};

// Starts no process and finds no file, so nothing outside this program is touched.
class Launcher final : public IPluginLauncher {
public:
    std::unique_ptr<IPluginChannel> MakeChannel() override { return std::make_unique<Channel>(); }
    std::uint16_t ReadPeSubsystem(std::u16string_view) override { return 3; }
    std::unique_ptr<IPluginProcess> Start(std::u16string_view, std::u16string_view, PluginWindowShow) override { return nullptr; }
    PluginFileKind FileKind(std::u16string_view) override { return PluginFileKind::Missing; }
    ChannelNameProbe ProbeChannelName(std::u16string_view) override { return {}; }
    std::string NewGuidText() override { return {}; }
};

// Both main-thread calls return false and discard the function unrun, so work that a message hands
// to the main thread is not exercised here. Saved registrations, settings updates and posted
// events are discarded too.
class Host final : public IPluginSupervisorHost {
public:
    std::shared_ptr<const vn::config::Settings> CurrentSettings() override { return settings_; }
    bool PostToMainThread(std::function<void()>) override { return false; }
    std::u16string ExecutableDirectory() override { return u"C:\\Vantrel"; }
    std::u16string EffectiveConfigPath() override { return u"C:\\Vantrel\\config.toml"; }
    bool InvokeOnMainThread(std::function<void()>, std::chrono::milliseconds) override { return false; }
    void SavePluginRegistrations(std::vector<vn::config::PluginRegistration>) override {}
    void UpdatePresentationSettings(const std::function<void(vn::config::Settings&)>&) override {}
    void PostPluginEvent(std::string, std::string, std::vector<vn::config::PluginEventValue>) override {}

private:
    std::shared_ptr<const vn::config::Settings> settings_ = std::make_shared<const vn::config::Settings>();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // These four are built once and shared by all inputs, so any state the supervisor keeps
    // carries over. Statics are destroyed in reverse order, so the supervisor goes before the
    // objects it was given.
    static Clock clock;
    static Launcher launcher;
    static Host host;
    static PluginProcessSupervisor supervisor(host, launcher, clock, PluginProcessSupervisor::WatchdogThread::None);
    PluginProcessSupervisor::ManagedPlugin plugin;
    auto channel = std::make_unique<Channel>();
    // Taken before the move empties the pointer; it stays usable while the plugin owns the
    // channel.
    Channel& raw = *channel;
    plugin.channel = std::move(channel);
    // No process ever connects here, so the flag is set by hand.
    plugin.connected.store(true);
    // The first byte is the kind and the rest the payload: 05 AA BB is kind 5 with AA BB. A
    // one-byte input gives an empty payload.
    supervisor.DispatchPluginMessage(plugin, data[0], std::span<const std::uint8_t>(data + 1, size - 1));
    raw.Drain();
    return 0;
}
