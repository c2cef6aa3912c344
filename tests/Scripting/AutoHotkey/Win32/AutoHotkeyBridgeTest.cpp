// The AutoHotkey bridge with real processes: the stand-in program built beside the tests plays the
// AutoHotkey executable (script on standard input, directives in it).
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Support/Gate.h"
#include "Scripting/Actions/ActionRunner.h"
#include "Scripting/AutoHotkey/AutoHotkeyBridge.h"
#include "Scripting/AutoHotkey/AutoHotkeyProcessTracker.h"
#include "Scripting/AutoHotkey/AutoHotkeyRun.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ScriptSettings.h"
#include "Settings/Settings.h"

namespace vn::scripting {
namespace {

using namespace std::chrono_literals;

std::u16string StandInPath() {
    return base::ToUtf16(vn::testing::TestBinaryFolder() + L"\\VantrelAutoHotkeyStandIn.exe");
}

std::shared_ptr<config::Settings> g_settings;
// Returns whatever g_settings holds at the time of the call, so a test can change the path between
// two runs and the next run uses the new one.
std::shared_ptr<const config::Settings> TestSettings() { return g_settings; }

// The mutex lets Print run on one thread while the test reads on another. Lines returns a copy, so
// a test can check it without holding the lock.
class Captured final : public base::IDiagnosticPrinter {
public:
    void Print(int stream, std::u16string_view line) override {
        std::lock_guard lock(mutex);
        lines.emplace_back(stream, std::u16string(line));
    }
    std::vector<std::pair<int, std::u16string>> Lines() {
        std::lock_guard lock(mutex);
        return lines;
    }
    std::mutex mutex;
    std::vector<std::pair<int, std::u16string>> lines;
};

class AutoHotkeyBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_settings = std::make_shared<config::Settings>();
        g_settings->general.ahk_enabled = true;
        g_settings->general.ahk_executable_path = StandInPath();
        SetScriptSettingsSource(&TestSettings);
    }
    void TearDown() override { SetScriptSettingsSource(nullptr); }
    Captured captured;
    // Declared after captured on purpose: members are destroyed in reverse order, so the printer
    // is taken away before the object it prints to.
    base::ScopedDiagnosticPrinter printer{captured};
};

// A process handle is signalled once its process has ended, so a wait of zero that times out means
// it still runs. A process that can't be opened counts as not running.
bool ProcessRunning(DWORD processId) {
    base::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, processId));
    return process && ::WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

// Waits up to ten seconds. A process that can't be opened any more counts as ended, since it may
// be gone before this is called.
bool WaitForProcessEnd(DWORD processId) {
    base::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, processId));
    return !process || ::WaitForSingleObject(process.Get(), 10000) == WAIT_OBJECT_0;
}

TEST_F(AutoHotkeyBridgeTest, LinesGoToTheSinkAndTheExitCodeComesBack) {
    ExecutionContext context;
    context.trigger.action_name = u"Act \"one\"";
    std::mutex mutex;
    std::vector<std::u16string> sunk;
    context.printSink = [&](std::u16string_view line) {
        std::lock_guard lock(mutex);
        sunk.emplace_back(line);
    };
    // The expected lines begin with the three prelude lines, which shows that the prelude is sent
    // ahead of the script. Standard error reaches the same sink as standard output, and nothing
    // after the exit command is run.
    EXPECT_EQ(RunAutoHotkeyText(u"print one\nprintlf two \u00E9\nstderr three\nexit 3\nprint never", context), 3);
    EXPECT_EQ(sunk, (std::vector<std::u16string>{u"AHK: VN_ActionName := \"Act `\"one`\"\"",
                                                 u"AHK: VN_AppGroupName := \"\"", u"AHK: VN_TriggerKind := \"None\"",
                                                 u"AHK: one", u"AHK: two \u00E9", u"AHK: three"}));
    // A context with a sink keeps its lines away from the diagnostic printer altogether.
    EXPECT_TRUE(captured.Lines().empty());
}

