#pragma once
// The input event worker and its action chain. The builder appends the actions in their fixed order,
// then starts the worker; the worker takes events out of the queue in order and offers each to the
// chain until an action handles it, and calls the chain back when the earliest deadline passes.
//
// Thread: built, filled, started and stopped on one thread (the main thread in the program); the
// actions are called on the worker only. Stopping: RequestStop (the queue's stop flag, a wake-up and
// the thread's stop request), then destruction joins the worker and destroys the actions in order. An
// owner that cannot wait for a worker stuck inside an action abandons it instead: the worker is
// detached and the dispatcher must then stay alive for it (it is never destroyed).
#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include "Input/DeadlineClock.h"
#include "Input/InputEventQueue.h"
#include "Input/UserAction.h"

namespace vn::input {

class InputEventDispatcher {
public:
    explicit InputEventDispatcher(InputEventQueue& queue, const IDeadlineClock& clock = SteadyClock());
    InputEventDispatcher(const InputEventDispatcher&) = delete;
    InputEventDispatcher& operator=(const InputEventDispatcher&) = delete;
    ~InputEventDispatcher();

    // Before StartWorker only: the chain never changes once the worker runs.
    void Append(std::unique_ptr<IUserAction> action);
    // Resets the queue (events left from an earlier worker are destroyed unread), then starts the worker.
    void StartWorker();
    // The worker delivers what is still queued, then ends.
    void RequestStop();
    // True once the worker's loop has returned (also when no worker was started).
    bool WorkerEnded() const { return workerEnded_.load(std::memory_order_acquire); }
    // Detaches the worker after RequestStop: when its action returns it leaves at once, touching the
    // queue no more (a newer dispatcher may be using it by then). The caller keeps this object alive.
    void Abandon();

    // The worker loop. A stop (the queue's flag or the token) ends it once the queue is empty.
    void Run(std::stop_token stop);

    // How many of the queue's events (its PushedCount) have been offered to the whole chain: once this
    // reaches a PushedCount read earlier, every event pushed before that read has been handled.
    std::uint64_t DeliveredCount() const { return delivered_.load(std::memory_order_acquire); }

private:
    std::optional<InputTime> EarliestDeadline() const;

    InputEventQueue& queue_;
    const IDeadlineClock& clock_;
    std::vector<std::unique_ptr<IUserAction>> chain_;
    std::atomic<std::uint64_t> delivered_{0};
    std::atomic<bool> workerEnded_{true};
    std::atomic<bool> abandoned_{false};
    std::jthread worker_;  // last: it runs on the members above
};

}  // namespace vn::input
