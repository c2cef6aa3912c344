// Serial monitors: a port held open whose every received line runs the monitor's script, one line at a
// time, in arrival order.
#include <chrono>
#include <future>
#include <system_error>

#include "Scripting/Serial/NaturalPortOrder.h"
#include "Scripting/Serial/ScriptSerialPortManager.h"

namespace vn::scripting {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The longest time a monitor thread or a waiting CreateMonitor goes without looking again at its
// stop, discard or close condition.
constexpr auto kRunWaitSlice = 20ms;
constexpr auto kReplacementCloseLimit = 2s;

}  // namespace

ScriptSerialPortManager::MonitorRunner::MonitorRunner(std::u16string name, std::u16string port, std::string script)
    : name_(std::move(name)), port_(std::move(port)), script_(std::move(script)) {}

// Moves the lines out of the caller's vector. A full queue loses its oldest lines first, so a slow
// script falls behind by at most kMaxQueuedLines. One notify is enough because a single thread
// waits on each runner.
void ScriptSerialPortManager::MonitorRunner::Queue(std::vector<std::u16string>& lines) {
    {
        std::lock_guard lock(mutex_);
        for (std::u16string& line : lines) {
            while (lines_.size() >= kMaxQueuedLines) lines_.pop_front();
            lines_.push_back(std::move(line));
        }
    }
    lineReady_.notify_one();
}

// Holds the runner by shared_ptr, so the queue and its mutex outlive the port entry if that goes
// first.
void ScriptSerialPortManager::MonitorRunner::Main(IScriptRunStarter& runner, std::shared_ptr<MonitorRunner> monitor,
                                                  std::stop_token stopToken) {
    const config::ActionBody body = config::MakeActionBody("script", monitor->script_);
    for (;;) {
        std::u16string line;
        std::uint64_t generation = 0;
        {
            // The stop is requested before the stopper takes this mutex to wake us, so it is never missed.
            std::unique_lock lock(monitor->mutex_);
            monitor->lineReady_.wait(lock, [&] { return !monitor->lines_.empty() || stopToken.stop_requested(); });
            // A stop wins over lines still queued: they are not run.
            if (stopToken.stop_requested()) return;
            line = std::move(monitor->lines_.front());
            monitor->lines_.pop_front();
            // Read under the same lock as the pop, so a discard either still finds this line in
            // the queue or changes the number afterwards. With 4 read here, a later discard makes
            // it 5 and the wait below notices within one slice.
            generation = monitor->discardGeneration_;
        }
        config::TriggerContext trigger;
        trigger.kind = config::TriggerKind::SerialMonitor;
        trigger.serial_monitor_name = monitor->name_;
        trigger.serial_port_name = monitor->port_;
        trigger.serial_line = std::move(line);
        ActionRun run = runner.StartAction(body, std::move(trigger));
        bool discarded = false;
        // A run without a valid completion is not waited for here and goes straight to the join.
        while (run.completion.valid() && run.completion.wait_for(kRunWaitSlice) != std::future_status::ready) {
            if (stopToken.stop_requested()) {
                // The script goes on under the runner, which keeps it stoppable.
                runner.AdoptRun(std::move(run));
                return;
            }
            std::uint64_t current = 0;
            {
                std::lock_guard lock(monitor->mutex_);
                current = monitor->discardGeneration_;
            }
            if (current != generation) {
                // Only asks the script to stop. The runner takes the run over, so the next line
                // can start while this script is still ending.
                run.thread.request_stop();
                runner.AdoptRun(std::move(run));
                discarded = true;
                break;
            }
        }
        // The run now belongs to the runner and must not be joined here.
        if (discarded) continue;
        if (stopToken.stop_requested()) return;
        // Joining before the next line is taken keeps the scripts one at a time.
        if (run.thread.joinable()) run.thread.join();
    }
}

// Needs mutex_ held, as it appends to stoppedMonitorThreads_. It only hands the thread over for
// joining; a second call finds it no longer joinable and does nothing.
void ScriptSerialPortManager::StopMonitor(SerialPortEntry& entry) {
    if (!entry.monitorThread.joinable()) return;
    entry.monitorStop.request_stop();
    stoppedMonitorThreads_.push_back(std::move(entry.monitorThread));
    if (entry.monitor) {
        {
            std::lock_guard lock(entry.monitor->mutex_);
            entry.monitor->lines_.clear();
        }
        entry.monitor->lineReady_.notify_all();
    }
}

// Call without mutex_, which it takes itself. The swap gives each thread to exactly one caller,
// and joining outside the lock leaves the manager usable meanwhile. Main gives up a running script
// within a slice of the stop, so the join ends even when that very script asked for it.
void ScriptSerialPortManager::JoinStoppedMonitorThreads() {
    std::vector<std::thread> threads;
    {
        Lock lock(mutex_);
        threads.swap(stoppedMonitorThreads_);
    }
    for (std::thread& thread : threads) thread.join();
}