TEST_F(AutoHotkeyBridgeTest, WithoutASinkLinesGoToTheUserStream) {
    ExecutionContext context;
    EXPECT_EQ(RunAutoHotkeyText(u"print hello\nprintraw last", context), 0);
    const auto lines = captured.Lines();
    // Three prelude lines and the two printed ones, so the script's own output starts at index 3.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], std::make_pair(base::kUserStream, std::u16string(u"AHK: hello")));
    EXPECT_EQ(lines[4], std::make_pair(base::kUserStream, std::u16string(u"AHK: last")));
}

// The stop is requested only after the line "waiting" has arrived, so it hits a process that is
// known to run and not a start still under way. The deadline keeps the stopper from hanging the
// test if the line never comes.
TEST_F(AutoHotkeyBridgeTest, AStopEndsTheProcessWithExitCode1) {
    std::stop_source stop;
    std::atomic<bool> printed{false};
    ExecutionContext context;
    context.stopToken = stop.get_token();
    context.printSink = [&](std::u16string_view line) {
        if (line == u"AHK: waiting") printed = true;
    };
    std::jthread stopper([&] {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!printed && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
        stop.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunAutoHotkeyText(u"print waiting\nsleep 60000", context), 1);
    // The script would sleep for a minute; returning within 30 seconds shows that the stop ended
    // it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST_F(AutoHotkeyBridgeTest, MissingPathAndFailedStartAreReported) {
    ExecutionContext context;
    g_settings->general.ahk_executable_path = u"C:\\no\\such\\AutoHotkey64.exe";
    EXPECT_EQ(RunAutoHotkeyText(u"print x", context), -1);
    vn::testing::TemporaryFolder folder;
    // This file exists, so it passes the check for a missing program and fails only when Windows
    // is asked to start it. That reaches the second kind of message.
    ASSERT_TRUE(folder.WriteFile(L"NotAProgram.exe", "plain text, not a program"));
    g_settings->general.ahk_executable_path = base::ToUtf16(folder.File(L"NotAProgram.exe"));
    EXPECT_EQ(RunAutoHotkeyText(u"print x", context), -1);
    EXPECT_EQ(StartAutoHotkeyText(u"print x", context), -1);
    const auto lines = captured.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].second, u"AHK: AutoHotkey was not started: the configured AutoHotkey program could not be "
                               u"found: C:\\no\\such\\AutoHotkey64.exe");
    // The error number comes from Windows, so the comparison stops just before it.
    const std::u16string started = u"AHK: Could not start " + g_settings->general.ahk_executable_path + u" (error ";
    for (int i : {1, 2}) {
        EXPECT_EQ(lines[i].first, base::kSystemStream);
        EXPECT_EQ(lines[i].second.rfind(started, 0), 0u);
    }
}

TEST_F(AutoHotkeyBridgeTest, BuiltinsAnswerExitCodesAndProcessIds) {
    ExecutionContext context;
    std::vector<Value> args{Value::Text(u"exit 7")};
    BuiltinResult result = Bi_AutoHotkeyExecuteScript(args, context);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.value, Value::Integer(7));
    // The starting builtin doesn't wait, so its result is a process id and not an exit code. The
    // short sleep lets the process end by itself.
    args = {Value::Text(u"sleep 50")};
    result = Bi_AutoHotkeyStartScript(args, context);
    ASSERT_TRUE(result.ok);
    EXPECT_GT(result.value.AsInteger(), 0);
    // A missing argument must come back as a failed result.
    args = {};
    EXPECT_FALSE(Bi_AutoHotkeyExecuteScript(args, context).ok);
}

