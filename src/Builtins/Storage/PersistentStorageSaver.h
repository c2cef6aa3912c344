#pragma once
// The start-up step of the persistent store and its save job. Start loads storage.toml (beside the
// configuration file in use) with a change callback that queues the job in the save queue's
// script-storage slot, and tells the user on the System stream when the file was moved aside (string
// 568, naming where it went) or could not be opened (569: changes of this session are not saved).
//
// The job calls Flush. A failed save is not silent: the first failure of a run of failures prints one
// System line naming the file (984); the values stay in memory, the next change asks again, and at
// shutdown the shell calls RequeueFailedSave before the queue's last flush, so the last value still
// reaches the file once whatever held it lets go.
//
// Thread: any. The failure flag is atomic; the queue and the store keep their own locks.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "Builtins/Storage/PersistentScriptStorage.h"

namespace vn::scripting {

class PersistentStorageSaver : public std::enable_shared_from_this<PersistentStorageSaver> {
public:
    // Hands a job to the save queue's script-storage slot (replacing one still pending there).
    using Enqueue = std::function<void(std::function<void()> job)>;

    // Loads the store from path (a second start of the same store changes nothing in it) and reports
    // statuses 2 and 3. The store must outlive the saver's jobs.
    static std::shared_ptr<PersistentStorageSaver> Start(PersistentScriptStorage& store, std::u16string path,
                                                         Enqueue enqueue);

    PersistentStorageSaver(PersistentScriptStorage& store, std::u16string path, Enqueue enqueue);

    // The save job: writes the values as they are now.
    void Save();
    // Queues the job again when the last save failed; nothing otherwise.
    void RequeueFailedSave();
    bool LastSaveFailed() const { return lastSaveFailed_.load(std::memory_order_acquire); }

private:
    void QueueSave();

    PersistentScriptStorage& store_;
    const std::u16string path_;
    const Enqueue enqueue_;
    std::atomic<bool> lastSaveFailed_{false};
};

}  // namespace vn::scripting
