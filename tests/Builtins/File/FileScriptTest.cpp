// The area's 24 builtins end to end: a script compiled from text, verified and run with the real
// builtin table, on files in a temporary folder (natively through the POSIX stand-in, under Wine for real).
#include <gtest/gtest.h>

#include <string>

#include "Base/Text/Utf.h"
#include "Builtins/File/FileTestSupport.h"
#include "Builtins/ScriptRunSupport.h"

namespace vn::scripting {
namespace {

TEST(FileScript, EveryBuiltinOfTheAreaAnswersFromAScript) {
    const testing::TemporaryFolder folder;
    std::string dir;
    for (const char c : base::Utf16ToUtf8(folder.Path())) {
        if (c == '\\' || c == '"') dir.push_back('\\');
        dir.push_back(c);
    }
    const std::string source = testing::ReadScriptBeside(__FILE__, "file_builtins.vns");
    ASSERT_FALSE(source.empty());
    const ExecutionResult result = testing::RunScript("dir = \"" + dir + "\";\n" + source);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(base::Utf16ToUtf8(ValueToText(result.result)), "all 24 builtins answered");
}

}  // namespace
}  // namespace vn::scripting
