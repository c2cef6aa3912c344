/*
 * Checks the table of timed leases during which physical input is consumed. Each lease has an id
 * and an end time, and the table publishes the latest end among live leases as one deadline, with
 * 0 for none. Acquire and Release take the current time and drop expired leases, so the tests run
 * on a fixed clock. The engine lease is a single replaceable slot in the same table. The last test
 * covers AtomicKeySet, the set of pressed keys.
 */
#include <gtest/gtest.h>

#include "Input/Injection/HookSharedState.h"
#include "Input/Injection/PhysicalInputLeaseTable.h"

namespace vn::input {
namespace {

// Times are in nanoseconds, lease lengths in milliseconds and the cap in seconds; this factor
// turns milliseconds into nanoseconds.
constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kNow = 1'000'000 * kMs;

TEST(PhysicalInputLeaseTableTest, LeasesAreCutToTheCap) {
    const struct { std::int64_t capSeconds, requestedMs, expectedMs; } kRows[] = {
        {2, 5000, 2000}, {300, 10 * 60 * 1000, 300'000}, {120, 1500, 1500},
        {0, 5000, 1000},                  // a cap of 0 reads as 1 second
        {100000, 90'000'000, 86'400'000},  // above the largest cap
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.requestedMs);
        PhysicalInputLeaseTable table;
        table.SetCapSeconds(row.capSeconds);
        EXPECT_NE(table.Acquire(row.requestedMs, kNow), 0u);
        // The lease is cut when taken: with a cap of 2 seconds, 5000 ms ends at kNow + 2000 ms,
        // while 1500 ms under a cap of 120 seconds is kept.
        EXPECT_EQ(table.ConsumeUntilDeadline(), kNow + row.expectedMs * kMs);
    }
    EXPECT_EQ(PhysicalInputLeaseTable().CapSeconds(), 120);
}

TEST(PhysicalInputLeaseTableTest, TheDeadlineFollowsTheLiveLeases) {
    PhysicalInputLeaseTable table;
    const auto negative = table.Acquire(-1, kNow);
    // A negative length still gets a nonzero id but leaves no lease behind.
    EXPECT_NE(negative, 0u);
    EXPECT_EQ(table.ConsumeUntilDeadline(), 0);
    EXPECT_EQ(table.LeaseCount(), 0u);

    const auto early = table.Acquire(1000, kNow);
    const auto late = table.Acquire(3000, kNow);
    EXPECT_GT(late, early);
    EXPECT_EQ(table.ConsumeUntilDeadline(), kNow + 3000 * kMs);
    table.Release(late, kNow);
    // Releasing the longest lease moves the deadline back to the next one, from 3000 to 1000 ms.
    EXPECT_EQ(table.ConsumeUntilDeadline(), kNow + 1000 * kMs);
    // Id 0 and an id already released must both leave the remaining lease untouched.
    table.Release(0, kNow);
    table.Release(late, kNow);
    EXPECT_EQ(table.ConsumeUntilDeadline(), kNow + 1000 * kMs);
    table.Release(early, kNow);
    EXPECT_EQ(table.ConsumeUntilDeadline(), 0);

    table.Acquire(1000, kNow);
    table.Release(late, kNow + 2000 * kMs);  // an id released before only prunes
    // The lease of 1000 ms had run out at 2000 ms, so the pruning removed it.
    EXPECT_EQ(table.LeaseCount(), 0u);
    EXPECT_EQ(table.ConsumeUntilDeadline(), 0);
}

TEST(PhysicalInputLeaseTableTest, EngineLeaseIsReplacedClearedAndForgottenWhenExpired) {
    PhysicalInputLeaseTable table;
    table.SetEngineLease(1000, kNow);
    const auto first = table.EngineLeaseId();
    EXPECT_NE(first, 0u);
    table.SetEngineLease(500, kNow);
    EXPECT_NE(table.EngineLeaseId(), first);
    EXPECT_EQ(table.LeaseCount(), 1u);
    // The new lease replaces the old one, so the deadline moves back to 500 ms instead of staying
    // at the later 1000 ms.
    EXPECT_EQ(table.ConsumeUntilDeadline(), kNow + 500 * kMs);
    table.Acquire(100, kNow + 600 * kMs);  // the engine lease has expired by then
    // Pruning must also clear the remembered id, or it would name a lease that is gone.
    EXPECT_EQ(table.EngineLeaseId(), 0u);

    table.SetEngineLease(1000, kNow);
    table.ClearEngineLease(kNow);
    EXPECT_EQ(table.EngineLeaseId(), 0u);

    table.Acquire(5000, kNow);
    table.ClearAll();
    EXPECT_EQ(table.LeaseCount(), 0u);
    EXPECT_EQ(table.ConsumeUntilDeadline(), 0);
}

TEST(PhysicalInputLeaseTableTest, HooksResetOnlyTheDeadlineTheySaw) {
    PhysicalInputLeaseTable table;
    table.Acquire(1000, kNow);
    EXPECT_TRUE(table.ConsumesAt(kNow + 999 * kMs));
    // The end is exclusive: 999 ms still consumes, 1000 ms does not. This late query also resets
    // the deadline to 0, which is why asking again at kNow fails.
    EXPECT_FALSE(table.ConsumesAt(kNow + 1000 * kMs));
    EXPECT_EQ(table.ConsumeUntilDeadline(), 0);
    EXPECT_FALSE(table.ConsumesAt(kNow));
}

TEST(PhysicalInputLeaseTableTest, ScopedLeaseReleasesOnExit) {
    PhysicalInputLeaseTable table;
    {
        ScopedPhysicalInputLease lease(60'000, table);
        EXPECT_NE(lease.Id(), 0u);
        // The scoped lease is given no time, so only a nonzero deadline can be expected.
        EXPECT_NE(table.ConsumeUntilDeadline(), 0);
    }
    EXPECT_EQ(table.ConsumeUntilDeadline(), 0);
}

TEST(AtomicKeySetTest, SetsClearsAndSnapshotsKeys) {
    AtomicKeySet keys;
    keys.Insert(0xA0);
    keys.Insert(5);
    // A code above 255 is dropped on insert, and Contains answers false for it.
    keys.Insert(300);  // ignored
    EXPECT_TRUE(keys.Contains(0xA0));
    EXPECT_FALSE(keys.Contains(0xA1));
    const auto snapshot = keys.Snapshot();
    keys.Erase(0xA0);
    // A snapshot is a copy, so erasing from the live set afterwards does not change it.
    EXPECT_TRUE(snapshot.Contains(0xA0));
    EXPECT_FALSE(keys.Contains(0xA0));
    EXPECT_FALSE(snapshot.Contains(300));
    keys.Clear();
    EXPECT_FALSE(keys.Contains(5));
}

}  // namespace
}  // namespace vn::input
