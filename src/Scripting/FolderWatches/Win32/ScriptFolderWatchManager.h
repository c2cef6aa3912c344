#pragma once
// Folder watches: for every change Windows reports in a watched folder, the watch's script runs as a new
// "script" run with the change in its trigger context. All watches are read through one completion port
// by one worker thread; each watch has exactly one ReadDirectoryChangesW in flight into its own buffer.
//
// A watch is live (in the map), retired (cancelled, its handle and buffer kept until the cancelled read
// comes back through the port), or gone. Completion keys are never-reused watch ids, so a late packet of
// a replaced watch can never be taken for its successor; key 0 ends the worker. No run starts once
// Delete, DeleteAll, a replacing Create or Shutdown has returned (the worker starts a read's runs under
// startGate_, which those calls take once after their change). After Shutdown every call is refused.
//
// Thread: any for the public calls (script runs; the main thread's recovery and teardown).
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Base/Win32/UniqueHandle.h"
#include "Scripting/Services/ScriptRunStarter.h"
#include "Scripting/Services/ScriptServices.h"

namespace vn::scripting {

struct FolderWatch {
    static constexpr std::size_t kBufferBytes = 16'384;

    std::uint64_t id = 0;  // the completion key
    std::u16string name;
    std::string script;  // UTF-8
    BOOL watchSubtree = FALSE;
    DWORD notifyFilter = 0;
    base::UniqueFile folder;
    OVERLAPPED overlapped{};
    alignas(DWORD) std::byte buffer[kBufferBytes]{};
    bool cancelled = false;
};

class ScriptFolderWatchManager final : public IScriptFolderWatchService {
public:
    explicit ScriptFolderWatchManager(IScriptRunStarter& runner);
    ~ScriptFolderWatchManager() override;
    ScriptFolderWatchManager(const ScriptFolderWatchManager&) = delete;
    ScriptFolderWatchManager& operator=(const ScriptFolderWatchManager&) = delete;

    bool Create(std::u16string_view name, std::u16string_view folderPath, bool watchSubtree,
                std::uint32_t notifyFilter, std::string utf8Script) override;
    bool Delete(std::u16string_view name) override;
    void DeleteAll() override;
    std::vector<std::u16string> ListNames() override;
    // Retires every watch, takes completions until each cancelled read is back (2 s at most), ends the
    // worker and closes the port. A read still out after that keeps its watch (memory and handle) for
    // the process's life: the system may still write into its buffer.
    void Shutdown() override;

    // For tests: watches retired whose cancelled read has not come back yet, and those Shutdown left out.
    std::size_t RetiredCount();
    std::size_t LeakedAtShutdown();

private:
    static bool StartRead(FolderWatch& watch);
    // With mutex_ held.
    void Retire(std::unique_ptr<FolderWatch> watch);
    void WorkerMain();
    void WaitForStartingPass() { std::lock_guard gate(startGate_); }

    IScriptRunStarter& runner_;
    std::mutex mutex_;
    std::condition_variable retiredChanged_;
    std::unordered_map<std::u16string, std::unique_ptr<FolderWatch>> watches_;
    std::vector<std::unique_ptr<FolderWatch>> retired_;
    std::uint64_t nextId_ = 1;
    std::size_t leakedAtShutdown_ = 0;
    bool stopping_ = false;
    base::UniqueHandle port_;
    std::mutex startGate_;
    std::thread worker_;  // last: its thread reaches every member above
};

}  // namespace vn::scripting
