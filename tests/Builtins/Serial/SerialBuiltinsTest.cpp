// The Serial builtins over a registered service on ports made of memory, and without any service.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Builtins/ContextCallRows.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Serial/FakeSerialPortSystem.h"
#include "Scripting/Serial/ScriptSerialPortManager.h"
#include "Scripting/Serial/SerialTestSupport.h"

namespace vn::scripting {
namespace {

using namespace testing;

// Calls the Serial builtins' handlers directly and compares their values, error texts and printed
// lines with what a port system in memory recorded. The fixture stacks the parts: the manager
// works on the runner and the fake system, and is then registered as the process-wide serial
// service through which the builtins reach it. Each member refers to those above it, so the
// declaration order must stay: members are built downwards and destroyed upwards. The last test
// leaves the fixture out to get the answers given when no service is registered.
struct SerialBuiltinFixture {
    FakeSerialPortSystem system;
    ControlledRunStarter runner;
    ScriptSerialPortManager ports{runner, system};
    SystemLines printed;
    base::ScopedDiagnosticPrinter capture{printed};
    ScopedProcessScriptServices use{{nullptr, nullptr, &ports}};
    SerialBuiltinFixture() {
        // COM10 is added first on purpose: the enumeration must sort by number and give COM2 first
        // and COM10 last, where a plain text sort would put COM10 ahead of COM2. The names are
        // added after the manager is built, so it has to ask the system when it enumerates.
        for (const char16_t* name : {u"COM10", u"COM2", u"COM3", u"COM5"}) system.AddPort(name);
    }
};

// Builds an expected message by putting the name in place of the first %s of the localized text.
// The text must contain %s: otherwise find gives npos and replace throws std::out_of_range.
std::u16string Formatted(base::StringId id, std::u16string_view name) {
    std::u16string text(base::LoadLocalizedString(id));
    text.replace(text.find(u"%s"), 2, name);
    return text;
}

// The rows run in order on one fixture and lean on what earlier rows left: "open" is why "open
// again" fails under another letter case and why "write" needs no valid line settings of its own.
// An expected nullopt means that the call fails with an error, while B(false) or an empty text is
// an ordinary answer. An empty port name is thus an error for open, write and monitor, but a
// missing port such as COM9 is an answer, and closing an empty name is just false.
TEST(SerialBuiltins, AnswerThroughTheRegisteredService) {
    SerialBuiltinFixture f;
    ExecutionContext context;
    RunContextCallRows(
        {
            {"port before any enumeration", &Bi_SerialGetEnumeratedPortAt, {I(0)}, T(u"")},
            {"enumerate", &Bi_SerialPortEnumerateAll, {}, I(4)},
            {"first port", &Bi_SerialGetEnumeratedPortAt, {I(0)}, T(u"COM2")},
            {"last port", &Bi_SerialGetEnumeratedPortAt, {I(3)}, T(u"COM10")},
            {"index at the count", &Bi_SerialGetEnumeratedPortAt, {I(4)}, T(u"")},
            {"index -1", &Bi_SerialGetEnumeratedPortAt, {I(-1)}, T(u"")},
            {"open", &Bi_SerialOpenPort, {T(u"COM3"), I(9600), I(0), I(8), I(0), T(u"")}, B(true)},
            {"open again", &Bi_SerialOpenPort, {T(u"com3"), I(115200), I(2), I(7), I(2), T(u"\n")}, std::nullopt},
            {"open empty port", &Bi_SerialOpenPort, {T(u""), I(9600), I(0), I(8), I(0), T(u"")}, std::nullopt},
            {"open missing port", &Bi_SerialOpenPort, {T(u"COM9"), I(9600), I(0), I(8), I(0), T(u"")}, B(false)},
            {"write", &Bi_SerialWriteTextLine, {T(u"COM3"), T(u"hi"), I(1)}, B(true)},
            {"write baud 0 to an open port", &Bi_SerialWriteTextLine, {T(u"COM3"), T(u"hi"), I(0)}, std::nullopt},
            {"write baud too large", &Bi_SerialWriteTextLine, {T(u"COM3"), T(u"hi"), I(4294967296)}, std::nullopt},
            {"write empty port", &Bi_SerialWriteTextLine, {T(u""), T(u"hi"), I(9600)}, std::nullopt},
            {"write missing port", &Bi_SerialWriteTextLine, {T(u"COM9"), T(u"hi"), I(9600)}, B(false)},
            {"read times out", &Bi_SerialGetTextLine, {T(u"COM3"), I(20), I(9600)}, T(u"")},
            {"read negative time-out before the baud rate", &Bi_SerialGetTextLine, {T(u"COM3"), I(-1), I(0)}, std::nullopt},
            {"read missing port", &Bi_SerialGetTextLine, {T(u"COM9"), I(20), I(9600)}, T(u"")},
            {"close empty port", &Bi_SerialClosePort, {T(u"")}, B(false)},
            {"close", &Bi_SerialClosePort, {T(u"COM3")}, B(true)},
            {"close again", &Bi_SerialClosePort, {T(u"COM3")}, B(false)},
            {"monitor", &Bi_SerialMonitorCreate,
             {T(u"Pad"), T(u"COM5"), I(9600), I(0), I(8), I(0), T(u""), T(u"x")}, B(true)},
            {"monitor replaced", &Bi_SerialMonitorCreate,
             {T(u"pad"), T(u"com5"), I(9600), I(0), I(8), I(0), T(u""), T(u"y")}, B(true)},
            {"monitor on a monitored port", &Bi_SerialMonitorCreate,
             {T(u"Other"), T(u"COM5"), I(9600), I(0), I(8), I(0), T(u""), T(u"x")}, std::nullopt},
            {"monitor name on another port", &Bi_SerialMonitorCreate,
             {T(u"PAD"), T(u"COM2"), I(9600), I(0), I(8), I(0), T(u""), T(u"x")}, std::nullopt},
            {"monitor empty port", &Bi_SerialMonitorCreate,
             {T(u"A"), T(u""), I(9600), I(0), I(8), I(0), T(u""), T(u"x")}, std::nullopt},
            {"monitor missing port", &Bi_SerialMonitorCreate,
             {T(u""), T(u"COM9"), I(9600), I(0), I(8), I(0), T(u""), T(u"x")}, B(false)},
            {"read a monitored port", &Bi_SerialGetTextLine, {T(u"COM5"), I(20), I(9600)}, std::nullopt},
            {"count", &Bi_SerialMonitorGetCount, {}, I(1)},
            {"monitor name", &Bi_SerialMonitorGetEnumeratedNameAt, {I(0)}, T(u"pad")},
            {"monitor name out of range", &Bi_SerialMonitorGetEnumeratedNameAt, {I(1)}, T(u"")},
            {"delete unknown", &Bi_SerialMonitorDelete, {T(u"nobody")}, B(false)},
            {"delete", &Bi_SerialMonitorDelete, {T(u"PAD")}, B(true)},
            {"delete all of none", &Bi_SerialMonitorDeleteAll, {}, B(true)},
            {"count none", &Bi_SerialMonitorGetCount, {}, I(0)},
            {"name kept from the last count", &Bi_SerialMonitorGetEnumeratedNameAt, {I(0)}, T(u"")},
            {"wrong count", &Bi_SerialClosePort, {}, std::nullopt},
            {"wrong type", &Bi_SerialGetTextLine, {T(u"COM3"), T(u"1"), I(9600)}, std::nullopt},
        },
        context);
    // The comparison covers the whole output, in order. Write and read on the missing COM9 also
    // fail, but they print nothing; only opening a port and creating a monitor report it.
    EXPECT_EQ(f.printed.Lines(),
              (std::vector<std::u16string>{Formatted(base::StringId::SerialOpenPortFailed, u"COM9"),
                                           Formatted(base::StringId::SerialMonitorOpenPortFailed, u"COM9")}));
    // The refused writes left no bytes behind. The line ends in CR LF because the first open gave
    // an empty terminator, and the refused second open, which asked for a bare LF, changed
    // nothing.
    EXPECT_EQ(f.system.State(u"COM3").written, "hi\r\n");
}

// Port and monitor names match without regard to case, but a message repeats the spelling of the
// failing call: COM3 is opened here as coM3, and the monitor row that asks for COM3 is told about
// COM3.
TEST(SerialBuiltins, FailuresNameWhatTheScriptWrote) {
    SerialBuiltinFixture f;
    const std::vector<Value> open = {T(u"coM3"), I(9600), I(0), I(8), I(0), T(u"")};
    ASSERT_EQ(*CallBuiltin(&Bi_SerialOpenPort, open).value, B(true));
    // Several rows break more than one rule, to fix the order of the checks in a read: port name,
    // then time-out, then baud rate. An empty port with time-out -1 and baud rate 0 reports the
    // port; with the port x the time-out is reported; with time-out 0 the baud rate is left.
    const struct {
        const char* name;
        BuiltinHandler handler;
        std::vector<Value> args;
        std::u16string error;
    } kRows[] = {
        {"already open", &Bi_SerialOpenPort, open, Formatted(base::StringId::SerialPortAlreadyOpen, u"coM3")},
        {"empty port", &Bi_SerialGetTextLine, {T(u""), I(-1), I(0)}, base::LoadLocalizedString(base::StringId::SerialPortEmpty)},
        {"negative time-out", &Bi_SerialGetTextLine, {T(u"x"), I(-1), I(0)},
         base::LoadLocalizedString(base::StringId::SerialTimeoutNegative)},
        {"baud rate", &Bi_SerialGetTextLine, {T(u"x"), I(0), I(0)},
         base::LoadLocalizedString(base::StringId::SerialBaudRateInvalid)},
        {"port open for scripts", &Bi_SerialMonitorCreate,
         {T(u"m"), T(u"COM3"), I(9600), I(0), I(8), I(0), T(u""), T(u"x")},
         Formatted(base::StringId::SerialPortOpenUnderOtherName, u"COM3")},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const CallOutcome outcome = CallBuiltin(row.handler, row.args);
        EXPECT_FALSE(outcome.value);
        // Errors come back in UTF-8, so the UTF-16 expectation is converted before comparing.
        EXPECT_EQ(outcome.error, base::Utf16ToUtf8(row.error));
    }
    // This monitor sets up the next two checks: it holds COM5 and the name Pad.
    ASSERT_EQ(*CallBuiltin(&Bi_SerialMonitorCreate, {T(u"Pad"), T(u"COM5"), I(9600), I(0), I(8), I(0), T(u""), T(u"x")}).value,
              B(true));
    // Time-out 0 and baud rate 9600 pass the argument checks, so the refusal can only come from
    // the monitor that holds the port.
    EXPECT_EQ(CallBuiltin(&Bi_SerialGetTextLine, {T(u"com5"), I(0), I(9600)}).error,
              base::Utf16ToUtf8(Formatted(base::StringId::SerialPortHeldByMonitor, u"com5")));
    // COM2 is free, which leaves the name, equal to Pad but for its case, as the reason.
    EXPECT_EQ(CallBuiltin(&Bi_SerialMonitorCreate, {T(u"pAD"), T(u"COM2"), I(9600), I(0), I(8), I(0), T(u""), T(u"x")}).error,
              base::Utf16ToUtf8(Formatted(base::StringId::SerialMonitorNameInUse, u"pAD")));
    // A long name is cut to 511 characters.
    const std::u16string longName(2000, u'n');
    ASSERT_EQ(*CallBuiltin(&Bi_SerialMonitorCreate, {T(longName), T(u"COM10"), I(9600), I(0), I(8), I(0), T(u""), T(u"x")})
                   .value,
              B(true));
    // Using the same name on a free port fails with a message that contains the name. The size is
    // that of the whole message, counted in UTF-16 units after converting back.
    EXPECT_EQ(base::Utf8ToUtf16(CallBuiltin(&Bi_SerialMonitorCreate,
                                            {T(longName), T(u"COM2"), I(9600), I(0), I(8), I(0), T(u""), T(u"x")})
                                    .error)
                  .size(),
              511u);
}

// Parity, data bits and stop bits keep their low 8 bits: 258 is 256 + 2 and gives 2, 264 is 256 +
// 8 and gives 8, and 256 gives 0. The baud rate keeps its low 32 bits.
TEST(SerialBuiltins, SettingsTakeTheLowBitsOfTheirArguments) {
    SerialBuiltinFixture f;
    EXPECT_EQ(*CallBuiltin(&Bi_SerialOpenPort, {T(u"COM2"), I(115200), I(258), I(264), I(256), T(u";")}).value, B(true));
    const FakePortState opened = f.system.State(u"COM2");
    // Stops the test here if nothing was opened, since the lines below index the first entry.
    ASSERT_EQ(opened.opens.size(), 1u);
    EXPECT_EQ(opened.opens[0].baudRate, 115200u);
    EXPECT_EQ(opened.opens[0].parity, 2);
    EXPECT_EQ(opened.opens[0].dataBits, 8);
    EXPECT_EQ(opened.opens[0].stopBits, 0);
    EXPECT_EQ(opened.opens[0].terminator, u";");
    // 4294967296 is 2^32, so its low 32 bits are 0. Open passes that on and answers false when the
    // port refuses it, whereas a write given the same number fails with an error before it gets
    // that far.
    EXPECT_EQ(*CallBuiltin(&Bi_SerialOpenPort, {T(u"COM3"), I(4294967296), I(0), I(8), I(0), T(u"")}).value, B(false));
    ASSERT_EQ(f.system.State(u"COM3").attempts.size(), 1u);
    // A refused open is still recorded among the attempts, with the settings as the port system
    // received them.
    EXPECT_EQ(f.system.State(u"COM3").attempts[0].baudRate, 0u);
    EXPECT_EQ(f.system.State(u"COM3").attempts[0].terminator, u"\r\n");
    // A write or read that opens the port itself: the baud rate asked, 8N1, CR LF.
    EXPECT_EQ(*CallBuiltin(&Bi_SerialWriteTextLine, {T(u"COM5"), T(u"x"), I(4294967295)}).value, B(true));
    const SerialPortSettings written = f.system.State(u"COM5").opens.at(0);
    // 2^32 - 1 is the largest baud rate a write accepts, and it arrives unchanged.
    EXPECT_EQ(written.baudRate, 4294967295u);
    EXPECT_EQ(written.dataBits, 8);
    EXPECT_EQ(f.system.State(u"COM5").written, "x\r\n");
}

// With no service registered, each builtin called here gives its empty answer, 0, false or an
// empty text, and none fails with an error.
TEST(SerialBuiltins, WithoutASerialServiceNothingOpens) {
    SystemLines printed;
    base::ScopedDiagnosticPrinter capture(printed);
    EXPECT_EQ(*CallBuiltin(&Bi_SerialPortEnumerateAll, {}).value, I(0));
    EXPECT_EQ(*CallBuiltin(&Bi_SerialOpenPort, {T(u"COM1"), I(9600), I(0), I(8), I(0), T(u"")}).value, B(false));
    EXPECT_EQ(*CallBuiltin(&Bi_SerialWriteTextLine, {T(u"COM1"), T(u"x"), I(9600)}).value, B(false));
    EXPECT_EQ(*CallBuiltin(&Bi_SerialGetTextLine, {T(u"COM1"), I(0), I(9600)}).value, T(u""));
    EXPECT_EQ(*CallBuiltin(&Bi_SerialMonitorGetCount, {}).value, I(0));
    // Open, write and read all name COM1 in vain, yet the five calls together print a single line.
    EXPECT_EQ(printed.Lines().size(), 1u);
}

}  // namespace
}  // namespace vn::scripting
