#include "Base/Processes/ProcessStartLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Support/Eventually.h"

namespace vn::base {
namespace {

using namespace std::chrono_literals;

TEST(ProcessStartLock, AWaitEndsOnItsStopAndAWaitingExclusiveStartKeepsNewSharedOnesOut) {
    ProcessStartLock lock;
    ASSERT_TRUE(lock.LockShared({}));

    // An exclusive start waits behind the shared hold; a shared start that comes after it waits too.
    std::stop_source exclusiveStop;
    std::atomic<int> exclusive{0};  // 1 had, 2 gave up
    std::jthread exclusiveStart([&] { exclusive = lock.LockExclusive(exclusiveStop.get_token()) ? 1 : 2; });
    std::stop_source sharedStop;
    std::atomic<int> shared{0};
    ASSERT_TRUE(vn::testing::Eventually([&] {
        // Only once the exclusive start waits does a new shared one have to wait.
        std::stop_source probe;
        probe.request_stop();
        if (lock.LockShared(probe.get_token())) {
            lock.UnlockShared();
            return false;
        }
        return true;
    }));
    std::jthread sharedStart([&] { shared = lock.LockShared(sharedStop.get_token()) ? 1 : 2; });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(exclusive.load(), 0);
    EXPECT_EQ(shared.load(), 0);

    // The exclusive start's run is stopped: it gives up, and the shared start behind it goes in.
    exclusiveStop.request_stop();
    EXPECT_TRUE(vn::testing::Eventually([&] { return exclusive.load() == 2; }, 5s));
    EXPECT_TRUE(vn::testing::Eventually([&] { return shared.load() == 1; }, 5s));
    lock.UnlockShared();
    lock.UnlockShared();
    EXPECT_TRUE(lock.LockExclusive({}));

    // While it is held exclusively, a shared start gives up on its stop.
    std::stop_source stop;
    std::atomic<bool> gaveUp{false};
    std::jthread waiter([&] { gaveUp = !lock.LockShared(stop.get_token()); });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(gaveUp.load());
    stop.request_stop();
    EXPECT_TRUE(vn::testing::Eventually([&] { return gaveUp.load(); }, 5s));
    lock.UnlockExclusive();
}

// A start that may not wait long (the main thread's plugin launches) gives up at its deadline, and
// leaves no mark that would keep shared starts out.
TEST(ProcessStartLock, AWaitWithADeadlineGivesUpOnceItPasses) {
    ProcessStartLock lock;
    ASSERT_TRUE(lock.LockShared({}));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(lock.LockExclusive({}, start + 100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    std::stop_source stopped;
    stopped.request_stop();
    ASSERT_TRUE(lock.LockShared(stopped.get_token()));
    lock.UnlockShared();
    lock.UnlockShared();
    ASSERT_TRUE(lock.LockExclusive({}, std::chrono::steady_clock::now() + 100ms));
    EXPECT_FALSE(lock.LockShared({}, std::chrono::steady_clock::now() + 50ms));
    lock.UnlockExclusive();
}

}  // namespace
}  // namespace vn::base
