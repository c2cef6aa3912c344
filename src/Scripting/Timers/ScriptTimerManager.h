#pragma once
// Named timers that run script text after a start delay and then at a fixed interval, a given number of
// times or until deleted. One worker thread sleeps until the earliest due time and starts each due
// timer's script as a new "script" run through the runner; it never waits for a run. The next due time
// counts from when the worker handled the timer: missed intervals are not made up.
//
// No run starts once Delete, DeleteAll, a replacing Create, a pausing SetPaused or Shutdown has
// returned: the worker starts the runs of a pass under startGate_, which it takes before it lets go of
// the list, and those calls take the gate once after their change. After Shutdown every call is refused.
//
// Thread: any for the public calls (script runs, the main thread's recovery and teardown).
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Scripting/Services/ScriptRunStarter.h"
#include "Scripting/Services/ScriptServices.h"
#include "Scripting/Timers/TimerWaiter.h"

namespace vn::scripting {

struct ScriptTimer {
    std::u16string name;  // exact, case-sensitive
    std::int64_t due = 0;  // ns of the waiter's clock; meaningful while not paused
    std::int64_t interval = 1;  // ms, 1 or more
    std::int64_t runsLeft = 0;  // including the next one; 0: without end
    std::string script;  // UTF-8
    bool paused = false;
    std::int64_t remaining = 0;  // ns left when paused (0 when it was already due)
};

class ScriptTimerManager final : public IScriptTimerService {
public:
    explicit ScriptTimerManager(IScriptRunStarter& runner);
    ScriptTimerManager(IScriptRunStarter& runner, ITimerWaiter& waiter);
    ~ScriptTimerManager() override;
    ScriptTimerManager(const ScriptTimerManager&) = delete;
    ScriptTimerManager& operator=(const ScriptTimerManager&) = delete;

    bool Create(std::u16string_view name, std::int64_t startDelayMs, std::int64_t intervalMs,
                std::int64_t repeatCount, std::string utf8Script) override;
    bool Delete(std::u16string_view name) override;
    void DeleteAll() override;
    bool Exists(std::u16string_view name) override;
    std::vector<std::u16string> ListNames() override;
    bool SetPaused(std::u16string_view name, bool paused) override;
    // Stops and joins the worker and drops every timer; later calls are refused.
    void Shutdown() override;

private:
    void WorkerMain(std::stop_token stopToken);
    // Collects the scripts of the timers due at `now` and reschedules or removes those timers.
    std::vector<std::string> TakeDueScripts(std::int64_t now);
    // Returns once a pass that collected runs before the caller's change has started them.
    void WaitForStartingPass();

    IScriptRunStarter& runner_;
    SteadyTimerWaiter steadyWaiter_;
    ITimerWaiter& waiter_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ScriptTimer> timers_;
    bool stopping_ = false;
    std::mutex startGate_;
    std::jthread worker_;  // last: its thread reaches every member above
};

}  // namespace vn::scripting
