// The save queue: coalescing per slot, slot order, one drain at a time, scheduling failures and flushes.
#include "App/Shell/ProtectedFileWriteQueue.h"

#include <gtest/gtest.h>

#include "Support/Gate.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vn::app {
namespace {

using vn::testing::Gate;

// What ran, in order; shared by the jobs of one test.
class Log {
public:
    // Locked because jobs may add entries from a drain thread while the test's own thread uses the
    // log.
    void Add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    // Returns a copy made under the lock, so the caller can compare it while jobs go on adding.
    std::vector<std::string> Entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

// Records each request for a drain; the test drains when it chooses.
struct ManualScheduler {
    int requests = 0;
    // The returned function keeps a pointer to this object, so the scheduler is declared before
    // the queue and outlives it. Answering true tells the queue that a drain is on its way, and
    // further saves then make no new request until that drain has run.
    ProtectedFileWriteQueue::Scheduler Get() {
        return [this](ProtectedFileWriteQueue&) {
            ++requests;
            return true;
        };
    }
};

// Each drain on a thread of its own, joined when the scheduler goes (the queue's last member).
ProtectedFileWriteQueue::Scheduler ThreadScheduler() {
    struct Threads {
        std::mutex mutex;
        std::vector<std::thread> running;
        // Members are destroyed in reverse order, so with the scheduler as the queue's last member
        // this join finishes while the rest of the queue still exists. The drain threads hold a
        // plain reference to the queue and depend on that.
        ~Threads() {
            for (std::thread& thread : running) thread.join();
        }
    };
    // Shared ownership lets the lambda be copied although a mutex and threads cannot be; the
    // threads are joined when the last copy goes.
    auto threads = std::make_shared<Threads>();
    return [threads](ProtectedFileWriteQueue& queue) {
        std::lock_guard lock(threads->mutex);
        threads->running.emplace_back([&queue] { queue.Drain(); });
        return true;
    };
}

// The log is held by reference and must be alive when the job runs, which can be as late as the
// queue's destructor.
std::function<void()> Job(Log& log, std::string name) {
    return [&log, name = std::move(name)] { log.Add(name); };
}

TEST(ProtectedFileWriteQueue, ABurstInOneSlotRunsOnlyTheNewestJobAndDestroysTheOthers) {
    ManualScheduler scheduler;
    ProtectedFileWriteQueue queue(scheduler.Get());
    Log log;
    auto firstState = std::make_shared<int>(1);
    // The job takes over the sole strong reference, so this weak pointer expires at the moment the
    // queue destroys the job.
    std::weak_ptr<int> firstAlive = firstState;
    EXPECT_EQ(queue.Enqueue(SaveSlot::Config, [&log, state = std::move(firstState)] { log.Add("first"); }),
              EnqueueOutcome::Queued);
    EXPECT_EQ(queue.Enqueue(SaveSlot::Config, Job(log, "second")), EnqueueOutcome::Queued);
    EXPECT_TRUE(firstAlive.expired());  // replaced jobs are destroyed without running
    EXPECT_EQ(queue.Enqueue(SaveSlot::Config, Job(log, "third")), EnqueueOutcome::Queued);
    EXPECT_EQ(scheduler.requests, 1);  // one drain for the burst
    queue.Drain();
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"third"});
}

TEST(ProtectedFileWriteQueue, APassRunsTheSlotsInOrderAndLaterJobsInTheNextPass) {
    ManualScheduler scheduler;
    ProtectedFileWriteQueue queue(scheduler.Get());
    Log log;
    (void)queue.Enqueue(SaveSlot::ScriptStorage, Job(log, "storage"));
    (void)queue.Enqueue(SaveSlot::ConsoleState, [&] {
        log.Add("console");
        // Queued by a running job: it joins the next pass of the same drain.
        (void)queue.Enqueue(SaveSlot::Config, Job(log, "config again"));
    });
    (void)queue.Enqueue(SaveSlot::GestureProfile, Job(log, "profile"));
    (void)queue.Enqueue(SaveSlot::Config, Job(log, "config"));
    queue.Drain();
    // The jobs were queued as storage, console, profile, config and run by slot instead. "config
    // again" comes last although its slot sorts first, because the Config slot had already had its
    // turn in that pass.
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"config", "console", "profile", "storage", "config again"}));
    // The save queued from inside the running drain asks for no second drain.
    EXPECT_EQ(scheduler.requests, 1);
}

