#pragma once
// What the serial service tests share: a run starter whose runs the test controls (each waits until the
// test finishes it, unless told to finish at once, and may call back into the service from its thread),
// and a printer that keeps the System lines.
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Scripting/Serial/FakeSerialPortSystem.h"
#include "Scripting/Serial/ScriptSerialPortManager.h"
#include "Scripting/Services/ScriptRunStarter.h"

namespace vn::scripting::testing {

struct StartedRun {
    std::string script;
    config::TriggerContext trigger;
};

class ControlledRunStarter final : public IScriptRunStarter {
public:
    // Runs finish as soon as they start, unless set false before they start.
    std::atomic<bool> finishAtOnce{true};
    // Called on the run's own thread before it waits, with the run's trigger.
    std::function<void(const config::TriggerContext&)> inRun;

    void RunAction(const config::ActionBody& body, config::TriggerContext trigger) override {
        std::lock_guard lock(mutex_);
        started_.push_back({body.script_body, std::move(trigger)});
    }
    ActionRun StartAction(const config::ActionBody& body, config::TriggerContext trigger) override {
        std::size_t index = 0;
        {
            std::lock_guard lock(mutex_);
            index = started_.size();
            started_.push_back({body.script_body, trigger});
        }
        auto done = std::make_shared<std::promise<bool>>();
        ActionRun run;
        run.completion = done->get_future().share();
        const bool atOnce = finishAtOnce.load();
        run.thread = std::jthread([this, done, index, atOnce, trigger](std::stop_token stop) {
            if (inRun) inRun(trigger);
            while (!atOnce && !stop.stop_requested() && finishedUpTo_.load() <= index)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (stop.stop_requested()) stoppedRuns_.fetch_add(1);
            done->set_value(!stop.stop_requested());
        });
        return run;
    }
    void AdoptRun(ActionRun run) override {
        std::lock_guard lock(mutex_);
        adopted_.push_back(std::move(run));
    }

    // Lets every run started so far, and up to `count` in all, finish.
    void FinishRuns(std::size_t count) { finishedUpTo_.store(count); }
    std::vector<StartedRun> Started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    std::size_t StartedCount() {
        std::lock_guard lock(mutex_);
        return started_.size();
    }
    std::size_t AdoptedCount() {
        std::lock_guard lock(mutex_);
        return adopted_.size();
    }
    int StoppedRuns() const { return stoppedRuns_.load(); }
    ~ControlledRunStarter() override {
        finishedUpTo_.store(SIZE_MAX);
        std::lock_guard lock(mutex_);
        adopted_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<StartedRun> started_;
    std::vector<ActionRun> adopted_;
    std::atomic<std::size_t> finishedUpTo_{0};
    std::atomic<int> stoppedRuns_{0};
};

class SystemLines final : public base::IDiagnosticPrinter {
public:
    void Print(int stream, std::u16string_view line) override {
        std::lock_guard lock(mutex_);
        if (stream == base::kSystemStream) lines_.emplace_back(line);
    }
    std::vector<std::u16string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::u16string> lines_;
};

// The service over ports COM3, COM5 and COM6 made of memory, with runs the test controls.
struct SerialFixture {
    FakeSerialPortSystem system;
    ControlledRunStarter runner;
    ScriptSerialPortManager ports{runner, system};
    SerialFixture() {
        for (const char16_t* name : {u"COM3", u"COM5", u"COM6"}) system.AddPort(name);
    }
    // The lines the monitors' runs were started for, in order.
    std::vector<std::u16string> LinesRun() {
        std::vector<std::u16string> lines;
        for (const StartedRun& run : runner.Started()) lines.push_back(run.trigger.serial_line);
        return lines;
    }
};

}  // namespace vn::scripting::testing
