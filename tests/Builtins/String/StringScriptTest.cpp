// The String builtins end to end: a script compiled from text, verified and run on the machine with the
// real builtin table, checking each answer itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "Builtins/ScriptRunSupport.h"
#include "Builtins/String/Culture.h"

namespace vn::scripting {
namespace {

std::string ReadScript(const char* name) {
    std::string folder = std::filesystem::path(__FILE__).parent_path().string();
#ifdef _WIN32
    // Built on Linux, run under Wine: the source path is a Unix one, which Wine serves as drive Z:.
    if (!folder.empty() && folder[0] == '/') folder = "Z:" + folder;
#endif
    std::ifstream file(std::filesystem::path(folder) / "scripts" / name, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

TEST(StringScript, EveryStringBuiltinAnswersFromAScript) {
#ifndef _WIN32
    const ScopedCultureOverride english(PresetCulture::EnglishUnitedStates());
#endif
    const std::string source = ReadScript("string_builtins.vns");
    ASSERT_FALSE(source.empty());
    const ExecutionResult result = testing::RunScript(source);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(base::Utf16ToUtf8(ValueToText(result.result)), "all 30 String builtins answered");
}

}  // namespace
}  // namespace vn::scripting
