// The waits, time queries, printing and context builtins of a dry run, on a small world with a clock
// pinned at a known instant in a fixed zone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Builtins/DateTime/StandInClock.h"
#include "Sandbox/SandboxBuiltins.h"
#include "Sandbox/SandboxCourse.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Sandbox/SimulatedDesktop.h"

namespace vn::sandbox {
namespace {

using scripting::BuiltinResult;
using scripting::ExecutionContext;
using scripting::Value;

// 2026-03-14T15:09:26Z.
constexpr std::uint64_t kPinnedNow = 134179745660000000ull;

std::string Text(base::StringId id) { return base::Utf16ToUtf8(base::LoadLocalizedString(id)); }

SandboxWindowSpec Window(std::int32_t id, std::u16string title) {
    SandboxWindowSpec window;
    window.id = id;
    window.title = std::move(title);
    window.width = 400;
    window.height = 300;
    return window;
}

// Notepad is added first, so it is Windows()[0] and Calculator is Windows()[1]; the tests change
// windows by these indexes. The simulated clock starts at 0 and is separate from clock_, which
// stands in for the wall clock.
class SandboxContextBuiltins : public ::testing::Test {
protected:
    SandboxContextBuiltins() {
        clock_.SetNow(kPinnedNow);
        EXPECT_TRUE(world_.AddWindow(Window(7, u"Untitled - Notepad")));
        EXPECT_TRUE(world_.AddWindow(Window(9, u"Calculator")));
        context_.sandboxWorld = &world_;
    }

    // Returns the whole result, failed or not, so a test must check ok itself where a failure
    // matters.
    BuiltinResult Call(scripting::BuiltinHandler handler, std::vector<Value> args = {}) { return handler(args, context_); }

    // Must stay ahead of pinned_, which is built from it: members are constructed in declaration
    // order and destroyed in reverse, so the override ends before the clock does.
    scripting::StandInClock clock_{scripting::StandInZone::PlusFiveThirty};
    scripting::ScopedClockOverride pinned_{clock_};
    SimulatedDesktop world_;
    ExecutionContext context_;
};

TEST_F(SandboxContextBuiltins, WaitsMoveTheClockAtOnceWithinItsLimits) {
    ASSERT_TRUE(Call(&Sb_UtilityWait, {Value::Integer(1500)}).ok);
    EXPECT_EQ(Call(&Sb_UtilityGetTickCount).value.AsInteger(), 1500);
    ASSERT_EQ(world_.Effects().size(), 1u);
    EXPECT_EQ(world_.Effects()[0].kind, SandboxEffectKind::Wait);
    EXPECT_EQ(world_.Effects()[0].x, 1500);
    // A wait is stamped with the clock after it, 1500, and not with the moment it began.
    EXPECT_EQ(world_.Effects()[0].time, 1500);

    for (const std::int64_t nothing : {0, -10}) EXPECT_TRUE(Call(&Sb_UtilityWait, {Value::Integer(nothing)}).ok);
    EXPECT_EQ(world_.Effects().size(), 1u) << "no wait, no record";
    ASSERT_TRUE(Call(&Sb_UtilityWait, {Value::Integer(100000)}).ok);
    // 1500 + 60000 = 61500: the request for 100000 is cut and does not fail.
    EXPECT_EQ(world_.ClockMs(), 61500) << "one wait is at most a minute";
}

TEST_F(SandboxContextBuiltins, TheTenthMinuteIsTheLastAndEverythingAfterItFails) {
    // Ten full minutes land exactly on 600000, which is still allowed; only going past it fails.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(Call(&Sb_UtilityWait, {Value::Integer(60000)}).ok) << i;
    EXPECT_EQ(world_.ClockMs(), 600000);
    const BuiltinResult eleventh = Call(&Sb_UtilityWait, {Value::Integer(1)});
    EXPECT_FALSE(eleventh.ok);
    EXPECT_EQ(eleventh.error, Text(base::StringId::RunStepLimitExceeded));
    EXPECT_EQ(world_.ClockMs(), 600000);
    // The refused wait also stopped the world, so even a query that has nothing to do with time
    // fails from here on.
    EXPECT_FALSE(Call(&Sb_EngineGetVersion).ok) << "any simulated builtin after the stop";
}

TEST_F(SandboxContextBuiltins, WaitingForAWindowMatchesTitlesIgnoringCaseAndWaitsWhenNoneMatches) {
    // The title is matched as a regular expression: "^CALC" finds "Calculator" by its beginning,
    // whatever the case.
    const BuiltinResult found = Call(&Sb_WindowWaitFor, {Value::Text(u"^CALC"), Value::Integer(5000)});
    ASSERT_TRUE(found.ok);
    EXPECT_EQ(WindowIdOf(found.value), 9);
    EXPECT_EQ(world_.ClockMs(), 0) << "found at once";

    world_.Windows()[1].state = WindowState::Minimized;
    EXPECT_EQ(WindowIdOf(Call(&Sb_WindowWaitFor, {Value::Text(u"calculator"), Value::Integer(5000)}).value), 9)
        << "minimized windows count";
    world_.Windows()[1].hidden = true;
    // Running out of time is no failure: the call succeeds with window id 0, after moving the
    // clock by the whole 2500.
    const BuiltinResult hidden = Call(&Sb_WindowWaitFor, {Value::Text(u"calculator"), Value::Integer(2500)});
    ASSERT_TRUE(hidden.ok);
    EXPECT_EQ(WindowIdOf(hidden.value), 0);
    EXPECT_EQ(world_.ClockMs(), 2500) << "a hidden window is passed over and the time-out waited";

    // The pattern is checked before any waiting and, unlike a time-out, a bad one fails the call.
    const BuiltinResult bad = Call(&Sb_WindowWaitFor, {Value::Text(u"("), Value::Integer(5000)});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, Text(base::StringId::WindowWaitRegexInvalid));
    EXPECT_EQ(world_.ClockMs(), 2500) << "no wait after a bad pattern";
}

TEST_F(SandboxContextBuiltins, AWindowThatIsGoneHasClosedAndALiveOneNeverCloses) {
    world_.Windows()[0].closed = true;
    const struct {
        Value window;
        bool closed;
        std::int32_t clock;
    } kRows[] = {
        {WindowValue(7), true, 0},                                                    // closed by the script earlier
        {Value::Window(static_cast<scripting::WindowHandle>(0x100000009ull)), true, 0},  // 2^32 + 9 names none
        {WindowValue(9), false, 2000},
    };
    // The rows share one clock: the first two answer at once and leave it at 0, the third waits
    // its full 2000. The low 32 bits of the second handle are 9, the live Calculator, so a handle
    // cut to 32 bits would wrongly find a window and answer false.
    for (const auto& row : kRows) {
        const BuiltinResult result = Call(&Sb_WindowWaitClose, {row.window, Value::Integer(2000)});
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.value.AsBool(), row.closed);
        EXPECT_EQ(world_.ClockMs(), row.clock);
    }
}

