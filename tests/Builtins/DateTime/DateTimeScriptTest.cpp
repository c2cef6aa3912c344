// The DateTime builtins end to end from script text: natively (and in every Windows run) against the
// stand-in clock with New York's rules, and under Wine with TZ=America/New_York against the system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Base/Text/Utf.h"
#include "Builtins/DateTime/StandInClock.h"
#include "Builtins/ScriptRunSupport.h"
#include "Builtins/String/Culture.h"

namespace vn::scripting {
namespace {


void ExpectEveryAnswer() {
    const std::string source = testing::ReadScriptBeside(__FILE__, "datetime_builtins.vns");
    ASSERT_FALSE(source.empty());
    const ExecutionResult result = testing::RunScript(source);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(base::Utf16ToUtf8(ValueToText(result.result)), "all 4 DateTime builtins answered");
}

TEST(DateTimeScript, EveryDateTimeBuiltinAnswersFromAScript) {
    const StandInClock clock(StandInZone::Eastern);
    const ScopedClockOverride use(clock);
    const ScopedCultureOverride english(PresetCulture::EnglishUnitedStates());
    ExpectEveryAnswer();
}

#ifdef _WIN32
TEST(DateTimeScript, NewYorkOnTheSystemClock) {
    const char* zone = std::getenv("TZ");
    if (!zone || std::string(zone) != "America/New_York") GTEST_SKIP() << "runs in the New York entry only";
    ExpectEveryAnswer();
}
#endif

}  // namespace
}  // namespace vn::scripting
