#pragma once
// Starts action bodies, each on a thread of its own (made ahead of it, RunThreadReserve), and keeps track
// of them while they run: it counts the runs against max_concurrent_script_executions (reaching it calls
// the on-limit callback and still starts the run), honours Safe Mode, tells the run observer when runs
// start and finish, releases the trigger's held modifiers for the run, erases and completes a text
// expansion's typed text around it, and stops runs on request. What happens inside a run is
// RunActionScript's.
//
// Thread: any; callers include the main thread, input and service threads and run threads. The runner's
// shared state lives in a core that every combined before/after run holds too, so such a run left
// detached by StopAll can still add and adopt its parts after the runner is gone.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

#include "Scripting/Actions/ActionScript.h"
#include "Settings/Action.h"
#include "Settings/ModifierBits.h"
#include "Settings/TriggerContext.h"

namespace vn::scripting {

// One started run; move-only. Destroying it releases the completion, then asks a thread still running
// to stop and waits for it.
struct ActionRun {
    std::jthread thread;  // its stop source is the run's
    std::shared_future<bool> completion;  // true when the body ran and succeeded
    // The id the run thread works under (CurrentRunThreadId), set by the thread first thing.
    std::shared_ptr<std::atomic<std::uint32_t>> runThreadId = std::make_shared<std::atomic<std::uint32_t>>(0);

    bool Finished() const;
};

class ActionRunner {
public:
    using OptionalModifiers = std::optional<config::ModifierBits>;

    ActionRunner();
    // Asks every listed run to stop and waits for each (no time limit).
    ~ActionRunner();
    ActionRunner(const ActionRunner&) = delete;
    ActionRunner& operator=(const ActionRunner&) = delete;

    // Fire and forget. With no engine for the body it completes the trigger's boundary and starts nothing.
    void RunAction(const config::ActionBody& body, config::TriggerContext trigger, PrintSink printSink,
                   bool allowInSafeMode, OptionalModifiers modifiersToRelease);
    // A run the caller owns and waits for: not allowed in Safe Mode, without the trigger's boundary, under
    // the caller's CurrentRunThreadId, without observer notices. A missing engine completes it with false.
    ActionRun StartAction(const config::ActionBody& body, config::TriggerContext trigger, PrintSink printSink,
                          OptionalModifiers modifiersToRelease);
    // Drops the finished runs of the list (keeping the others' order) and appends the run.
    void AddRun(ActionRun run);
    void AdoptRun(ActionRun run) { AddRun(std::move(run)); }
    // For snippets: false at once for a missing engine; a stop of the caller stops the run and gives it
    // to the list (false). Otherwise the run's completion value.
    bool RunActionAndWait(const config::ActionBody& body, const config::TriggerContext& trigger,
                          std::stop_token callerStopToken);
    // One top-level run of the global before action, the action and the global after action in turn; each
    // part is a counted run of its own, the before and after parts bounded by partTimeLimit. None in Safe
    // Mode. Its completion value is always false.
    std::optional<ActionRun> LaunchBeforeAfterRun(const config::ActionBody* before, const config::ActionBody& body,
                                                  const config::ActionBody* after, config::TriggerContext trigger,
                                                  std::chrono::milliseconds partTimeLimit,
                                                  OptionalModifiers modifiersToRelease);
    // For deferred runs: the run goes into the list and this waits in 20 ms slices until it finished or
    // the caller is stopped; it never asks the run to stop.
    void RunWithBeforeAfterAndWait(const config::ActionBody* before, const config::ActionBody& body,
                                   const config::ActionBody* after, config::TriggerContext trigger,
                                   std::chrono::milliseconds partTimeLimit, OptionalModifiers modifiersToRelease,
                                   std::stop_token callerStopToken);
    // Stops and collects the listed runs (sparing the one reloading the configuration); true when each
    // ended within the limit. One that did not is left running detached.
    bool StopAll(std::chrono::milliseconds limit);
    // Asks every listed run and the pumped Load or Unload run to stop, and sets the running count to 0.
    // Waits for nothing.
    void RequestStopAll();
    void SetOnLimitReached(std::function<void()> callback);
    void SetPumpedRunStopSource(std::stop_source source);
    void ClearPumpedRunStopSource();

    // For tests and the shell's state: counted runs in progress, and entries in the list.
    std::int32_t RunningCount() const;
    std::size_t ListedRunCount() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

// True when the body names an engine that is built in or that a running plugin provides. When false and
// the trigger carries an expansion boundary, that boundary is completed first (delay 0).
bool IsEngineAvailable(const config::ActionBody& body, const config::TriggerContext& trigger);
// "steps", "script" or "ahk", byte for byte.
bool HasBuiltInEngine(std::string_view engineKey);

// Fault point for tests: the next run thread fails to start as if the system refused it.
void FailNextRunThreadStartForTesting();

}  // namespace vn::scripting