TEST_F(SandboxContextBuiltins, NowIsReadOnceAndMovesWithTheSimulatedClock) {
    const BuiltinResult first = Call(&Sb_DateTimeGetNow);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.value.AsText(), u"2026-03-14T20:39:26+05:30");
    // The step is one hour in 100-nanosecond units, large enough to show in the text if the wall
    // clock were read again.
    clock_.SetNow(kPinnedNow + 36000000000ull);  // the wall clock moves; the run's now does not
    EXPECT_EQ(Call(&Sb_DateTimeGetNow).value.AsText(), first.value.AsText());
    ASSERT_TRUE(Call(&Sb_UtilityWait, {Value::Integer(60000)}).ok);
    // The base read by the first call plus 60000 ms of simulated waiting: 20:39:26 becomes
    // 20:40:26.
    EXPECT_EQ(Call(&Sb_DateTimeGetNow).value.AsText(), u"2026-03-14T20:40:26+05:30");
}

TEST_F(SandboxContextBuiltins, PrintingLogsTheFirstUnitsAndTheContextAnswersFromTheRequest) {
    // Overlong text is cut for the log and the call still succeeds.
    ASSERT_TRUE(Call(&Sb_UtilityPrint, {Value::Text(std::u16string(10000, u'p'))}).ok);
    ASSERT_EQ(world_.Effects().size(), 1u);
    EXPECT_EQ(world_.Effects()[0].kind, SandboxEffectKind::Print);
    EXPECT_EQ(world_.Effects()[0].text, std::u16string(kMaxEffectText, u'p'));

    EXPECT_EQ(WindowIdOf(Call(&Sb_ContextGetWindow).value), 0) << "no context window";
    context_.trigger.kind = config::TriggerKind::Gesture;
    // The trigger's handle field carries the simulated window's id, 7, cast to a pointer type; it
    // is no handle of a real window.
    context_.trigger.gesture_window = reinterpret_cast<config::WindowHandle>(std::uintptr_t{7});
    EXPECT_EQ(WindowIdOf(Call(&Sb_ContextGetWindow).value), 7);
    EXPECT_EQ(WindowIdOf(Call(&Sb_ContextGetControl).value), 7);
    // The trigger still names 7, but the id is checked against the world at each call, so a closed
    // window answers as none.
    world_.Windows()[0].closed = true;
    EXPECT_EQ(WindowIdOf(Call(&Sb_ContextGetWindow).value), 0) << "closed since";
    EXPECT_EQ(Call(&Sb_ContextGetActionName).value.AsText(), u"");
    EXPECT_EQ(Call(&Sb_EngineGetVersion).value.AsText(), u"1.13.0");
}

}  // namespace
}  // namespace vn::sandbox
