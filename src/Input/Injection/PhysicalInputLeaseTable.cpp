/*
 * Keeps a list of timed leases and publishes the latest deadline among them in one atomic, so that
 * ConsumesAt can answer without taking the mutex. The list changes under the mutex, and each
 * change except ClearAll ends in PruneLocked, which drops expired leases and publishes the
 * deadline anew. At most one lease is the engine's, known by its id. The free functions at the end
 * apply these operations to a single process-wide table.
 */
#include "Input/Injection/PhysicalInputLeaseTable.h"

#include <algorithm>

namespace vn::input {

PhysicalInputLeaseTable::Nanoseconds PhysicalInputLeaseTable::SteadyNow() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

PhysicalInputLeaseTable::Nanoseconds PhysicalInputLeaseTable::DeadlineAfterLocked(std::int64_t milliseconds,
                                                                                  Nanoseconds now) const {
    // A negative time counts as 0 and a long one is cut to the cap: with a cap of 1 s, 5,000 ms
    // becomes 1,000 ms, so the deadline is now + 1,000,000,000 ns.
    const std::int64_t duration = std::clamp<std::int64_t>(milliseconds, 0, capSeconds_ * 1000);
    return now + duration * 1'000'000;
}

void PhysicalInputLeaseTable::PruneLocked(Nanoseconds now) {
    // A lease is over exactly at its deadline, in step with ConsumesAt, which returns true only
    // while now is below it.
    std::erase_if(leases_, [now](const Lease& lease) { return lease.deadline <= now; });
    // Stays 0 when no lease is left, the value ConsumesAt takes as nothing to consume.
    Nanoseconds latest = 0;
    bool engineLive = false;
    for (const Lease& lease : leases_) {
        latest = std::max(latest, lease.deadline);
        engineLive = engineLive || lease.id == engineLeaseId_;
    }
    deadline_.store(latest, std::memory_order_release);
    // The engine's lease may have expired or been removed by Release with its id; the stored id
    // must not outlive it.
    if (!engineLive) engineLeaseId_ = 0;
}

std::uint64_t PhysicalInputLeaseTable::Acquire(std::int64_t milliseconds, Nanoseconds now) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = nextId_++;
    leases_.push_back({id, DeadlineAfterLocked(milliseconds, now)});
    // A lease of 0 ms is dropped right here, yet the caller still gets its id; releasing that id
    // later removes nothing.
    PruneLocked(now);
    return id;
}

void PhysicalInputLeaseTable::Release(std::uint64_t id, Nanoseconds now) {
    if (id == 0) return;
    std::lock_guard lock(mutex_);
    std::erase_if(leases_, [id](const Lease& lease) { return lease.id == id; });
    PruneLocked(now);
}

void PhysicalInputLeaseTable::SetEngineLease(std::int64_t milliseconds, Nanoseconds now) {
    std::lock_guard lock(mutex_);
    // The new lease replaces the old one instead of extending it, so a shorter time can bring the
    // published deadline forward.
    if (engineLeaseId_ != 0) {
        const std::uint64_t old = engineLeaseId_;
        std::erase_if(leases_, [old](const Lease& lease) { return lease.id == old; });
    }
    engineLeaseId_ = nextId_++;
    leases_.push_back({engineLeaseId_, DeadlineAfterLocked(milliseconds, now)});
    PruneLocked(now);
}

void PhysicalInputLeaseTable::ClearEngineLease(Nanoseconds now) {
    std::lock_guard lock(mutex_);
    const std::uint64_t old = engineLeaseId_;
    if (old != 0) std::erase_if(leases_, [old](const Lease& lease) { return lease.id == old; });
    engineLeaseId_ = 0;
    PruneLocked(now);
}

void PhysicalInputLeaseTable::ClearAll() {
    std::lock_guard lock(mutex_);
    leases_.clear();
    engineLeaseId_ = 0;
    deadline_.store(0, std::memory_order_release);
}

void PhysicalInputLeaseTable::Prune(Nanoseconds now) {
    std::lock_guard lock(mutex_);
    PruneLocked(now);
}

void PhysicalInputLeaseTable::SetCapSeconds(std::int64_t seconds) {
    // Under the mutex like every other write: a lease taken during a settings change sees one value.
    std::lock_guard lock(mutex_);
    // Leases already taken keep their deadlines; the new cap counts from the next one on.
    capSeconds_ = std::clamp<std::int64_t>(seconds, 1, kMaxCapSeconds);
}

std::int64_t PhysicalInputLeaseTable::CapSeconds() const {
    std::lock_guard lock(mutex_);
    return capSeconds_;
}

bool PhysicalInputLeaseTable::ConsumesAt(Nanoseconds now) noexcept {
    Nanoseconds seen = deadline_.load(std::memory_order_acquire);
    if (seen == 0) return false;
    if (now < seen) return true;
    // Clears the deadline only if it is still the value read above. A plain store could wipe out a
    // later deadline published by another thread in between, and its lease would have no effect.
    // The list is left alone, so expired entries stay until the next prune.
    deadline_.compare_exchange_strong(seen, 0, std::memory_order_acq_rel);
    return false;
}

std::uint64_t PhysicalInputLeaseTable::EngineLeaseId() const {
    std::lock_guard lock(mutex_);
    return engineLeaseId_;
}

std::size_t PhysicalInputLeaseTable::LeaseCount() const {
    std::lock_guard lock(mutex_);
    // May count leases that have expired since the last prune.
    return leases_.size();
}

PhysicalInputLeaseTable& PhysicalInputLeases() noexcept {
    static PhysicalInputLeaseTable table;
    return table;
}

}  // namespace vn::input

namespace vn::scripting {

std::uint64_t AcquirePhysicalInputLease(std::int64_t milliseconds) {
    return input::PhysicalInputLeases().Acquire(milliseconds);
}
void ReleasePhysicalInputLease(std::uint64_t id) { input::PhysicalInputLeases().Release(id); }
void PrunePhysicalInputLeases(input::PhysicalInputLeaseTable::Nanoseconds now) { input::PhysicalInputLeases().Prune(now); }
void SetEngineLease(std::int64_t milliseconds) { input::PhysicalInputLeases().SetEngineLease(milliseconds); }
void ClearEngineLease() { input::PhysicalInputLeases().ClearEngineLease(); }
void ClearAllLeases() { input::PhysicalInputLeases().ClearAll(); }

}  // namespace vn::scripting
