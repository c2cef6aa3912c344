/*
 * Keeps the open serial ports under one mutex and moves their data between devices and scripts.
 * Calls that open a port first pass StartService, then OpenEntry, which arms the first read. The
 * reader thread takes completions in ReaderMain, and HandleCompletion turns bytes into lines,
 * hands them to Deliver and arms the next read. ReadLine sleeps on changed_ until a line arrives
 * or its port goes. Closing moves an entry from ports_ to retired_, where it stays until its
 * cancelled read comes back; Shutdown does this for all ports before it ends the reader.
 */
#include "Scripting/Serial/ScriptSerialPortManager.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Base/Text/Utf.h"
#include "Scripting/Serial/NaturalPortOrder.h"

namespace vn::scripting {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Waits poll the caller's stop token this often; a stop callback is not relied on.
constexpr auto kStopPollSlice = 20ms;
// Bounds the wait in Shutdown for cancelled reads, so a driver that never returns one cannot hang
// the process's exit.
constexpr auto kShutdownDrainLimit = 2s;

// An empty setting means CR LF. The result is stored in the entry at opening, so writes and line
// splitting on that port use the same bytes.
std::string Terminator(const SerialPortSettings& settings) {
    return settings.terminator.empty() ? std::string("\r\n") : base::Utf16ToUtf8(settings.terminator);
}

}  // namespace

ScriptSerialPortManager::ScriptSerialPortManager(IScriptRunStarter& runner, ISerialPortSystem& system)
    : runner_(runner), system_(system) {}

ScriptSerialPortManager::~ScriptSerialPortManager() { Shutdown(); }

// Takes no lock because it touches no member state besides the system reference. The stable sort
// keeps names that compare equivalent, such as com3 and COM3, in the order the system listed them.
std::vector<std::u16string> ScriptSerialPortManager::EnumeratePorts() {
    std::vector<std::u16string> names = system_.ListPortNames();
    std::stable_sort(names.begin(), names.end(),
                     [](const std::u16string& a, const std::u16string& b) { return NaturalPortLess(a, b); });
    return names;
}

