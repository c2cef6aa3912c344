#pragma once
// A hand-set clock for the timer worker, with a manager and a recording starter around it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "Scripting/Services/RecordingRunStarter.h"
#include "Scripting/Timers/ScriptTimerManager.h"
#include "Support/Eventually.h"

namespace vn::scripting::testing {

using namespace std::chrono_literals;

// A clock the test sets. The worker's waits poll every millisecond of real time, so a step of the clock
// is seen at once; Settle(t) sets the clock and returns once the worker has read a time of at least t
// and gone back to waiting, so every run due by t has been started.
class FakeTimerWaiter final : public ITimerWaiter {
public:
    std::int64_t NowNs() override {
        lastRead_ = now_.load();
        return lastRead_;
    }
    void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
              std::optional<std::int64_t> dueNs) override {
        // Without a due time nothing can be missed whatever the clock says.
        observed_.store(dueNs ? lastRead_ : now_.load());
        ++waits_;
        changed.wait_for(lock, 1ms);
    }
    std::int64_t Now() const { return now_.load(); }
    // Moves the clock without waiting for the worker to see it.
    void SetNow(std::int64_t t) { now_.store(t); }
    void Settle(std::int64_t t) {
        now_.store(t);
        const int before = waits_.load();
        ASSERT_TRUE(vn::testing::Eventually([&] { return waits_.load() > before + 1 && observed_.load() >= t; }));
    }

private:
    static inline thread_local std::int64_t lastRead_ = 0;
    std::atomic<std::int64_t> now_{0};
    std::atomic<std::int64_t> observed_{-1};
    std::atomic<int> waits_{0};
};

struct TimerFixture {
    FakeTimerWaiter waiter;
    RecordingRunStarter starter;
    ScriptTimerManager timers{starter, waiter};
    TimerFixture() {
        starter.clock = [this] { return waiter.Now(); };
    }
};

}  // namespace vn::scripting::testing
