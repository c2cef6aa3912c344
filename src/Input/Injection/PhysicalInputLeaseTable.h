#pragma once
// The physical-input lease: a process-wide, time-limited claim with which script work (a replayed drag,
// a cursor move, typed text) asks the hooks to swallow the user's real keyboard and mouse input until
// the latest live lease ends. Leases are cut to the cap (consume_physical_input_max_seconds, 1..86400,
// 120 before the hooks first start).
//
// Thread: any. One mutex guards the list, the ids, the engine lease and the cap; the consume-until
// deadline is written only under it and read without it by the hooks, which also reset an expired
// deadline by compare-and-exchange (so a deadline moved later meanwhile survives the reset).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vn::input {

class PhysicalInputLeaseTable {
public:
    // Steady-clock time in nanoseconds; 0 means "no deadline".
    using Nanoseconds = std::int64_t;
    static Nanoseconds SteadyNow() noexcept;

    static constexpr std::int64_t kDefaultCapSeconds = 120;
    static constexpr std::int64_t kMaxCapSeconds = 86400;

    // A lease of ms milliseconds (negative as 0, above the cap cut to it); never returns 0. A lease of
    // 0 ms is pruned at once: the id is fresh but the deadline does not move.
    std::uint64_t Acquire(std::int64_t milliseconds, Nanoseconds now);
    std::uint64_t Acquire(std::int64_t milliseconds) { return Acquire(milliseconds, SteadyNow()); }
    // Id 0 does nothing; an unknown id only prunes.
    void Release(std::uint64_t id, Nanoseconds now);
    void Release(std::uint64_t id) { Release(id, SteadyNow()); }
    // The lease of the script-wide input block: replaced whole, at most one.
    void SetEngineLease(std::int64_t milliseconds, Nanoseconds now);
    void SetEngineLease(std::int64_t milliseconds) { SetEngineLease(milliseconds, SteadyNow()); }
    void ClearEngineLease(Nanoseconds now);
    void ClearEngineLease() { ClearEngineLease(SteadyNow()); }
    // The recovery: no lease, no engine lease, no deadline.
    void ClearAll();
    void Prune(Nanoseconds now);

    // Clamped to 1..86400 (0 and below read as 1).
    void SetCapSeconds(std::int64_t seconds);
    std::int64_t CapSeconds() const;

    // For the hooks: true while a deadline is set and now is before it; a passed deadline is reset by
    // compare-and-exchange from the value read. Never blocks.
    bool ConsumesAt(Nanoseconds now) noexcept;
    Nanoseconds ConsumeUntilDeadline() const noexcept { return deadline_.load(std::memory_order_acquire); }

    std::uint64_t EngineLeaseId() const;
    std::size_t LeaseCount() const;

private:
    struct Lease {
        std::uint64_t id;
        Nanoseconds deadline;
    };
    void PruneLocked(Nanoseconds now);
    Nanoseconds DeadlineAfterLocked(std::int64_t milliseconds, Nanoseconds now) const;

    std::atomic<Nanoseconds> deadline_{0};
    mutable std::mutex mutex_;
    std::int64_t capSeconds_ = kDefaultCapSeconds;
    std::vector<Lease> leases_;
    std::uint64_t nextId_ = 1;
    std::uint64_t engineLeaseId_ = 0;
};

// The one table of the process, made on first use.
PhysicalInputLeaseTable& PhysicalInputLeases() noexcept;

// Holds a lease for a scope and releases it on every exit path.
class ScopedPhysicalInputLease {
public:
    explicit ScopedPhysicalInputLease(std::int64_t milliseconds,
                                      PhysicalInputLeaseTable& table = PhysicalInputLeases())
        : table_(table), id_(table.Acquire(milliseconds)) {}
    ~ScopedPhysicalInputLease() { table_.Release(id_); }
    ScopedPhysicalInputLease(const ScopedPhysicalInputLease&) = delete;
    ScopedPhysicalInputLease& operator=(const ScopedPhysicalInputLease&) = delete;
    std::uint64_t Id() const { return id_; }

private:
    PhysicalInputLeaseTable& table_;
    std::uint64_t id_;
};

}  // namespace vn::input

namespace vn::scripting {

// The operations as the builtins name them, on the process's table.
std::uint64_t AcquirePhysicalInputLease(std::int64_t milliseconds);
void ReleasePhysicalInputLease(std::uint64_t id);
void PrunePhysicalInputLeases(input::PhysicalInputLeaseTable::Nanoseconds now);
void SetEngineLease(std::int64_t milliseconds);
void ClearEngineLease();
void ClearAllLeases();

}  // namespace vn::scripting
