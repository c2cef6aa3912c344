#include "Builtins/Utility/StoppableWait.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace vn::scripting {
namespace {

// How often a pause looks at the stop token.
constexpr std::chrono::milliseconds kStopCheckInterval{10};

// Sleeps in short steps rather than waiting on a condition woken by the stop token: that wake-up goes
// through std::stop_callback, whose destructor, when it races the thread requesting the stop, waits on
// a semaphore that mingw builds on std::atomic::wait, and under Wine that wait can miss its wake-up and
// hang the run for good.
class SteadyWaiter final : public IWaiter {
public:
    Clock::time_point Now() const override { return Clock::now(); }
    void WaitUntil(Clock::time_point deadline, const std::stop_token&) override {
        std::this_thread::sleep_until(std::min(deadline, Clock::now() + kStopCheckInterval));
    }
};

std::atomic<IWaiter*> g_override{nullptr};

}  // namespace

IWaiter& PlatformWaiter() {
    static SteadyWaiter waiter;
    return waiter;
}

IWaiter& CurrentWaiter() {
    IWaiter* waiter = g_override.load(std::memory_order_acquire);
    return waiter != nullptr ? *waiter : PlatformWaiter();
}

ScopedWaiterOverride::ScopedWaiterOverride(IWaiter& waiter)
    : previous_(g_override.exchange(&waiter, std::memory_order_acq_rel)) {}

ScopedWaiterOverride::~ScopedWaiterOverride() { g_override.store(previous_, std::memory_order_release); }

void WaitStoppably(std::chrono::milliseconds duration, const std::stop_token& stop) {
    if (duration <= std::chrono::milliseconds::zero()) return;
    IWaiter& waiter = CurrentWaiter();
    const IWaiter::Clock::time_point deadline = waiter.Now() + duration;
    while (!stop.stop_requested() && waiter.Now() < deadline) waiter.WaitUntil(deadline, stop);
}

}  // namespace vn::scripting
