#pragma once
// The threads that type autocorrect corrections, one per correction, each with its own stop source.
// A stop-all asks them all to stop and does not wait: the typing loop polls its token between
// characters and types only the swallowed key and the completion marker once stopped. The hook
// manager's stop also waits for them, against one deadline, and leaves a late one to finish alone.
//
// Thread: main (the owner). Each started body runs on its own thread and owns what it touches.
#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <stop_token>
#include <thread>

namespace vn::input {

class TypingThreads {
public:
    using Body = std::function<void(std::stop_token)>;

    TypingThreads() = default;
    ~TypingThreads();  // detaches whatever still runs, with no wait
    TypingThreads(const TypingThreads&) = delete;
    TypingThreads& operator=(const TypingThreads&) = delete;

    // Joins the finished threads, then starts one for the body; false when no thread could be made.
    bool Start(Body body);
    // Asks every thread to stop without waiting for any.
    void RequestStopAll();
    // Asks every thread to stop and waits until each has finished, polling every 5 ms, up to `limit`
    // for all of them together; joins those that finished, detaches the rest, and forgets them all.
    void StopAndWait(std::chrono::milliseconds limit);
    // The threads still running after the finished ones were joined.
    std::size_t Running();

private:
    struct Entry {
        std::stop_source stop;
        std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
        std::thread thread;
    };
    void CollectFinished();

    std::list<Entry> threads_;
};

}  // namespace vn::input
