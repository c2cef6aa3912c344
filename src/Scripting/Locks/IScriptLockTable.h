#pragma once
// Named locks that script runs take and release, as the builtins, the action runner and the shell reach
// them. The application controller owns the one real table (ScriptLockTable) and registers it here for
// the script engine; until it does (and in tests that register none) the null table stands in.
//
// Thread: any; every implementation guards itself.
#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string_view>

namespace vn::scripting {

// The values of the named constants LockResult.* and LockState.*.
enum class LockResult : std::int32_t { Acquired = 0, TimedOut = 1, Pinned = 2 };
enum class LockState : std::int32_t { Free = 0, HeldByMe = 1, HeldByOther = 2, Pinned = 3 };

class IScriptLockTable {
public:
    virtual ~IScriptLockTable() = default;
    // Waits (no timeout: until the lock is had or the run is stopped) in arrival order.
    virtual LockResult Acquire(std::u16string_view name, std::optional<std::chrono::milliseconds> timeout,
                               std::uint64_t runId, std::stop_token stopToken, bool pin) = 0;
    // True when the caller held the lock (released once, or unpinned and freed).
    virtual bool Release(std::u16string_view name, std::uint64_t runId) = 0;
    virtual LockState GetState(std::u16string_view name, std::uint64_t runId) = 0;
    // Frees every lock the run holds and has not pinned (when the run's body ends).
    virtual void ReleaseRunLocks(std::uint64_t runId) = 0;
    // Unpins and frees every pinned lock, waking its waiters (on a settings apply).
    virtual void ReleasePinnedLocks() = 0;
};

// No table: nothing can be taken (a wait ends as timed out at once), nothing is held.
class NullScriptLockTable final : public IScriptLockTable {
public:
    LockResult Acquire(std::u16string_view, std::optional<std::chrono::milliseconds>, std::uint64_t, std::stop_token,
                       bool) override {
        return LockResult::TimedOut;
    }
    bool Release(std::u16string_view, std::uint64_t) override { return false; }
    LockState GetState(std::u16string_view, std::uint64_t) override { return LockState::Free; }
    void ReleaseRunLocks(std::uint64_t) override {}
    void ReleasePinnedLocks() override {}
};

// The process's table: the registered one, else the null table. The registered table must outlive every
// run (the controller keeps it until the process exits).
void SetProcessScriptLockTable(IScriptLockTable* table) noexcept;
IScriptLockTable& ProcessScriptLockTable() noexcept;

// Registers a table for a scope (tests) and puts the previous one back.
class ScopedProcessScriptLockTable {
public:
    explicit ScopedProcessScriptLockTable(IScriptLockTable& table);
    ~ScopedProcessScriptLockTable();
    ScopedProcessScriptLockTable(const ScopedProcessScriptLockTable&) = delete;
    ScopedProcessScriptLockTable& operator=(const ScopedProcessScriptLockTable&) = delete;

private:
    IScriptLockTable* previous_;
};

// The calling thread's run id: taken from one process-wide counter (starting at 1, so 0 is never an id)
// the first time the thread asks, and kept for the thread's life. A run's body runs on a thread of its
// own, so this names the run.
std::uint64_t CurrentRunId() noexcept;

}  // namespace vn::scripting