TEST_F(AutoHotkeyBridgeTest, DetachedProcessSurvivesStopAllAndEndsAtEndAll) {
    ActionRunner runner;
    config::ActionBody body = config::MakeActionBody("ahk", "print detached\nsleep 60000");
    // Without waiting, the action is complete once its process has started, which is why the get()
    // below returns long before the script's sleep is over.
    body.ahk_wait = false;
    ASSERT_TRUE(runner.StartAction(body, {}, {}, std::nullopt).completion.get());
    runner.RunAction(body, {}, {}, false, std::nullopt);
    EXPECT_TRUE(runner.StopAll(10s));
    // One process for each of the two runs. The tracker is shared by the whole test program, so a
    // child of an earlier test may still be counted, hence "at least".
    ASSERT_GE(AutoHotkeyProcessTracker::Instance().TrackedCount(), 2u);
    // The processes are still there after the runs ended and were stopped.
    ExecutionContext context;
    // The runner doesn't hand out process ids, so a third process is started directly to have one
    // that can be checked with Windows.
    const std::int32_t id = StartAutoHotkeyText(u"sleep 60000", context);
    ASSERT_GT(id, 0);
    // Gives a process that would end right after its start the time to do so, so that the check
    // below means something.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(ProcessRunning(static_cast<DWORD>(id)));
    AutoHotkeyProcessTracker::Instance().EndAll();
    EXPECT_TRUE(WaitForProcessEnd(static_cast<DWORD>(id)));
    EXPECT_EQ(AutoHotkeyProcessTracker::Instance().TrackedCount(), 0u);
}

// The two starts differ only in the action name of their trigger, and that name decides which
// process ends.
TEST_F(AutoHotkeyBridgeTest, LoadEventProcessesEndOnASettingsApply) {
    ExecutionContext load;
    load.trigger.action_name = u"Global_Event_load";
    ExecutionContext other;
    other.trigger.action_name = u"Other";
    const std::int32_t loadId = StartAutoHotkeyText(u"sleep 60000", load);
    const std::int32_t otherId = StartAutoHotkeyText(u"sleep 60000", other);
    ASSERT_GT(loadId, 0);
    ASSERT_GT(otherId, 0);
    AutoHotkeyProcessTracker::Instance().EndLoadEventProcesses();
    EXPECT_TRUE(WaitForProcessEnd(static_cast<DWORD>(loadId)));
    // Checked only after the load process has ended, so a call that ended both would most likely
    // show here.
    EXPECT_TRUE(ProcessRunning(static_cast<DWORD>(otherId)));
    AutoHotkeyProcessTracker::Instance().EndAll();
    EXPECT_TRUE(WaitForProcessEnd(static_cast<DWORD>(otherId)));
}

// Each waiting start hands its child only that child's own pipe ends: the short run's reader ends when
// its own process does, although long runs started at the same moment still run.
TEST_F(AutoHotkeyBridgeTest, WaitingRunsStartedTogetherDoNotHoldEachOthersPipes) {
    // The stop source, counter and gate are declared before the threads. The threads are then
    // destroyed, and so joined, first, while everything they refer to still exists.
    std::stop_source stopLong;
    std::atomic<int> longDone{0};
    vn::testing::Gate go;
    std::vector<std::jthread> longRuns;
    for (int i = 0; i < 4; ++i)
        longRuns.emplace_back([&] {
            ExecutionContext context;
            context.stopToken = stopLong.get_token();
            context.printSink = [](std::u16string_view) {};
            // The gate lets the starts overlap, which is the moment when one child could inherit
            // the pipe ends meant for another.
            go.Wait();
            EXPECT_EQ(RunAutoHotkeyText(u"sleep 60000", context), 1);
            ++longDone;
        });
    ExecutionContext context;
    context.printSink = [](std::u16string_view) {};
    go.Open();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunAutoHotkeyText(u"sleep 200\nexit 5", context), 5);
    // If a long run's child held the write end of this run's pipe, reading would go on until that
    // child ended, up to 60 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    // No long run is over yet, so the short one can't have returned because the others ended.
    EXPECT_EQ(longDone.load(), 0);
    // The long runs listen to this source and not to their thread's own token, so without this
    // line the joins at the end would wait out the full sleep.
    stopLong.request_stop();
}

}  // namespace
}  // namespace vn::scripting
