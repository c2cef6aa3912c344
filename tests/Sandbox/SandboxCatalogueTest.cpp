// The dry run's builtin table: the runtime table's rows with the sandbox's handlers, and the course
// every simulated builtin runs (the guard's checks, the finish after a stop).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Sandbox/SandboxBuiltins.h"
#include "Sandbox/SandboxCatalogue.h"
#include "Sandbox/SandboxCourse.h"
#include "Sandbox/SimulatedDesktop.h"
#include "Scripting/Builtins/BuiltinTable.h"

namespace vn::sandbox {
namespace {

using scripting::BuiltinResult;
using scripting::ExecutionContext;
using scripting::Value;

// Checks the dry run's builtin table row by row against the runtime table, then the course a
// simulated builtin runs through: guard, line of the call, work, and failure after a stop.
// Handlers are called directly, with no script behind them, so each test builds its own context
// and sets by hand whatever the handler needs from it. Expected errors are loaded from the same
// localized strings the product uses, so a change of wording alone breaks nothing here.
std::string Text(base::StringId id) { return base::Utf16ToUtf8(base::LoadLocalizedString(id)); }

TEST(SandboxCatalogue, KeepsTheRuntimeRowsAndReplacesEveryHandler) {
    const scripting::BuiltinTable& runtime = scripting::GetBuiltinTable();
    const scripting::BuiltinTable& catalogue = BuildSandboxCatalogue();
    // The loop below indexes both tables with one i, so the sizes are asserted and not merely
    // expected: a shorter runtime table would otherwise be read past its end.
    ASSERT_EQ(catalogue.size(), 417u);
    ASSERT_EQ(catalogue.size(), runtime.size());
    std::size_t allowed = 0;
    std::size_t real = 0;
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        SCOPED_TRACE(std::string(runtime[i].name));
        EXPECT_EQ(catalogue[i].name, runtime[i].name);
        EXPECT_EQ(catalogue[i].minimumArgumentCount, runtime[i].minimumArgumentCount);
        EXPECT_EQ(catalogue[i].maximumArgumentCount, runtime[i].maximumArgumentCount);
        EXPECT_EQ(catalogue[i].realParameterMask, runtime[i].realParameterMask);
        const scripting::BuiltinHandler listed = SandboxAllowList(runtime[i].name);
        // A null from the allow list means the builtin is not offered. Its row still exists with
        // the runtime's name and argument limits, but holds the handler that refuses.
        EXPECT_EQ(catalogue[i].handler, listed ? listed : &SandboxNotAvailable);
        allowed += listed ? 1 : 0;
        // A row that keeps the runtime's own handler also counts in allowed, so the 60 below are
        // part of kAllowedBuiltinCount and not added to it.
        real += catalogue[i].handler == runtime[i].handler ? 1 : 0;
    }
    EXPECT_EQ(allowed, kAllowedBuiltinCount);
    EXPECT_EQ(real, 60u) << "the computing builtins run as they are";
    // Pairs that share a handler.
    EXPECT_EQ(SandboxAllowList("ContextGetApplicationName"), SandboxAllowList("ContextGetActionName"));
    EXPECT_EQ(SandboxAllowList("FileGetName"), &scripting::Bi_FileGetName);
    // The last two names are a bare prefix and a lower-case spelling: the lookup must take the
    // whole name and respect case.
    for (const char* outside : {"FileReadText", "FileDelete", "WindowSetAlpha", "ShellRunProgram", "PluginSendMessage", "Utility",
                                "utilitywait"})
        EXPECT_EQ(SandboxAllowList(outside), nullptr) << outside;
}

// The context is given no world, so the refusal must not depend on one or on the arguments.
TEST(SandboxCatalogue, ABuiltinOutsideTheListFailsWhateverItIsGiven) {
    ExecutionContext context;
    const Value args[] = {Value::Integer(1), Value::Text(u"x")};
    const BuiltinResult result = SandboxNotAvailable(args, context);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, Text(base::StringId::NotAvailableInSandbox));
}

// The guard and the finish, seen through one simulated builtin each way.
TEST(SandboxCatalogue, TheCourseChecksArgumentsAndTheWorldAndStopsAfterTheWorldIs) {
    SimulatedDesktop world;
    ExecutionContext context;
    context.sandboxWorld = &world;
    const struct {
        const char* name;
        std::vector<Value> args;
        bool withWorld;
        base::StringId error;
    } kRows[] = {
        {"one value more", {Value::Integer(5), Value::Integer(6)}, true, base::StringId::ArgumentCountMismatch},
        {"a Text for an Integer", {Value::Text(u"5")}, true, base::StringId::ArgumentWrongType},
        {"no world", {Value::Integer(5)}, false, base::StringId::NotAvailableInSandbox},
    };
    // Each row breaks one condition and keeps the others valid, so the error shows which check
    // refused the call.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        context.sandboxWorld = row.withWorld ? &world : nullptr;
        const BuiltinResult result = Sb_UtilityWait(row.args, context);
        EXPECT_FALSE(result.ok);
        const std::string expected = Text(row.error);
        // A message may hold a placeholder that is filled in before it is returned, so only the
        // part ahead of the first '%' is compared. Without a '%', find returns npos and substr
        // keeps the whole message.
        EXPECT_EQ(result.error.substr(0, expected.find('%')), expected.substr(0, expected.find('%'))) << result.error;
    }
    // The integer rows asked for a wait of 5 ms, so a clock still at 0 shows the guard ran before
    // the work.
    EXPECT_EQ(world.ClockMs(), 0) << "a refused call does nothing";
    EXPECT_TRUE(world.Effects().empty());

    // The line of the call goes to the world before the work, so the effect carries it.
    context.sandboxWorld = &world;
    const scripting::LineTable lines = {4, 7, 9};
    context.lineTable = &lines;
    context.currentCallInstruction = 1;
    const Value text[] = {Value::Text(u"hi")};
    ASSERT_TRUE(Sb_UtilityPrint(text, context).ok);
    ASSERT_EQ(world.Effects().size(), 1u);
    EXPECT_EQ(world.Effects()[0].line, 7);

    // Once the world is stopped every simulated builtin fails, queries too.
    world.Stop();
    // Reading the tick count changes nothing in the world, yet it fails with the same error as a
    // run that exceeded its limit.
    const BuiltinResult after = Sb_UtilityGetTickCount({}, context);
    EXPECT_FALSE(after.ok);
    EXPECT_EQ(after.error, Text(base::StringId::RunStepLimitExceeded));
}

}  // namespace
}  // namespace vn::sandbox
