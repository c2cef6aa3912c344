#pragma once
// A run starter for the script service tests: it records what each run would have been (script text and
// trigger) instead of running it, optionally with the value of a clock at that moment, and can hold the
// starting thread until the test lets it go.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "Scripting/Services/ScriptRunStarter.h"

namespace vn::scripting::testing {

struct RecordedRun {
    std::string script;
    config::TriggerContext trigger;
    std::int64_t at = 0;
};

class RecordingRunStarter final : public IScriptRunStarter {
public:
    std::function<std::int64_t()> clock = [] { return std::int64_t{0}; };

    void RunAction(const config::ActionBody& body, config::TriggerContext trigger) override {
        std::unique_lock lock(mutex_);
        runs_.push_back({body.script_body, std::move(trigger), clock()});
        changed_.notify_all();
        changed_.wait(lock, [&] { return !holding_; });
    }
    ActionRun StartAction(const config::ActionBody& body, config::TriggerContext trigger) override {
        RunAction(body, std::move(trigger));
        ActionRun run;
        std::promise<bool> done;
        done.set_value(true);
        run.completion = done.get_future().share();
        return run;
    }
    void AdoptRun(ActionRun) override {}

    // While held, a RunAction call waits after recording its run.
    void Hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void Release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }
    // Waits until `count` runs have been recorded (10 s at most).
    bool WaitForRuns(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return runs_.size() >= count; });
    }
    std::vector<RecordedRun> Runs() {
        std::lock_guard lock(mutex_);
        return runs_;
    }
    std::size_t Count() {
        std::lock_guard lock(mutex_);
        return runs_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<RecordedRun> runs_;
    bool holding_ = false;
};

}  // namespace vn::scripting::testing
