// The Timer builtins over a registered manager on a hand-set clock, and without any timer service.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Builtins/ContextCallRows.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Timers/FakeTimerWaiter.h"

namespace vn::scripting {
namespace {

using namespace testing;

// The rows form one script and depend on their order. Creating "t" a second time replaces it,
// while "T" is another timer, so the enumeration counts 2. The enumerated names are a snapshot:
// name 0 is still "t" after that timer is deleted, and goes only when the next enumeration finds
// none. An expected value of nullopt stands for a call that ends in an error.
TEST(TimerBuiltins, AnswerThroughTheRegisteredManager) {
    TimerFixture f;
    // Declared after the fixture, so the registration ends before the manager it points to is
    // destroyed.
    const ScopedProcessScriptServices use({&f.timers, nullptr});
    // Shared by all rows, since a name is read in a later call than the enumeration that found it.
    ExecutionContext context;
    RunContextCallRows({
        {"no delay, no interval", &Bi_TimerCreate, {T(u"t"), I(0), I(0), I(1), T(u"x")}, std::nullopt},
        {"negative delay", &Bi_TimerCreate, {T(u"t"), I(-1), I(1), I(1), T(u"x")}, std::nullopt},
        {"negative repeat", &Bi_TimerCreate, {T(u"t"), I(0), I(1), I(-1), T(u"x")}, std::nullopt},
        {"create", &Bi_TimerCreate, {T(u"t"), I(1000), I(1), I(0), T(u"x")}, B(true)},
        {"again", &Bi_TimerCreate, {T(u"t"), I(2000), I(5), I(0), T(u"y")}, B(true)},
        {"other case", &Bi_TimerCreate, {T(u"T"), I(2000), I(5), I(0), T(u"y")}, B(true)},
        {"exists", &Bi_TimerExists, {T(u"t")}, B(true)},
        {"enumerate", &Bi_TimerEnumerateAll, {}, I(2)},
        {"name 0", &Bi_TimerGetEnumeratedNameAt, {I(0)}, T(u"t")},
        {"name 1", &Bi_TimerGetEnumeratedNameAt, {I(1)}, T(u"T")},
        {"pause", &Bi_TimerPause, {T(u"t")}, B(true)},
        {"pause paused", &Bi_TimerPause, {T(u"t")}, B(true)},
        {"resume", &Bi_TimerResume, {T(u"t")}, B(true)},
        {"resume running", &Bi_TimerResume, {T(u"t")}, B(true)},
        {"delete", &Bi_TimerDelete, {T(u"t")}, B(true)},
        {"delete again", &Bi_TimerDelete, {T(u"t")}, B(false)},
        {"exists after delete", &Bi_TimerExists, {T(u"t")}, B(false)},
        {"pause unknown", &Bi_TimerPause, {T(u"t")}, B(false)},
        {"resume unknown", &Bi_TimerResume, {T(u"t")}, B(false)},
        {"name kept until the next enumeration", &Bi_TimerGetEnumeratedNameAt, {I(0)}, T(u"t")},
        {"name out of range", &Bi_TimerGetEnumeratedNameAt, {I(2)}, T(u"")},
        {"name negative", &Bi_TimerGetEnumeratedNameAt, {I(-1)}, T(u"")},
        {"delete all", &Bi_TimerDeleteAll, {}, B(true)},
        {"enumerate none", &Bi_TimerEnumerateAll, {}, I(0)},
        {"name of none", &Bi_TimerGetEnumeratedNameAt, {I(0)}, T(u"")},
        {"wrong count", &Bi_TimerDelete, {}, std::nullopt},
        {"wrong type", &Bi_TimerExists, {I(1)}, std::nullopt},
                       },
                       context);
    // The table says only that this call fails; here the message is checked too.
    EXPECT_EQ(CallBuiltin(&Bi_TimerCreate, {T(u"t"), I(0), I(0), I(1), T(u"x")}).error,
              ErrorText(base::StringId::TimerArgumentsInvalid));
}

TEST(TimerBuiltins, WithoutATimerServiceNothingIsCreated) {
    // With an interval of 1 the arguments are valid, so the false below comes from the absent
    // service and not from the argument check.
    const CallOutcome outcome = CallBuiltin(&Bi_TimerCreate, {T(u"t"), I(0), I(1), I(0), T(u"x")});
    // Separates an answer of false from an error, which has no value.
    ASSERT_TRUE(outcome.value) << outcome.error;
    EXPECT_EQ(*outcome.value, B(false));
    EXPECT_EQ(*CallBuiltin(&Bi_TimerEnumerateAll, {}).value, I(0));
}

}  // namespace
}  // namespace vn::scripting
