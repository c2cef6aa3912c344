#include "Input/DeferredRunQueue.h"

#include <system_error>

#include "Base/Threading/WakeOneWaiter.h"

namespace vn::input {

DeferredRunQueue::DeferredRunQueue(RunAndWait run, GenerationSource generation, std::chrono::milliseconds idle)
    : run_(std::move(run)), generation_(std::move(generation)), idle_(idle) {}

DeferredRunQueue::~DeferredRunQueue() {
    std::jthread worker;
    {
        std::lock_guard lock(mutex_);
        pending_.clear();
        stopping_ = true;
        worker = std::move(worker_);
    }
    signal_.notify_all();
    if (worker.joinable()) {
        worker.request_stop();
        worker.join();
    }
}

bool DeferredRunQueue::Enqueue(RunRequest request) {
    {
        std::unique_lock lock(mutex_);
        if (stopping_ || pending_.size() >= kMaxPending) return false;
        request.generation = generation_ ? generation_() : 0;
        pending_.push_back(std::move(request));
        if (!running_) {
            running_ = true;
            // The previous worker has left its loop already (it cleared the flag); collect it.
            std::jthread previous = std::move(worker_);
            lock.unlock();
            if (previous.joinable()) previous.join();
            std::jthread started;
            try {
                if (failThreadStarts_) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                started = std::jthread([this](std::stop_token stop) { WorkerLoop(stop); });
            } catch (const std::system_error&) {
                // Without a worker the request would wait for ever and block the queue: drop it and leave the
                // queue idle, so that a later request tries again.
                lock.lock();
                running_ = false;
                pending_.clear();
                return false;
            }
            lock.lock();
            worker_ = std::move(started);
        }
    }
    base::WakeOneWaiter(mutex_, signal_);
    return true;
}

void DeferredRunQueue::WorkerLoop(std::stop_token stop) noexcept {
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto deadline = std::chrono::steady_clock::now() + std::max(idle_, std::chrono::milliseconds(0));
        // A bounded wait checked against the flags, never a wait tied to the stop token (those can hang
        // under Wine).
        while (pending_.empty() && !stopping_ && !stop.stop_requested() && std::chrono::steady_clock::now() < deadline)
            signal_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
        if (pending_.empty() || stopping_ || stop.stop_requested()) {
            running_ = false;
            return;
        }
        RunRequest request = std::move(pending_.front());
        pending_.pop_front();
        lock.unlock();
        const bool current = !generation_ || generation_() == request.generation;
        if (current && run_) {
            try {
                run_(request, stop);
            } catch (...) {
                // A run that throws must not end the worker thread (and with it the process).
            }
        }
        lock.lock();
    }
}

bool DeferredRunQueue::WorkerRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::size_t DeferredRunQueue::PendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

}  // namespace vn::input
