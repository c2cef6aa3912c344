// The Engine builtins over a recording shell host, the process's real lease table and a fake desktop.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Builtins/Engine/EngineBuiltinHost.h"
#include "Builtins/Engine/EngineRules.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Builtins/Window/FakeDesktop.h"
#include "Input/Injection/PhysicalInputLeaseTable.h"
#include "Scripting/Actions/RunThreadIdentity.h"

namespace vn::scripting {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// A shell host whose answers a test sets through public fields. Posts succeed only while
// mainWindow is true and are recorded in order, and a successful enable or disable also changes
// state as the shell would. Several threads may reload at once, hence the atomics and the mutex.
class RecordingEngineHost final : public IEngineBuiltinHost {
public:
    bool mainWindow = true;
    bool safeMode = false;  // the shell ignores the state messages then; the post still goes
    std::vector<std::string> posts;
    std::atomic<std::uint8_t> state{0};
    std::atomic<int> publishes{0};
    std::u16string exeFolder = u"C:\\Tools\\Vantrel";
    std::u16string localConfig = u"C:\\Tools\\Vantrel\\config.toml";
    std::u16string effectiveConfig = u"D:\\Sync\\config.toml";
    // The reload: how long it takes, what it answers, and the reloading run seen while it ran.
    std::chrono::milliseconds reloadTime{0};
    bool reloadAnswer = true;
    // Guards reloadingRuns, which the reloading threads append to.
    std::mutex reloadMutex;
    std::vector<std::uint32_t> reloadingRuns;
    std::atomic<int> reloadsAtOnce{0};
    // The highest reloadsAtOnce seen; 1 means that no two reloads overlapped.
    std::atomic<int> mostAtOnce{0};

