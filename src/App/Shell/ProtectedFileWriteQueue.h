#pragma once
// The save queue: the program's saves of its own files (config.toml, console.toml, gesture_profile.dat,
// storage.toml) leave the requesting thread and run one after another in the background. Each kind of
// save has one slot that holds only its newest pending job, so a burst of changes costs one write with
// the newest state, and since only one drain runs at a time two saves never overlap.
//
// A drain takes every pending job at once and runs them in slot order, outside the lock; a job queued
// meanwhile runs in the drain's next pass. Jobs report their own results; a job must not call Flush (it
// would wait for its own drain).
//
// Thread: any. The lock guards only the slots and the draining flag, never a running job.
#include <array>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

#include "App/Services/IProtectedFileWriteQueue.h"

namespace vn::app {

class ProtectedFileWriteQueue final : public IProtectedFileWriteQueue {
public:
    static constexpr std::size_t kSlotCount = 4;
    // Starts a background drain (which calls Drain) and says whether it did. A scheduler that fails
    // leaves the jobs pending until the next Enqueue or Flush.
    using Scheduler = std::function<bool(ProtectedFileWriteQueue&)>;

    explicit ProtectedFileWriteQueue(Scheduler scheduler);
    ProtectedFileWriteQueue(const ProtectedFileWriteQueue&) = delete;
    ProtectedFileWriteQueue& operator=(const ProtectedFileWriteQueue&) = delete;
    // Flushes first: pending saves run on the destroying thread.
    ~ProtectedFileWriteQueue() override;

    // Replaces the slot's pending job (the replaced one is destroyed without running) and starts a drain
    // when none runs. Refused only for a slot outside the four.
    EnqueueOutcome Enqueue(SaveSlot slot, std::function<void()> job) override;
    // Waits until no drain runs, then runs what is pending on the calling thread. When it returns, every
    // job queued before the call has run. The wait has no deadline of its own: it lasts as long as the
    // write under way, and giving up would lose the user's last change.
    void Flush() override;
    // The body of a scheduled drain: passes until one finds nothing pending.
    void Drain();

private:
    using Jobs = std::array<std::function<void()>, kSlotCount>;
    // Moves every pending job into `taken`; when there is none, ends the drain and wakes the waiters.
    bool TakePending(Jobs& taken);

    std::mutex mutex_;
    std::condition_variable idle_;  // notified whenever draining_ goes back to false
    Jobs slots_;
    bool draining_ = false;
    // Last member, so destroyed first: a scheduler that waits for its callbacks to return does so while
    // the lock and the signal they touch still exist.
    Scheduler scheduler_;
};

}  // namespace vn::app
