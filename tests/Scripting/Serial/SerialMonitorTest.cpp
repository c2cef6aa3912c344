// Serial monitors over ports made of memory: one run per line in arrival order, the queue limit, a
// stop of all actions mid-run, replacement, names and ports in use, a script deleting its own monitor,
// and an unplugged device.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "Base/Strings/LocalizedStrings.h"
#include "Scripting/Serial/SerialTestSupport.h"
#include "Support/Eventually.h"

namespace vn::scripting {
namespace {

using namespace std::chrono_literals;
using testing::ControlledRunStarter;
using testing::SerialFixture;
using vn::testing::Eventually;

// The port is created as com5 and fed as COM5, so port names must match without regard to case,
// while the trigger keeps the spelling given at creation. With finishAtOnce false, run k (0-based)
// ends once FinishRuns has been given a count above k, so FinishRuns(3) releases runs 0, 1 and 2.
TEST(SerialMonitors, RunTheScriptOncePerLineInOrder) {
    SerialFixture f;
    f.runner.finishAtOnce = false;
    ASSERT_EQ(f.ports.CreateMonitor(u"Pad", u"com5", {}, "script"), MonitorCreateResult::Created);
    f.system.Send(u"COM5", "one\r\ntwo\r\nthree\r\n");
    ASSERT_TRUE(Eventually([&] { return f.runner.StartedCount() == 1; }));
    // That something does not happen cannot be waited for, so the pause gives a wrongly early
    // second run time to show up.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(f.runner.StartedCount(), 1u);  // the next line waits for the first run
    f.runner.FinishRuns(3);
    ASSERT_TRUE(Eventually([&] { return f.runner.StartedCount() == 3; }));
    EXPECT_EQ(f.LinesRun(), (std::vector<std::u16string>{u"one", u"two", u"three"}));
    const auto started = f.runner.Started();
    // The member is a reference into the local copy started, which has to outlive it.
    const struct { const testing::StartedRun& run; } first{started[0]};
    EXPECT_EQ(first.run.script, "script");
    EXPECT_EQ(first.run.trigger.kind, config::TriggerKind::SerialMonitor);
    EXPECT_EQ(first.run.trigger.serial_monitor_name, u"Pad");
    EXPECT_EQ(first.run.trigger.serial_port_name, u"com5");
    EXPECT_EQ(f.ports.ListMonitorNames(), std::vector<std::u16string>{u"Pad"});
}

// The limit counts waiting lines, not the one being run. Of the 300 lines sent during the first
// run the oldest 300 - 256 = 44 are dropped, so the queue begins at 45. With the first line that
// makes 257 runs.
TEST(SerialMonitors, KeepTheNewest256LinesWhileAScriptRuns) {
    SerialFixture f;
    f.runner.finishAtOnce = false;
    ASSERT_EQ(f.ports.CreateMonitor(u"Pad", u"COM5", {}, "s"), MonitorCreateResult::Created);
    f.system.Send(u"COM5", "first\r\n");
    // The first line must have left the queue before the burst arrives, or it could be dropped as
    // the oldest.
    ASSERT_TRUE(Eventually([&] { return f.runner.StartedCount() == 1; }));
    std::string burst;
    for (int i = 1; i <= 300; ++i) burst += std::to_string(i) + "\r\n";
    f.system.Send(u"COM5", burst);
    // The whole burst has to be taken in while the first run still blocks the queue. If that run
    // ended sooner, lines would leave the queue during the burst and fewer than 44 would be
    // dropped.
    ASSERT_TRUE(Eventually([&] { return f.system.State(u"COM5").unread.empty() && f.system.ArmedNow(u"COM5"); }));
    f.runner.FinishRuns(1'000);
    ASSERT_TRUE(Eventually([&] { return f.runner.StartedCount() == 257; }));
    const std::vector<std::u16string> lines = f.LinesRun();
    EXPECT_EQ(lines[1], u"45");
    EXPECT_EQ(lines.back(), u"300");
}

// Lines b and c are still queued when the stop comes and must never run, but the monitor itself
// survives and runs d afterwards.
TEST(SerialMonitors, AStopOfAllActionsDropsTheQueueAndStopsTheRun) {
    SerialFixture f;
    f.runner.finishAtOnce = false;
    ASSERT_EQ(f.ports.CreateMonitor(u"Pad", u"COM5", {}, "s"), MonitorCreateResult::Created);
    f.system.Send(u"COM5", "a\r\nb\r\nc\r\n");
    ASSERT_TRUE(Eventually([&] { return f.runner.StartedCount() == 1; }));
    f.ports.DiscardQueuedMonitorLines();
    // The run notices its stop on its own thread, so the count needs a wait. The stopped run is
    // also handed to the runner through AdoptRun.
    ASSERT_TRUE(Eventually([&] { return f.runner.StoppedRuns() == 1 && f.runner.AdoptedCount() == 1; }));
    // StartAction reads this flag when a run starts, so only runs started from here on are
    // affected.
    f.runner.finishAtOnce = true;
    f.system.Send(u"COM5", "d\r\n");
    ASSERT_TRUE(Eventually([&] { return f.runner.StartedCount() == 2; }));
    EXPECT_EQ(f.LinesRun(), (std::vector<std::u16string>{u"a", u"d"}));
    EXPECT_EQ(f.ports.ListMonitorNames().size(), 1u);
}

// The steps build on each other: Pad holds COM5 for the monitors and COM3 is opened for scripts,
// and both must stay so for the refusals that follow. COM9 was never added to the fixture, hence
// OpenFailed. A monitored port refuses reads and closing by scripts but still accepts writes.
TEST(SerialMonitors, NamesAndPortsInUse) {
    SerialFixture f;
    ASSERT_EQ(f.ports.CreateMonitor(u"Pad", u"COM5", {}, "old"), MonitorCreateResult::Created);
    EXPECT_EQ(f.ports.CreateMonitor(u"pad", u"COM6", {}, "x"), MonitorCreateResult::NameOnOtherPort);
    EXPECT_EQ(f.ports.CreateMonitor(u"Other", u"COM5", {}, "x"), MonitorCreateResult::PortBusy);
    ASSERT_EQ(f.ports.OpenPort(u"COM3", {}), SerialOpenResult::Opened);
    EXPECT_EQ(f.ports.CreateMonitor(u"Other", u"COM3", {}, "x"), MonitorCreateResult::PortBusy);
    EXPECT_EQ(f.ports.CreateMonitor(u"Other", u"COM9", {}, "x"), MonitorCreateResult::OpenFailed);
    EXPECT_EQ(f.ports.OpenPort(u"COM5", {}), SerialOpenResult::AlreadyOpen);
    EXPECT_FALSE(f.ports.ClosePort(u"COM5"));
    std::u16string line;
    EXPECT_EQ(f.ports.ReadLine(u"COM5", 10ms, {}, {}, line), SerialReadResult::MonitorOwnsPort);
    EXPECT_EQ(f.ports.WriteLine(u"COM5", u"hello", {}, {}), SerialWriteResult::Written);
    EXPECT_EQ(f.system.State(u"COM5").written, "hello\r\n");

    // The same name on the same port replaces the monitor once the old port is closed.
    f.system.HoldCancellations(true);
    // CreateMonitor blocks this thread while it waits for the old port to close, so another thread
    // has to lift the hold. 100 ms is well inside the 2 s limit.
    std::thread release([&] {
        std::this_thread::sleep_for(100ms);
        f.system.HoldCancellations(false);
    });
    EXPECT_EQ(f.ports.CreateMonitor(u"PAD", u"COM5", {}, "new"), MonitorCreateResult::Created);
    release.join();
    f.system.Send(u"COM5", "x\r\n");
    ASSERT_TRUE(Eventually([&] { return f.runner.StartedCount() == 1; }));
    EXPECT_EQ(f.runner.Started()[0].script, "new");
    // The replacement's spelling of the name is the one listed.
    EXPECT_EQ(f.ports.ListMonitorNames(), std::vector<std::u16string>{u"PAD"});

    // The old port never closing within 2 s leaves the replaced monitor deleted and the open failed.
    f.system.HoldCancellations(true);
    EXPECT_EQ(f.ports.CreateMonitor(u"pad", u"COM5", {}, "newer"), MonitorCreateResult::OpenFailed);
    // The hold must be lifted before the steps below, which close ports again.
    f.system.HoldCancellations(false);
    EXPECT_TRUE(f.ports.ListMonitorNames().empty());

    ASSERT_EQ(f.ports.CreateMonitor(u"Pad", u"COM6", {}, "x"), MonitorCreateResult::Created);
    EXPECT_FALSE(f.ports.DeleteMonitor(u"nobody"));
    EXPECT_TRUE(f.ports.DeleteMonitor(u"PAD"));
    // COM6 must be available again as soon as its monitor has been deleted.
    ASSERT_EQ(f.ports.CreateMonitor(u"A", u"COM6", {}, "x"), MonitorCreateResult::Created);
    f.ports.DeleteAllMonitors();
    EXPECT_TRUE(f.ports.ListMonitorNames().empty());
    EXPECT_EQ(f.ports.OpenPort(u"COM3", {}), SerialOpenResult::AlreadyOpen);  // scripts' port stays
}

// The deletion is called from the run's own thread, so DeleteMonitor must not wait for that run to
// end: it would wait for itself. The run is left unfinished to show that deleting neither stops
// nor joins it.
TEST(SerialMonitors, AScriptMayDeleteItsOwnMonitor) {
    SerialFixture f;
    f.runner.finishAtOnce = false;
    std::atomic<bool> deleted{false};
    f.runner.inRun = [&](const config::TriggerContext& trigger) {
        deleted = f.ports.DeleteMonitor(trigger.serial_monitor_name);
    };
    ASSERT_EQ(f.ports.CreateMonitor(u"Self", u"COM5", {}, "s"), MonitorCreateResult::Created);
    f.system.Send(u"COM5", "bye\r\n");
    ASSERT_TRUE(Eventually([&] { return deleted.load(); }));
    // No more waiting is needed: deleted turns true only after DeleteMonitor has returned, and by
    // then the name must be gone and the run adopted.
    EXPECT_TRUE(f.ports.ListMonitorNames().empty());
    // The script was handed to the runner and goes on.
    EXPECT_EQ(f.runner.AdoptedCount(), 1u);
    EXPECT_EQ(f.runner.StoppedRuns(), 0);
}

// The printer is installed before the failure so that the notice is caught. The monitor's removal
// and its notice are waited for separately, so the test does not depend on which comes first.
TEST(SerialMonitors, AnUnpluggedDeviceEndsTheMonitorWithANotice) {
    SerialFixture f;
    testing::SystemLines printed;
    base::ScopedDiagnosticPrinter capture(printed);
    ASSERT_EQ(f.ports.CreateMonitor(u"Pad", u"COM5", {}, "s"), MonitorCreateResult::Created);
    f.system.Fail(u"COM5", 22);
    ASSERT_TRUE(Eventually([&] { return f.ports.ListMonitorNames().empty(); }));
    ASSERT_TRUE(Eventually([&] { return printed.Lines().size() == 1; }));
    EXPECT_EQ(printed.Lines()[0],
              u"Serial monitor Pad ended: port COM5 stopped responding (device unplugged or reset), error 22.");
}

}  // namespace
}  // namespace vn::scripting
