// The System builtins over a recording stand-in for the power actions (a real one must never run in a
// test), and the rules that turn the platform's raw facts into answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins/String/BuiltinCallSupport.h"
#include "Builtins/System/KeepAwakeControl.h"
#include "Builtins/System/SystemFacts.h"
#include "Builtins/System/SystemPower.h"

namespace vn::scripting {
namespace {

using namespace testing;

// Keeps the actions in the order they arrive, so a test can compare the whole sequence and notice
// a call that is extra, absent or out of place. Nothing here touches the machine.
class RecordingPower final : public ISystemPower {
public:
    // Empty stands for a query that gave no answer, which is not the same as an answer with every
    // capability false.
    std::optional<PowerCapabilities> capabilities;
    bool privilegeGranted = true;
    std::optional<bool> screenSaverActive;
    std::vector<std::string> calls;

    bool EnableShutdownPrivilege() override {
        calls.push_back("privilege");
        return privilegeGranted;
    }
    std::optional<PowerCapabilities> QueryCapabilities() override {
        calls.push_back("capabilities");
        return capabilities;
    }
    // Suspending always succeeds here, so a sleep or hibernate that answers false was stopped by
    // an earlier step.
    bool Suspend(bool hibernate) override {
        calls.push_back(hibernate ? "hibernate" : "sleep");
        return true;
    }
    bool ExitSession(std::uint32_t flags, std::uint32_t reason) override {
        calls.push_back("exit " + std::to_string(flags) + " " + std::to_string(reason));
        return true;
    }
    bool LockWorkStation() override {
        calls.push_back("lock");
        return true;
    }
    // This question is not logged, which is why a row with screen savers off expects an empty call
    // list.
    std::optional<bool> ScreenSaverActive() override { return screenSaverActive; }
    bool SendSystemCommand(std::uintptr_t command, std::intptr_t parameter) override {
        calls.push_back("command " + std::to_string(command) + " " + std::to_string(parameter));
        return true;
    }
};

// The rows fix the order of steps as well as the results. Sleep and hibernate ask for capabilities
// first and for the privilege second, and stop at the first refusal. Restart goes on even when the
// privilege is refused. A screen saver is held back only by a definite false; an unanswered
// question lets it start.
TEST(SystemBuiltins, PowerActionsMakeTheDocumentedCalls) {
    const std::string planned = std::to_string(kShutdownReasonPlanned);
    // The exit flags add up from single bits: a plain restart is 18 = 16 + 2 and a forced one 6 =
    // 4 + 2, so forcing swaps 16 for 4. A plain sign-out is 16 alone, and a forced shutdown is 13
    // = 8 + 4 + 1. For capabilities, sleep goes ahead on {true, false, false}, while hibernate
    // goes ahead on {false, true, true} and is refused on {true, true, false}.
    const struct {
        const char* name;
        BuiltinHandler handler;
        std::vector<Value> args;
        std::optional<PowerCapabilities> capabilities;
        bool privilege;
        std::optional<bool> screenSaver;
        Value expected;
        std::vector<std::string> calls;
    } kRows[] = {
        {"restart asks hung programs only", &Bi_SystemRestart, {B(false)}, {}, true, {}, B(true),
         {"privilege", "exit 18 " + planned}},
        {"forced restart", &Bi_SystemRestart, {B(true)}, {}, true, {}, B(true), {"privilege", "exit 6 " + planned}},
        {"restart without the privilege still asks", &Bi_SystemRestart, {B(false)}, {}, false, {}, B(true),
         {"privilege", "exit 18 " + planned}},
        {"shut down powers off", &Bi_SystemShutDown, {B(true)}, {}, true, {}, B(true), {"privilege", "exit 13 " + planned}},
        {"sign-out takes no privilege", &Bi_SystemSignOut, {B(false)}, {}, true, {}, B(true), {"exit 16 " + planned}},
        {"sleep without S1-S3", &Bi_SystemSleep, {}, PowerCapabilities{false, true, true}, true, {}, B(false),
         {"capabilities"}},
        {"sleep", &Bi_SystemSleep, {}, PowerCapabilities{true, false, false}, true, {}, B(true),
         {"capabilities", "privilege", "sleep"}},
        {"sleep without the privilege", &Bi_SystemSleep, {}, PowerCapabilities{true, false, false}, false, {}, B(false),
         {"capabilities", "privilege"}},
        {"no capabilities", &Bi_SystemSleep, {}, std::nullopt, true, {}, B(false), {"capabilities"}},
        {"hibernate without a file", &Bi_SystemHibernate, {}, PowerCapabilities{true, true, false}, true, {}, B(false),
         {"capabilities"}},
        {"hibernate", &Bi_SystemHibernate, {}, PowerCapabilities{false, true, true}, true, {}, B(true),
         {"capabilities", "privilege", "hibernate"}},
        {"lock", &Bi_SystemLock, {}, {}, true, {}, B(true), {"lock"}},
        {"monitor off", &Bi_SystemMonitorOff, {}, {}, true, {}, B(true), {"command 61808 2"}},
        {"screen savers off", &Bi_SystemStartScreenSaver, {}, {}, true, false, B(false), {}},
        {"screen savers on", &Bi_SystemStartScreenSaver, {}, {}, true, true, B(true), {"command 61760 0"}},
        {"screen saver question failed", &Bi_SystemStartScreenSaver, {}, {}, true, std::nullopt, B(true),
         {"command 61760 0"}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // A new recorder for each row starts with an empty call list. It is declared before the
        // scope that refers to it, so it outlives that scope.
        RecordingPower power;
        power.capabilities = row.capabilities;
        power.privilegeGranted = row.privilege;
        power.screenSaverActive = row.screenSaver;
        ScopedSystemPower scope(power);
        const CallOutcome outcome = CallBuiltin(row.handler, row.args);
        // Reading an empty optional would be undefined, so a call that ended in an error stops the
        // test here and prints the error text.
        ASSERT_TRUE(outcome.value) << outcome.error;
        EXPECT_EQ(*outcome.value, row.expected);
        EXPECT_EQ(power.calls, row.calls);
    }
}

TEST(SystemBuiltins, CheckTheirArgumentsFirst) {
    RecordingPower power;
    ScopedSystemPower scope(power);
    EXPECT_EQ(CallBuiltin(&Bi_SystemRestart, {I(1)}).error, "argument 1 has the wrong type");
    EXPECT_EQ(CallBuiltin(&Bi_SystemKeepAwake, {T(u"yes")}).error, "argument 1 has the wrong type");
    EXPECT_EQ(CallBuiltin(&Bi_SystemSleep, {B(true)}).error, "argument count: expected 0, got 1");
    // No call was recorded, not even a capability query, so the arguments are refused before the
    // power interface is used.
    EXPECT_TRUE(power.calls.empty());
}

// The tick count has 32 bits and starts again at 0, so the difference has to be taken modulo 2^32.
// From 0xFFFFFF00 to 0x00000100 there are 0x100 ticks up to the wrap and 0x100 after it, which
// gives 0x200 and not a negative number.
TEST(SystemFacts, IdleTimeSurvivesTheTickCountWrapping) {
    const struct {
        std::uint32_t lastInput;
        std::uint32_t now;
        std::int64_t expected;
    } kRows[] = {
        {1000, 1500, 500},
        {0xFFFF'FF00, 0x0000'0100, 0x200},
        {0xFFFF'FFFF, 0, 1},
        {42, 42, 0},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.lastInput);
        EXPECT_EQ(IdleMillisecondsBetween(row.lastInput, row.now), row.expected);
    }
}

// Only a first value of 0 counts as running on battery; 1 and 255 do not, and neither does an
// absent reading. A percentage of 255 is turned into -1. The two answers are independent: the last
// row is on battery with an unknown percentage.
TEST(SystemFacts, BatteryAnswers) {
    const struct {
        const char* name;
        std::optional<PowerStatusReading> status;
        bool onBattery;
        std::int64_t percent;
    } kRows[] = {
        {"no reading", std::nullopt, false, -1},
        {"desktop", PowerStatusReading{1, 128, 255}, false, -1},
        {"unknown", PowerStatusReading{255, 255, 255}, false, -1},
        {"laptop on battery", PowerStatusReading{0, 0, 57}, true, 57},
        {"laptop charging", PowerStatusReading{1, 8, 100}, false, 100},
        {"percent not reported", PowerStatusReading{0, 2, 255}, true, -1},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsOnBattery(row.status), row.onBattery);
        EXPECT_EQ(BatteryPercent(row.status), row.percent);
    }
}

TEST(SystemBuiltins, KeepAwakeWithoutTheShellIsRefused) {
    // The control is a process-wide pointer, so it is cleared here instead of relying on what ran
    // before. Asking to stay awake is then refused, while asking to stop still answers true.
    SetKeepAwakeControl(nullptr);
    EXPECT_EQ(CallBuiltin(&Bi_SystemKeepAwake, {B(true)}).value, B(false));
    EXPECT_EQ(CallBuiltin(&Bi_SystemKeepAwake, {B(false)}).value, B(true));
    EXPECT_EQ(CallBuiltin(&Bi_SystemIsKeptAwake, {}).value, B(false));
}

}  // namespace
}  // namespace vn::scripting
