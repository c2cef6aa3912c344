#pragma once
// One script run's thread for tests: builtin calls handed to it run there in order, with the run's own
// execution context (and so its own stop token and lock run id), while the test goes on.
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "Builtins/String/BuiltinCallSupport.h"

namespace vn::scripting::testing {

class RunThread {
public:
    RunThread() : thread_([this] { Loop(); }) { context_.stopToken = stop_.get_token(); }
    ~RunThread() {
        stop_.request_stop();  // a call still waiting ends the way a stopped run's would
        {
            std::lock_guard lock(mutex_);
            quitting_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    RunThread(const RunThread&) = delete;
    RunThread& operator=(const RunThread&) = delete;

    std::future<CallOutcome> Call(BuiltinHandler handler, std::vector<Value> args) {
        auto task = std::make_shared<std::packaged_task<CallOutcome()>>(
            [this, handler, args = std::move(args)]() mutable { return CallBuiltin(handler, std::move(args), context_); });
        std::future<CallOutcome> result = task->get_future();
        Post([task] { (*task)(); });
        return result;
    }
    // Runs any work on the run's thread and waits for it.
    void Do(std::function<void()> work) {
        auto task = std::make_shared<std::packaged_task<void()>>(std::move(work));
        std::future<void> done = task->get_future();
        Post([task] { (*task)(); });
        done.wait();
    }
    // The run is stopped, as the runner stops it.
    void Stop() { stop_.request_stop(); }

private:
    void Post(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            work_.push_back(std::move(work));
        }
        wake_.notify_all();
    }
    // Not a wait on the stop token: that goes through std::stop_callback, which can hang under Wine.
    void Loop() {
        for (;;) {
            std::function<void()> next;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return quitting_ || !work_.empty(); });
                if (work_.empty()) return;
                next = std::move(work_.front());
                work_.pop_front();
            }
            next();
        }
    }

    std::stop_source stop_;
    ExecutionContext context_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    bool quitting_ = false;
    std::thread thread_;  // last: started once everything it uses exists
};

}  // namespace vn::scripting::testing
