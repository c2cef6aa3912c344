// The action runner with real threads: counting and the limit callback, Safe Mode, empty bodies and
// missing engines, before and after parts, stopping, the reloading run, run thread ids, the observer,
// and a run thread that cannot be started.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "RunnerTestSupport.h"
#include "Scripting/Actions/ActionRunObserver.h"
#include "Scripting/Actions/ActionRunner.h"
#include "Scripting/ScriptSettings.h"
#include "Settings/Settings.h"

namespace vn::scripting {
namespace {

using namespace testing;

// Drives real ActionRunner objects with bodies run by TestEngine, then compares run counts,
// completion futures and the engine's tallies. The fixture gives each test a new settings object,
// reached through TestSettings, and undoes Safe Mode and the settings source afterwards because
// both outlast a single test. Since bodies run on other threads, tests wait on a completion,
// WaitStarted or Eventually before they assert exact numbers. A "hold" body ends only after
// Release, while a "stop" body ends when its stop is requested.
std::shared_ptr<config::Settings> g_settings = std::make_shared<config::Settings>();
// Reads g_settings at the time of the call, so a limit changed in the middle of a test is seen.
// The returned shared_ptr keeps the object alive even if SetUp swaps in another.
std::shared_ptr<const config::Settings> TestSettings() { return g_settings; }

class ActionRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_settings = std::make_shared<config::Settings>();
        SetScriptSettingsSource(&TestSettings);
    }
    // Runs after a failed ASSERT too, so a test that ends early cannot leave Safe Mode on and have
    // later tests' runs refused.
    void TearDown() override {
        SetRunsInSafeMode(false);
        SetScriptSettingsSource(nullptr);
    }
    TestEngine engine;
};

TEST_F(ActionRunnerTest, LimitCallsTheCallbackAndStillRuns) {
    // A limit of 0 acts like 1: the first run passes quietly and the second calls back. With limit
    // 3, three held runs leave calls at 0, and the fourth makes it 1 with four runs counted.
    const struct {
        std::uint32_t limit;
        int runsBeforeCallback;
    } kRows[] = {{0, 1}, {1, 1}, {3, 3}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.limit);
        // An engine for each row, so WaitStarted counts this row's runs alone.
        TestEngine local;
        g_settings->general.max_concurrent_script_executions = row.limit;
        ActionRunner runner;
        std::atomic<int> calls{0};
        runner.SetOnLimitReached([&] { ++calls; });
        // Held bodies keep their place in the count. Bodies that ended by themselves could bring
        // it under the limit before the extra run starts, and the callback would not fire.
        for (int i = 0; i < row.runsBeforeCallback; ++i) runner.RunAction(EngineBody("hold"), {}, {}, false, std::nullopt);
        EXPECT_EQ(calls.load(), 0);
        runner.RunAction(EngineBody("hold"), {}, {}, false, std::nullopt);
        // Read without waiting, so the callback has to be made before RunAction returns.
        EXPECT_EQ(calls.load(), 1);
        EXPECT_TRUE(local.WaitStarted(row.runsBeforeCallback + 1));  // the run over the limit runs too
        EXPECT_EQ(runner.RunningCount(), row.runsBeforeCallback + 1);
        local.Release();
        EXPECT_TRUE(Eventually([&] { return runner.RunningCount() == 0; }));
    }
}

TEST_F(ActionRunnerTest, EmptyBodyAndSafeModeRunNothingAndCompleteFalse) {
    ActionRunner runner;
    ActionRun empty = runner.StartAction(EngineBody(""), {}, {}, std::nullopt);
    // An empty body still gives a future that is already settled or soon will be; one that was
    // never set would hang this get().
    EXPECT_FALSE(empty.completion.get());
    EXPECT_EQ(runner.RunningCount(), 0);

    SetRunsInSafeMode(true);
    ActionRun refused = runner.StartAction(EngineBody("ok"), {}, {}, std::nullopt);
    EXPECT_FALSE(refused.completion.get());
    EXPECT_EQ(engine.Started(), 0);
    // Here a refusal is an empty result, not a run whose completion is false as with StartAction.
    EXPECT_FALSE(runner.LaunchBeforeAfterRun(nullptr, EngineBody("ok"), nullptr, {}, 100ms, std::nullopt));
    // The console's Execute is allowed in Safe Mode.
    runner.RunAction(EngineBody("ok"), {}, {}, true, std::nullopt);
    EXPECT_TRUE(engine.WaitStarted(1));
}