// The caller holds the mutex, which the lock parameter stands for. Each part starts once: if the
// queue starts but the thread cannot be created, the call fails, and the next one skips the queue
// and tries only the thread again.
bool ScriptSerialPortManager::StartService(Lock&) {
    if (stopping_) return false;
    if (!queueStarted_) {
        if (!system_.StartQueue()) return false;
        queueStarted_ = true;
    }
    if (!reader_.joinable()) {
        try {
            reader_ = std::thread([this] { ReaderMain(); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    return true;
}

SerialPortEntry* ScriptSerialPortManager::FindLive(const std::u16string& key) {
    auto found = ports_.find(key);
    return found == ports_.end() ? nullptr : found->second.get();
}

// A linear search, since the map is keyed by name while completions and waiting calls know only
// the id. The pointer is good only while the mutex stays held.
SerialPortEntry* ScriptSerialPortManager::FindLiveById(std::uint64_t id) {
    auto found = std::find_if(ports_.begin(), ports_.end(), [&](const auto& p) { return p.second->id == id; });
    return found == ports_.end() ? nullptr : found->second.get();
}

SerialPortEntry* ScriptSerialPortManager::OpenEntry(std::u16string_view name, const std::u16string& key,
                                                    const SerialPortSettings& settings) {
    // The id is spent even if the open fails: after a first failed attempt with id 1, the next
    // attempt uses 2. Counting from 1 leaves 0 free to mean quit in the reader and "not opened
    // here" in WriteLine and ReadLine.
    const std::uint64_t id = nextId_++;
    std::unique_ptr<ISerialDevice> device = system_.Open(name, settings, id);
    if (!device) return nullptr;
    auto entry = std::make_unique<SerialPortEntry>();
    entry->id = id;
    entry->key = key;
    entry->name = std::u16string(name);
    entry->device = std::move(device);
    entry->terminator = Terminator(settings);
    // Armed under the same hold that inserts the entry, so its completion always finds it.
    std::uint32_t error = 0;
    // On failure no read is in flight, so the entry and its device can be destroyed here without
    // passing through the retired list.
    if (!entry->device->StartRead(error)) return nullptr;
    SerialPortEntry* live = entry.get();
    ports_.emplace(key, std::move(entry));
    return live;
}

// The key may be a reference into the entry itself, as RetireOwn passes it; that holds because the
// entry is moved by pointer and stays alive in retired_.
void ScriptSerialPortManager::Retire(const std::u16string& key) {
    auto found = ports_.find(key);
    if (found == ports_.end()) return;
    std::unique_ptr<SerialPortEntry> entry = std::move(found->second);
    ports_.erase(found);
    StopMonitor(*entry);
    entry->cancelled = true;
    // The cancelled read may complete at once, but the reader needs the mutex to handle it, so by
    // then the entry is already in the retired list.
    entry->device->CancelRead();
    retired_.push_back(std::move(entry));
    changed_.notify_all();
}

// Does nothing if the entry has gone meanwhile, for example closed by another script while the
// mutex was free, or if a monitor now holds the port.
void ScriptSerialPortManager::RetireOwn(std::uint64_t id) {
    SerialPortEntry* own = FindLiveById(id);
    if (own && own->use == SerialPortUse::Script) Retire(own->key);
}

SerialOpenResult ScriptSerialPortManager::OpenPort(std::u16string_view name, const SerialPortSettings& settings) {
    Lock lock(mutex_);
    if (!StartService(lock)) return SerialOpenResult::OpenFailed;
    const std::u16string key = FoldPortName(name);
    if (FindLive(key)) return SerialOpenResult::AlreadyOpen;
    SerialPortEntry* entry = OpenEntry(name, key, settings);
    if (!entry) return SerialOpenResult::OpenFailed;
    // Set before the mutex is released, so the reader never delivers to an entry whose use is
    // still unassigned.
    entry->use = SerialPortUse::Script;
    return SerialOpenResult::Opened;
}

bool ScriptSerialPortManager::ClosePort(std::u16string_view name) {
    Lock lock(mutex_);
    const std::u16string key = FoldPortName(name);
    SerialPortEntry* entry = FindLive(key);
    // A port held by a monitor is refused here just like one that is not open.
    if (!entry || entry->use != SerialPortUse::Script) return false;
    Retire(key);
    return true;
}

SerialWriteResult ScriptSerialPortManager::WriteLine(std::u16string_view name, std::u16string_view text,
                                                     const SerialPortSettings& settings, std::stop_token stopToken) {
    Lock lock(mutex_);
    if (!StartService(lock)) return SerialWriteResult::OpenFailed;
    const std::u16string key = FoldPortName(name);
    // A port already open is used as it is, whoever holds it, and the settings passed in are
    // ignored, terminator included.
    SerialPortEntry* entry = FindLive(key);
    std::uint64_t ownId = 0;
    if (!entry) {
        entry = OpenEntry(name, key, settings);
        if (!entry) return SerialWriteResult::OpenFailed;
        entry->use = SerialPortUse::Script;
        ownId = entry->id;
    }
    std::unique_ptr<ISerialWriter> writer = entry->device->MakeWriter();
    if (!writer) {
        if (ownId != 0) RetireOwn(ownId);
        return SerialWriteResult::WriteFailed;
    }
    // Everything the write needs is taken while the mutex is held, because the entry may be
    // retired and freed once it is let go. The shared pointer keeps the write lock alive past
    // that.
    const std::shared_ptr<std::mutex> writeLock = entry->writeLock;
    const std::string bytes = base::Utf16ToUtf8(text) + entry->terminator;
    lock.unlock();

    // Taken only after the manager's mutex is released: a slow write then blocks only other
    // writers to this port, and the lock order of write lock before mutex holds when the mutex is
    // taken again below.
    std::lock_guard writing(*writeLock);
    const bool written = writer->Write(std::as_bytes(std::span(bytes)), stopToken);
    writer.reset();
    if (ownId != 0) {
        lock.lock();
        RetireOwn(ownId);
        lock.unlock();
    }
    return written ? SerialWriteResult::Written : SerialWriteResult::WriteFailed;
}

SerialReadResult ScriptSerialPortManager::ReadLine(std::u16string_view name,
                                                   std::optional<std::chrono::milliseconds> timeout,
                                                   const SerialPortSettings& settings, std::stop_token stopToken,
                                                   std::u16string& line) {
    Lock lock(mutex_);
    if (!StartService(lock)) return SerialReadResult::OpenFailed;
    const std::u16string key = FoldPortName(name);
    SerialPortEntry* entry = FindLive(key);
    // Reading is refused because a monitor's lines go to its own queue and would never reach this
    // entry's.
    if (entry && entry->use == SerialPortUse::Monitor) return SerialReadResult::MonitorOwnsPort;
    std::uint64_t ownId = 0;
    if (!entry) {
        entry = OpenEntry(name, key, settings);
        if (!entry) return SerialReadResult::OpenFailed;
        entry->use = SerialPortUse::Script;
        ownId = entry->id;
    }
    const std::uint64_t id = entry->id;
    const Clock::time_point start = Clock::now();
    for (;;) {
        // Looked up again on each turn, since the wait releases the mutex and the entry may be
        // freed meanwhile. By id, a port reopened under the same name is not mistaken for this
        // one.
        SerialPortEntry* current = FindLiveById(id);
        if (!current || !current->lines.empty() || stopToken.stop_requested()) break;
        auto slice = std::chrono::duration_cast<Clock::duration>(kStopPollSlice);
        if (timeout) {
            const auto elapsed = Clock::now() - start;
            // Checked after the queue, so a zero timeout still takes a line that is already
            // waiting. With 50 ms and no line, the waits are about 20, 20 and 10 ms; without a
            // timeout only a line, a stop or the port's end leaves the loop.
            if (elapsed >= *timeout) break;
            slice = std::min(slice, std::chrono::duration_cast<Clock::duration>(*timeout - elapsed));
        }
        changed_.wait_for(lock, slice);
    }
    SerialReadResult result = SerialReadResult::NoLine;
    // A line already queued is returned even when a stop request ended the wait.
    if (SerialPortEntry* current = FindLiveById(id); current && !current->lines.empty()) {
        line = std::move(current->lines.front());
        current->lines.pop_front();
        result = SerialReadResult::LineRead;
    }
    // Lines still queued on a port opened just for this read are lost with its entry.
    if (ownId != 0) RetireOwn(ownId);
    return result;
}

void ScriptSerialPortManager::Shutdown() {
    {
        Lock lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        // The keys are copied first because Retire erases from the map, which would invalidate the
        // iterator of a loop over it.
        std::vector<std::u16string> keys;
        for (const auto& [key, entry] : ports_) keys.push_back(key);
        for (const std::u16string& key : keys) Retire(key);
    }
    // Runs between the two lock scopes, as a monitor's script may itself be waiting for the mutex
    // in a call to this manager.
    JoinStoppedMonitorThreads();
    if (reader_.joinable()) {
        {
            // The reader drops each retired entry as its cancelled read comes back.
            Lock lock(mutex_);
            const Clock::time_point deadline = Clock::now() + kShutdownDrainLimit;
            while (!retired_.empty() && Clock::now() < deadline) changed_.wait_for(lock, kStopPollSlice);
        }
        // Posted only after the drain, because the reader returns at the quit and would leave
        // later completions unhandled. The join is made without the mutex, which the reader may
        // still need to finish its last one.
        system_.PostQuit();
        reader_.join();
    }
    Lock lock(mutex_);
    // A read still out may yet be written by the system: its device is never freed.
    leakedAtShutdown_ = retired_.size();
    for (auto& entry : retired_) (void)entry->device.release();
    retired_.clear();
    if (queueStarted_) system_.CloseQueue();
    queueStarted_ = false;
}

std::size_t ScriptSerialPortManager::RetiredCount() {
    Lock lock(mutex_);
    return retired_.size();
}

std::size_t ScriptSerialPortManager::LeakedAtShutdown() {
    Lock lock(mutex_);
    return leakedAtShutdown_;
}

void ScriptSerialPortManager::ReaderMain() noexcept {
    for (;;) {
        // Waits without the mutex, so ports can be opened, written and closed while no data
        // arrives.
        const SerialCompletion completion = system_.WaitForCompletion();
        if (completion.key == 0) return;
        Lock lock(mutex_);
        HandleCompletion(completion, lock);
    }
}

void ScriptSerialPortManager::HandleCompletion(const SerialCompletion& completion, Lock& lock) {
    auto retired = std::find_if(retired_.begin(), retired_.end(),
                                [&](const auto& entry) { return entry->id == completion.key; });
    if (retired != retired_.end()) {
        if (!(*retired)->device->IsReadOperation(completion.operation)) return;
        // The cancelled read is back: nothing writes into the device any more, so it closes now.
        retired_.erase(retired);
        changed_.notify_all();
        return;
    }
    // Neither list has the id once a failed port is dropped, and completions of operations other
    // than the read are ignored too.
    SerialPortEntry* entry = FindLiveById(completion.key);
    if (!entry || !entry->device->IsReadOperation(completion.operation)) return;
    if (completion.error != 0) {
        OnPortFailed(*entry, completion.error, lock);
        return;
    }
    if (completion.bytes > 0) {
        // The bytes are copied behind what earlier reads left pending before StartRead below hands
        // the device its next read.
        const std::span<const std::byte> bytes = entry->device->ReadBytes(completion.bytes);
        entry->pending.bytes.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::vector<std::u16string> lines;
        SplitLines(entry->pending, entry->terminator, lines);
        if (!lines.empty()) Deliver(*entry, lines);
    }
    std::uint32_t error = 0;
    if (!entry->device->StartRead(error)) OnPortFailed(*entry, error, lock);
}

void ScriptSerialPortManager::Deliver(SerialPortEntry& entry, std::vector<std::u16string>& lines) {
    if (entry.use == SerialPortUse::Monitor && entry.monitor) {
        entry.monitor->Queue(lines);
        return;
    }
    // With 256 lines queued, each new one pushes out the oldest, so a script that reads rarely
    // gets the latest lines.
    for (std::u16string& line : lines) {
        while (entry.lines.size() >= kMaxQueuedLines) entry.lines.pop_front();
        entry.lines.push_back(std::move(line));
    }
    changed_.notify_all();
}

void ScriptSerialPortManager::OnPortFailed(SerialPortEntry& entry, std::uint32_t error, Lock& lock) {
    // Copied because the erase below destroys the entry, and the message is built after it.
    // Callers must not touch the entry once this returns.
    const std::u16string port = entry.name;
    const std::u16string monitorName = entry.use == SerialPortUse::Monitor ? entry.monitorName : std::u16string();
    const bool monitored = entry.use == SerialPortUse::Monitor;
    // Comes before the erase because the entry holds the monitor's std::thread, and destroying a
    // joinable one would terminate the process.
    StopMonitor(entry);
    if (auto found = ports_.find(entry.key); found != ports_.end() && found->second.get() == &entry) {
        // Nothing is in flight on a failed port: it closes at once.
        ports_.erase(found);
        changed_.notify_all();
    }
    lock.unlock();
    if (monitored) {
        base::PrintSystemLine(base::FormatMessageText(base::LoadLocalizedString(base::StringId::SerialMonitorPortFailed, 1024),
                                                      {monitorName, port, base::Utf8ToUtf16(std::to_string(error))}));
    }
    lock.lock();
}

}  // namespace vn::scripting
