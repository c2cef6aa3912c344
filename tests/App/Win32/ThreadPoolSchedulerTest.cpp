// The save queue on the real Windows thread pool.
#include "App/Win32/ThreadPoolScheduler.h"

#include <gtest/gtest.h>

#include "Support/Gate.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace vn::app {
namespace {

using vn::testing::Gate;

TEST(ThreadPoolScheduler, JobsRunOnAPoolThreadAndCoalesceWhileADrainIsBusy) {
    std::mutex mutex;
    std::vector<std::string> ran;
    std::atomic<DWORD> poolThread{0};
    Gate started;
    Gate release;
    // Declared after the gates, the mutex and the list its jobs capture by reference, so it is
    // destroyed before them.
    ProtectedFileWriteQueue queue(MakeThreadPoolScheduler());
    (void)queue.Enqueue(SaveSlot::ConsoleState, [&] {
        poolThread = ::GetCurrentThreadId();
        started.Open();
        release.Wait();
        std::lock_guard lock(mutex);
        ran.push_back("console");
    });
    // Until the first job is known to be running, the saves below could be queued before the drain
    // is busy.
    started.Wait();
    // All three share one slot while the drain is held, so a later save replaces the waiting one:
    // 1 and 2 are dropped and "config 3" runs.
    for (int i = 1; i <= 3; ++i)
        (void)queue.Enqueue(SaveSlot::Config, [&, i] {
            std::lock_guard lock(mutex);
            ran.push_back("config " + std::to_string(i));
        });
    // Opened before the flush, which would otherwise wait on a job that is itself waiting for this
    // gate.
    release.Open();
    queue.Flush();
    EXPECT_NE(poolThread.load(), ::GetCurrentThreadId());
    std::lock_guard lock(mutex);
    EXPECT_EQ(ran, (std::vector<std::string>{"console", "config 3"}));
}

// Each queue goes away right after its job was handed to the pool: destruction waits for the drain.
TEST(ThreadPoolScheduler, AQueueGoesAwayOnlyAfterItsDrainHasReturned) {
    std::atomic<int> runs{0};
    for (int i = 0; i < 100; ++i) {
        ProtectedFileWriteQueue queue(MakeThreadPoolScheduler());
        (void)queue.Enqueue(SaveSlot::ScriptStorage, [&runs] { ++runs; });
    }
    // Nothing flushes explicitly, so a job dropped at destruction would leave the count below 100.
    EXPECT_EQ(runs.load(), 100);
}

}  // namespace
}  // namespace vn::app