TEST_F(ActionRunnerTest, MissingPluginEngineStartsNothing) {
    ActionRunner runner;
    // No "lua" engine is set up in this test. RunAction returns nothing, so its refusal shows only
    // in the run list; the other two calls report it as false.
    runner.RunAction(config::MakeActionBody("lua", "x"), {}, {}, false, std::nullopt);
    EXPECT_EQ(runner.ListedRunCount(), 0u);
    ActionRun missing = runner.StartAction(config::MakeActionBody("lua", "x"), {}, {}, std::nullopt);
    EXPECT_FALSE(missing.completion.get());
    EXPECT_FALSE(runner.RunActionAndWait(config::MakeActionBody("lua", "x"), {}, {}));
}

TEST_F(ActionRunnerTest, CompletionTellsSuccessAndFailure) {
    ActionRunner runner;
    EXPECT_TRUE(runner.StartAction(EngineBody("ok"), {}, {}, std::nullopt).completion.get());
    EXPECT_FALSE(runner.StartAction(EngineBody("fail"), {}, {}, std::nullopt).completion.get());
    EXPECT_TRUE(runner.RunActionAndWait(EngineBody("ok"), {}, {}));
}

TEST_F(ActionRunnerTest, BeforePartOverItsLimitIsLeftRunningAndTheActionStarts) {
    ActionRunner runner;
    const config::ActionBody before = EngineBody("hold");
    // With a limit of 0ms the before part, which never ends by itself, is given up at once and the
    // action starts beside it.
    auto run = runner.LaunchBeforeAfterRun(&before, EngineBody("ok"), nullptr, {}, 0ms, std::nullopt);
    ASSERT_TRUE(run);
    // Waiting for the completion first lets the exact counts below be read without polling: two
    // bodies started, and only the action finished.
    EXPECT_FALSE(run->completion.get());  // a combined run always completes false
    EXPECT_EQ(engine.Started(), 2);       // the action ran while the before part still holds
    EXPECT_EQ(engine.Finished(), 1);
    EXPECT_EQ(runner.ListedRunCount(), 1u);  // the before part, asked to stop, in the list
    engine.Release();
}

TEST_F(ActionRunnerTest, StopAllDetachesARunThatIgnoresItsStop) {
    ActionRunner runner;
    runner.RunAction(EngineBody("hold"), {}, {}, false, std::nullopt);
    runner.RunAction(EngineBody("stop"), {}, {}, false, std::nullopt);
    ASSERT_TRUE(engine.WaitStarted(2));
    // The "stop" body ends in time but the "hold" body ignores its request, so the wait runs out,
    // the result is false and the held run leaves the list.
    EXPECT_FALSE(runner.StopAll(50ms));
    EXPECT_EQ(runner.ListedRunCount(), 0u);
    EXPECT_TRUE(runner.StopAll(50ms));  // the detached run is no longer seen
    EXPECT_EQ(engine.Finished(), 1);
    engine.Release();
    // The detached thread still uses the fixture's engine, so it must finish before the fixture is
    // destroyed.
    EXPECT_TRUE(Eventually([&] { return engine.Finished() == 2; }));
}

TEST_F(ActionRunnerTest, StopAllSparesTheReloadingRun) {
    ActionRunner runner;
    runner.RunAction(EngineBody("stop"), {}, {}, false, std::nullopt);
    // The run's thread id can be read only once its body has started.
    ASSERT_TRUE(engine.WaitStarted(1));
    SetReloadingRunId(engine.ThreadIds().front());
    // True although a run is still alive: the reloading run does not count as one that failed to
    // stop. Its body would end on a stop request, so Finished staying at 0 shows that none was
    // made.
    EXPECT_TRUE(runner.StopAll(500ms));
    EXPECT_EQ(runner.ListedRunCount(), 1u);
    EXPECT_EQ(engine.Finished(), 0);
    ClearReloadingRunId();
    EXPECT_TRUE(runner.StopAll(5s));
    EXPECT_EQ(engine.Finished(), 1);
}

