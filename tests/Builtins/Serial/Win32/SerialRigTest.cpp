// The serial port service and builtins on a real COM port: COM7 is one end of a socat pseudo-terminal
// pair and COM8, which these tests open themselves, plays the device at the other end. The cases run
// only under scripts/serial-rig.sh, which makes the pair and can pull its plug.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "Base/Text/PrintfFormat.h"
#include "Base/Win32/UniqueHandle.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Serial/NaturalPortOrder.h"
#include "Scripting/Serial/ScriptSerialPortManager.h"
#include "Scripting/Serial/SerialTestSupport.h"
#include "Support/Eventually.h"
#include "Support/Win32/SerialRig.h"

namespace vn::scripting {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using vn::testing::AskRig;
using vn::testing::Eventually;
using vn::testing::PeerPort;
using vn::testing::RigFolder;

class SerialRig : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RigFolder()) GTEST_SKIP() << "runs under scripts/serial-rig.sh";
    }
    ControlledRunStarter runner;
    std::unique_ptr<ISerialPortSystem> system = CreateSerialPortSystem();
    ScriptSerialPortManager ports{runner, *system};
};

TEST_F(SerialRig, ListsTheRegisteredPortsInOrder) {
    // Wine has no GetCommPorts: the list comes from SERIALCOMM (COM1 for /dev/ttyS0, and the rig's two).
    const std::vector<std::u16string> names = ports.EnumeratePorts();
    const auto com7 = std::find(names.begin(), names.end(), u"COM7");
    ASSERT_NE(com7, names.end());
    ASSERT_NE(com7 + 1, names.end());
    EXPECT_EQ(com7[1], u"COM8");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const auto& a, const auto& b) { return NaturalPortLess(a, b); }));
}

TEST_F(SerialRig, RoundTripsLinesAndSeesNothingSentBeforeTheOpen) {
    PeerPort peer;
    ASSERT_TRUE(peer.Open());
    ASSERT_TRUE(peer.Send("stale\r\n"));
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(ports.OpenPort(u"com7", {}), SerialOpenResult::Opened);
    // A line in two writes is one line.
    ASSERT_TRUE(peer.Send("fre"));
    std::this_thread::sleep_for(150ms);
    ASSERT_TRUE(peer.Send("sh\r\nnext\r\n"));
    std::u16string line;
    ASSERT_EQ(ports.ReadLine(u"COM7", 5000ms, {}, {}, line), SerialReadResult::LineRead);
    EXPECT_EQ(line, u"fresh");
    ASSERT_EQ(ports.ReadLine(u"COM7", 5000ms, {}, {}, line), SerialReadResult::LineRead);
    EXPECT_EQ(line, u"next");
    EXPECT_EQ(ports.WriteLine(u"COM7", u"pong", {}, {}), SerialWriteResult::Written);
    EXPECT_NE(peer.Receive("pong\r\n").find("pong\r\n"), std::string::npos);
    EXPECT_TRUE(ports.ClosePort(u"COM7"));
    // A port not open is opened for one write, and closed again.
    peer.Drop();
    EXPECT_TRUE(Eventually([&] { return ports.WriteLine(u"COM7", u"once", {}, {}) == SerialWriteResult::Written; }));
    EXPECT_NE(peer.Receive("once\r\n").find("once\r\n"), std::string::npos);
}

TEST_F(SerialRig, WritesAmidIncomingLinesLeaveEveryLineIntact) {
    PeerPort peer;
    ASSERT_TRUE(peer.Open());
    ASSERT_EQ(ports.OpenPort(u"COM7", {}), SerialOpenResult::Opened);
    constexpr int kLines = 40;
    auto writing = std::async(std::launch::async, [&] {
        int written = 0;
        for (int i = 0; i < kLines; ++i)
            if (ports.WriteLine(u"COM7", u"out" + std::u16string(1, char16_t(u'A' + i % 26)), {}, {}) ==
                SerialWriteResult::Written)
                ++written;
        return written;
    });
    for (int i = 0; i < kLines; ++i) ASSERT_TRUE(peer.Send("in" + std::to_string(i) + "\r\n"));
    for (int i = 0; i < kLines; ++i) {
        std::u16string line;
        ASSERT_EQ(ports.ReadLine(u"COM7", 5000ms, {}, {}, line), SerialReadResult::LineRead) << i;
        EXPECT_EQ(line, u"in" + std::u16string(base::Utf8ToUtf16(std::to_string(i))));
    }
    EXPECT_EQ(writing.get(), kLines);
    EXPECT_NE(peer.Receive("outN\r\n").find("outN\r\n"), std::string::npos);
}

