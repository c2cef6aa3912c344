// The input side's script services: registered for the builtins while the host lives, emptied by the
// recovery, and refused once torn down.
#include <gtest/gtest.h>

#include "App/Shell/ScriptServiceHost.h"
#include "Scripting/Services/ScriptServices.h"

namespace vn::app {
namespace {

TEST(ScriptServiceHost, ServesTheBuiltinsUntilTeardown) {
    scripting::ActionRunner runner;
    {
        ScriptServiceHost services(runner);
        scripting::IScriptTimerService& timers = scripting::ProcessScriptTimers();
        ASSERT_TRUE(timers.Create(u"t", 3'600'000, 1000, 0, "x"));
        EXPECT_TRUE(timers.Exists(u"t"));
        services.DiscardQueuedMonitorLines();
        services.DeleteAll();
        EXPECT_FALSE(timers.Exists(u"t"));
        EXPECT_TRUE(scripting::ProcessSerialPorts().ListMonitorNames().empty());
        ASSERT_TRUE(timers.Create(u"t", 3'600'000, 1000, 0, "x"));
    }
    EXPECT_FALSE(scripting::ProcessScriptTimers().Create(u"t", 0, 1, 0, "x"));
    EXPECT_TRUE(scripting::ProcessScriptTimers().ListNames().empty());
}

}  // namespace
}  // namespace vn::app
