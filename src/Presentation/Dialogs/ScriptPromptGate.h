#pragma once
// One script prompt (message box, menu, input box, list picker) on screen at a time, process-wide. Two
// runs that prompt at once would otherwise strand one menu behind the other (a second popup menu ends
// or hides the first) and hand the foreground back to each other's prompt. A run waits for its turn in
// 50-ms slices so that a stop request ends the wait; while its prompt is open, a stop closes the prompt
// as cancelled.
//
// Thread: any run thread.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace vn::app {

class ScriptPromptTurn {
public:
    ScriptPromptTurn() = default;
    ScriptPromptTurn(ScriptPromptTurn&& other) noexcept : held_(std::exchange(other.held_, false)) {}
    ScriptPromptTurn& operator=(ScriptPromptTurn&&) = delete;
    ~ScriptPromptTurn();

private:
    friend std::optional<ScriptPromptTurn> WaitForScriptPromptTurn(std::stop_token stop);
    explicit ScriptPromptTurn(bool held) : held_(held) {}
    bool held_ = false;
};

// The turn, or nothing when the run was asked to stop first.
std::optional<ScriptPromptTurn> WaitForScriptPromptTurn(std::stop_token stop);

// While it lives, a stop request closes the prompts open on the constructing thread (as cancelled), and
// a prompt about to open on it opens as cancelled at once. A watcher thread looks at the token every
// 50 ms and, once it is stopped, cancels the thread's prompts at each look: also one that opened just
// after the stop. No std::stop_callback: under Wine its destructor, racing the stop request, can wait
// for ever.
class ScriptPromptStopWatch {
public:
    explicit ScriptPromptStopWatch(std::stop_token stop);
    ScriptPromptStopWatch(const ScriptPromptStopWatch&) = delete;
    ScriptPromptStopWatch& operator=(const ScriptPromptStopWatch&) = delete;
    ~ScriptPromptStopWatch();  // ends the watcher within one look

private:
    std::stop_token stop_;
    const std::stop_token* previous_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool ending_ = false;
    std::thread watcher_;  // last: it runs on the members above
};

// Whether the prompt about to open on this thread should end at once: its run was asked to stop.
bool ScriptPromptStopRequested();

// Platform: ends every prompt of the thread as cancelled (dialogs get a cancel command, a popup menu's
// owner a cancel-mode message). Any thread.
void CancelScriptPromptsOfThread(std::uint32_t threadId);
std::uint32_t CurrentPromptThreadId();

}  // namespace vn::app
