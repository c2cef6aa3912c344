/*
 * Keeps a list of named timers and starts their scripts from a single worker thread. Callers edit
 * the list under mutex_ and signal changed_; the worker sleeps until the earliest due time,
 * collects the due scripts under the lock, and starts them with mutex_ released but startGate_
 * held. Calls that replace, delete or pause a timer they found then pass through that gate, so a
 * script already collected for it is not started after they return. Shutdown is final: later
 * Create calls fail.
 */
#include "Scripting/Timers/ScriptTimerManager.h"

#include <algorithm>
#include <optional>

namespace vn::scripting {

ScriptTimerManager::ScriptTimerManager(IScriptRunStarter& runner) : runner_(runner), waiter_(steadyWaiter_) {}

ScriptTimerManager::ScriptTimerManager(IScriptRunStarter& runner, ITimerWaiter& waiter)
    : runner_(runner), waiter_(waiter) {}

// The worker uses the members, so it has to be joined before they are destroyed.
ScriptTimerManager::~ScriptTimerManager() { Shutdown(); }

bool ScriptTimerManager::Create(std::u16string_view name, std::int64_t startDelayMs, std::int64_t intervalMs,
                                std::int64_t repeatCount, std::string utf8Script) {
    bool replaced = false;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        // The thread starts with the first timer and then blocks on mutex_ until this block ends,
        // so it finds the timer in the list.
        if (!worker_.joinable()) worker_ = std::jthread([this](std::stop_token token) { WorkerMain(token); });
        // The interval is at least 1 ms, and a negative repeat count becomes 0, which means
        // endless.
        ScriptTimer timer{std::u16string(name),
                          SaturatingAdd(waiter_.NowNs(), MillisecondsToNs(startDelayMs)),
                          std::max<std::int64_t>(intervalMs, 1),
                          std::max<std::int64_t>(repeatCount, 0),
                          std::move(utf8Script),
                          false,
                          0};
        // A replacement takes the old timer's place in the list but starts afresh: unpaused, with
        // a new due time and run count.
        auto existing = std::find_if(timers_.begin(), timers_.end(), [&](const ScriptTimer& t) { return t.name == name; });
        if (existing != timers_.end()) {
            *existing = std::move(timer);
            replaced = true;
        } else {
            timers_.push_back(std::move(timer));
        }
    }
    changed_.notify_all();
    if (replaced) WaitForStartingPass();
    return true;
}

bool ScriptTimerManager::Delete(std::u16string_view name) {
    {
        std::lock_guard lock(mutex_);
        auto found = std::find_if(timers_.begin(), timers_.end(), [&](const ScriptTimer& t) { return t.name == name; });
        if (found == timers_.end()) return false;
        timers_.erase(found);
    }
    changed_.notify_all();
    WaitForStartingPass();
    return true;
}

void ScriptTimerManager::DeleteAll() {
    {
        std::lock_guard lock(mutex_);
        timers_.clear();
    }
    changed_.notify_all();
    WaitForStartingPass();
}

bool ScriptTimerManager::Exists(std::u16string_view name) {
    std::lock_guard lock(mutex_);
    return std::any_of(timers_.begin(), timers_.end(), [&](const ScriptTimer& t) { return t.name == name; });
}

std::vector<std::u16string> ScriptTimerManager::ListNames() {
    std::lock_guard lock(mutex_);
    std::vector<std::u16string> names;
    names.reserve(timers_.size());
    for (const ScriptTimer& timer : timers_) names.push_back(timer.name);
    return names;
}

bool ScriptTimerManager::SetPaused(std::u16string_view name, bool paused) {
    {
        std::lock_guard lock(mutex_);
        auto found = std::find_if(timers_.begin(), timers_.end(), [&](const ScriptTimer& t) { return t.name == name; });
        if (found == timers_.end()) return false;
        // Repeating the current state must change nothing: due is stale while paused, and
        // remaining is stale while running, so recomputing either would shift the schedule.
        if (found->paused == paused) return true;
        // With due 900, pausing at 600 stores 300, and resuming at 1000 sets due to 1300. A timer
        // paused when already overdue stores 0 and is due as soon as it resumes.
        const std::int64_t now = waiter_.NowNs();
        if (paused)
            found->remaining = found->due > now ? SaturatingDifference(found->due, now) : 0;
        else
            found->due = SaturatingAdd(now, found->remaining);
        found->paused = paused;
    }
    changed_.notify_all();
    if (paused) WaitForStartingPass();
    return true;
}

void ScriptTimerManager::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // With stopping_ set, Create can no longer assign worker_. The join happens without mutex_,
    // which the worker needs to leave its wait. A second call finds nothing to join.
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
    std::lock_guard lock(mutex_);
    timers_.clear();
}

// The empty critical section is the purpose: taking the gate waits until the pass now starting
// scripts has finished.
void ScriptTimerManager::WaitForStartingPass() { std::lock_guard gate(startGate_); }

// The caller holds mutex_. Scripts are copied out because their timers may be erased or replaced
// once it is released.
std::vector<std::string> ScriptTimerManager::TakeDueScripts(std::int64_t now) {
    std::vector<std::string> scripts;
    for (std::size_t i = 0; i < timers_.size();) {
        ScriptTimer& timer = timers_[i];
        if (timer.paused || timer.due > now) {
            ++i;
            continue;
        }
        scripts.push_back(timer.script);
        // A count of 3 goes to 2, then 1, and the third run removes the timer.
        if (timer.runsLeft == 1) {
            timers_.erase(timers_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;  // the next timer moved into this place
        }
        // Counting down only above 1: an endless timer (0) stays endless, and every timer that stays gets
        // its next due time, or an endless one would fire on every pass.
        if (timer.runsLeft > 1) --timer.runsLeft;
        // Counted from now, not from the old due time, so a late pass does not catch up: with a
        // 100 ms interval, due at 1000 ms but taken at 1250, the next run is at 1350.
        timer.due = SaturatingAdd(now, MillisecondsToNs(timer.interval));
        ++i;
    }
    return scripts;
}

void ScriptTimerManager::WorkerMain(std::stop_token stopToken) {
    std::unique_lock lock(mutex_);
    while (!stopToken.stop_requested() && !stopping_) {
        // Points into timers_, so it is valid only until mutex_ is released and is searched for
        // again after each wait.
        const ScriptTimer* earliest = nullptr;
        for (const ScriptTimer& timer : timers_)
            if (!timer.paused && (!earliest || timer.due < earliest->due)) earliest = &timer;
        if (!earliest) {
            waiter_.Wait(lock, changed_, std::nullopt);
            continue;
        }
        const std::int64_t now = waiter_.NowNs();
        if (now < earliest->due) {
            waiter_.Wait(lock, changed_, earliest->due);
            continue;  // woken early or on time: the list is looked at afresh
        }
        std::vector<std::string> scripts = TakeDueScripts(now);
        if (scripts.empty()) continue;
        // The gate is taken before mutex_ is released. Otherwise a Delete could slip in between,
        // find the gate free and return while its timer's script was still about to start.
        std::unique_lock gate(startGate_);
        lock.unlock();
        for (const std::string& script : scripts) runner_.RunAction(config::MakeActionBody("script", script), {});
        // Released before mutex_ is taken again, so the worker does not wait for the list while
        // holding the gate.
        gate.unlock();
        lock.lock();
    }
}

}  // namespace vn::scripting
