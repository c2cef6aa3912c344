/*
 * Turns an action body and its trigger into a run on its own thread and keeps the handles in a
 * mutex-guarded list. LaunchRun fills a request, StartRunThread hands it to a reserve thread, and
 * RunThreadMain does the input work around RunActionScript and sets the completion last. A
 * before/after run is an outer thread in CombinedRunMain that launches its parts through the same
 * LaunchRun, one at a time. A handle given up while its thread still runs is moved into the list,
 * because destroying it would block until that thread ends.
 */
#include "Scripting/Actions/ActionRunner.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <vector>

#include "Scripting/Actions/ActionRunObserver.h"
#include "Scripting/Actions/RunInputSupport.h"
#include "Scripting/Actions/RunThreadIdentity.h"
#include "Scripting/Actions/RunThreadReserve.h"
#include "Scripting/PluginBuiltinProvider.h"
#include "Scripting/ScriptSettings.h"
#include "Settings/Settings.h"

namespace vn::scripting {

// Each mutex guards just the member declared after it, and no method here holds two of them at
// once, so there is no lock order to keep.
struct ActionRunner::Core {
    std::mutex runsMutex;
    std::vector<ActionRun> runs;
    std::mutex pumpedMutex;
    // Set and cleared from outside through the runner. RequestStopAll signals it, while StopAll
    // and the destructor work on the list alone.
    std::optional<std::stop_source> pumpedRun;
    // Held through its own shared_ptr because each run's request keeps a copy: a run left detached
    // can still lower the count after the core is gone.
    std::shared_ptr<std::atomic<std::int32_t>> runningCount = std::make_shared<std::atomic<std::int32_t>>(0);
    std::mutex limitMutex;
    std::function<void()> onLimitReached;

