/*
 * Implements the supervisor's clock, process, launcher, channel and host interfaces in memory, so
 * that its code runs without starting a process or waiting in real time. The launcher hands out a
 * process that is already running and a channel around a real PluginChannelCore. Creating that
 * channel feeds the core its handshake, and sending a ping feeds it the answer, both on the
 * calling thread. The launcher also publishes the core's address so that a benchmark can reach the
 * queue behind the channel. The host serves one settings object, built in its constructor and
 * never changed.
 */
#pragma once
// The stand-ins the plugin supervisor's benchmarks share: a clock that stands still, plugins that start
// at once and keep running, and a host whose settings register a number of them.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Plugins/Channel/PluginChannelCore.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/Supervisor/PluginPlatform.h"
#include "Plugins/Supervisor/PluginStartRules.h"
#include "Settings/Settings.h"

namespace vn::bench {

// Time moves only through Sleep, which adds the duration and returns at once. A loop that sleeps
// towards a deadline therefore ends quickly, but one that only polls Now would never reach it.
class StillClock final : public app::IPluginClock {
public:
    app::PluginClockPoint Now() override { return now_; }
    void Sleep(std::chrono::milliseconds duration) override { now_ += duration; }

private:
    // Starting an hour after the epoch leaves a default-constructed time point an hour in the
    // past.
    app::PluginClockPoint now_ = app::PluginClockPoint(std::chrono::hours(1));
};

// Only Terminate ends it. Every instance reports the same id, so processes can't be told apart by
// it.
class RunningProcess final : public app::IPluginProcess {
public:
    std::uint32_t Id() const override { return 4100; }
    bool HasEnded() override { return ended_; }
    // Returns at once whatever the timeout: false until Terminate has been called, true
    // afterwards.
    bool WaitForExit(std::chrono::milliseconds) override { return ended_; }
    void Terminate() override { ended_ = true; }

private:
    bool ended_ = false;
};

// Every start succeeds at once; the channel is the benchmark's.
class InstantLauncherBase : public app::IPluginLauncher {
public:
    std::uint16_t ReadPeSubsystem(std::u16string_view) override { return app::kConsoleSubsystem; }
    std::unique_ptr<app::IPluginProcess> Start(std::u16string_view, std::u16string_view, app::PluginWindowShow) override {
        return std::make_unique<RunningProcess>();
    }
    // Every path counts as a file, so the executables QuietHost names need not exist.
    app::PluginFileKind FileKind(std::u16string_view) override { return app::PluginFileKind::File; }
    app::ChannelNameProbe ProbeChannelName(std::u16string_view) override { return {}; }
    std::string NewGuidText() override { return {}; }
};

// A channel over the real core (so the send gate and the queue are the program's own) whose plugin
// negotiates version 2 with the given bits when it is created and answers each ping as it is sent.
class QueueChannel final : public app::IPluginChannel {
public:
    // Writes the address of its own core into the caller's pointer, which is valid only as long as
    // this channel lives.
    QueueChannel(std::uint32_t bits, app::PluginChannelCore*& published) : bits_(bits) { published = &core_; }
    void SetMessageHandler(app::ChannelMessageHandler handler) override { core_.SetMessageHandler(std::move(handler)); }
    void SetCapabilityChangeCallback(app::CapabilityChangeCallback callback) override {
        core_.SetCapabilityChangeCallback(std::move(callback));
    }
    bool Create(std::u16string_view) override {
        const std::vector<std::uint8_t> padding(128, 0);
        // The handshake is delivered before Create returns, so a handler set afterwards was not in
        // place for it.
        core_.OnMessage(
            app::PluginMessageWriter(presentation::PresentationMessageType::Handshake).U16(1).U16(2).U32(bits_).Bytes(padding).Finish());
        return true;
    }
    // Forget is called on the core but the object stays, so the published pointer survives both
    // Close and Reset.
    void Close() override { core_.Forget(); }
    void Reset() override { core_.Forget(); }
    void Send(std::uint32_t bit, std::vector<std::uint8_t> message) override { core_.Send(bit, std::move(message)); }
    bool SendIfSupported(std::uint32_t bit, std::vector<std::uint8_t> message) override {
        return core_.SendIfSupported(bit, std::move(message));
    }
    void SendRaw(std::vector<std::uint8_t> message) override {
        using presentation::PresentationMessageType;
        // The size is compared first, so the type byte at index 2 is read only from a message long
        // enough to hold it.
        const bool ping = message.size() == app::kMessageHeaderSize + 4 && message[2] == static_cast<std::uint8_t>(PresentationMessageType::Ping);
        // The Pong repeats the ping's four-byte value and enters the core before the ping itself
        // is passed on, all within the sender's call.
        if (ping)
            core_.OnMessage(
                app::PluginMessageWriter(PresentationMessageType::Pong).U32(app::ReadU32(message, app::kMessageHeaderSize)).Finish());
        core_.SendRaw(std::move(message));
    }
    std::uint16_t NegotiatedVersion() const override { return core_.NegotiatedVersion(); }
    std::uint32_t AcceptedCapabilities() const override { return core_.AcceptedCapabilities(); }

private:
    const std::uint32_t bits_;
    app::PluginChannelCore core_;
};

class QueueChannelLauncher final : public InstantLauncherBase {
public:
    explicit QueueChannelLauncher(std::uint32_t bits) : bits_(bits) {}
    // The member is passed by reference and each new channel overwrites it: after three calls it
    // points to the third channel's core, and before the first it is null.
    std::unique_ptr<app::IPluginChannel> MakeChannel() override { return std::make_unique<QueueChannel>(bits_, core); }

