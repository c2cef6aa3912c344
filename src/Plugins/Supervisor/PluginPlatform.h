#pragma once
// What the plugin supervisor needs of the platform and of the program around it, so that its decisions
// run the same over Windows objects and over the test doubles: a clock, a launcher that makes channels
// and processes, the channel itself, and the host (the controller) for settings, paths and the main thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Plugins/Channel/PluginChannelCore.h"
#include "Settings/PluginRegistration.h"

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

// One plugin's duplex channel (the Windows one lives in shared memory). Create, Close and Reset are
// called with the supervisor's list mutex held, never concurrently; the send operations from any thread.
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

class IPluginLauncher {
public:
    virtual ~IPluginLauncher() = default;
    virtual std::unique_ptr<IPluginChannel> MakeChannel() = 0;
    // The PE Subsystem field; 3 for anything that cannot be read as a PE image.
    virtual std::uint16_t ReadPeSubsystem(std::u16string_view path) = 0;
    // None when the file could not be started.
    virtual std::unique_ptr<IPluginProcess> Start(std::u16string_view path, std::u16string_view parameters,
                                                  PluginWindowShow show) = 0;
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
    // Main thread: publishes a copy of the current settings with these registrations and queues its save.
    virtual void SavePluginRegistrations(std::vector<config::PluginRegistration> registrations) = 0;
};

}  // namespace vn::app