TEST_F(SerialRig, RefusedSettingsAndUnreadWritesAreAnswers) {
    ScopedProcessScriptServices use{{nullptr, nullptr, &ports}};
    SystemLines printed;
    const base::ScopedDiagnosticPrinter capture(printed);
    const CallOutcome opened = CallBuiltin(&Bi_SerialOpenPort, {T(u"COM7"), I(9600), I(0), I(9), I(0), T(u"")});
    ASSERT_TRUE(opened.value) << opened.error;
    EXPECT_EQ(*opened.value, B(false));
    ASSERT_EQ(printed.Lines().size(), 1u);
    EXPECT_EQ(printed.Lines()[0],
              *base::FormatPrintfText(base::LoadLocalizedString(base::StringId::SerialOpenPortFailed), {u"COM7"}));
    // Nobody reads COM8: a write larger than the line's buffers waits (its time-out grows with its
    // length) until the run is stopped, and then ends as failed.
    ASSERT_EQ(ports.OpenPort(u"COM7", {}), SerialOpenResult::Opened);
    const std::u16string big(400'000, u'x');
    std::stop_source stop;
    auto writing = std::async(std::launch::async, [&] { return ports.WriteLine(u"COM7", big, {}, stop.get_token()); });
    EXPECT_EQ(writing.wait_for(1500ms), std::future_status::timeout);
    stop.request_stop();
    ASSERT_EQ(writing.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(writing.get(), SerialWriteResult::WriteFailed);
    // The stopped write left part of its bytes on the line. A device reads them, as the peer does here up to
    // a last line written behind them: the rig's relay carries one direction at a time while the other end
    // stays full, so unread bytes would hold up the line sent next, in this case or the next one.
    PeerPort peer;
    ASSERT_TRUE(peer.Open());
    auto marking = std::async(std::launch::async, [&] { return ports.WriteLine(u"COM7", u"end", {}, {}); });
    EXPECT_NE(peer.Receive("end\r\n", 20s).find("end\r\n"), std::string::npos);
    ASSERT_EQ(marking.get(), SerialWriteResult::Written);
    // The port is still there for the next line.
    ASSERT_TRUE(peer.Send("after\r\n"));
    std::u16string line;
    EXPECT_EQ(ports.ReadLine(u"COM7", 5000ms, {}, {}, line), SerialReadResult::LineRead);
    EXPECT_EQ(line, u"after");
}

TEST_F(SerialRig, APulledPlugEndsTheMonitorWithError109) {
    SystemLines printed;
    const base::ScopedDiagnosticPrinter capture(printed);
    ASSERT_EQ(ports.CreateMonitor(u"Pad", u"COM7", {}, "x"), MonitorCreateResult::Created);
    {
        PeerPort peer;
        ASSERT_TRUE(peer.Open());
        ASSERT_TRUE(peer.Send("hello\r\n"));
        ASSERT_TRUE(Eventually([&] { return runner.StartedCount() == 1; }));
    }
    EXPECT_EQ(runner.Started()[0].trigger.serial_line, u"hello");
    ASSERT_TRUE(AskRig(L"stop-request", L"stopped"));
    EXPECT_TRUE(Eventually([&] { return ports.ListMonitorNames().empty(); }));
    ASSERT_TRUE(Eventually([&] { return printed.Lines().size() == 1; }));
    EXPECT_EQ(printed.Lines()[0],
              u"Serial monitor Pad ended: port COM7 stopped responding (device unplugged or reset), error 109.");
    ASSERT_TRUE(AskRig(L"start-request", L"started"));
}

}  // namespace
}  // namespace vn::scripting