    app::PluginChannelCore* core = nullptr;  // the last channel's, owned by the supervisor's record

private:
    const std::uint32_t bits_;
};

// Settings that register `plugins` plugins, "plugin.0" on.
class QuietHost final : public app::IPluginSupervisorHost {
public:
    explicit QuietHost(std::vector<config::PluginRegistration> registrations) {
        auto settings = std::make_shared<config::Settings>();
        settings->plugins = std::move(registrations);
        settings_ = std::move(settings);
    }
    // For 2 it registers plugin.0 and plugin.1 with their own paths and channel names, but both
    // are displayed as "Plugin", so a display name doesn't single one out. Zero gives an empty
    // list.
    explicit QuietHost(int plugins) {
        auto settings = std::make_shared<config::Settings>();
        for (int i = 0; i < plugins; ++i) {
            config::PluginRegistration registration;
            registration.id = "plugin." + std::to_string(i);
            registration.display_name = u"Plugin";
            const std::string number = std::to_string(i);
            // Widening char by char is enough because the text holds only ASCII digits.
            const std::u16string wide(number.begin(), number.end());
            registration.exe_path = u"Plugins\\p" + wide + u".exe";
            registration.channel_name = u"Vantrel.Plugin." + wide;
            settings->plugins.push_back(registration);
        }
        settings_ = std::move(settings);
    }
    std::shared_ptr<const config::Settings> CurrentSettings() override { return settings_; }
    // What start-up learnt would be saved on the main thread, which a benchmark does not have.
    bool PostToMainThread(std::function<void()>) override { return true; }
    std::u16string ExecutableDirectory() override { return u"C:\\Program Files\\Vantrel"; }
    std::u16string EffectiveConfigPath() override { return u"C:\\Users\\Ann\\AppData\\Roaming\\Vantrel\\settings.toml"; }
    // The function is dropped unrun and false says so, unlike PostToMainThread, which drops it and
    // reports success.
    bool InvokeOnMainThread(std::function<void()>, std::chrono::milliseconds) override { return false; }
    void SavePluginRegistrations(std::vector<config::PluginRegistration>) override {}
    void UpdatePresentationSettings(const std::function<void(config::Settings&)>&) override {}
    void PostPluginEvent(std::string, std::string, std::vector<config::PluginEventValue>) override {}

private:
    std::shared_ptr<const config::Settings> settings_;
};

}  // namespace vn::bench