TEST_F(ActionRunnerTest, RunsStartedByARunCarryItsThreadId) {
    ActionRunner runner;
    runner.StartAction(EngineBody("ok"), {}, {}, std::nullopt).completion.wait();  // from a non-run thread
    // A separate thread plays the part of a run thread, so the id 777 is set there and not on the
    // test's own thread.
    std::thread([&] {
        SetCurrentRunThreadId(777);
        EXPECT_TRUE(runner.RunActionAndWait(EngineBody("ok"), {}, {}));
    }).join();
    const auto ids = engine.ThreadIds();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], 0u);
    EXPECT_NE(ids[0], 777u);
    // The nested run takes over 777 from its starter, whereas the first run, started outside any
    // run, got a nonzero id of its own. Waiting for the first run fixes the order of the two ids.
    EXPECT_EQ(ids[1], 777u);
}

TEST_F(ActionRunnerTest, RequestStopAllStopsListedRunsAndThePumpedRun) {
    ActionRunner runner;
    runner.RunAction(EngineBody("stop"), {}, {}, false, std::nullopt);
    ActionRun pumped = runner.StartAction(EngineBody("stop"), {}, {}, std::nullopt);
    // A run from StartAction is held by its caller, so the runner can reach it only through this
    // stop source, which must be set before RequestStopAll.
    runner.SetPumpedRunStopSource(pumped.thread.get_stop_source());
    ASSERT_TRUE(engine.WaitStarted(2));
    runner.RequestStopAll();
    // The count is reset at once, without waiting for the threads. Both bodies end later, and
    // their ending must not take it below zero.
    EXPECT_EQ(runner.RunningCount(), 0);
    EXPECT_FALSE(pumped.completion.get());
    EXPECT_TRUE(Eventually([&] { return engine.Finished() == 2; }));
    runner.ClearPumpedRunStopSource();
    EXPECT_EQ(runner.RunningCount(), 0);  // never below 0 after the reset
}

TEST_F(ActionRunnerTest, ARunThreadThatCannotStartIsAFailedLaunch) {
    ActionRunner runner;
    // Fails one start only, which is why it is called again before RunAction below.
    FailNextRunThreadStartForTesting();
    ActionRun run = runner.StartAction(EngineBody("ok"), {}, {}, std::nullopt);
    EXPECT_FALSE(run.thread.joinable());
    // With no thread to settle it, the launch itself must complete the future, or a waiting caller
    // would hang. The count stays at 0, so a failed launch uses up none of the limit.
    EXPECT_FALSE(run.completion.get());
    EXPECT_EQ(runner.RunningCount(), 0);
    EXPECT_EQ(engine.Started(), 0);
    FailNextRunThreadStartForTesting();
    runner.RunAction(EngineBody("ok"), {}, {}, false, std::nullopt);  // no exception out of a fire-and-forget run
    EXPECT_EQ(runner.RunningCount(), 0);
}

TEST_F(ActionRunnerTest, ADetachedCombinedRunOutlivesItsRunner) {
    {
        ActionRunner runner;
        auto run = runner.LaunchBeforeAfterRun(nullptr, EngineBody("hold"), nullptr, {}, 10ms, std::nullopt);
        ASSERT_TRUE(run);
        // Moves the run into the runner's list; until then StopAll would not see it.
        runner.AdoptRun(std::move(*run));
        ASSERT_TRUE(engine.WaitStarted(1));
        EXPECT_FALSE(runner.StopAll(0ms));  // the combined run is detached while its part holds
    }
    // The combined run hands its part to the core it keeps alive, after the runner has gone.
    engine.Release();
    EXPECT_TRUE(Eventually([&] { return engine.Finished() == 1; }));
    // Finished tells only that the body ended. The pause gives the combined run's thread time for
    // its last steps, where a use of the destroyed runner would show.
    std::this_thread::sleep_for(50ms);
}

