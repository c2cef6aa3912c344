#include "Scripting/Actions/RunThreadReserve.h"

#include <system_error>
#include <utility>

namespace vn::scripting {

struct RunThreadReserve::Handover {
    std::mutex mutex;
    std::condition_variable ready;
    Work work;
    bool given = false;
    bool closing = false;
};

struct RunThreadReserve::State {
    std::mutex mutex;
    bool closed = false;
    std::jthread waiting;
    std::shared_ptr<Handover> handover;  // the waiting thread's, while it waits
};

// Waits without the stop token: a condition variable waiting on a stop token registers a stop callback,
// and under Wine destroying a callback while request_stop runs it can wait for ever. The reserve says
// "closing" itself instead.
void RunThreadReserve::Serve(std::stop_token stop, std::shared_ptr<State> state, std::shared_ptr<Handover> handover) {
    Work work;
    if (handover) {
        std::unique_lock lock(handover->mutex);
        handover->ready.wait(lock, [&] { return handover->given || handover->closing; });
        if (!handover->given) return;
        work = std::move(handover->work);
    }
    work(std::move(stop));
    Replenish(state);
}

void RunThreadReserve::Replenish(const std::shared_ptr<State>& state) {
    std::lock_guard lock(state->mutex);
    if (state->closed || state->handover) return;
    auto handover = std::make_shared<Handover>();
    try {
        state->waiting = std::jthread(&RunThreadReserve::Serve, state, handover);
        state->handover = std::move(handover);
    } catch (const std::system_error&) {
    }
}

RunThreadReserve::RunThreadReserve() : state_(std::make_shared<State>()) {}

void RunThreadReserve::Prepare() { Replenish(state_); }

std::jthread RunThreadReserve::Start(Work work) {
    std::unique_lock lock(state_->mutex);
    if (!state_->handover) {
        lock.unlock();
        // No thread waits (the first run, or runs in quick succession): this one is made now, with the
        // work handed over at once; it makes the successor when its work is done.
        auto handover = std::make_shared<Handover>();
        handover->work = std::move(work);
        handover->given = true;
        return std::jthread(&RunThreadReserve::Serve, state_, std::move(handover));
    }
    std::shared_ptr<Handover> handover = std::move(state_->handover);
    std::jthread thread = std::move(state_->waiting);
    lock.unlock();
    {
        std::lock_guard given(handover->mutex);
        handover->work = std::move(work);
        handover->given = true;
    }
    handover->ready.notify_one();
    return thread;
}

bool RunThreadReserve::HasWaitingThread() const {
    std::lock_guard lock(state_->mutex);
    return state_->handover != nullptr;
}

RunThreadReserve::~RunThreadReserve() {
    std::shared_ptr<Handover> handover;
    std::jthread waiting;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        handover = std::move(state_->handover);
        waiting = std::move(state_->waiting);
    }
    if (!handover) return;
    {
        std::lock_guard closing(handover->mutex);
        handover->closing = true;
    }
    handover->ready.notify_one();
    waiting.join();
}

}  // namespace vn::scripting
