// The serial port service over ports made of memory: opening, closing, writing and reading lines, ports
// opened for one call, unplugged devices, and the mended points (a temporary open minds only its own
// entry, stray completions are dropped, a stopped write ends, shutdown waits for cancelled reads).
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stop_token>
#include <string>
#include <thread>

#include "Scripting/Serial/SerialTestSupport.h"
#include "Support/Eventually.h"

namespace vn::scripting {
namespace {

using namespace std::chrono_literals;
using testing::ControlledRunStarter;
using testing::FakeSerialPortSystem;
using testing::SerialFixture;
using vn::testing::Eventually;

// Settings that differ from the defaults in the baud rate alone.
SerialPortSettings At(std::uint32_t baudRate) {
    SerialPortSettings settings;
    settings.baudRate = baudRate;
    return settings;
}

TEST(ScriptSerialPorts, EnumeratesInNaturalOrder) {
    FakeSerialPortSystem system;
    ControlledRunStarter runner;
    ScriptSerialPortManager ports(runner, system);
    // The fake lists ports in the order they were added, so the sorted result must come from the
    // manager.
    for (const char16_t* name : {u"COM10", u"COM2", u"COM1"}) system.AddPort(name);
    EXPECT_EQ(ports.EnumeratePorts(), (std::vector<std::u16string>{u"COM1", u"COM2", u"COM10"}));
}

TEST(ScriptSerialPorts, OpensAndClosesForScripts) {
    SerialFixture f;
    EXPECT_EQ(f.ports.OpenPort(u"COM3", {}), SerialOpenResult::Opened);
    // The name matches whatever its case, and asking for another baud rate does not reopen the
    // port.
    EXPECT_EQ(f.ports.OpenPort(u"com3", At(115200)), SerialOpenResult::AlreadyOpen);
    EXPECT_EQ(f.ports.OpenPort(u"COM9", {}), SerialOpenResult::OpenFailed);
    SerialPortSettings refused;
    // The fake accepts 5 to 8 data bits, so this open fails although COM5 exists.
    refused.dataBits = 9;
    EXPECT_EQ(f.ports.OpenPort(u"COM5", refused), SerialOpenResult::OpenFailed);
    EXPECT_TRUE(f.ports.ClosePort(u"Com3"));
    EXPECT_FALSE(f.ports.ClosePort(u"COM3"));
    EXPECT_FALSE(f.ports.ClosePort(u"COM9"));
    // The closed port opens again once its cancelled read is back.
    EXPECT_TRUE(Eventually([&] { return f.ports.RetiredCount() == 0; }));
    EXPECT_EQ(f.ports.OpenPort(u"COM3", {}), SerialOpenResult::Opened);
    // The first open and the reopening; the AlreadyOpen request did not reach the device.
    EXPECT_EQ(f.system.State(u"COM3").opens.size(), 2u);
}

TEST(ScriptSerialPorts, QueuesLinesForReadLine) {
    SerialFixture f;
    ASSERT_EQ(f.ports.OpenPort(u"COM3", {}), SerialOpenResult::Opened);
    f.system.Send(u"COM3", "21.5\r\n22.0\r\n\r\n");
    std::u16string line;
    // The input ends with two terminators in a row, so the third line is empty. It must still be
    // reported as a line and not as NoLine.
    const std::u16string expected[] = {u"21.5", u"22.0", u""};
    for (const std::u16string& want : expected) {
        ASSERT_EQ(f.ports.ReadLine(u"COM3", 5000ms, {}, {}, line), SerialReadResult::LineRead);
        EXPECT_EQ(line, want);
    }
    // 300 lines with nobody reading: the 256 newest stay.
    std::string burst;
    for (int i = 1; i <= 300; ++i) burst += std::to_string(i) + "\r\n";
    f.system.Send(u"COM3", burst);
    // No unread bytes is not enough, since the last piece may be complete but not yet taken. An
    // armed read shows that the reader has come back for more.
    ASSERT_TRUE(Eventually([&] { return !f.system.State(u"COM3").unread.size() && f.system.ArmedNow(u"COM3"); }));
    ASSERT_EQ(f.ports.ReadLine(u"COM3", 5000ms, {}, {}, line), SerialReadResult::LineRead);
    EXPECT_EQ(line, u"45");
}

TEST(ScriptSerialPorts, ReadLineEndsByTimeOutStopOrUnplug) {
    SerialFixture f;
    ASSERT_EQ(f.ports.OpenPort(u"COM3", {}), SerialOpenResult::Opened);
    std::u16string line;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(f.ports.ReadLine(u"COM3", 300ms, {}, {}, line), SerialReadResult::NoLine);
    // The bound is 10 ms below the timeout to leave room for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 290ms);

    std::stop_source stop;
    // The stop is requested before the call. With no timeout given, it is the only thing here that
    // can end the wait.
    stop.request_stop();
    EXPECT_EQ(f.ports.ReadLine(u"COM3", std::nullopt, {}, stop.get_token(), line), SerialReadResult::NoLine);

    testing::SystemLines printed;
    // Collects diagnostic lines from here on, so that the end of the test can show that the
    // unplugging printed nothing.
    base::ScopedDiagnosticPrinter capture(printed);
    auto waiting = std::async(std::launch::async, [&] {
        std::u16string got;
        return f.ports.ReadLine(u"COM3", std::nullopt, {}, {}, got);
    });
    // Gives the other thread time to be waiting inside ReadLine before the port fails.
    std::this_thread::sleep_for(50ms);
    // The fake marks the port absent and completes its armed read with the error, which must wake
    // a reader that has no timeout.
    f.system.Fail(u"COM3", 1167);
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), SerialReadResult::NoLine);
    EXPECT_FALSE(f.ports.ClosePort(u"COM3"));  // gone, silently
    EXPECT_TRUE(printed.Lines().empty());
}

