#pragma once
// Gesture training: while it is on, a finished stroke runs no action; its points replace the recorded
// stroke, and a counter tells the configuration window that a new one came.
//
// Thread: the flag is read without a lock by the input worker and set on the main thread; the stroke and
// the counter are written by the input worker and read by the control channel, under the mutex.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Input/Gestures/GestureRecognition.h"

namespace vn::input {

struct TrainingStroke {
    std::uint64_t count = 0;  // strokes recorded so far; 0 for none
    std::vector<StrokePoint> points;
};

class TrainingModeState {
public:
    bool Active() const noexcept { return active_.load(std::memory_order_acquire); }
    void SetActive(bool on) noexcept { active_.store(on, std::memory_order_release); }

    void StoreStroke(std::vector<StrokePoint> points) {
        std::lock_guard lock(mutex_);
        last_.points = std::move(points);
        ++last_.count;
    }
    TrainingStroke LastStroke() const {
        std::lock_guard lock(mutex_);
        return last_;
    }

private:
    std::atomic<bool> active_{false};
    mutable std::mutex mutex_;
    TrainingStroke last_;
};

}  // namespace vn::input
