#include "Builtins/Utility/StoppableWait.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vn::scripting {
namespace {

class SteadyWaiter final : public IWaiter {
public:
    Clock::time_point Now() const override { return Clock::now(); }
    void WaitUntil(Clock::time_point deadline, const std::stop_token& stop) override {
        // Nothing notifies the condition but a stop request (through the stop token), so each waiter may
        // share the one mutex and condition: none holds the mutex while it sleeps.
        std::unique_lock lock(mutex_);
        stopped_.wait_until(lock, stop, deadline, [] { return false; });
    }

private:
    std::mutex mutex_;
    std::condition_variable_any stopped_;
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
