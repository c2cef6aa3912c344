#pragma once
// A deadline clock that moves only when the test says so; its waits poll every millisecond, so that a
// thread waiting on it sees the test's advance without being woken.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Input/DeadlineClock.h"

namespace vn::testing {

class ManualDeadlineClock final : public input::IDeadlineClock {
public:
    input::InputTime Now() const override { return input::InputTime(std::chrono::nanoseconds(now_.load())); }
    void WaitUntil(std::condition_variable& signal, std::unique_lock<std::mutex>& lock, input::InputTime) const override {
        signal.wait_for(lock, std::chrono::milliseconds(1));
    }
    void Advance(std::chrono::nanoseconds by) { now_ += by.count(); }

private:
    std::atomic<std::int64_t> now_{1'000'000'000};
};

}  // namespace vn::testing
