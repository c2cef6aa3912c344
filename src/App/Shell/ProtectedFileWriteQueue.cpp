/*
 * Saves wait in one slot per kind, and the draining flag gives one thread at a time the right to
 * run them. Enqueue or Flush sets the flag under the lock; TakePending clears it once a pass finds
 * every slot empty.
 */
#include "App/Shell/ProtectedFileWriteQueue.h"

#include <utility>

namespace vn::app {

ProtectedFileWriteQueue::ProtectedFileWriteQueue(Scheduler scheduler) : scheduler_(std::move(scheduler)) {}

ProtectedFileWriteQueue::~ProtectedFileWriteQueue() { Flush(); }

EnqueueOutcome ProtectedFileWriteQueue::Enqueue(SaveSlot slot, std::function<void()> job) {
    const auto index = static_cast<std::size_t>(slot);
    if (index >= kSlotCount) return EnqueueOutcome::Refused;
    std::function<void()> replaced;  // destroyed after the lock is released
    {
        std::lock_guard lock(mutex_);
        replaced = std::exchange(slots_[index], std::move(job));
        // The flag is cleared under this same lock and only when no slot is filled, so a job
        // stored while it is set cannot be missed.
        if (draining_) return EnqueueOutcome::Queued;  // the running drain picks it up
        draining_ = true;
    }
    if (!scheduler_ || !scheduler_(*this)) {
        std::lock_guard lock(mutex_);
        draining_ = false;
        idle_.notify_all();
    }
    return EnqueueOutcome::Queued;
}

void ProtectedFileWriteQueue::Flush() {
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return !draining_; });
        bool pending = false;
        for (const auto& job : slots_) pending = pending || static_cast<bool>(job);
        if (!pending) return;
        // Claimed before the lock is released, so an Enqueue from now on does not schedule a
        // second drain.
        draining_ = true;
    }
    Drain();
}

void ProtectedFileWriteQueue::Drain() {
    Jobs taken;
    while (TakePending(taken)) {
        for (auto& job : taken) {
            if (!job) continue;
            // A failing job must not stop the saves behind it; it reports its own failure.
            try {
                job();
            } catch (...) {
            }
            // The array is reused and TakePending fills only slots with a new job, so one left
            // here would run again.
            job = nullptr;
        }
    }
}

bool ProtectedFileWriteQueue::TakePending(Jobs& taken) {
    std::lock_guard lock(mutex_);
    bool any = false;
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        if (!slots_[i]) continue;
        taken[i] = std::exchange(slots_[i], nullptr);
        any = true;
    }
    if (!any) {
        draining_ = false;
        idle_.notify_all();
    }
    return any;
}

}  // namespace vn::app
