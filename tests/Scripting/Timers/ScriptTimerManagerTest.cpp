// Script timers on a hand-driven clock: a timeline table of creates, pauses, deletes and clock steps
// against the runs a recording starter saw, far delays held in range, a DeleteAll racing a pass that a
// held starter keeps open.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "Scripting/Timers/FakeTimerWaiter.h"

namespace vn::scripting {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Runs scripted lists of timer calls and clock steps, then compares the recorded runs and the
// names left with what each list expects. Every timeline builds its own TimerFixture, so clock,
// recorder and timers do not carry over from row to row. Clock steps go through Settle, which
// returns once the worker has caught up, so the run list is complete when it is read. The
// remaining tests leave that path: one holds the starter to keep a pass open, one shuts the
// manager down, and one uses real time.
constexpr std::int64_t kMs = 1'000'000;
// kMax / kMs is 9223372036854, the last whole millisecond that can be turned into nanoseconds
// without overflow.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// One step of a timeline.
struct CreateStep { const char16_t* name; std::int64_t delayMs, intervalMs, repeat; const char* script; };
// answer is the expected result of SetPaused: true for a known name even if the timer is already
// in that state, false for an unknown one.
struct PauseStep { const char16_t* name; bool pause; bool answer; };
struct DeleteStep { const char16_t* name; bool answer; };
struct DeleteAllStep {};
// ms is a point on the clock, which starts at 0, not a distance. Repeating a value leaves the
// clock still but lets the worker handle timers created since.
struct SettleStep { std::int64_t ms; };
using Step = std::variant<CreateStep, PauseStep, DeleteStep, DeleteAllStep, SettleStep>;

struct Timeline {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::pair<std::string, std::int64_t>> runs;  // script, ms
    // Compared in list order. A timer whose last repeat has started must be missing here.
    std::vector<std::u16string> namesAtEnd;
};

TEST(ScriptTimerManager, TimelinesStartTheRunsTheyShould) {
    // A repeat of 0 is endless. In the late row the run due at 100 is handled at 550, so the next
    // is due at 650 and the step to 640 starts nothing. In the pause row 300 ms are left at 700,
    // so resuming at 2700 makes the run due at 3000; the repeated pause and the later resume of a
    // running timer change nothing.
    const Timeline kTimelines[] = {
        {"three runs a second apart, gone once the third started",
         {CreateStep{u"t", 0, 1000, 3, "a"}, SettleStep{0}, SettleStep{999}, SettleStep{1000}, SettleStep{2000},
          SettleStep{5000}},
         {{"a", 0}, {"a", 1000}, {"a", 2000}},
         {}},
        {"endless every 100 ms after 500 ms",
         {CreateStep{u"t", 500, 100, 0, "b"}, SettleStep{0}, SettleStep{500}, SettleStep{600}, SettleStep{700}},
         {{"b", 500}, {"b", 600}, {"b", 700}},
         {u"t"}},
        {"late handling is not made up: next due counts from the handling",
         {CreateStep{u"t", 0, 100, 0, "x"}, SettleStep{0}, SettleStep{550}, SettleStep{640}, SettleStep{650}},
         {{"x", 0}, {"x", 550}, {"x", 650}},
         {u"t"}},
        {"a replacing create starts afresh and keeps its place",
         {CreateStep{u"t", 100, 100, 0, "old"}, CreateStep{u"u", 1000, 1, 1, "u"}, SettleStep{100},
          PauseStep{u"t", true, true}, CreateStep{u"t", 50, 10, 2, "new"}, SettleStep{150}, SettleStep{160},
          SettleStep{170}},
         {{"old", 100}, {"new", 150}, {"new", 160}},
         {u"u"}},
        {"pause keeps the time left, resume runs after it",
         {CreateStep{u"t", 1000, 1000, 0, "p"}, SettleStep{700}, PauseStep{u"t", true, true},
          PauseStep{u"t", true, true}, SettleStep{2700}, PauseStep{u"t", false, true}, SettleStep{2999},
          SettleStep{3000}, PauseStep{u"t", false, true}, SettleStep{4000}},
         {{"p", 3000}, {"p", 4000}},
         {u"t"}},
        {"names are case-sensitive; same due runs in list order in one pass",
         {CreateStep{u"Tick", 100, 100, 1, "T"}, CreateStep{u"tick", 100, 100, 1, "t"}, SettleStep{100}},
         {{"T", 100}, {"t", 100}},
         {}},
        {"delete and unknown names",
         {CreateStep{u"t", 100, 100, 0, "d"}, DeleteStep{u"t", true}, DeleteStep{u"t", false},
          PauseStep{u"nope", true, false}, SettleStep{500}},
         {},
         {}},
        {"DeleteAll while waiting leaves the worker waiting without a deadline",
         {CreateStep{u"a", 100, 100, 0, "a"}, CreateStep{u"b", 200, 100, 0, "b"}, SettleStep{50}, DeleteAllStep{},
          SettleStep{1000}, CreateStep{u"c", 0, 100, 1, "c"}, SettleStep{1000}},
         {{"c", 1000}},
         {}},
        {"delays beyond the clock's range are held at its end",
         {CreateStep{u"far", kMax, kMax, 0, "far"}, CreateStep{u"once", 0, kMax, 0, "once"}, SettleStep{0},
          SettleStep{kMax / kMs}, PauseStep{u"far", true, true}, PauseStep{u"far", false, true},
          SettleStep{kMax / kMs + 1}},
         {{"once", 0}},
         {u"far", u"once"}},
    };
    for (const Timeline& timeline : kTimelines) {
        SCOPED_TRACE(timeline.name);
        TimerFixture f;
        for (const Step& step : timeline.steps) {
            if (auto* c = std::get_if<CreateStep>(&step)) {
                EXPECT_TRUE(f.timers.Create(c->name, c->delayMs, c->intervalMs, c->repeat, c->script));
            } else if (auto* p = std::get_if<PauseStep>(&step)) {
                EXPECT_EQ(f.timers.SetPaused(p->name, p->pause), p->answer);
            } else if (auto* d = std::get_if<DeleteStep>(&step)) {
                EXPECT_EQ(f.timers.Delete(d->name), d->answer);
            } else if (std::holds_alternative<DeleteAllStep>(step)) {
                f.timers.DeleteAll();
            } else {
                // Reached for the one remaining alternative. A new step type without its own
                // branch above would make std::get throw here.
                const std::int64_t ms = std::get<SettleStep>(step).ms;
                // Multiplying a larger ms would overflow, so the step past the range goes to kMax
                // - 1, one nanosecond before the end at which far timers are held; they must still
                // not run.
                f.waiter.Settle(ms > kMax / kMs ? kMax - 1 : ms * kMs);
            }
        }
        std::vector<std::pair<std::string, std::int64_t>> seen;
        for (const RecordedRun& run : f.starter.Runs()) {
            seen.emplace_back(run.script, run.at / kMs);
            EXPECT_EQ(run.trigger.kind, config::TriggerKind::None);
        }
        // Compares order and count too, so an extra or a missing run fails the row.
        EXPECT_EQ(seen, timeline.runs);
        EXPECT_EQ(f.timers.ListNames(), timeline.namesAtEnd);
    }
}

TEST(ScriptTimerManager, NoRunStartsAfterDeleteAllReturnsEvenWithAPassInProgress) {
    TimerFixture f;
    // Must precede the clock step, so that the first start blocks and the pass stays open.
    f.starter.Hold();
    ASSERT_TRUE(f.timers.Create(u"a", 10, 1, 0, "a"));
    ASSERT_TRUE(f.timers.Create(u"b", 10, 1, 0, "b"));
    // Settle would not do here: it waits for the worker to return to waiting, and the worker is
    // about to be held inside the starter.
    f.waiter.SetNow(10 * kMs);
    ASSERT_TRUE(f.starter.WaitForRuns(1));  // one pass collected a and b and is held starting a
    std::atomic<bool> returned{false};
    // Needs no atomic, because it is read only after join.
    std::size_t runsAtReturn = 0;
    std::thread deleter([&] {
        f.timers.DeleteAll();
        runsAtReturn = f.starter.Count();
        returned = true;
    });
    // Gives DeleteAll time to return too early. If the thread is slow to start, the check below
    // still passes.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned.load());
    // Has to come before join: DeleteAll waits for the pass, and the pass waits for the starter.
    f.starter.Release();
    deleter.join();
    EXPECT_EQ(runsAtReturn, 2u);  // b, collected before, started before DeleteAll returned
    // Both timers had an interval of 1 ms, so a surviving one would have run again by 20 ms.
    f.waiter.Settle(20 * kMs);
    EXPECT_EQ(f.starter.Count(), 2u);
}

TEST(ScriptTimerManager, ShutdownRefusesLaterCallsAndDropsTimers) {
    TimerFixture f;
    ASSERT_TRUE(f.timers.Create(u"t", 100, 100, 0, "s"));
    f.timers.Shutdown();
    EXPECT_TRUE(f.timers.ListNames().empty());
    EXPECT_FALSE(f.timers.Create(u"t", 0, 1, 0, "s"));
    EXPECT_FALSE(f.timers.Exists(u"t"));
    // Still has to return after Shutdown.
    f.timers.DeleteAll();
    EXPECT_EQ(f.starter.Count(), 0u);
}

TEST(ScriptTimerManager, RealClockRunsATimerRepeatedly) {
    // Declared before the manager, so it is destroyed after the manager that uses it.
    RecordingRunStarter starter;
    ScriptTimerManager timers(starter);
    ASSERT_TRUE(timers.Create(u"t", 0, 20, 3, "r"));
    ASSERT_TRUE(starter.WaitForRuns(3));
    // The third run can be recorded before the timer has left the list, so its absence is polled
    // for.
    EXPECT_TRUE(vn::testing::Eventually([&] { return !timers.Exists(u"t"); }));
}

}  // namespace
}  // namespace vn::scripting
