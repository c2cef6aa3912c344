#include "Input/InputEventDispatcher.h"

namespace vn::input {

InputEventDispatcher::InputEventDispatcher(InputEventQueue& queue, const IDeadlineClock& clock)
    : queue_(queue), clock_(clock) {}

InputEventDispatcher::~InputEventDispatcher() {
    if (worker_.joinable()) {
        RequestStop();
        worker_.join();
    }
    // The actions go in list order, not in the vector's reverse member order.
    for (auto& action : chain_) action.reset();
}

void InputEventDispatcher::Append(std::unique_ptr<IUserAction> action) {
    if (action && !worker_.joinable()) chain_.push_back(std::move(action));
}

void InputEventDispatcher::StartWorker() {
    if (worker_.joinable()) return;
    queue_.Reset();
    {
        auto lock = queue_.Acquire();
        delivered_.store(queue_.PoppedCount(lock), std::memory_order_release);
    }
    workerEnded_.store(false, std::memory_order_release);
    worker_ = std::jthread([this](std::stop_token stop) {
        Run(stop);
        workerEnded_.store(true, std::memory_order_release);
    });
}

void InputEventDispatcher::Abandon() {
    RequestStop();
    abandoned_.store(true, std::memory_order_release);
    if (worker_.joinable()) worker_.detach();
}

void InputEventDispatcher::RequestStop() {
    queue_.RequestStop();
    worker_.request_stop();
}

std::optional<InputTime> InputEventDispatcher::EarliestDeadline() const {
    std::optional<InputTime> earliest;
    for (const auto& action : chain_) {
        const std::optional<InputTime> deadline = action->NextDeadline();
        if (deadline && (!earliest || *deadline < *earliest)) earliest = deadline;
    }
    return earliest;
}

void InputEventDispatcher::Run(std::stop_token stop) {
    for (;;) {
        if (abandoned_.load(std::memory_order_acquire)) return;
        // A stop request on the token alone does not drop events already queued: they are still
        // offered, without waiting, and the worker leaves once the queue is empty.
        const bool stopping = stop.stop_requested();
        const std::optional<InputTime> deadline = stopping ? std::nullopt : EarliestDeadline();
        std::optional<InputEvent> event;
        std::uint64_t sequence = 0;
        {
            auto lock = queue_.Acquire();
            if (stopping || queue_.WaitForWork(lock, deadline, clock_) == InputEventQueue::WaitOutcome::Ready) {
                event = queue_.Pop(lock);
                if (!event) return;  // stopping and nothing is queued
                sequence = queue_.PoppedCount(lock);
            }
        }
        // No action is called with the queue locked.
        if (event) {
            for (const auto& action : chain_) {
                if (action->OnEvent(*event) == HandleResult::Handled) break;
            }
            delivered_.store(sequence, std::memory_order_release);
        } else {
            for (const auto& action : chain_) action->OnDeadline();
        }
    }
}

}  // namespace vn::input
