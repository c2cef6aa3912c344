#pragma once
// The process's named script locks. A run takes a lock by name (case-insensitively: the key is the
// invariant lower case), waits while another run holds it, and gives it back; waiters are served strictly
// in arrival order. A pinned lock stays taken after its run ends, until its owner releases it or the next
// configuration reload frees every pinned lock. Entries are never removed.
//
// Thread: any. One mutex serialises every operation; a waiting Acquire waits with it released.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Scripting/Locks/IScriptLockTable.h"

namespace vn::scripting {

class ScriptLockTable final : public IScriptLockTable {
public:
    // Longer timeouts (about 24 days and up) mean none; negative ones mean 0.
    static constexpr std::chrono::milliseconds kLongestTimeout{2'073'600'000};

    // The whole name in the invariant lower case; the name itself when it cannot be mapped to a text of
    // the same length.
    static std::u16string KeyOf(std::u16string_view name);

    LockResult Acquire(std::u16string_view name, std::optional<std::chrono::milliseconds> timeout,
                       std::uint64_t runId, std::stop_token stopToken, bool pin) override;
    bool Release(std::u16string_view name, std::uint64_t runId) override;
    // Never waits and never creates an entry.
    LockState GetState(std::u16string_view name, std::uint64_t runId) override;
    void ReleaseRunLocks(std::uint64_t runId) override;
    void ReleasePinnedLocks() override;

    // For tests and diagnostics: whether the name has an entry, and how many Acquire calls wait for it.
    bool HasEntry(std::u16string_view name);
    std::size_t WaiterCount(std::u16string_view name);

private:
    struct LockEntry {
        bool held = false;
        std::uint64_t owner = 0;  // meaningful only while held
        std::int32_t count = 0;   // 0 when free
        bool pinned = false;      // a pinned lock is always held
        std::deque<std::int64_t> waiters;  // one ticket per waiting Acquire, in arrival order
        std::int64_t nextTicket = 0;
    };

    static void RemoveTicket(LockEntry& entry, std::int64_t ticket);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::unordered_map<std::u16string, LockEntry> locks_;
};

}  // namespace vn::scripting