TEST(ProtectedFileWriteQueue, AJobThatThrowsDoesNotStopTheOthers) {
    ManualScheduler scheduler;
    ProtectedFileWriteQueue queue(scheduler.Get());
    Log log;
    (void)queue.Enqueue(SaveSlot::Config, [] { throw std::runtime_error("disk full"); });
    (void)queue.Enqueue(SaveSlot::GestureProfile, Job(log, "profile"));
    // Config runs before GestureProfile, so the exception comes first and Drain has to catch it
    // for the profile to be written.
    queue.Drain();
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"profile"});
}

TEST(ProtectedFileWriteQueue, WhenSchedulingFailsJobsWaitForTheFlushInSlotOrder) {
    int requests = 0;
    ProtectedFileWriteQueue queue([&requests](ProtectedFileWriteQueue&) {
        ++requests;
        return false;
    });
    Log log;
    (void)queue.Enqueue(SaveSlot::ScriptStorage, Job(log, "storage"));
    (void)queue.Enqueue(SaveSlot::Config, Job(log, "config"));
    EXPECT_EQ(requests, 2);  // every Enqueue tries again
    EXPECT_TRUE(log.Entries().empty());
    // The scheduler refused both times and no drain was started, so Flush has to run the jobs
    // itself.
    queue.Flush();
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"config", "storage"}));
    queue.Flush();  // nothing pending: returns at once
    EXPECT_EQ(log.Entries().size(), 2u);
}

TEST(ProtectedFileWriteQueue, ASlotOutsideTheFourIsRefused) {
    ManualScheduler scheduler;
    ProtectedFileWriteQueue queue(scheduler.Get());
    // The valid slots are 0 to 3, so 4 is the first value outside. A refused job must not ask for
    // a drain either.
    EXPECT_EQ(queue.Enqueue(static_cast<SaveSlot>(4), [] {}), EnqueueOutcome::Refused);
    EXPECT_EQ(scheduler.requests, 0);
}

TEST(ProtectedFileWriteQueue, SavesQueuedWhileADrainIsBusyCoalesceIntoOneMoreWrite) {
    // The jobs refer to the log and both gates, so these are declared outside the block that ends
    // the queue and joins its threads.
    Log log;
    Gate consoleStarted;
    Gate releaseConsole;
    {
        ProtectedFileWriteQueue queue(ThreadScheduler());
        (void)queue.Enqueue(SaveSlot::ConsoleState, [&] {
            consoleStarted.Open();
            releaseConsole.Wait();
            log.Add("console");
        });
        // Waits until the console job is running, so the Config saves below are certain to arrive
        // during a busy drain.
        consoleStarted.Wait();
        for (int i = 1; i <= 3; ++i) (void)queue.Enqueue(SaveSlot::Config, Job(log, "config " + std::to_string(i)));
        // Opened after all three saves are queued; any earlier and the drain could pick up "config
        // 1" before the later ones replace it.
        releaseConsole.Open();
        queue.Flush();
        EXPECT_EQ(log.Entries(), (std::vector<std::string>{"console", "config 3"}));
    }
}

TEST(ProtectedFileWriteQueue, FlushWaitsForABackgroundDrainAndRunsNothingTwice) {
    Log log;
    Gate started;
    Gate release;
    ProtectedFileWriteQueue queue(ThreadScheduler());
    (void)queue.Enqueue(SaveSlot::Config, [&] {
        started.Open();
        release.Wait();
        log.Add("config");
    });
    // The background drain must own the job before Flush is called, or Flush could run it itself
    // and the test would no longer cover waiting.
    started.Wait();
    std::atomic<bool> flushed{false};
    // However far this thread has got, flushed stays false while the gate is closed, so the check
    // below does not depend on timing.
    std::thread flusher([&] {
        queue.Flush();
        flushed = true;
    });
    // The flusher cannot return before the running job ends; let it wait, then end the job.
    EXPECT_FALSE(flushed.load());
    release.Open();
    flusher.join();
    EXPECT_TRUE(flushed.load());
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"config"});
}

TEST(ProtectedFileWriteQueue, DestructionRunsWhatIsStillPending) {
    Log log;
    {
        // With scheduling refused, nothing can have run before the destructor, which therefore has
        // to run the job itself.
        ProtectedFileWriteQueue queue([](ProtectedFileWriteQueue&) { return false; });
        (void)queue.Enqueue(SaveSlot::GestureProfile, Job(log, "profile"));
    }
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"profile"});
}

}  // namespace
}  // namespace vn::app