MonitorCreateResult ScriptSerialPortManager::CreateMonitor(std::u16string_view name, std::u16string_view port,
                                                          const SerialPortSettings& settings, std::string utf8Script) {
    JoinStoppedMonitorThreads();
    const std::u16string key = FoldPortName(port);
    const std::u16string foldedName = FoldPortName(name);
    Lock lock(mutex_);
    if (!StartService(lock)) return MonitorCreateResult::OpenFailed;
    // With monitor A on COM3, asking for A on COM4 gives NameOnOtherPort, B on COM3 gives
    // PortBusy, and A on COM3 again replaces the old one. The old monitor is not brought back if a
    // later step fails.
    for (const auto& [otherKey, entry] : ports_) {
        if (otherKey != key && entry->use == SerialPortUse::Monitor && FoldPortName(entry->monitorName) == foldedName)
            return MonitorCreateResult::NameOnOtherPort;
    }
    if (SerialPortEntry* existing = FindLive(key)) {
        if (existing->use != SerialPortUse::Monitor || FoldPortName(existing->monitorName) != foldedName)
            return MonitorCreateResult::PortBusy;
        Retire(key);  // replaced
    }
    // A port retired by the replace above, or by a delete a moment ago, must be closed by its reader
    // before the device can be opened again.
    auto oldStillOpen = [&] {
        return std::any_of(retired_.begin(), retired_.end(), [&](const auto& e) { return e->key == key; });
    };
    if (oldStillOpen()) {
        // Past the limit the open is tried anyway, and its failure is what the caller gets.
        const Clock::time_point deadline = Clock::now() + kReplacementCloseLimit;
        while (oldStillOpen() && !stopping_ && Clock::now() < deadline) changed_.wait_for(lock, kRunWaitSlice);
        // Waiting releases mutex_, so another call may have opened this port in the meantime.
        if (stopping_ || FindLive(key)) {
            lock.unlock();
            JoinStoppedMonitorThreads();
            return stopping_ ? MonitorCreateResult::OpenFailed : MonitorCreateResult::PortBusy;
        }
    }
    SerialPortEntry* entry = OpenEntry(port, key, settings);
    if (!entry) {
        lock.unlock();
        JoinStoppedMonitorThreads();
        return MonitorCreateResult::OpenFailed;
    }
    auto monitor = std::make_shared<MonitorRunner>(std::u16string(name), entry->name, std::move(utf8Script));
    // Filled in under the same lock as the open, so no other holder of mutex_ sees the entry half
    // set up.
    entry->use = SerialPortUse::Monitor;
    entry->monitorName = std::u16string(name);
    entry->monitor = monitor;
    try {
        // runner_ is captured by reference and must outlive the monitor threads. The token shares
        // its state with entry.monitorStop, which is how StopMonitor reaches this thread.
        entry->monitorThread = std::thread([&runner = runner_, monitor, token = entry->monitorStop.get_token()] {
            MonitorRunner::Main(runner, monitor, token);
        });
    } catch (const std::system_error&) {
        // Without a thread nothing would take lines off the queue, so the port is given up again.
        Retire(key);
        lock.unlock();
        JoinStoppedMonitorThreads();
        return MonitorCreateResult::OpenFailed;
    }
    lock.unlock();
    JoinStoppedMonitorThreads();
    return MonitorCreateResult::Created;
}

bool ScriptSerialPortManager::DeleteMonitor(std::u16string_view name) {
    const std::u16string foldedName = FoldPortName(name);
    bool found = false;
    {
        Lock lock(mutex_);
        for (const auto& [key, entry] : ports_) {
            if (entry->use == SerialPortUse::Monitor && FoldPortName(entry->monitorName) == foldedName) {
                // A copy, because key refers into the map entry being retired.
                const std::u16string retiring = key;
                Retire(retiring);
                found = true;
                break;
            }
        }
    }
    // The monitor's thread has ended on return, but the port itself may still be closing.
    JoinStoppedMonitorThreads();
    return found;
}

void ScriptSerialPortManager::DeleteAllMonitors() {
    {
        Lock lock(mutex_);
        // Keys are gathered first so that the walk does not depend on what Retire does to ports_.
        std::vector<std::u16string> keys;
        for (const auto& [key, entry] : ports_)
            if (entry->use == SerialPortUse::Monitor) keys.push_back(key);
        for (const std::u16string& key : keys) Retire(key);
    }
    JoinStoppedMonitorThreads();
}

// Drops waiting lines and stops the scripts now running, while the ports stay open and later lines
// run as usual. Lock order is mutex_, then the monitor's own.
void ScriptSerialPortManager::DiscardQueuedMonitorLines() {
    Lock lock(mutex_);
    for (const auto& [key, entry] : ports_) {
        if (entry->use != SerialPortUse::Monitor || !entry->monitor) continue;
        std::lock_guard monitorLock(entry->monitor->mutex_);
        entry->monitor->lines_.clear();
        // Tells Main to give up the line it has already taken, which clearing the queue can't
        // reach.
        ++entry->monitor->discardGeneration_;
    }
}

// Names come back as given at creation, not folded, in the order of ports_.
std::vector<std::u16string> ScriptSerialPortManager::ListMonitorNames() {
    Lock lock(mutex_);
    std::vector<std::u16string> names;
    for (const auto& [key, entry] : ports_)
        if (entry->use == SerialPortUse::Monitor) names.push_back(entry->monitorName);
    return names;
}

}  // namespace vn::scripting