TEST_F(ActionRunnerTest, DeferredRunsAreWaitedForButNeverStopped) {
    ActionRunner runner;
    runner.RunWithBeforeAfterAndWait(nullptr, EngineBody("ok"), nullptr, {}, 100ms, std::nullopt, {});
    EXPECT_EQ(engine.Finished(), 1);
    std::stop_source callerStop;
    // The second call below blocks this thread until its action ends or the token is stopped, and
    // Release comes after it. The stop must therefore come from another thread, once the held
    // body, the second to start, is running.
    std::jthread stopper([&] {
        engine.WaitStarted(2);
        callerStop.request_stop();
    });
    const config::ActionBody after = EngineBody("ok");
    runner.RunWithBeforeAfterAndWait(nullptr, EngineBody("hold"), &after, {}, 100ms, std::nullopt,
                                     callerStop.get_token());
    EXPECT_EQ(engine.Finished(), 1);  // the caller stopped waiting; the run goes on
    EXPECT_EQ(runner.ListedRunCount(), 1u);
    engine.Release();
    EXPECT_TRUE(Eventually([&] { return engine.Finished() == 3; }));  // the action, then its after part
}

class RecordingObserver final : public IActionRunObserver {
public:
    std::uint32_t OnActionRunStarted(const config::TriggerContext& trigger) override {
        std::lock_guard lock(mutex);
        started.push_back(trigger.action_name);
        // Tokens are the size after the push, so they start at 1 and differ for each run.
        return static_cast<std::uint32_t>(started.size());
    }
    void OnActionRunFinished(std::uint32_t token, ActionRunOutcome outcome) override {
        std::lock_guard lock(mutex);
        finished.emplace_back(token, outcome);
    }
    // Guards both vectors, since notices can arrive from several run threads while the test reads
    // them.
    std::mutex mutex;
    std::vector<std::u16string> started;
    std::vector<std::pair<std::uint32_t, ActionRunOutcome>> finished;
};

TEST_F(ActionRunnerTest, ObserverHearsOfTopLevelNamedRuns) {
    RecordingObserver observer;
    ActionRunObserverSlot& slot = ProcessActionRunObserver();
    slot.observer = &observer;
    slot.subscribers = 1;
    {
        ActionRunner runner;
        config::TriggerContext named;
        named.action_name = u"Named";
        runner.RunAction(EngineBody("ok"), named, {}, false, std::nullopt);
        runner.RunAction(EngineBody("fail"), named, {}, false, std::nullopt);
        runner.RunAction(EngineBody("ok"), {}, {}, false, std::nullopt);      // no name: no notice
        runner.StartAction(EngineBody("ok"), named, {}, std::nullopt).completion.wait();  // not top-level
        runner.RunAction(EngineBody(""), named, {}, false, std::nullopt);     // not counted
        // Four bodies reach the engine, as the empty one never does. They must finish before
        // StopAll, which could otherwise turn their outcomes into Stopped.
        ASSERT_TRUE(Eventually([&] { return engine.Finished() == 4; }));
        runner.RunAction(EngineBody("stop"), named, {}, false, std::nullopt);
        ASSERT_TRUE(engine.WaitStarted(5));
        EXPECT_TRUE(runner.StopAll(5s));
    }
    slot.subscribers = 0;
    // The slot holds a plain pointer to a local object, so it is detached before that object goes
    // away.
    DetachActionRunObserver(&observer);
    std::lock_guard lock(observer.mutex);
    EXPECT_EQ(observer.started.size(), 3u);
    std::vector<ActionRunOutcome> outcomes;
    for (const auto& [token, outcome] : observer.finished) outcomes.push_back(outcome);
    // Runs finish in no fixed order, so outcomes are sorted by enumerator value before comparing.
    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_EQ(outcomes, (std::vector<ActionRunOutcome>{ActionRunOutcome::Succeeded, ActionRunOutcome::Failed,
                                                       ActionRunOutcome::Stopped}));
}

}  // namespace
}  // namespace vn::scripting
