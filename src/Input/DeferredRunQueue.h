#pragma once
// Runs queued trigger actions one after another, each to its end, in the order queued, on a worker
// thread of its own, so that bursts (every wheel notch with the draw button held, every global wheel
// event) never block the input event worker. At most 8 requests wait; more are dropped. A request
// queued before "stop all actions" is dropped when its turn comes. The worker exists only while there is
// work: it ends after the idle time without a request and is started again by the next one.
//
// Thread: Enqueue on the input event worker; construction and destruction with the owning action.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "Settings/Action.h"
#include "Settings/TriggerContext.h"

namespace vn::input {

struct RunRequest {
    std::optional<config::ActionBody> before;
    config::ActionBody body;
    std::optional<config::ActionBody> after;
    config::TriggerContext context;
    std::uint32_t timeoutMs = 0;  // for the before and after bodies; 0 without them
    // The trigger's modifiers in the low 16 bits, and whether the run releases them (kReleaseModifiersBit).
    std::uint32_t modifierWord = 0;
    std::uint32_t generation = 0;  // stamped by Enqueue
};

class DeferredRunQueue {
public:
    static constexpr std::size_t kMaxPending = 8;
    static constexpr std::chrono::milliseconds kDefaultIdle{2000};

    // Runs one request and returns when the run has ended or the stop token fired.
    using RunAndWait = std::function<void(const RunRequest& request, std::stop_token stop)>;
    // The current run generation, raised by every "stop all actions".
    using GenerationSource = std::function<std::uint32_t()>;

    DeferredRunQueue(RunAndWait run, GenerationSource generation, std::chrono::milliseconds idle = kDefaultIdle);
    // Discards what waits, stops the worker and joins it; a run in progress ends as the runner reacts to
    // the stop token.
    ~DeferredRunQueue();
    DeferredRunQueue(const DeferredRunQueue&) = delete;
    DeferredRunQueue& operator=(const DeferredRunQueue&) = delete;

    // False when the request was dropped: the queue is full, or no worker thread could be started (the
    // queue then stays usable for later requests).
    bool Enqueue(RunRequest request);

    // For tests.
    bool WorkerRunning() const;
    std::size_t PendingCount() const;
    void FailThreadStartsForTesting(bool fail) { failThreadStarts_ = fail; }

private:
    void WorkerLoop(std::stop_token stop) noexcept;

    const RunAndWait run_;
    const GenerationSource generation_;
    const std::chrono::milliseconds idle_;
    mutable std::mutex mutex_;
    std::condition_variable signal_;
    std::deque<RunRequest> pending_;
    bool running_ = false;
    bool stopping_ = false;
    bool failThreadStarts_ = false;
    std::jthread worker_;
};

}  // namespace vn::input
