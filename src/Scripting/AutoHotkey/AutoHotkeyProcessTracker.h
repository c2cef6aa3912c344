#pragma once
// The AutoHotkey processes started without waiting, kept in one job object that ends them when the
// program ends (kill on close; processes they start themselves break away silently). The shell ends the
// Load event's processes before it runs the Load event again, and all of them at shutdown.
//
// Thread: any; one mutex guards the list and the job, and no other lock is taken under it.
#include <memory>
#include <mutex>
#include <vector>

namespace vn::scripting {

class AutoHotkeyProcessTracker {
public:
    // The process-wide tracker, created on first use; at process exit it closes what it still holds.
    static AutoHotkeyProcessTracker& Instance();
    ~AutoHotkeyProcessTracker();

    // Takes ownership of the process handle; true when the process was assigned to the job.
    bool Track(void* process, bool startedByLoadEvent);
    // Ends (exit code 1) and forgets the processes started by the Load event's action; the job stays.
    void EndLoadEventProcesses();
    // Ends and forgets every tracked process and closes the job.
    void EndAll();
    // How many entries are kept now (for tests).
    std::size_t TrackedCount();

private:
    AutoHotkeyProcessTracker() = default;
    struct Entry {
        void* process = nullptr;
        bool startedByLoadEvent = false;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    [[maybe_unused]] void* job_ = nullptr;  // used by the Windows build only
};

// AutoHotkeyProcessTracker::Instance().Track.
bool TrackAutoHotkeyProcess(void* process, bool startedByLoadEvent);

}  // namespace vn::scripting
