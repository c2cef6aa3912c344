/*
 * Each body runs on its own std::thread, tracked by an entry in a list that has no lock, so all
 * calls must come from the owner's thread. A running body shares only a stop token and a `done`
 * flag with its entry, both captured by copy, so it can outlive the entry. Finished entries are
 * joined and dropped whenever a thread is started or counted.
 */
#include "Input/TextOutput/TypingThreads.h"

namespace vn::input {
namespace {

constexpr std::chrono::milliseconds kDonePoll{5};

}  // namespace

TypingThreads::~TypingThreads() {
    for (Entry& entry : threads_) {
        // Destroying a std::thread that is still joinable ends the process, so each one is
        // detached here.
        entry.stop.request_stop();
        if (entry.thread.joinable()) entry.thread.detach();
    }
}

bool TypingThreads::Start(Body body) {
    CollectFinished();
    Entry& entry = threads_.emplace_back();
    try {
        entry.thread = std::thread([body = std::move(body), stop = entry.stop.get_token(), done = entry.done]() noexcept {
            try {
                body(stop);
            } catch (...) {
                // Nothing may leave a typing thread; the hooks' typing state ends by its time limit.
            }
            done->store(true, std::memory_order_release);
        });
    } catch (...) {
        threads_.pop_back();
        return false;
    }
    return true;
}

void TypingThreads::RequestStopAll() {
    for (Entry& entry : threads_) entry.stop.request_stop();
}

void TypingThreads::StopAndWait(std::chrono::milliseconds limit) {
    RequestStopAll();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The deadline is shared: with a limit of 200 ms, a first thread that takes 150 ms leaves 50
    // ms for the rest.
    for (Entry& entry : threads_) {
        while (!entry.done->load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(kDonePoll);
        if (!entry.thread.joinable()) continue;
        // A thread that does not end in time is left to finish alone; it owns all it touches.
        if (entry.done->load(std::memory_order_acquire)) entry.thread.join();
        else entry.thread.detach();
    }
    threads_.clear();
}

std::size_t TypingThreads::Running() {
    CollectFinished();
    return threads_.size();
}

void TypingThreads::CollectFinished() {
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (it->done->load(std::memory_order_acquire)) {
            if (it->thread.joinable()) it->thread.join();
            it = threads_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace vn::input
