/*
 * Hands out one process-wide prompt turn and links a run's stop token to the prompts of its
 * thread. The busy flag, guarded by the gate's mutex, is set by WaitForScriptPromptTurn and
 * cleared when the turn that holds it is destroyed.
 */
#include "Presentation/Dialogs/ScriptPromptGate.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace vn::app {
namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable released;
    bool busy = false;
};

Gate& PromptGate() {
    static Gate gate;
    return gate;
}

// Points into the innermost living ScriptPromptStopWatch of this thread; null when there is none.
thread_local const std::stop_token* t_promptStop = nullptr;

constexpr std::chrono::milliseconds kStopWatchLook{50};

}  // namespace

ScriptPromptTurn::~ScriptPromptTurn() {
    if (!held_) return;
    Gate& gate = PromptGate();
    {
        const std::lock_guard lock(gate.mutex);
        gate.busy = false;
    }
    gate.released.notify_one();
}

std::optional<ScriptPromptTurn> WaitForScriptPromptTurn(std::stop_token stop) {
    Gate& gate = PromptGate();
    std::unique_lock lock(gate.mutex);
    while (gate.busy) {
        if (stop.stop_requested()) return std::nullopt;
        gate.released.wait_for(lock, std::chrono::milliseconds(50));
    }
    // A stop wins even when the gate is free, so a stopped run never takes the turn.
    if (stop.stop_requested()) return std::nullopt;
    gate.busy = true;
    return ScriptPromptTurn(true);
}

ScriptPromptStopWatch::ScriptPromptStopWatch(std::stop_token stop) : stop_(std::move(stop)), previous_(t_promptStop) {
    t_promptStop = &stop_;
    if (!stop_.stop_possible()) return;
    // Read here because the watcher would get its own id instead of the prompt thread's.
    const std::uint32_t thread = CurrentPromptThreadId();
    try {
        watcher_ = std::thread([this, thread]() noexcept {
            std::unique_lock lock(mutex_);
            while (!ending_) {
                // The cancel only posts to the prompt's windows: it never waits for the prompt's thread.
                if (stop_.stop_requested()) CancelScriptPromptsOfThread(thread);
                // The wait releases mutex_, which lets the destructor set ending_.
                ended_.wait_for(lock, kStopWatchLook);
            }
        });
    } catch (...) {
        // No watcher: a prompt still sees a stop that came before it opened.
    }
}

ScriptPromptStopWatch::~ScriptPromptStopWatch() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    ended_.notify_all();
    if (watcher_.joinable()) watcher_.join();
    // Brings back the outer watch's token, so nested watches must end in reverse order.
    t_promptStop = previous_;
}

bool ScriptPromptStopRequested() { return t_promptStop && t_promptStop->stop_requested(); }

}  // namespace vn::app
