#pragma once
// A small real table of named locks for the Utility builtins' tests, kept to the rules the engine's
// table follows: one mutex, one condition that every waiter waits on, tickets served first come first
// served, pins, and a run id per thread. Names compare by ASCII lower case here (the engine's table
// uses the system's invariant lower case).
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Builtins/Utility/IScriptLockService.h"

namespace vn::scripting::testing {

class TestScriptLockTable final : public IScriptLockService {
public:
    AcquireResult Acquire(std::u16string_view name, std::optional<std::chrono::milliseconds> timeout,
                          std::uint64_t runId, std::stop_token stop, bool pin) override {
        std::unique_lock lock(mutex_);
        Entry& entry = locks_[KeyOf(name)];
        if (entry.pinned) return AcquireResult::Pinned;
        if (entry.held && entry.owner == runId) {
            if (pin)
                entry.pinned = true;
            else
                ++entry.count;
            return AcquireResult::Acquired;
        }
        const std::int64_t ticket = entry.nextTicket++;
        entry.waiters.push_back(ticket);
        const auto ready = [&] { return entry.pinned || (!entry.held && entry.waiters.front() == ticket); };
        // The stop token is looked at every few milliseconds rather than waited on: a wait on it goes
        // through std::stop_callback, which can hang under Wine.
        const auto now = std::chrono::steady_clock::now();
        const auto deadline = timeout ? now + *timeout : std::chrono::steady_clock::time_point::max();
        bool satisfied = ready();
        while (!satisfied && !stop.stop_requested() && std::chrono::steady_clock::now() < deadline) {
            const auto step = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
            changed_.wait_until(lock, std::min(deadline, step));
            satisfied = ready();
        }
        if (!satisfied || entry.pinned) {
            entry.waiters.erase(std::find(entry.waiters.begin(), entry.waiters.end(), ticket));
            changed_.notify_all();
            return entry.pinned ? AcquireResult::Pinned : AcquireResult::TimedOut;
        }
        entry.waiters.pop_front();
        entry.held = true;
        entry.owner = runId;
        entry.count = 1;
        entry.pinned = pin;
        return AcquireResult::Acquired;
    }

    bool Release(std::u16string_view name, std::uint64_t runId) override {
        std::lock_guard lock(mutex_);
        const auto found = locks_.find(KeyOf(name));
        if (found == locks_.end() || !found->second.held || found->second.owner != runId) return false;
        Entry& entry = found->second;
        if (entry.pinned) {
            entry.pinned = false;
            entry.count = 0;
        } else if (--entry.count > 0) {
            return true;
        }
        entry.held = false;
        changed_.notify_all();
        return true;
    }

    State GetState(std::u16string_view name, std::uint64_t runId) override {
        std::lock_guard lock(mutex_);
        const auto found = locks_.find(KeyOf(name));
        if (found == locks_.end()) return State::Free;
        if (found->second.pinned) return State::Pinned;
        if (!found->second.held) return State::Free;
        return found->second.owner == runId ? State::HeldByMe : State::HeldByOther;
    }

    std::uint64_t CurrentRunId() override {
        static std::atomic<std::uint64_t> next{1};
        thread_local const std::uint64_t id = next.fetch_add(1);
        return id;
    }

    // What the action runner does when a run ends.
    void ReleaseRunLocks(std::uint64_t runId) {
        std::lock_guard lock(mutex_);
        for (auto& [key, entry] : locks_) {
            if (entry.held && entry.owner == runId && !entry.pinned) {
                entry.held = false;
                entry.count = 0;
            }
        }
        changed_.notify_all();
    }

    std::size_t WaiterCount(std::u16string_view name) {
        std::lock_guard lock(mutex_);
        const auto found = locks_.find(KeyOf(name));
        return found == locks_.end() ? 0 : found->second.waiters.size();
    }

    bool HasEntry(std::u16string_view name) {
        std::lock_guard lock(mutex_);
        return locks_.contains(KeyOf(name));
    }

private:
    struct Entry {
        bool held = false;
        std::uint64_t owner = 0;
        std::int32_t count = 0;
        bool pinned = false;
        std::deque<std::int64_t> waiters;
        std::int64_t nextTicket = 0;
    };

    static std::u16string KeyOf(std::u16string_view name) {
        std::u16string key(name);
        for (char16_t& unit : key)
            if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
        return key;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::unordered_map<std::u16string, Entry> locks_;
};

}  // namespace vn::scripting::testing
