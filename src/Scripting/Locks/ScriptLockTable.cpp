/*
 * Keeps the process-wide pointer to the current lock table, hands out run ids, and implements the
 * table itself. Names are folded to a key before the mutex is taken, and all lock state is read
 * and changed under that mutex. A contested Acquire queues a ticket in the entry and sleeps on one
 * condition variable shared by all names, so wake-ups use notify_all and each waiter tests its own
 * entry again. Releases only mark an entry free; the waiter whose ticket is first then takes it in
 * its own thread.
 */
#include "Scripting/Locks/ScriptLockTable.h"

#include <algorithm>
#include <atomic>

#include "Settings/CaseMapper.h"

namespace vn::scripting {
namespace {

NullScriptLockTable g_nullTable;
std::atomic<IScriptLockTable*> g_table{&g_nullTable};
std::atomic<std::uint64_t> g_nextRunId{1};
// How long a waiting Acquire may take to notice its run's stop.
constexpr std::chrono::milliseconds kStopPollSlice{10};

}  // namespace

void SetProcessScriptLockTable(IScriptLockTable* table) noexcept {
    // Null brings back the null table, so readers never have to test the pointer.
    g_table.store(table != nullptr ? table : &g_nullTable, std::memory_order_release);
}

// The acquire load pairs with the release store, so a caller sees the table fully built.
IScriptLockTable& ProcessScriptLockTable() noexcept { return *g_table.load(std::memory_order_acquire); }

ScopedProcessScriptLockTable::ScopedProcessScriptLockTable(IScriptLockTable& table)
    : previous_(g_table.exchange(&table, std::memory_order_acq_rel)) {}

// Nested scopes must end in reverse order, or an outer table's pointer would be put back too late.
ScopedProcessScriptLockTable::~ScopedProcessScriptLockTable() { g_table.store(previous_, std::memory_order_release); }

std::uint64_t CurrentRunId() noexcept {
    // Relaxed order is enough: the ids only have to differ, they order no other data.
    thread_local const std::uint64_t id = g_nextRunId.fetch_add(1, std::memory_order_relaxed);
    return id;
}

std::u16string ScriptLockTable::KeyOf(std::u16string_view name) {
    if (name.empty()) return std::u16string(name);
    // The invariant locale (an empty name): Build and BUILD must meet whatever the user's language.
    std::u16string key(name.size(), u'\0');
    // The buffer has exactly the name's length, so a mapping that changes the length is not used
    // as a key.
    const std::size_t written =
        config::PlatformCaseMapper().Map(config::CaseMapping::Lower, std::u16string_view(), name, key);
    if (written != name.size()) return std::u16string(name);
    return key;
}

void ScriptLockTable::RemoveTicket(LockEntry& entry, std::int64_t ticket) {
    const auto found = std::find(entry.waiters.begin(), entry.waiters.end(), ticket);
    if (found != entry.waiters.end()) entry.waiters.erase(found);
}

LockResult ScriptLockTable::Acquire(std::u16string_view name, std::optional<std::chrono::milliseconds> timeout,
                                    std::uint64_t runId, std::stop_token stopToken, bool pin) {
    // Dropping huge timeouts here also keeps the deadline sum below within the clock's range.
    if (timeout && *timeout > kLongestTimeout) timeout.reset();
    if (timeout && timeout->count() < 0) *timeout = std::chrono::milliseconds(0);
    const std::u16string key = KeyOf(name);

    std::unique_lock lock(mutex_);
    LockEntry& entry = locks_[key];  // a node: the reference survives rehashing while we wait
    // This comes before the owner test, so even the run that pinned the lock gets Pinned when it
    // asks again.
    if (entry.pinned) return LockResult::Pinned;
    if (entry.held && entry.owner == runId) {
        // Pinning a lock already held leaves the count alone, since one Release ends a pin
        // whatever the count: after two Acquires and a pinning one, the count is 2 and a single
        // Release frees the lock.
        if (pin)
            entry.pinned = true;
        else
            ++entry.count;
        if (pin) changed_.notify_all();  // waiters leave with Pinned
        return LockResult::Acquired;
    }

    const std::int64_t ticket = entry.nextTicket++;
    entry.waiters.push_back(ticket);
    // A free lock is not enough: the ticket must also be first, so a newcomer cannot overtake
    // waiters already queued. A pin lets every waiter through, to leave with Pinned.
    const auto mayProceed = [&entry, ticket] {
        return entry.pinned || (!entry.held && !entry.waiters.empty() && entry.waiters.front() == ticket);
    };
    // The stop token is looked at every slice rather than waited on: a wait on a stop token registers
    // a stop_callback, and under Wine destroying one while request_stop runs it can wait for ever.
    const auto deadline = timeout ? std::optional(std::chrono::steady_clock::now() + *timeout) : std::nullopt;
    // Tested once before the loop, so a timeout of 0 still takes a free lock with no queue.
    bool satisfied = mayProceed();
    while (!satisfied && !stopToken.stop_requested()) {
        const auto now = std::chrono::steady_clock::now();
        if (deadline && now >= *deadline) break;
        auto sliceEnd = now + kStopPollSlice;
        // With 4 ms left the wait lasts 4 ms, not the full slice.
        if (deadline && *deadline < sliceEnd) sliceEnd = *deadline;
        changed_.wait_until(lock, sliceEnd);
        satisfied = mayProceed();
    }
    // Reached by timeout and by stop alike; both report TimedOut. The ticket must go, or it would
    // block everyone behind it.
    if (!satisfied) {
        RemoveTicket(entry, ticket);
        changed_.notify_all();  // the ticket may have been first: the next one may go now
        return entry.pinned ? LockResult::Pinned : LockResult::TimedOut;
    }
    if (entry.pinned) {
        RemoveTicket(entry, ticket);
        return LockResult::Pinned;
    }
    // The front ticket is this call's own, as the test above required with the mutex held ever
    // since.
    entry.waiters.pop_front();
    entry.held = true;
    entry.owner = runId;
    entry.count = 1;
    entry.pinned = pin;
    return LockResult::Acquired;
}

bool ScriptLockTable::Release(std::u16string_view name, std::uint64_t runId) {
    const std::u16string key = KeyOf(name);
    std::lock_guard lock(mutex_);
    const auto found = locks_.find(key);
    if (found == locks_.end()) return false;
    LockEntry& entry = found->second;
    if (!entry.held || entry.owner != runId) return false;
    // One Release frees a pinned lock; an unpinned one needs as many as there were Acquires, so a
    // count of 2 drops to 1 and stays held.
    if (entry.pinned) {
        entry.pinned = false;
        entry.count = 0;
    } else if (--entry.count > 0) {
        return true;
    }
    entry.held = false;
    entry.count = 0;
    changed_.notify_all();
    return true;
}

LockState ScriptLockTable::GetState(std::u16string_view name, std::uint64_t runId) {
    const std::u16string key = KeyOf(name);
    std::lock_guard lock(mutex_);
    const auto found = locks_.find(key);
    if (found == locks_.end()) return LockState::Free;
    const LockEntry& entry = found->second;
    if (entry.pinned) return LockState::Pinned;
    if (!entry.held) return LockState::Free;
    return entry.owner == runId ? LockState::HeldByMe : LockState::HeldByOther;
}

void ScriptLockTable::ReleaseRunLocks(std::uint64_t runId) {
    std::lock_guard lock(mutex_);
    bool freed = false;
    for (auto& [key, entry] : locks_) {
        // Nested holds are dropped at once, whatever their count.
        if (entry.held && !entry.pinned && entry.owner == runId) {
            entry.held = false;
            entry.count = 0;
            freed = true;
        }
    }
    if (freed) changed_.notify_all();
}

void ScriptLockTable::ReleasePinnedLocks() {
    std::lock_guard lock(mutex_);
    bool freed = false;
    for (auto& [key, entry] : locks_) {
        if (entry.pinned) {
            // The owner is not asked: its own later Release finds the lock not held and returns
            // false.
            entry.pinned = false;
            entry.held = false;
            entry.count = 0;
            freed = true;
        }
    }
    if (freed) changed_.notify_all();
}

bool ScriptLockTable::HasEntry(std::u16string_view name) {
    const std::u16string key = KeyOf(name);
    std::lock_guard lock(mutex_);
    return locks_.contains(key);
}

std::size_t ScriptLockTable::WaiterCount(std::u16string_view name) {
    const std::u16string key = KeyOf(name);
    std::lock_guard lock(mutex_);
    const auto found = locks_.find(key);
    return found == locks_.end() ? 0 : found->second.waiters.size();
}

}  // namespace vn::scripting