TEST(ScriptSerialPorts, APortNotOpenIsOpenedForOneCall) {
    SerialFixture f;
    // Bytes sent before the call are not seen; a line sent while it waits is.
    f.system.Send(u"COM5", "stale\r\n");
    auto reading = std::async(std::launch::async, [&] {
        std::u16string got;
        const SerialReadResult result = f.ports.ReadLine(u"COM5", 10'000ms, At(19200), {}, got);
        return std::make_pair(result, got);
    });
    // Opening a port purges what came before, so a line sent before the read is armed could be
    // lost.
    ASSERT_TRUE(Eventually([&] { return f.system.ArmedNow(u"COM5"); }));
    f.system.Send(u"COM5", "fresh\r\n");
    const auto [result, got] = reading.get();
    EXPECT_EQ(result, SerialReadResult::LineRead);
    EXPECT_EQ(got, u"fresh");
    // The count drops when the device is destroyed, which may be after ReadLine has returned.
    EXPECT_TRUE(Eventually([&] { return f.system.State(u"COM5").openDevices == 0; }));

    // Every temporary open raises DTR and RTS again; an open for scripts does so once.
    ASSERT_EQ(f.ports.WriteLine(u"COM6", u"one", At(4800), {}), SerialWriteResult::Written);
    // The fake refuses to open a port that still has a device, so the second write must wait until
    // the first one's device is gone.
    ASSERT_TRUE(Eventually([&] { return f.system.State(u"COM6").openDevices == 0; }));
    ASSERT_EQ(f.ports.WriteLine(u"COM6", u"two", At(4800), {}), SerialWriteResult::Written);
    EXPECT_EQ(f.system.State(u"COM6").written, "one\r\ntwo\r\n");
    EXPECT_EQ(f.system.State(u"COM6").opens.size(), 2u);
    EXPECT_EQ(f.system.State(u"COM6").opens[0].baudRate, 4800u);
    ASSERT_TRUE(Eventually([&] { return f.system.State(u"COM6").openDevices == 0; }));
    SerialPortSettings semicolon;
    semicolon.terminator = u";";
    ASSERT_EQ(f.ports.OpenPort(u"COM6", semicolon), SerialOpenResult::Opened);
    // The port is now open for scripts, so the 4800 settings passed here are not used: no further
    // open is recorded, and the lines end with the semicolon from OpenPort.
    ASSERT_EQ(f.ports.WriteLine(u"COM6", u"3", At(4800), {}), SerialWriteResult::Written);
    ASSERT_EQ(f.ports.WriteLine(u"COM6", u"4", At(4800), {}), SerialWriteResult::Written);
    EXPECT_EQ(f.system.State(u"COM6").opens.size(), 3u);
    EXPECT_EQ(f.system.State(u"COM6").written, "one\r\ntwo\r\n3;4;");
    EXPECT_EQ(f.ports.WriteLine(u"COM9", u"x", {}, {}), SerialWriteResult::OpenFailed);
    // The temporary string lives until the end of the full expression, long enough to serve as the
    // output argument.
    EXPECT_EQ(f.ports.ReadLine(u"COM9", 10ms, {}, {}, *std::make_unique<std::u16string>()), SerialReadResult::OpenFailed);
}

TEST(ScriptSerialPorts, ATemporaryOpenMindsOnlyItsOwnEntry) {
    SerialFixture f;
    auto reading = std::async(std::launch::async, [&] {
        std::u16string got;
        return f.ports.ReadLine(u"COM5", 10'000ms, {}, {}, got);
    });
    ASSERT_TRUE(Eventually([&] { return f.system.ArmedNow(u"COM5"); }));
    // Another script closes the port the read opened and opens it for itself.
    ASSERT_TRUE(f.ports.ClosePort(u"COM5"));
    // Opening is tried again until it works, because the closed device can linger until its
    // cancelled read has come back.
    ASSERT_TRUE(Eventually([&] { return f.ports.OpenPort(u"COM5", {}) == SerialOpenResult::Opened; }));
    ASSERT_EQ(reading.wait_for(10s), std::future_status::ready);
    // Closing the port under the read ends it well before its 10 s are up.
    EXPECT_EQ(reading.get(), SerialReadResult::NoLine);
    // The read left the other script's port open.
    EXPECT_EQ(f.ports.OpenPort(u"COM5", {}), SerialOpenResult::AlreadyOpen);
    // A full read shows that the new entry still works, and not only that its name is still
    // listed.
    f.system.Send(u"COM5", "kept\r\n");
    std::u16string line;
    EXPECT_EQ(f.ports.ReadLine(u"COM5", 5000ms, {}, {}, line), SerialReadResult::LineRead);
    EXPECT_EQ(line, u"kept");
}

TEST(ScriptSerialPorts, AFailedOrStoppedWriteIsWriteFailed) {
    SerialFixture f;
    ASSERT_EQ(f.ports.OpenPort(u"COM3", {}), SerialOpenResult::Opened);
    // A completion that is not the read's changes nothing.
    f.system.PostStray(u"COM3");
    // The stray completion claims 5 bytes under the port's own key, so only its operation pointer
    // tells it from the read. Were it taken for the read, bytes from the buffer could get into the
    // line.
    f.system.Send(u"COM3", "intact\r\n");
    std::u16string intact;
    ASSERT_EQ(f.ports.ReadLine(u"COM3", 5000ms, {}, {}, intact), SerialReadResult::LineRead);
    EXPECT_EQ(intact, u"intact");
    // No second line follows, so the stray completion did not add one either.
    EXPECT_EQ(f.ports.ReadLine(u"COM3", 50ms, {}, {}, intact), SerialReadResult::NoLine);
    f.system.SetWrites(u"COM3", true, false);
    EXPECT_EQ(f.ports.WriteLine(u"COM3", u"x", {}, {}), SerialWriteResult::WriteFailed);
    f.system.SetWrites(u"COM3", false, true);
    std::stop_source stop;
    auto writing = std::async(std::launch::async, [&] { return f.ports.WriteLine(u"COM3", u"x", {}, stop.get_token()); });
    // Still waiting after 50 ms shows that the write is blocked and has not simply failed.
    EXPECT_EQ(writing.wait_for(50ms), std::future_status::timeout);
    // Reads go on while a write is out.
    f.system.Send(u"COM3", "during\r\n");
    std::u16string line;
    EXPECT_EQ(f.ports.ReadLine(u"COM3", 5000ms, {}, {}, line), SerialReadResult::LineRead);
    // The fake holds a blocked write until its stop token is set, so without this request the
    // write would not end.
    stop.request_stop();
    ASSERT_EQ(writing.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(writing.get(), SerialWriteResult::WriteFailed);
    // The port stays open after a failed write.
    EXPECT_EQ(f.ports.OpenPort(u"COM3", {}), SerialOpenResult::AlreadyOpen);
}

TEST(ScriptSerialPorts, ShutdownWaitsForCancelledReadsAndRefusesLaterCalls) {
    // The system is declared before the manager and so destroyed after it; the fake's devices use
    // the system in their destructors.
    FakeSerialPortSystem system;
    system.AddPort(u"COM3");
    system.AddPort(u"COM5");
    ControlledRunStarter runner;
    ScriptSerialPortManager ports(runner, system);
    ASSERT_EQ(ports.OpenPort(u"COM3", {}), SerialOpenResult::Opened);
    // The monitor opens a second device, so Shutdown has two reads to cancel.
    ASSERT_EQ(ports.CreateMonitor(u"m", u"COM5", {}, "x"), MonitorCreateResult::Created);
    system.HoldCancellations(true);
    // Releases the held reads from another thread after 100 ms, while Shutdown is blocking this
    // one.
    auto releasing = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(100ms);
        system.HoldCancellations(false);
    });
    ports.Shutdown();
    releasing.get();
    // Zero means that both reads came back in time and neither device had to be given up.
    EXPECT_EQ(ports.LeakedAtShutdown(), 0u);
    EXPECT_EQ(system.State(u"COM3").openDevices, 0);
    EXPECT_EQ(ports.OpenPort(u"COM3", {}), SerialOpenResult::OpenFailed);
    EXPECT_EQ(ports.CreateMonitor(u"m", u"COM5", {}, "x"), MonitorCreateResult::OpenFailed);
    EXPECT_TRUE(ports.ListMonitorNames().empty());

    // A read that never comes back keeps its device for good, after 2 s.
    FakeSerialPortSystem stuck;
    stuck.AddPort(u"COM3");
    ScriptSerialPortManager other(runner, stuck);
    ASSERT_EQ(other.OpenPort(u"COM3", {}), SerialOpenResult::Opened);
    // Nothing releases the cancellations this time, so Shutdown has to give up waiting.
    stuck.HoldCancellations(true);
    other.Shutdown();
    EXPECT_EQ(other.LeakedAtShutdown(), 1u);
    // The manager no longer deletes the kept device, so the test does. This must happen while the
    // fake system still exists, because the device's destructor locks its mutex and updates its
    // port.
    stuck.FreeKeptDevices();
}

}  // namespace
}  // namespace vn::scripting
