/*
 * Watches folders for changes and starts a script run for each change. One worker thread takes
 * finished folder reads off a completion port, finds the watch by the id that serves as port key,
 * decodes the changes, starts the next read and then the runs. Removing a watch only cancels its
 * read; the watch stays in retired_ until that read comes back to the worker. mutex_ guards the
 * live and retired watches, and the worker holds startGate_ while it starts runs.
 */
#include "Scripting/FolderWatches/Win32/ScriptFolderWatchManager.h"

#include <algorithm>
#include <chrono>
#include <span>

#include "Base/Win32/WideText.h"
#include "Scripting/FolderWatches/FolderChangeRecords.h"
#include "Scripting/FolderWatches/FolderWatchService.h"

namespace vn::scripting {
namespace {

constexpr auto kShutdownDrainLimit = std::chrono::seconds(2);

}  // namespace

std::unique_ptr<IScriptFolderWatchService> CreateFolderWatchService(IScriptRunStarter& runner) {
    return std::make_unique<ScriptFolderWatchManager>(runner);
}

ScriptFolderWatchManager::ScriptFolderWatchManager(IScriptRunStarter& runner) : runner_(runner) {}

ScriptFolderWatchManager::~ScriptFolderWatchManager() { Shutdown(); }

// The caller holds mutex_ and the watch has no read out. The system may write to overlapped and
// buffer until the read completes, so both must stay in place till then.
bool ScriptFolderWatchManager::StartRead(FolderWatch& watch) {
    watch.overlapped = OVERLAPPED{};
    // The whole buffer, its size a multiple of 4 as the records' alignment needs.
    return ::ReadDirectoryChangesW(watch.folder.Get(), watch.buffer, static_cast<DWORD>(sizeof watch.buffer & ~3u),
                                   watch.watchSubtree, watch.notifyFilter, nullptr, &watch.overlapped,
                                   nullptr) != FALSE;
}

bool ScriptFolderWatchManager::Create(std::u16string_view name, std::u16string_view folderPath, bool watchSubtree,
                                      std::uint32_t notifyFilter, std::string utf8Script) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        if (!port_) {
            port_.Reset(::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
            if (!port_) return false;
        }
        if (!worker_.joinable()) worker_ = std::thread([this] { WorkerMain(); });
    }
    auto watch = std::make_unique<FolderWatch>();
    watch->name = std::u16string(name);
    watch->script = std::move(utf8Script);
    watch->watchSubtree = watchSubtree ? TRUE : FALSE;
    watch->notifyFilter = notifyFilter;
    // Opened without mutex_ held, so a slow path does not hold up the worker. Windows needs the
    // backup flag to open a folder at all, and the overlapped flag for reads that finish through a
    // port.
    watch->folder.Reset(::CreateFileW(base::ToWide(folderPath).c_str(), FILE_LIST_DIRECTORY,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!watch->folder) return false;
    bool replaced = false;
    {
        std::lock_guard lock(mutex_);
        // Tested again because Shutdown may have run while the folder was being opened.
        if (stopping_) return false;
        // An id must not be 0, the key that ends the worker, nor one used before, or a late
        // completion of an old watch would be taken for the new one's.
        watch->id = nextId_++;
        if (!::CreateIoCompletionPort(watch->folder.Get(), port_.Get(), static_cast<ULONG_PTR>(watch->id), 0))
            return false;
        // The first read starts under the same hold that inserts the watch, so its completion always
        // finds the watch in the map.
        if (!StartRead(*watch)) return false;
        // The new read is already under way here, so a Create that fails to start one leaves the
        // old watch of that name in force.
        auto existing = watches_.find(watch->name);
        if (existing != watches_.end()) {
            Retire(std::move(existing->second));
            watches_.erase(existing);
            replaced = true;
        }
        const std::u16string key = watch->name;
        watches_.emplace(key, std::move(watch));
    }
    if (replaced) WaitForStartingPass();
    return true;
}

bool ScriptFolderWatchManager::Delete(std::u16string_view name) {
    {
        std::lock_guard lock(mutex_);
        auto found = watches_.find(std::u16string(name));
        if (found == watches_.end()) return false;
        Retire(std::move(found->second));
        watches_.erase(found);
    }
    WaitForStartingPass();
    return true;
}

void ScriptFolderWatchManager::DeleteAll() {
    {
        std::lock_guard lock(mutex_);
        // Leaves null pointers in the map, which must be cleared before mutex_ is let go, as the
        // worker follows them.
        for (auto& [name, watch] : watches_) Retire(std::move(watch));
        watches_.clear();
    }
    WaitForStartingPass();
}

std::vector<std::u16string> ScriptFolderWatchManager::ListNames() {
    std::lock_guard lock(mutex_);
    std::vector<std::u16string> names;
    names.reserve(watches_.size());
    for (const auto& [name, watch] : watches_) names.push_back(name);
    return names;
}

std::size_t ScriptFolderWatchManager::RetiredCount() {
    std::lock_guard lock(mutex_);
    return retired_.size();
}

std::size_t ScriptFolderWatchManager::LeakedAtShutdown() {
    std::lock_guard lock(mutex_);
    return leakedAtShutdown_;
}

// Needs mutex_ held. CancelIoEx only asks for the read to end, so the watch is kept until the
// worker has taken its completion off the port.
void ScriptFolderWatchManager::Retire(std::unique_ptr<FolderWatch> watch) {
    watch->cancelled = true;
    ::CancelIoEx(watch->folder.Get(), &watch->overlapped);
    retired_.push_back(std::move(watch));
}

void ScriptFolderWatchManager::Shutdown() {
    {
        std::unique_lock lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        for (auto& [name, watch] : watches_) Retire(std::move(watch));
        watches_.clear();
        // The worker closes each retired watch as its cancelled read comes back.
        if (worker_.joinable())
            retiredChanged_.wait_for(lock, kShutdownDrainLimit, [&] { return retired_.empty(); });
    }
    // mutex_ is free here, since the worker may need it to finish. The packet with key 0 ends its
    // loop. Because of the join, Shutdown must not be called on the worker thread itself.
    if (worker_.joinable()) {
        ::PostQueuedCompletionStatus(port_.Get(), 0, 0, nullptr);
        worker_.join();
    }
    std::lock_guard lock(mutex_);
    // A read still out may yet be written by the system: its watch is never freed.
    leakedAtShutdown_ = retired_.size();
    for (auto& watch : retired_) {
        watch->folder.Release();
        (void)watch.release();
    }
    // The pointers are null by now, so this frees no watch.
    retired_.clear();
    port_.Reset();
}

void ScriptFolderWatchManager::WorkerMain() {
    for (;;) {
        DWORD bytes = 0;
        ULONG_PTR key = 0;
        OVERLAPPED* overlapped = nullptr;
        const BOOL ok = ::GetQueuedCompletionStatus(port_.Get(), &bytes, &key, &overlapped, INFINITE);
        const DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
        if (key == 0) return;
        if (!overlapped) continue;  // the port itself failed; nothing was taken off it

        std::vector<FolderWatchEvent> events;
        std::u16string name;
        std::string script;
        std::unique_lock lock(mutex_);
        auto retired = std::find_if(retired_.begin(), retired_.end(), [&](const auto& w) { return w->id == key; });
        if (retired != retired_.end()) {
            // No change of a cancelled watch is ever reported.
            retired_.erase(retired);
            retiredChanged_.notify_all();
            continue;
        }
        auto live = std::find_if(watches_.begin(), watches_.end(), [&](const auto& w) { return w.second->id == key; });
        if (live == watches_.end()) continue;
        FolderWatch& watch = *live->second;
        // ERROR_NOTIFY_ENUM_DIR means more changes than could be reported, so it goes on below as
        // an overflow. After any other failure no read is out, and the watch can be freed at once
        // instead of being retired.
        if (!ok && error != ERROR_NOTIFY_ENUM_DIR) {
            // The folder went away or the read failed otherwise: the watch ends silently.
            watches_.erase(live);
            continue;
        }
        if (!ok || bytes == 0)
            events.push_back({kFolderWatchOverflow, {}});
        else
            events = DecodeFolderChangeRecords(std::span<const std::byte>(watch.buffer, bytes));
        // The next read reuses the buffer, and a failure to start it frees the watch, so events,
        // name and script are all taken out before it.
        name = watch.name;
        script = watch.script;
        if (!StartRead(watch)) watches_.erase(live);  // the changes already read still run
        if (events.empty()) continue;
        // Taken before mutex_ is let go, so a Delete that gets mutex_ next finds the gate already
        // held. Code that needs both must take mutex_ first.
        std::unique_lock gate(startGate_);
        lock.unlock();
        const config::ActionBody body = config::MakeActionBody("script", script);
        for (FolderWatchEvent& event : events) {
            config::TriggerContext trigger;
            trigger.kind = config::TriggerKind::FolderWatch;
            trigger.watch_name = name;
            trigger.watch_action = std::u16string(event.action);
            trigger.watch_path = std::move(event.path);
            runner_.RunAction(body, std::move(trigger));
        }
    }
}

}  // namespace vn::scripting