    void AddRun(ActionRun run) {
        std::vector<ActionRun> finished;  // destroyed (joined) outside the mutex; they return at once
        {
            std::lock_guard lock(runsMutex);
            for (auto it = runs.begin(); it != runs.end();) {
                if (it->Finished()) {
                    finished.push_back(std::move(*it));
                    it = runs.erase(it);
                } else {
                    ++it;
                }
            }
            runs.push_back(std::move(run));
        }
    }
};

namespace {

using namespace std::chrono_literals;

// Bounds how late a waiting thread notices a stop or a deadline: both are checked only between two
// slices.
constexpr auto kWaitSlice = 20ms;

std::atomic<bool> g_failNextThreadStart{false};

// One reserve for the whole process, created on first use and shared by all runners.
RunThreadReserve& RunThreads() {
    static RunThreadReserve reserve;
    return reserve;
}

// What a launch hands to its run thread, which owns it from then on.
struct RunRequest {
    std::string bodyText;
    std::string engine;
    std::optional<std::int32_t> pluginTimeoutMs;
    bool ahkWait = true;
    // True when the body will really be run and was added to runningCount. An uncounted request
    // still gets a thread, which completes with false.
    bool counted = false;
    config::TriggerContext trigger;
    // Shared so that StartRunThread keeps a copy and can still answer the waiters when no thread
    // takes the request.
    std::shared_ptr<std::promise<bool>> completion = std::make_shared<std::promise<bool>>();
    PrintSink printSink;
    std::shared_ptr<std::atomic<std::int32_t>> runningCount;
    std::optional<config::ModifierBits> modifiersToRelease;
    std::uint32_t hotkeyKey = 0;
    std::shared_ptr<input::PendingExpansionBoundary> boundary;
    // 0 makes the run thread use its own system id; any other value is the id of the run that
    // launched this one.
    std::uint32_t runThreadId = 0;
    bool notifyObserver = false;
    std::shared_ptr<std::atomic<std::uint32_t>> publishedThreadId;
};

bool EngineProvided(std::string_view engineKey) {
    if (HasBuiltInEngine(engineKey)) return true;
    IPluginBuiltinProvider* provider = GetPluginBuiltinProvider();
    return provider != nullptr && provider->HasEngine(engineKey);
}

// Without loaded settings the default of GeneralSettings applies. A configured 0 is raised to 1,
// otherwise the limit would count as reached with nothing running.
std::uint32_t ConcurrencyLimit() {
    const auto settings = CurrentScriptSettings();
    const std::uint32_t limit = settings ? settings->general.max_concurrent_script_executions
                                         : config::GeneralSettings().max_concurrent_script_executions;
    return std::max<std::uint32_t>(limit, 1);
}

// Never below 0: RequestStopAll may have reset the count while the run went on.
void DecrementRunning(std::atomic<std::int32_t>& count) {
    std::int32_t current = count.load();
    while (current > 0 && !count.compare_exchange_weak(current, current - 1)) {
    }
}

// Pairs the start and finish notices of one run. Without a token from Start, because there was no
// observer or it returned none, Finish does nothing.
class ObserverNotice {
public:
    void Start(const config::TriggerContext& trigger) {
        ActionRunObserverSlot& slot = ProcessActionRunObserver();
        if (slot.subscribers.load() == 0) return;
        // Raised before the observer pointer is read and lowered after the call returns, so inUse
        // is above 0 for as long as this thread may be using the pointer.
        slot.inUse.fetch_add(1);
        if (IActionRunObserver* observer = slot.observer.load()) token_ = observer->OnActionRunStarted(trigger);
        slot.inUse.fetch_sub(1);
    }
    void Finish(ActionRunOutcome outcome) {
        if (!token_) return;
        ActionRunObserverSlot& slot = ProcessActionRunObserver();
        slot.inUse.fetch_add(1);
        if (IActionRunObserver* observer = slot.observer.load()) observer->OnActionRunFinished(*token_, outcome);
        slot.inUse.fetch_sub(1);
    }

private:
    std::optional<std::uint32_t> token_;
};

// Entry of each single run and of each part of a combined run. It is noexcept, so an exception
// leaving it would end the process; that is why the script call is wrapped.
void RunThreadMain(std::stop_token stopToken, RunRequest request) noexcept {
    const std::uint32_t runThreadId = request.runThreadId != 0 ? request.runThreadId : OsThreadId();
    SetCurrentRunThreadId(runThreadId);
    // Published before any other work, so that StopAll can match this run against the one
    // reloading the configuration. Until then the value is 0, which StopAll never looks for.
    request.publishedThreadId->store(runThreadId);
    IRunInputSupport& input = RunInputSupport();
    const auto delay = input.TypingDelay();
    // The typed text has to go before the body writes its output, or the erasing would hit the new
    // text.
    if (request.boundary) input.EraseTypedText(*request.boundary, delay);
    bool outcome = false;
    if (request.counted) {
        ObserverNotice observer;
        if (request.notifyObserver) observer.Start(request.trigger);
        std::unique_ptr<IModifierRelease> released;
        if (request.modifiersToRelease) released = input.ReleaseHeldModifiers(*request.modifiersToRelease, request.hotkeyKey);
        try {
            outcome = RunActionScript(request.bodyText, request.engine, request.pluginTimeoutMs, request.ahkWait,
                                      request.trigger, stopToken, request.printSink);
        } catch (...) {
            outcome = false;  // nothing unwinds out of a thread entry
        }
        // Placed after the try block so that the modifiers are given back when the body threw as
        // well.
        if (released) released->Restore();
        // A stop request only explains a false result: a body that returned true is reported as
        // succeeded even when a stop arrived meanwhile.
        observer.Finish(outcome ? ActionRunOutcome::Succeeded
                                : (stopToken.stop_requested() ? ActionRunOutcome::Stopped : ActionRunOutcome::Failed));
        DecrementRunning(*request.runningCount);
    }
    if (request.boundary) input.CompleteBoundary(*request.boundary, delay);
    // Comes last on purpose: whoever sees the completion ready also finds the boundary completed,
    // the modifiers restored and the count lowered.
    request.completion->set_value(outcome);
}

// Starts the thread; a thread the system cannot create is a failed launch: the count given back, the
// boundary completed and the completion false.
// The request may be lost when the thread cannot be made, so what the failure needs is copied first.
template <typename Entry, typename Request>
ActionRun StartRunThread(Entry entry, Request request, bool counted,
                         const std::shared_ptr<std::atomic<std::int32_t>>& runningCount) {
    ActionRun run;
    run.completion = request.completion->get_future().share();
    run.runThreadId = request.publishedThreadId;
    const auto promise = request.completion;
    const auto boundary = request.boundary;
    try {
        // The exchange clears the flag as it reads it, so exactly one launch fails for each time
        // it is set. Throwing the type that a real refusal throws sends the test through the same
        // handler.
        if (g_failNextThreadStart.exchange(false))
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        // The work is copyable for the reserve's hand-over; the request moves on into the run thread.
        auto owned = std::make_shared<Request>(std::move(request));
        // The entry moves the request out of the shared holder, so this callable must be run no
        // more than once.
        run.thread = RunThreads().Start([entry, owned](std::stop_token stop) { entry(std::move(stop), std::move(*owned)); });
    } catch (const std::system_error&) {
        if (counted) DecrementRunning(*runningCount);
        if (boundary) RunInputSupport().CompleteBoundary(*boundary, std::chrono::milliseconds(0));
        promise->set_value(false);
    }
    return run;
}

// Common path of all single runs and parts. takeBoundary makes the run thread itself erase and
// complete the typed text; topLevel gives the run its own id and allows observer notices. Without
// takeBoundary the boundary still travels inside the trigger, where RunActionScript can see it.
ActionRun LaunchRun(ActionRunner::Core& core, const config::ActionBody& body, config::TriggerContext trigger,
                    PrintSink printSink, bool allowInSafeMode, std::optional<config::ModifierBits> modifiers,
                    bool takeBoundary, bool topLevel) {
    RunRequest request;
    // A nested run takes over the id of the thread that launches it. In a combined run
    // CombinedRunMain has set that id first, so all its parts work under the id of the outer
    // thread.
    request.runThreadId = topLevel ? 0 : CurrentRunThreadId();
    request.counted = (!RunsInSafeMode() || allowInSafeMode) && EngineProvided(body.engine) && !body.SelectedText().empty();
    if (request.counted) {
        // Compared before this run is added: with a limit of 3, the callback fires for the launch
        // that finds 3 runs going, and that run then becomes the fourth.
        if (ConcurrencyLimit() <= static_cast<std::uint32_t>(core.runningCount->load())) {
            std::function<void()> callback;
            {
                // The callback is copied under the lock and called outside it, so it may call
                // SetOnLimitReached itself without deadlocking.
                std::lock_guard lock(core.limitMutex);
                callback = core.onLimitReached;
            }
            if (callback) callback();
        }
        // Counted here and not on the new thread, so RunningCount includes the run as soon as the
        // launch returns. RunThreadMain takes it off again, or StartRunThread when the start
        // fails.
        core.runningCount->fetch_add(1);
    }
    request.bodyText = body.SelectedText();
    request.engine = body.engine;
    if (body.plugin_timeout_ms) request.pluginTimeoutMs = static_cast<std::int32_t>(*body.plugin_timeout_ms);
    request.ahkWait = body.ahk_wait;
    // The key, the boundary and the action name are read before the trigger is moved into the
    // request; after the move they could be gone.
    request.hotkeyKey = trigger.kind == config::TriggerKind::Hotkey ? trigger.hotkey_virtual_key : 0;
    if (takeBoundary) request.boundary = trigger.expansion_boundary;
    request.notifyObserver = topLevel && !trigger.action_name.empty();
    request.trigger = std::move(trigger);
    request.printSink = std::move(printSink);
    request.runningCount = core.runningCount;
    request.modifiersToRelease = modifiers;
    request.publishedThreadId = std::make_shared<std::atomic<std::uint32_t>>(0);
    const bool counted = request.counted;
    return StartRunThread(&RunThreadMain, std::move(request), counted, core.runningCount);
}

bool WaitSlice(ActionRun& run) { return run.completion.wait_for(kWaitSlice) == std::future_status::ready; }

// One part of a combined run: a missing engine counts as done; a stop of the combined run or the
// deadline hands the still-running part to the list.
bool RunPartAndWait(const std::shared_ptr<ActionRunner::Core>& core, const config::ActionBody& body,
                    const config::TriggerContext& trigger, std::optional<std::chrono::milliseconds> limit,
                    std::stop_token callerStop, bool* success) {
    if (!EngineProvided(body.engine)) {
        if (success) *success = true;
        return true;
    }
    ActionRun part = LaunchRun(*core, body, trigger, {}, false, std::nullopt, false, false);
    // The caller's stop reaches the part within one slice. No stop_callback forwards it: under Wine,
    // destroying a callback that request_stop is running at that moment can wait for ever.
    const auto deadline = limit ? std::optional(std::chrono::steady_clock::now() + *limit) : std::nullopt;
    while (!WaitSlice(part)) {
        const bool stopped = callerStop.stop_requested();
        if (stopped || (deadline && std::chrono::steady_clock::now() >= *deadline)) {
            part.thread.request_stop();
            // The part goes into the list because destroying it here would join its thread and
            // hold up the combined run past the limit. The core is used and not the runner, which
            // may be gone by now.
            core->AddRun(std::move(part));
            return !stopped;
        }
    }
    const bool value = part.completion.get();
    if (success) *success = value;
    return true;
}

struct CombinedRequest {
    std::shared_ptr<ActionRunner::Core> core;
    std::optional<config::ActionBody> before;
    config::ActionBody body;
    std::optional<config::ActionBody> after;
    config::TriggerContext trigger;
    std::chrono::milliseconds partTimeLimit{0};
    std::optional<config::ModifierBits> modifiersToRelease;
    std::shared_ptr<std::promise<bool>> completion = std::make_shared<std::promise<bool>>();
    std::shared_ptr<std::atomic<std::uint32_t>> publishedThreadId;
    std::shared_ptr<input::PendingExpansionBoundary> boundary;  // for a failed launch only
};

// Outer thread of a before/after run. It does once, for all parts together, what RunThreadMain
// would do for each: notices, modifiers and erasing the typed text. The parts are therefore
// launched without modifiers, boundary handling or notices.
void CombinedRunMain(std::stop_token stopToken, CombinedRequest request) noexcept {
    const std::uint32_t runThreadId = OsThreadId();
    SetCurrentRunThreadId(runThreadId);
    request.publishedThreadId->store(runThreadId);
    IRunInputSupport& input = RunInputSupport();
    const auto delay = input.TypingDelay();
    ObserverNotice observer;
    if (!request.trigger.action_name.empty()) observer.Start(request.trigger);
    std::unique_ptr<IModifierRelease> released;
    if (request.modifiersToRelease) {
        const std::uint32_t key =
            request.trigger.kind == config::TriggerKind::Hotkey ? request.trigger.hotkey_virtual_key : 0;
        released = input.ReleaseHeldModifiers(*request.modifiersToRelease, key);
    }
    // The before and after parts get a trigger without the boundary, so that only the main body
    // can set how the boundary is completed.
    config::TriggerContext withoutBoundary = request.trigger;
    withoutBoundary.expansion_boundary.reset();
    const auto& boundary = request.trigger.expansion_boundary;
    if (boundary) input.EraseTypedText(*boundary, delay);

    // Stays Stopped when the run is stopped before the main body starts, since nothing below then
    // assigns it.
    ActionRunOutcome outcome = ActionRunOutcome::Stopped;
    try {
        bool beforeDone = true;
        if (request.before)
            beforeDone = RunPartAndWait(request.core, *request.before, withoutBoundary, request.partTimeLimit,
                                        stopToken, nullptr);
        if (beforeDone && !stopToken.stop_requested()) {
            bool success = false;
            const bool actionDone =
                RunPartAndWait(request.core, request.body, request.trigger, std::nullopt, stopToken, &success);
            // The stop is tested again because a part that finishes in the same slice as the stop
            // is still reported as done.
            outcome = !actionDone || stopToken.stop_requested()
                          ? ActionRunOutcome::Stopped
                          : (success ? ActionRunOutcome::Succeeded : ActionRunOutcome::Failed);
            // Completed before the after action starts, so the expansion does not have to wait for
            // it.
            if (boundary) input.CompleteBoundary(*boundary, delay);
            if (actionDone && !stopToken.stop_requested() && request.after)
                RunPartAndWait(request.core, *request.after, withoutBoundary, request.partTimeLimit, stopToken, nullptr);
        }
    } catch (...) {
        outcome = ActionRunOutcome::Failed;
    }
    // Covers the paths that never reached the call above: a stop before the main body, or an
    // exception.
    if (boundary) input.CompleteBoundary(*boundary, delay);
    if (released) released->Restore();
    observer.Finish(outcome);
    request.completion->set_value(false);
}

}  // namespace

// A handle without a shared state, such as a default-constructed or moved-from one, counts as
// finished, so AddRun drops it. The thread may still be returning at this point, hence a join that
// is short but not skipped.
bool ActionRun::Finished() const {
    return !completion.valid() || completion.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool HasBuiltInEngine(std::string_view engineKey) {
    return engineKey == "steps" || engineKey == "script" || engineKey == "ahk";
}

bool IsEngineAvailable(const config::ActionBody& body, const config::TriggerContext& trigger) {
    if (!body.engine.empty() && EngineProvided(body.engine)) return true;
    if (trigger.expansion_boundary)
        RunInputSupport().CompleteBoundary(*trigger.expansion_boundary, std::chrono::milliseconds(0));
    return false;
}

void FailNextRunThreadStartForTesting() { g_failNextThreadStart.store(true); }

ActionRunner::ActionRunner() : core_(std::make_shared<Core>()) { RunThreads().Prepare(); }

// The list is swapped out first because a combined run that is ending may call AddRun, which needs
// runsMutex; joining with the mutex held would deadlock. All runs are asked to stop before the
// first join, so they wind down side by side.
ActionRunner::~ActionRunner() {
    std::vector<ActionRun> runs;
    {
        std::lock_guard lock(core_->runsMutex);
        runs.swap(core_->runs);
    }
    for (ActionRun& run : runs)
        if (run.thread.joinable()) run.thread.request_stop();
    for (ActionRun& run : runs)
        if (run.thread.joinable()) run.thread.join();
}

void ActionRunner::RunAction(const config::ActionBody& body, config::TriggerContext trigger, PrintSink printSink,
                             bool allowInSafeMode, OptionalModifiers modifiersToRelease) {
    if (!IsEngineAvailable(body, trigger)) return;
    core_->AddRun(
        LaunchRun(*core_, body, std::move(trigger), std::move(printSink), allowInSafeMode, modifiersToRelease, true, true));
}

ActionRun ActionRunner::StartAction(const config::ActionBody& body, config::TriggerContext trigger,
                                    PrintSink printSink, OptionalModifiers modifiersToRelease) {
    return LaunchRun(*core_, body, std::move(trigger), std::move(printSink), false, modifiersToRelease, false, false);
}

void ActionRunner::AddRun(ActionRun run) { core_->AddRun(std::move(run)); }

bool ActionRunner::RunActionAndWait(const config::ActionBody& body, const config::TriggerContext& trigger,
                                    std::stop_token callerStopToken) {
    if (!EngineProvided(body.engine)) return false;
    // The snippet's run works on a copy without the boundary, so it cannot change how the calling
    // run's expansion gets completed.
    config::TriggerContext copy = trigger;
    copy.expansion_boundary.reset();
    ActionRun run = StartAction(body, std::move(copy), {}, std::nullopt);
    while (!WaitSlice(run)) {
        if (callerStopToken.stop_requested()) {
            run.thread.request_stop();
            // Handed to the list so that the stopped caller returns at once; letting the handle go
            // out of scope would wait for the body to end.
            AddRun(std::move(run));
            return false;
        }
    }
    return run.completion.get();
}

// The outer run is launched as not counted, because each part adds itself to the count; counting
// both would use up two places for one action.
std::optional<ActionRun> ActionRunner::LaunchBeforeAfterRun(const config::ActionBody* before,
                                                            const config::ActionBody& body,
                                                            const config::ActionBody* after,
                                                            config::TriggerContext trigger,
                                                            std::chrono::milliseconds partTimeLimit,
                                                            OptionalModifiers modifiersToRelease) {
    if (RunsInSafeMode()) {
        if (trigger.expansion_boundary)
            RunInputSupport().CompleteBoundary(*trigger.expansion_boundary, std::chrono::milliseconds(0));
        return std::nullopt;
    }
    CombinedRequest request;
    request.core = core_;
    if (before) request.before = *before;
    request.body = body;
    if (after) request.after = *after;
    // Copied before the trigger is moved away. StartRunThread reads this field when the thread
    // cannot be made.
    request.boundary = trigger.expansion_boundary;
    request.trigger = std::move(trigger);
    request.partTimeLimit = partTimeLimit;
    request.modifiersToRelease = modifiersToRelease;
    request.publishedThreadId = std::make_shared<std::atomic<std::uint32_t>>(0);
    return StartRunThread(&CombinedRunMain, std::move(request), false, core_->runningCount);
}

void ActionRunner::RunWithBeforeAfterAndWait(const config::ActionBody* before, const config::ActionBody& body,
                                             const config::ActionBody* after, config::TriggerContext trigger,
                                             std::chrono::milliseconds partTimeLimit,
                                             OptionalModifiers modifiersToRelease, std::stop_token callerStopToken) {
    std::optional<ActionRun> run;
    if (before || after) {
        run = LaunchBeforeAfterRun(before, body, after, std::move(trigger), partTimeLimit, modifiersToRelease);
    } else {
        if (!IsEngineAvailable(body, trigger)) return;
        run = LaunchRun(*core_, body, std::move(trigger), {}, false, modifiersToRelease, true, true);
    }
    if (!run) return;
    // The list keeps the run; the wait watches its completion through a shared view.
    const std::shared_future<bool> completion = run->completion;
    AddRun(std::move(*run));
    while (completion.wait_for(kWaitSlice) != std::future_status::ready)
        if (callerStopToken.stop_requested()) return;
}

bool ActionRunner::StopAll(std::chrono::milliseconds limit) {
    std::vector<ActionRun> taken;
    {
        std::lock_guard lock(core_->runsMutex);
        taken.swap(core_->runs);
    }
    // The run that is reloading the configuration goes back into the list without a stop request.
    // If it is the one calling StopAll, joining it here would make it wait for itself.
    if (const std::uint32_t reloading = ReloadingRunId(); reloading != 0) {
        const auto spared = std::find_if(taken.begin(), taken.end(),
                                         [reloading](const ActionRun& run) { return run.runThreadId->load() == reloading; });
        if (spared != taken.end()) {
            std::lock_guard lock(core_->runsMutex);
            core_->runs.push_back(std::move(*spared));
            taken.erase(spared);
        }
    }
    for (ActionRun& run : taken)
        if (run.thread.joinable()) run.thread.request_stop();
    // One deadline for all runs together: with a limit of 500 ms, a first run that takes 400 ms
    // leaves 100 ms for the rest. Runs that have already finished still pass after the deadline.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool allEnded = true;
    for (ActionRun& run : taken) {
        if (!run.thread.joinable()) continue;
        if (run.completion.valid() && run.completion.wait_until(deadline) != std::future_status::ready) {
            // Without the detach, destroying the taken list would join this thread with no time
            // limit.
            run.thread.detach();  // it finishes on its own and releases its request itself
            allEnded = false;
        } else {
            run.thread.join();
        }
    }
    return allEnded;
}

void ActionRunner::RequestStopAll() {
    {
        std::lock_guard lock(core_->runsMutex);
        for (ActionRun& run : core_->runs)
            if (run.thread.joinable()) run.thread.request_stop();
    }
    {
        std::lock_guard lock(core_->pumpedMutex);
        if (core_->pumpedRun) core_->pumpedRun->request_stop();
    }
    // Runs that are still ending find 0 in DecrementRunning and leave it, so the count does not
    // turn negative.
    core_->runningCount->store(0);
}

void ActionRunner::SetOnLimitReached(std::function<void()> callback) {
    std::lock_guard lock(core_->limitMutex);
    core_->onLimitReached = std::move(callback);
}

void ActionRunner::SetPumpedRunStopSource(std::stop_source source) {
    std::lock_guard lock(core_->pumpedMutex);
    core_->pumpedRun = std::move(source);
}

void ActionRunner::ClearPumpedRunStopSource() {
    std::lock_guard lock(core_->pumpedMutex);
    core_->pumpedRun.reset();
}

std::int32_t ActionRunner::RunningCount() const { return core_->runningCount->load(); }

std::size_t ActionRunner::ListedRunCount() const {
    std::lock_guard lock(core_->runsMutex);
    return core_->runs.size();
}

}  // namespace vn::scripting
