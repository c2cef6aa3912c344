// The String builtins end to end: a script compiled from text, verified and run on the machine with the
// real builtin table, checking each answer itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "Builtins/ScriptRunSupport.h"
#include "Builtins/String/Culture.h"

namespace vn::scripting {
namespace {


TEST(StringScript, EveryStringBuiltinAnswersFromAScript) {
#ifndef _WIN32
    const ScopedCultureOverride english(PresetCulture::EnglishUnitedStates());
#endif
    const std::string source = testing::ReadScriptBeside(__FILE__, "string_builtins.vns");
    ASSERT_FALSE(source.empty());
    const ExecutionResult result = testing::RunScript(source);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(base::Utf16ToUtf8(ValueToText(result.result)), "all 30 String builtins answered");
}

}  // namespace
}  // namespace vn::scripting
