/*
 * Pins the state a script run starts from and the shape of what it returns. A fresh context has
 * empty enumeration lists, no print sink and a stop token that is tied to nothing until the caller
 * assigns one. The result types pair a success flag with a value and an error text, and the last
 * test shows what the unused part holds in either case. Code that relies on these defaults breaks
 * if one of them changes.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "Scripting/ExecutionContext.h"
#include "Scripting/ExecutionResult.h"
#include "ValuePrinting.h"

namespace vn::scripting {
namespace {

TEST(ExecutionContext, StartsWithTheInitialValues) {
    const ExecutionContext context;
    EXPECT_EQ(context.callbackDepth, 0);
    EXPECT_EQ(context.trigger.kind, config::TriggerKind::None);
    EXPECT_EQ(context.trigger.gesture_button, config::kButtonRight);
    // A default token has no stop state behind it, so stop can neither be requested nor become
    // possible later; a cancellable run needs a token from a source.
    EXPECT_FALSE(context.stopToken.stop_possible());
    EXPECT_FALSE(context.stopToken.stop_requested());
    EXPECT_EQ(context.mouseMoveCount, 0);
    EXPECT_FALSE(context.printSink);
    EXPECT_TRUE(context.enumeratedFolderPaths.empty());
    EXPECT_TRUE(context.enumeratedWindows.empty());
    EXPECT_TRUE(context.enumeratedWindowProperties.empty());
    EXPECT_TRUE(context.enumeratedProcessIds.empty());
    EXPECT_TRUE(context.enumeratedMonitors.empty());
    EXPECT_TRUE(context.enumeratedTimerNames.empty());
    EXPECT_TRUE(context.enumeratedFolderWatchNames.empty());
    EXPECT_TRUE(context.enumeratedSerialPorts.empty());
    EXPECT_TRUE(context.enumeratedSerialMonitorNames.empty());
    EXPECT_TRUE(context.enumeratedGestureProfiles.empty());
    EXPECT_TRUE(context.splitParts.empty());
    EXPECT_EQ(context.regexGroups.Count(), 0u);
    EXPECT_TRUE(context.savedClipboard.empty());
    // Starting at -1 keeps the initial state distinct from an exit code of 0.
    EXPECT_EQ(context.lastExitCode, -1);
    EXPECT_EQ(context.replacementBuiltinTable, nullptr);
    EXPECT_EQ(context.sandboxWorld, nullptr);
    EXPECT_EQ(context.stepLimit, 0u);
    EXPECT_FALSE(context.stepLimitReached);
    EXPECT_EQ(context.currentCallInstruction, 0u);
    EXPECT_EQ(context.lineTable, nullptr);
    // Checked at compile time: code that receives a context has to take it by reference or
    // pointer, so changes made during a run land in the one object.
    static_assert(!std::is_copy_constructible_v<ExecutionContext>);
    static_assert(!std::is_move_constructible_v<ExecutionContext>);
}

TEST(ExecutionContext, StopTokenReportsItsSourcesRequest) {
    std::stop_source source;
    ExecutionContext context;
    // The token shares the source's state, so a request made after this assignment is still seen
    // through the context.
    context.stopToken = source.get_token();
    EXPECT_FALSE(context.stopToken.stop_requested());
    source.request_stop();
    EXPECT_TRUE(context.stopToken.stop_requested());
}

TEST(ExecutionResult, InitialValuesAndNestedResults) {
    const ExecutionResult result;
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.error.empty());
    // A failed nested run also holds Integer(0), so the value alone cannot tell a failure from a
    // script that returned 0; ok has to be read first.
    EXPECT_EQ(result.result, Value::Integer(0));

    const NestedRunResult failed = NestedRunResult::FromError("why");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.value, Value::Integer(0));
    EXPECT_EQ(failed.error, "why");

    const NestedRunResult done = NestedRunResult::Success(Value::Text(u"v"));
    EXPECT_TRUE(done.ok);
    EXPECT_EQ(done.value, Value::Text(u"v"));
    EXPECT_TRUE(done.error.empty());
}

}  // namespace
}  // namespace vn::scripting