    bool PostStopAllActions() override { return Record("stop"); }
    bool PostEnabledState(bool enable) override {
        // A post that fails must leave the state as it was, so recording comes first. On success
        // enable stores 0 and disable stores 1.
        if (!Record(enable ? "enable" : "disable")) return false;
        if (!safeMode) state = enable ? 0 : 1;
        return true;
    }
    bool PostClose() override { return Record("close"); }
    // Counts itself in, notes the run that ReloadingRunId reports, sleeps for reloadTime and
    // counts itself out. The lock is released before the sleep; held through it, it would make
    // overlapping calls queue here.
    bool ReloadOnMainThread(std::chrono::milliseconds timeout) override {
        EXPECT_EQ(timeout, 3000ms);
        const int atOnce = ++reloadsAtOnce;
        mostAtOnce = std::max(mostAtOnce.load(), atOnce);
        {
            std::lock_guard lock(reloadMutex);
            reloadingRuns.push_back(ReloadingRunId());
        }
        std::this_thread::sleep_for(reloadTime);
        --reloadsAtOnce;
        return mainWindow && reloadAnswer;
    }
    std::uint8_t EngineState() override { return state.load(); }
    void LetNextGestureThrough() override {
        // The qualified name is needed, since this member hides the free function of the same
        // name. A publish is counted only when that function returns true.
        if (vn::scripting::LetNextGestureThrough(state)) ++publishes;
    }
    std::u16string ExecutableFolder() override { return exeFolder; }
    std::u16string LocalConfigPath() override { return localConfig; }
    std::u16string EffectiveConfigPath() override { return effectiveConfig; }

private:
    bool Record(const char* what) {
        if (!mainWindow) return false;
        posts.emplace_back(what);
        return true;
    }
};

// Installs the fake desktop and host for one test. The desktop is declared before the override
// that takes it, so it is built first and destroyed last. The destructor body unregisters the host
// while it still exists, and resets safe mode so that the next test starts without it.
struct EngineScope {
    EngineScope() : windows(desktop) { SetEngineBuiltinHost(&host); }
    ~EngineScope() {
        SetEngineBuiltinHost(nullptr);
        SetRunsInSafeMode(false);
    }
    FakeDesktop desktop;
    ScopedWindowSystemOverride windows;
    RecordingEngineHost host;
};

TEST(EngineBuiltins, PostsGoToTheShellAndAnswerFalseWithoutAMainWindow) {
    EngineScope scope;
    EXPECT_EQ(CallBuiltin(Bi_EngineStopAllActions, {}).value, B(true));
    EXPECT_EQ(CallBuiltin(Bi_EngineDisable, {}).value, B(true));
    EXPECT_EQ(CallBuiltin(Bi_EngineIsDisabled, {}).value, B(true));
    EXPECT_EQ(CallBuiltin(Bi_EngineEnable, {}).value, B(true));
    EXPECT_EQ(CallBuiltin(Bi_EngineIsDisabled, {}).value, B(false));
    EXPECT_EQ(CallBuiltin(Bi_EngineExit, {}).value, B(true));
    // The two state queries in between add no post.
    EXPECT_EQ(scope.host.posts, (std::vector<std::string>{"stop", "disable", "enable", "close"}));

    // Nothing posted is false, the stop of all actions included: nothing stops then.
    scope.host.mainWindow = false;
    for (BuiltinHandler handler : {&Bi_EngineStopAllActions, &Bi_EngineEnable, &Bi_EngineDisable, &Bi_EngineExit})
        EXPECT_EQ(CallBuiltin(handler, {}).value, B(false));
    // Still the four from before: a refused post records nothing.
    EXPECT_EQ(scope.host.posts.size(), 4u);

    // With no shell at all (before start-up ends, or in a test without one) the null host answers.
    SetEngineBuiltinHost(nullptr);
    EXPECT_EQ(CallBuiltin(Bi_EngineStopAllActions, {}).value, B(false));
    EXPECT_EQ(CallBuiltin(Bi_EngineReload, {}).value, B(false));
    EXPECT_EQ(CallBuiltin(Bi_EngineIsPortable, {}).value, B(false));
    EXPECT_EQ(CallBuiltin(Bi_EngineGetConfigFolder, {}).value, T(u""));
}

TEST(EngineBuiltins, SafeModeAnswersAndKeepsTheState) {
    EngineScope scope;
    EXPECT_EQ(CallBuiltin(Bi_EngineIsSafeMode, {}).value, B(false));
    SetRunsInSafeMode(true);
    // Two separate switches: the call above changes what EngineIsSafeMode answers, this field
    // makes the fake host ignore state changes. EngineDisable therefore still answers true,
    // because the post went out, while the state stays 0 and EngineIsDisabled answers false.
    scope.host.safeMode = true;
    EXPECT_EQ(CallBuiltin(Bi_EngineIsSafeMode, {}).value, B(true));
    EXPECT_EQ(CallBuiltin(Bi_EngineDisable, {}).value, B(true));
    EXPECT_EQ(CallBuiltin(Bi_EngineIsDisabled, {}).value, B(false));
}

TEST(EngineBuiltins, FactsVersionStateAndElevation) {
    EngineScope scope;
    EXPECT_EQ(CallBuiltin(Bi_EngineGetVersion, {}).value, T(u"1.13.0"));
    // Only 1 and 2 count as disabled. 3, the value EngineDisableNextGesture leaves, and values
    // such as 4 and 255 count as enabled.
    const struct {
        std::uint8_t state;
        bool disabled;
    } states[] = {{0, false}, {1, true}, {2, true}, {3, false}, {4, false}, {255, false}};
    for (const auto& row : states) {
        scope.host.state = row.state;
        EXPECT_EQ(CallBuiltin(Bi_EngineIsDisabled, {}).value, B(row.disabled)) << int(row.state);
    }
    EXPECT_EQ(CallBuiltin(Bi_EngineIsElevated, {}).value, B(false));
    scope.desktop.elevations[scope.desktop.ownProcessId] = ProcessElevation::Elevated;
    EXPECT_EQ(CallBuiltin(Bi_EngineIsElevated, {}).value, B(true));
    // Closed is not Elevated, so the answer drops back to false.
    scope.desktop.elevations[scope.desktop.ownProcessId] = ProcessElevation::Closed;
    EXPECT_EQ(CallBuiltin(Bi_EngineIsElevated, {}).value, B(false));
    // The folder comes from the effective path, D:\Sync, while portability is judged by the local
    // path beside the executable. If both used the effective path, the next check would answer
    // false.
    EXPECT_EQ(CallBuiltin(Bi_EngineGetConfigFolder, {}).value, T(u"D:\\Sync"));
    EXPECT_EQ(CallBuiltin(Bi_EngineIsPortable, {}).value, B(true));
    // A surplus argument is an error, not an answer, so it is read from error instead of value.
    EXPECT_EQ(CallBuiltin(Bi_EngineGetVersion, {I(1)}).error, "argument count: expected 0, got 1");
}

TEST(EngineBuiltins, PortableWhenTheConfigurationLiesInTheExecutablesFolder) {
    // Both sides are normalised and compared as whole folders without regard to letter case. A
    // mere prefix match is not enough: Vantrel2 begins with Vantrel yet is another folder. An
    // empty folder on either side makes the copy not portable.
    const struct {
        const char16_t* exe;
        const char16_t* config;
        bool portable;
    } rows[] = {
        {u"C:\\Tools\\Vantrel", u"C:\\Tools\\Vantrel\\config.toml", true},
        {u"C:\\Tools\\Vantrel", u"c:\\TOOLS\\vantrel\\config.toml", true},             // letter case
        {u"C:\\Tools\\Vantrel\\", u"C:\\Tools\\Vantrel\\config.toml", true},           // trailing separator
        {u"C:\\Tools\\\\Vantrel//", u"C:/Tools/Vantrel\\\\config.toml", true},          // doubled, mixed
        {u"C:\\Tools\\.\\Vantrel", u"C:\\Tools\\Other\\..\\Vantrel\\config.toml", true},  // "." and ".."
        {u"\\\\server\\share\\Vantrel", u"\\\\server\\share\\Vantrel\\config.toml", true},  // UNC
        {u"\\\\server\\share\\Vantrel", u"\\\\server\\share\\config.toml", false},
        {u"C:\\Tools\\Vantrel", u"C:\\Users\\me\\AppData\\Roaming\\Vantrel\\config.toml", false},
        {u"C:\\Tools\\Vantrel", u"C:\\Tools\\Vantrel2\\config.toml", false},
        {u"", u"\\config.toml", false},  // no executable folder
        {u"C:\\Tools", u"config.toml", false},  // a configuration path without a folder
        {u"..", u"..\\config.toml", false},    // both fold to nothing
    };
    for (const auto& row : rows)
        EXPECT_EQ(IsPortableCopy(row.exe, row.config), row.portable) << base::Utf16ToUtf8(row.config);
}

TEST(EngineBuiltins, ConfigFolderKeepsOnlyARootsSeparator) {
    // The separators before the file name go, doubled ones included: C:\Sync\\config.toml gives
    // C:\Sync. A root keeps its own, because C: without it would mean the current folder of that
    // drive. Slashes inside the result stay as written, and a bare file name gives an empty
    // folder.
    const struct {
        const char16_t* path;
        const char16_t* folder;
    } rows[] = {
        {u"C:\\Users\\me\\Vantrel\\config.toml", u"C:\\Users\\me\\Vantrel"},
        {u"C:\\config.toml", u"C:\\"},
        {u"C:\\Sync\\\\config.toml", u"C:\\Sync"},
        {u"C:/Sync/config.toml", u"C:/Sync"},
        {u"\\\\server\\share\\config.toml", u"\\\\server\\share"},
        {u"\\config.toml", u"\\"},
        {u"config.toml", u""},
        {u"", u""},
    };
    for (const auto& row : rows) EXPECT_EQ(ConfigFolderOf(row.path), row.folder) << base::Utf16ToUtf8(row.path);
}

TEST(EngineBuiltins, ConsumePhysicalInputHoldsTheEngineLeaseOnTheRealTable) {
    EngineScope scope;
    input::PhysicalInputLeaseTable& table = input::PhysicalInputLeases();
    // The table is shared by the whole process, so leftovers from other tests are cleared and the
    // cap is set to its default before anything is measured.
    table.ClearAll();
    table.SetCapSeconds(input::PhysicalInputLeaseTable::kDefaultCapSeconds);
    const std::string positive = ErrorText(base::StringId::ConsumeInputTimeoutNotPositive);
    EXPECT_EQ(CallBuiltin(Bi_EngineConsumePhysicalInput, {B(true), I(0)}).error, positive);
    EXPECT_EQ(CallBuiltin(Bi_EngineConsumePhysicalInput, {B(true), I(-5)}).error, positive);
    // The timeout is checked only when enabling; disabling accepts -5.
    EXPECT_EQ(CallBuiltin(Bi_EngineConsumePhysicalInput, {B(false), I(-5)}).value, B(true));
    // A deadline of 0 means no block, so the two refused calls took no lease.
    EXPECT_EQ(table.ConsumeUntilDeadline(), 0);

    using Ns = input::PhysicalInputLeaseTable::Nanoseconds;
    constexpr Ns kMs = 1'000'000;
    // The clock is read before the call and again after it. The deadline must lie between those
    // two readings plus the timeout, which holds however slowly the test runs.
    Ns before = input::PhysicalInputLeaseTable::SteadyNow();
    // 600,000 ms is asked for and 120,000 ms granted, which is 120,000 x 1,000,000 ns on the
    // table's clock.
    EXPECT_EQ(CallBuiltin(Bi_EngineConsumePhysicalInput, {B(true), I(600000)}).value, B(true));
    Ns deadline = table.ConsumeUntilDeadline();
    EXPECT_GE(deadline, before + 120000 * kMs);  // cut to the cap
    EXPECT_LE(deadline, input::PhysicalInputLeaseTable::SteadyNow() + 120000 * kMs);
    const std::uint64_t first = table.EngineLeaseId();

    // Enabling again replaces the lease: a shorter block from this call on.
    before = input::PhysicalInputLeaseTable::SteadyNow();
    EXPECT_EQ(CallBuiltin(Bi_EngineConsumePhysicalInput, {B(true), I(1000)}).value, B(true));
    deadline = table.ConsumeUntilDeadline();
    EXPECT_GE(deadline, before + 1000 * kMs);
    // Had the first lease survived, the deadline would still be about 120 seconds away and this
    // check would fail.
    EXPECT_LE(deadline, input::PhysicalInputLeaseTable::SteadyNow() + 1000 * kMs);
    EXPECT_NE(table.EngineLeaseId(), first);
    EXPECT_EQ(table.LeaseCount(), 1u);

    // Disabling ends only the engine lease: another builtin's lease keeps the block up.
    const std::uint64_t other = table.Acquire(60000);
    EXPECT_EQ(CallBuiltin(Bi_EngineConsumePhysicalInput, {B(false), I(0)}).value, B(true));
    EXPECT_EQ(table.EngineLeaseId(), 0u);
    EXPECT_TRUE(table.ConsumesAt(input::PhysicalInputLeaseTable::SteadyNow()));
    table.Release(other);
    EXPECT_FALSE(table.ConsumesAt(input::PhysicalInputLeaseTable::SteadyNow()));
    EXPECT_EQ(CallBuiltin(Bi_EngineConsumePhysicalInput, {B(true)}).error, "argument count: expected 2, got 1");
    // An integer is not taken for a boolean, even 1.
    EXPECT_EQ(CallBuiltin(Bi_EngineConsumePhysicalInput, {I(1), I(1)}).error, "argument 1 has the wrong type");
    table.ClearAll();
}

TEST(EngineBuiltins, DisableNextGestureLeavesADisabledEngineAlone) {
    EngineScope scope;
    // An enabled engine at 0 goes to 3 and is published once. The disabled values 1 and 2 stay and
    // publish nothing. 3 is published again although it does not change, and 7 becomes 3.
    const struct {
        std::uint8_t before;
        std::uint8_t after;
        int publishes;
    } rows[] = {{0, 3, 1}, {1, 1, 0}, {2, 2, 0}, {3, 3, 1}, {7, 3, 1}};
    for (const auto& row : rows) {
        scope.host.state = row.before;
        // The counter adds up over calls, so each row starts it at zero.
        scope.host.publishes = 0;
        EXPECT_EQ(CallBuiltin(Bi_EngineDisableNextGesture, {}).value, B(true));
        EXPECT_EQ(scope.host.state.load(), row.after) << int(row.before);
        EXPECT_EQ(scope.host.publishes.load(), row.publishes) << int(row.before);
        EXPECT_EQ(CallBuiltin(Bi_EngineIsDisabled, {}).value, B(row.after == 1 || row.after == 2));
    }
}

// A disable that lands between the read and the write must win: the engine never comes back on.
TEST(EngineBuiltins, DisableNextGestureRacedWithADisableNeverUndoesIt) {
    // The interleaving is up to the scheduler, hence many rounds. Whichever thread goes first, the
    // end must be 1: a let-through after the disable leaves 1 alone, and one before it writes 3,
    // which the disable overwrites. A blind write based on an old 0 would leave 3.
    for (int round = 0; round < 1000; ++round) {
        std::atomic<std::uint8_t> state{0};
        std::atomic<bool> go{false};
        std::thread letThrough([&] {
            // Both threads spin on the same flag, so they start as close together as possible.
            while (!go.load()) {
            }
            (void)LetNextGestureThrough(state);
        });
        std::thread disable([&] {
            while (!go.load()) {
            }
            state.store(1);
        });
        go = true;
        letThrough.join();
        disable.join();
        ASSERT_EQ(state.load(), 1) << "round " << round;
    }
}

TEST(EngineBuiltins, TwoReloadsAreAnsweredOneAfterTheOther) {
    EngineScope scope;
    // Long enough for the two calls to overlap if nothing kept them apart.
    scope.host.reloadTime = 150ms;
    std::atomic<int> trues{0};
    std::vector<std::thread> callers;
    for (std::uint32_t run : {41u, 42u}) {
        callers.emplace_back([run, &trues] {
            // Gives this thread a run id, which ReloadingRunId is expected to report while the
            // host performs that thread's reload.
            SetCurrentRunThreadId(run);
            if (CallBuiltin(Bi_EngineReload, {}).value == B(true)) ++trues;
            SetCurrentRunThreadId(0);
        });
    }
    // After the joins no other thread touches the host, so reloadingRuns is read below without its
    // mutex.
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(trues.load(), 2);
    EXPECT_EQ(scope.host.mostAtOnce.load(), 1);
    std::vector<std::uint32_t> seen = scope.host.reloadingRuns;
    // Either caller may come first, so the ids are sorted before the comparison.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{41u, 42u}));  // each saw its own run spared
    EXPECT_EQ(ReloadingRunId(), 0u);

    scope.host.reloadAnswer = false;
    EXPECT_EQ(CallBuiltin(Bi_EngineReload, {}).value, B(false));
    // The reloading run is cleared after a failed reload too.
    EXPECT_EQ(ReloadingRunId(), 0u);
}

TEST(EngineBuiltins, AReloadWaitingItsTurnGivesUpWhenItsRunIsStopped) {
    EngineScope scope;
    // Keeps the first reload busy while the second is started and stopped. The loop below waits
    // until the host has been entered, so the first call is sure to hold the turn.
    scope.host.reloadTime = 600ms;
    std::thread first([] { (void)CallBuiltin(Bi_EngineReload, {}); });
    while (scope.host.reloadsAtOnce.load() == 0) std::this_thread::yield();
    ExecutionContext second;
    std::stop_source stop;
    second.stopToken = stop.get_token();
    CallOutcome outcome;
    std::thread waiter([&] { outcome = CallBuiltin(Bi_EngineReload, {}, second); });
    // The stop may arrive before the waiter has begun to wait or while it waits; false is expected
    // in both cases.
    stop.request_stop();
    waiter.join();
    // The waiter thread writes outcome, so it is read only after the join.
    EXPECT_EQ(outcome.value, B(false));
    first.join();
    EXPECT_EQ(scope.host.reloadingRuns.size(), 1u);  // the stopped one never reloaded
}

}  // namespace
}  // namespace vn::scripting
