#pragma once
// The script services that outlive the run that sets them up (timers, folder watches, serial ports and
// their monitors), as the builtins
// reach them. The input side of the shell owns the real services for the program's whole run and
// registers them here; until it does (and in tests that register none) the null services stand in and
// refuse every request, so a script is never told that something was set up when it was not.
//
// Thread: any; every implementation guards itself.
#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Scripting/Serial/SerialPortSettings.h"

namespace vn::scripting {

class IScriptTimerService {
public:
    virtual ~IScriptTimerService() = default;
    // Creates the timer or replaces the one of this exact name. The caller has checked startDelayMs >= 0,
    // intervalMs >= 1 and repeatCount >= 0 (0 repeats until deleted). False once the service is shut down.
    virtual bool Create(std::u16string_view name, std::int64_t startDelayMs, std::int64_t intervalMs,
                        std::int64_t repeatCount, std::string utf8Script) = 0;
    virtual bool Delete(std::u16string_view name) = 0;
    virtual void DeleteAll() = 0;
    virtual bool Exists(std::u16string_view name) = 0;
    virtual std::vector<std::u16string> ListNames() = 0;
    // True when the timer exists, also when it already was in the asked state.
    virtual bool SetPaused(std::u16string_view name, bool paused) = 0;
    // The owner's teardown: stops the worker and drops every timer; later calls are refused.
    virtual void Shutdown() = 0;
};

class IScriptFolderWatchService {
public:
    virtual ~IScriptFolderWatchService() = default;
    // Starts a watch, replacing the one of this exact name; false when the folder can't be opened or
    // watched (the old watch then stays as it was).
    virtual bool Create(std::u16string_view name, std::u16string_view folderPath, bool watchSubtree,
                        std::uint32_t notifyFilter, std::string utf8Script) = 0;
    virtual bool Delete(std::u16string_view name) = 0;
    virtual void DeleteAll() = 0;
    virtual std::vector<std::u16string> ListNames() = 0;
    // The owner's teardown: stops every watch and the worker; later calls are refused.
    virtual void Shutdown() = 0;
};

class IScriptSerialPortService {
public:
    virtual ~IScriptSerialPortService() = default;
    // The computer's port names, sorted as people count (COM2 before COM10).
    virtual std::vector<std::u16string> EnumeratePorts() = 0;
    // Opens the port for scripts until ClosePort; its lines are queued for ReadLine.
    virtual SerialOpenResult OpenPort(std::u16string_view name, const SerialPortSettings& settings) = 0;
    // True when the port was open for scripts and is now closed; a monitor's port stays.
    virtual bool ClosePort(std::u16string_view name) = 0;
    // The text in UTF-8 and the port's terminator. A port not open is opened with the settings for this
    // write only. A stop request cancels the write.
    virtual SerialWriteResult WriteLine(std::u16string_view name, std::u16string_view text,
                                        const SerialPortSettings& settings, std::stop_token stopToken) = 0;
    // The oldest received line; a port not open is opened for this wait only. No time-out: no deadline.
    virtual SerialReadResult ReadLine(std::u16string_view name, std::optional<std::chrono::milliseconds> timeout,
                                      const SerialPortSettings& settings, std::stop_token stopToken,
                                      std::u16string& line) = 0;
    // Opens the port and runs the script once per received line; the same name on the same port replaces.
    virtual MonitorCreateResult CreateMonitor(std::u16string_view name, std::u16string_view port,
                                              const SerialPortSettings& settings, std::string utf8Script) = 0;
    virtual bool DeleteMonitor(std::u16string_view name) = 0;
    virtual void DeleteAllMonitors() = 0;
    // Drops the lines waiting for every monitor and stops the run each one has going; they keep running.
    virtual void DiscardQueuedMonitorLines() = 0;
    virtual std::vector<std::u16string> ListMonitorNames() = 0;
    // The owner's teardown: closes every port, stops every monitor; later calls are refused.
    virtual void Shutdown() = 0;
};

class NullScriptTimerService final : public IScriptTimerService {
public:
    bool Create(std::u16string_view, std::int64_t, std::int64_t, std::int64_t, std::string) override { return false; }
    bool Delete(std::u16string_view) override { return false; }
    void DeleteAll() override {}
    bool Exists(std::u16string_view) override { return false; }
    std::vector<std::u16string> ListNames() override { return {}; }
    bool SetPaused(std::u16string_view, bool) override { return false; }
    void Shutdown() override {}
};

class NullScriptFolderWatchService final : public IScriptFolderWatchService {
public:
    bool Create(std::u16string_view, std::u16string_view, bool, std::uint32_t, std::string) override { return false; }
    bool Delete(std::u16string_view) override { return false; }
    void DeleteAll() override {}
    std::vector<std::u16string> ListNames() override { return {}; }
    void Shutdown() override {}
};

class NullScriptSerialPortService final : public IScriptSerialPortService {
public:
    std::vector<std::u16string> EnumeratePorts() override { return {}; }
    SerialOpenResult OpenPort(std::u16string_view, const SerialPortSettings&) override {
        return SerialOpenResult::OpenFailed;
    }
    bool ClosePort(std::u16string_view) override { return false; }
    SerialWriteResult WriteLine(std::u16string_view, std::u16string_view, const SerialPortSettings&,
                                std::stop_token) override {
        return SerialWriteResult::OpenFailed;
    }
    SerialReadResult ReadLine(std::u16string_view, std::optional<std::chrono::milliseconds>, const SerialPortSettings&,
                              std::stop_token, std::u16string&) override {
        return SerialReadResult::OpenFailed;
    }
    MonitorCreateResult CreateMonitor(std::u16string_view, std::u16string_view, const SerialPortSettings&,
                                      std::string) override {
        return MonitorCreateResult::OpenFailed;
    }
    bool DeleteMonitor(std::u16string_view) override { return false; }
    void DeleteAllMonitors() override {}
    void DiscardQueuedMonitorLines() override {}
    std::vector<std::u16string> ListMonitorNames() override { return {}; }
    void Shutdown() override {}
};

// The registered services; a null pointer registers the null service. What is registered must outlive
// every run that can reach it (the shell unregisters before it shuts the services down).
struct ScriptServiceSet {
    IScriptTimerService* timers = nullptr;
    IScriptFolderWatchService* folderWatches = nullptr;
    IScriptSerialPortService* serialPorts = nullptr;
};

void SetProcessScriptServices(const ScriptServiceSet& services) noexcept;
IScriptTimerService& ProcessScriptTimers() noexcept;
IScriptFolderWatchService& ProcessFolderWatches() noexcept;
IScriptSerialPortService& ProcessSerialPorts() noexcept;

// Registers services for a scope (tests) and puts the previous ones back.
class ScopedProcessScriptServices {
public:
    explicit ScopedProcessScriptServices(const ScriptServiceSet& services);
    ~ScopedProcessScriptServices();
    ScopedProcessScriptServices(const ScopedProcessScriptServices&) = delete;
    ScopedProcessScriptServices& operator=(const ScopedProcessScriptServices&) = delete;

private:
    IScriptTimerService* previousTimers_;
    IScriptFolderWatchService* previousWatches_;
    IScriptSerialPortService* previousSerialPorts_;
};

}  // namespace vn::scripting
