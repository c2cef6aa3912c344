// The Utility, Storage and Region builtins end to end from script text, over a real lock table.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Text/Utf.h"
#include "Builtins/ScriptRunSupport.h"
#include "Builtins/Storage/PersistentScriptStorage.h"
#include "Builtins/Storage/SessionScriptStorage.h"
#include "Scripting/Locks/ScriptLockTable.h"

namespace vn::scripting {
namespace {

class UserLines final : public base::IDiagnosticPrinter {
public:
    // Keeps only lines of the user stream, so a system notice can't upset the exact comparison of
    // lines in the test.
    void Print(int stream, std::u16string_view line) override {
        std::lock_guard lock(mutex_);
        if (stream == base::kUserStream) lines.push_back(base::Utf16ToUtf8(line));
    }
    std::vector<std::string> lines;

private:
    std::mutex mutex_;
};

TEST(SystemDataScript, EveryUtilityStorageAndRegionBuiltinAnswersFromAScript) {
    // Declared before the guard that installs it, so it is destroyed after that guard; printer and
    // capture follow the same order.
    ScriptLockTable table;
    const ScopedProcessScriptLockTable locks(table);
    UserLines printer;
    const base::ScopedDiagnosticPrinter capture(printer);
    const std::string source = testing::ReadScriptBeside(__FILE__, "system_data_builtins.vns");
    // Stops here when no script text was read, rather than going on to run an empty script.
    ASSERT_FALSE(source.empty());
    const ExecutionResult result = testing::RunScript(source);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(base::Utf16ToUtf8(ValueToText(result.result)), "all 24 Utility, Storage and Region builtins answered");
    EXPECT_EQ(printer.lines, std::vector<std::string>{"printed by the script"});
    // Both stores are process-wide, so what the script stored could otherwise still be there for a
    // later test.
    SessionScriptStorage::Instance().ClearAll();
    PersistentScriptStorage::Instance().ClearAll();
}

}  // namespace
}  // namespace vn::scripting
