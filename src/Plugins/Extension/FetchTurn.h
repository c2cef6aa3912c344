#pragma once
// One catalogue fetch at a time per plugin, each waiting for its turn only until its own deadline.
// (A mutex with a timed lock would do, but its clock-based wait is not seen by ThreadSanitizer, which
// then reports every unlock as one of an unlocked mutex.)
//
// Thread: any.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vn::app::extension {

class FetchTurns {
public:
    // Holds the turn for its lifetime when Acquired().
    class Turn {
    public:
        Turn(FetchTurns& turns, std::chrono::steady_clock::time_point deadline) : turns_(turns) {
            std::unique_lock lock(turns_.mutex_);
            while (turns_.busy_) {
                // Checked before every wait: a timed wait may return late.
                if (std::chrono::steady_clock::now() >= deadline) return;
                turns_.free_.wait_until(lock, deadline);
            }
            turns_.busy_ = true;
            acquired_ = true;
        }
        ~Turn() {
            if (!acquired_) return;
            {
                std::lock_guard lock(turns_.mutex_);
                turns_.busy_ = false;
            }
            turns_.free_.notify_one();
        }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        bool Acquired() const noexcept { return acquired_; }

    private:
        FetchTurns& turns_;
        bool acquired_ = false;
    };

private:
    std::mutex mutex_;
    std::condition_variable free_;
    bool busy_ = false;
};

}  // namespace vn::app::extension
