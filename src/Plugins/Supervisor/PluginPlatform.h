#pragma once
// What the plugin supervisor needs of the platform and of the program around it, so that its decisions
// run the same over Windows objects and over the test doubles: a clock, a launcher that makes channels
// and processes, the channel itself, and the host (the controller) for settings, paths and the main thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Plugins/Channel/PluginChannelCore.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Settings/PluginRegistration.h"
#include "Settings/TriggerContext.h"

namespace vn::config {
struct Settings;
}

namespace vn::app {

using PluginClockPoint = std::chrono::steady_clock::time_point;

class IPluginClock {
public:
    virtual ~IPluginClock() = default;
    virtual PluginClockPoint Now() = 0;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// One plugin's duplex channel (the Windows one lives in shared memory). Create, Close and Reset are never
// called concurrently: with the supervisor's list mutex held, or by the one launch of a plugin that is not
// in the list yet or whose restart is pending (which keeps every other caller off it); the send
// operations from any thread.
class IPluginChannel {
public:
    virtual ~IPluginChannel() = default;
    virtual void SetMessageHandler(ChannelMessageHandler handler) = 0;
    virtual void SetCapabilityChangeCallback(CapabilityChangeCallback callback) = 0;
    // False on failure (another process holds the name, Safe Mode, no resources).
    virtual bool Create(std::u16string_view baseName) = 0;
    virtual void Close() = 0;
    virtual void Reset() = 0;
    virtual void Send(std::uint32_t bit, std::vector<std::uint8_t> message) = 0;
    virtual bool SendIfSupported(std::uint32_t bit, std::vector<std::uint8_t> message) = 0;
    virtual void SendRaw(std::vector<std::uint8_t> message) = 0;
    virtual std::uint16_t NegotiatedVersion() const = 0;
    virtual std::uint32_t AcceptedCapabilities() const = 0;
};

// A script-extension message (a call, an engine run, a catalogue request or a call-back answer) queued
// under the first accepted of ScriptBuiltins, ScriptEngine and Events; false, dropping it, when it is
// empty or none of the three is accepted.
inline bool SendExtensionMessage(IPluginChannel& channel, std::vector<std::uint8_t> message) {
    if (message.empty()) return false;
    const std::uint32_t bit = ExtensionGateBit(channel.AcceptedCapabilities());
    if (bit == 0) return false;
    channel.Send(bit, std::move(message));
    return true;
}

// A started plugin process, inside its kill-on-close job when it could join one.
class IPluginProcess {
public:
    virtual ~IPluginProcess() = default;
    virtual std::uint32_t Id() const = 0;
    virtual bool HasEnded() = 0;
    // True once the process has ended, waiting at most the duration.
    virtual bool WaitForExit(std::chrono::milliseconds limit) = 0;
    // Ends it (and everything in its job) with exit code 1.
    virtual void Terminate() = 0;
};

enum class PluginWindowShow : std::uint8_t { Hidden, Normal };

enum class PluginFileKind : std::uint8_t { Missing, File, Folder };

// What a plugin said when asked for its channel name (it writes the name into a temporary file).
enum class ChannelNameProbeOutcome : std::uint8_t {
    Answered = 0,
    Failed = 2,    // no temporary file, the program did not start, exited with a code, wrote nothing
    TimedOut = 3,  // it did not end within 10 s
};
struct ChannelNameProbe {
    ChannelNameProbeOutcome outcome = ChannelNameProbeOutcome::Failed;
    std::string bytes;  // the file's first 4,096 bytes, as written
};

class IPluginLauncher {
public:
    virtual ~IPluginLauncher() = default;
    virtual std::unique_ptr<IPluginChannel> MakeChannel() = 0;
    // The PE Subsystem field; 3 for anything that cannot be read as a PE image.
    virtual std::uint16_t ReadPeSubsystem(std::u16string_view path) = 0;
    // None when the file could not be started.
    virtual std::unique_ptr<IPluginProcess> Start(std::u16string_view path, std::u16string_view parameters,
                                                  PluginWindowShow show) = 0;
    virtual PluginFileKind FileKind(std::u16string_view path) = 0;
    // Runs the executable with -GetChannelName and a temporary file, hidden, for at most 10 s.
    virtual ChannelNameProbe ProbeChannelName(std::u16string_view path) = 0;
    // A new GUID in lower-case "8-4-4-4-12" form; empty when none could be made.
    virtual std::string NewGuidText() = 0;
};

// The program around the supervisor.
class IPluginSupervisorHost {
public:
    virtual ~IPluginSupervisorHost() = default;
    virtual std::shared_ptr<const config::Settings> CurrentSettings() = 0;
    // False when the call could not be posted (it then never runs).
    virtual bool PostToMainThread(std::function<void()> call) = 0;
    virtual std::u16string ExecutableDirectory() = 0;
    virtual std::u16string EffectiveConfigPath() = 0;
    // Not on the main thread: runs the call there and waits; false when it did not start within the
    // time-out (it then never runs) or could not be posted.
    virtual bool InvokeOnMainThread(std::function<void()> call, std::chrono::milliseconds timeout) = 0;
    // Main thread: publishes a copy of the current settings with these registrations and queues its save.
    virtual void SavePluginRegistrations(std::vector<config::PluginRegistration> registrations) = 0;
    // Main thread: applies the change to a copy of the settings, publishes it and queues its save.
    virtual void UpdatePresentationSettings(const std::function<void(config::Settings&)>& change) = 0;
    // Any thread: a plugin fired one of its events (source: the prefix it is known under); the
    // plugin-event trigger runs on the main thread. Nothing happens when that cannot be posted.
    virtual void PostPluginEvent(std::string sourceUtf8, std::string eventUtf8,
                                 std::vector<config::PluginEventValue> values) = 0;
};

}  // namespace vn::app
