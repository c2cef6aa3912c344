#pragma once
// Serial ports for scripts: lists the computer's ports, opens them with the asked line settings, writes
// lines, collects the lines devices send, and hands them to scripts that ask for the next line or, for a
// port a serial monitor holds, to that monitor, whose thread runs the monitor's script once per line
// through the action runner. All open ports are read through one completion queue by one reader thread;
// each port has exactly one read in flight.
//
// An entry is live (in the map), retired (closed or replaced; its device kept until its cancelled read
// is back through the queue) or gone. Completion keys are never-reused entry ids, so a late completion
// of a closed port can never be taken for a port opened after it. A call that opens a port for itself
// (a write or a read of a port not open) waits on and retires only the entry it opened.
//
// Locks, when nested, in this order: a port's write lock, the manager's mutex, a monitor's mutex. Monitor
// threads are joined only without the manager's mutex, so a monitor's own script may delete its monitor.
//
// Thread: any for the public calls (script runs, the main thread's stop, recovery and teardown).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Scripting/Serial/SerialLineSplitter.h"
#include "Scripting/Serial/SerialPortSystem.h"
#include "Scripting/Services/ScriptRunStarter.h"
#include "Scripting/Services/ScriptServices.h"

namespace vn::scripting {

struct SerialPortEntry;

class ScriptSerialPortManager final : public IScriptSerialPortService {
public:
    static constexpr std::size_t kMaxQueuedLines = 256;

    // One serial monitor: the lines of its port waiting for its thread, which runs the script for each in
    // turn. Owned jointly by its port's entry and its thread.
    class MonitorRunner {
    public:
        MonitorRunner(std::u16string name, std::u16string port, std::string script);

        // The reader's hand-over: oldest lines dropped while 256 wait; one waiter woken.
        void Queue(std::vector<std::u16string>& lines);
        // The monitor's thread: waits for a line, runs the script for it and waits for that run, until
        // its stop is requested.
        static void Main(IScriptRunStarter& runner, std::shared_ptr<MonitorRunner> monitor, std::stop_token stopToken);

    private:
        friend class ScriptSerialPortManager;
        const std::u16string name_;
        const std::u16string port_;
        const std::string script_;  // UTF-8
        std::mutex mutex_;
        std::condition_variable lineReady_;
        std::deque<std::u16string> lines_;
        std::uint64_t discardGeneration_ = 0;
    };

    ScriptSerialPortManager(IScriptRunStarter& runner, ISerialPortSystem& system);
    ~ScriptSerialPortManager() override;
    ScriptSerialPortManager(const ScriptSerialPortManager&) = delete;
    ScriptSerialPortManager& operator=(const ScriptSerialPortManager&) = delete;

    std::vector<std::u16string> EnumeratePorts() override;
    SerialOpenResult OpenPort(std::u16string_view name, const SerialPortSettings& settings) override;
    bool ClosePort(std::u16string_view name) override;
    SerialWriteResult WriteLine(std::u16string_view name, std::u16string_view text, const SerialPortSettings& settings,
                                std::stop_token stopToken) override;
    SerialReadResult ReadLine(std::u16string_view name, std::optional<std::chrono::milliseconds> timeout,
                              const SerialPortSettings& settings, std::stop_token stopToken,
                              std::u16string& line) override;
    MonitorCreateResult CreateMonitor(std::u16string_view name, std::u16string_view port,
                                      const SerialPortSettings& settings, std::string utf8Script) override;
    bool DeleteMonitor(std::u16string_view name) override;
    void DeleteAllMonitors() override;
    void DiscardQueuedMonitorLines() override;
    std::vector<std::u16string> ListMonitorNames() override;
    // Retires every port and stops every monitor, takes completions until each cancelled read is back
    // (2 s at most), ends the reader and closes the queue. A device whose read is still out then is kept
    // for the process's life: the system may yet write into its buffer.
    void Shutdown() override;

    // For tests: entries retired whose cancelled read has not come back yet, and those Shutdown kept.
    std::size_t RetiredCount();
    std::size_t LeakedAtShutdown();

private:
    using Lock = std::unique_lock<std::mutex>;

    // The first step of every call that opens ports: the queue and the reader. False after Shutdown.
    bool StartService(Lock& lock);
    // With mutex_ held; the caller made sure no live entry has the key. Null when the port won't open.
    SerialPortEntry* OpenEntry(std::u16string_view name, const std::u16string& key, const SerialPortSettings& settings);
    SerialPortEntry* FindLive(const std::u16string& key);
    SerialPortEntry* FindLiveById(std::uint64_t id);
    // With mutex_ held: stops the monitor, cancels the read, moves the entry to the retired list.
    void Retire(const std::u16string& key);
    // Retires the entry the caller opened for itself if it is still live and still the scripts'.
    void RetireOwn(std::uint64_t id);
    void StopMonitor(SerialPortEntry& entry);
    void JoinStoppedMonitorThreads();
    void ReaderMain() noexcept;
    void HandleCompletion(const SerialCompletion& completion, Lock& lock);
    void Deliver(SerialPortEntry& entry, std::vector<std::u16string>& lines);
    // The device failed: the entry is dropped and a monitor's end is reported (the lock let go meanwhile).
    void OnPortFailed(SerialPortEntry& entry, std::uint32_t error, Lock& lock);

    IScriptRunStarter& runner_;
    ISerialPortSystem& system_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::unordered_map<std::u16string, std::unique_ptr<SerialPortEntry>> ports_;
    std::vector<std::unique_ptr<SerialPortEntry>> retired_;
    std::vector<std::thread> stoppedMonitorThreads_;
    std::uint64_t nextId_ = 1;
    std::size_t leakedAtShutdown_ = 0;
    bool queueStarted_ = false;
    bool stopping_ = false;
    std::thread reader_;  // last: its thread reaches every member above
};

// One open port, as the manager keeps it.
struct SerialPortEntry {
    std::uint64_t id = 0;  // the completion key, never reused
    std::u16string key;    // the name with ASCII letters folded
    std::u16string name;   // as the caller gave it
    std::unique_ptr<ISerialDevice> device;
    PendingLineBytes pending;
    std::string terminator;  // UTF-8
    // Serialises the writes to the port; a writer holds it even if the entry is dropped meanwhile.
    std::shared_ptr<std::mutex> writeLock = std::make_shared<std::mutex>();
    SerialPortUse use = SerialPortUse::Unassigned;
    std::u16string monitorName;
    std::shared_ptr<ScriptSerialPortManager::MonitorRunner> monitor;
    std::thread monitorThread;
    std::stop_source monitorStop;
    std::deque<std::u16string> lines;  // for use Script: at most 256
    bool cancelled = false;
};

}  // namespace vn::scripting
