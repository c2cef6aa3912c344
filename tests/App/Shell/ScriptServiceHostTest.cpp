// The input side's script services: registered for the builtins while the stand-in lives, emptied by
// the recovery, and refused once torn down.
#include <gtest/gtest.h>

#include "App/Shell/InputStandIn.h"
#include "Scripting/Services/ScriptServices.h"

namespace vn::app {
namespace {

TEST(ScriptServiceHost, ServesTheBuiltinsUntilTeardown) {
    {
        InputStandIn input([] {});
        scripting::IScriptTimerService& timers = scripting::ProcessScriptTimers();
        ASSERT_TRUE(timers.Create(u"t", 3'600'000, 1000, 0, "x"));
        EXPECT_TRUE(timers.Exists(u"t"));
        input.TriggerRecovery();
        EXPECT_FALSE(timers.Exists(u"t"));
        ASSERT_TRUE(timers.Create(u"t", 3'600'000, 1000, 0, "x"));
        input.Stop(false);  // a stop keeps what scripts set up; teardown ends it
        EXPECT_TRUE(timers.Exists(u"t"));
    }
    EXPECT_FALSE(scripting::ProcessScriptTimers().Create(u"t", 0, 1, 0, "x"));
    EXPECT_TRUE(scripting::ProcessScriptTimers().ListNames().empty());
}

}  // namespace
}  // namespace vn::app
