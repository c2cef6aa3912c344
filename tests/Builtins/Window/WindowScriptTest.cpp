/*
 * Runs the script window_builtins.vns, read from beside this source, against a fake desktop with
 * one 500 by 400 window, and compares the text it returns; the process-wide property store is
 * emptied afterwards, while the desktop still exists.
 */
#include <gtest/gtest.h>

#include "Builtins/ScriptRunSupport.h"
#include "Builtins/Window/FakeDesktop.h"
#include "Builtins/Window/WindowPropertyStore.h"

namespace vn::scripting::testing {
namespace {

TEST(WindowScript, ALoadBodyWorksOnAWindow) {
    FakeDesktop desktop;
    FakeWindow target;
    target.title = u"VnScript Target";
    target.rect = {300, 300, 800, 700};
    desktop.Add(target);
    ScopedWindowSystemOverride scope(desktop);
    const ExecutionResult result = RunScript(ReadScriptBeside(__FILE__, "window_builtins.vns"));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.result, Value::Text(u"found moved 120 80 400 snapped 0 0 960 mark marked closed"));
    ProcessWindowPropertyStore().RemoveScriptWindowProperties(desktop);
}

}  // namespace
}  // namespace vn::scripting::testing
