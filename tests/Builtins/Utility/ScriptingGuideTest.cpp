// The examples of docs/scripting.md, read out of the guide itself: each script compiles in the mode
// actions run in, verifies, and runs on the machine with the real builtin table; what it prints through
// UtilityPrint is the guide's output block, and a script with an error block ends with that run error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "Builtins/String/Culture.h"
#include "Scripting/BytecodeVerifier.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ScriptText/CompileScriptText.h"
#include "Scripting/VirtualMachine.h"
#include "Support/GuideDocument.h"

namespace vn::scripting {
namespace {

constexpr std::string_view kGuide = "scripting.md";

const vn::testing::GuideBlock* Named(const std::vector<vn::testing::GuideBlock>& blocks, const std::string& name) {
    for (const auto& block : blocks)
        if (block.name == name) return &block;
    return nullptr;
}

TEST(ScriptingGuide, EveryExamplePrintsWhatTheGuideShows) {
#ifndef _WIN32
    const ScopedCultureOverride english(PresetCulture::EnglishUnitedStates());
#endif
    const std::string guide = vn::testing::ReadGuide(kGuide);
    ASSERT_FALSE(guide.empty()) << vn::testing::GuidePath(kGuide).string();
    const auto scripts = vn::testing::GuideBlocks(guide, "script");
    const auto outputs = vn::testing::GuideBlocks(guide, "output");
    const auto errors = vn::testing::GuideBlocks(guide, "error");
    ASSERT_GE(scripts.size(), 7u);

    for (const vn::testing::GuideBlock& script : scripts) {
        SCOPED_TRACE(script.name + " (line " + std::to_string(script.line) + ")");
        const vn::testing::GuideBlock* output = Named(outputs, script.name);
        ASSERT_NE(output, nullptr) << "a script without its output block";

        Program program;
        std::vector<std::string> messages;
        ASSERT_TRUE(CompileScriptText(script.text, program, messages, nullptr, kScriptTextNormalMode)) << messages[0];
        ASSERT_TRUE(VerifyProgram(program, messages)) << messages[0];
        std::string printed;
        ExecutionContext context;
        context.stepLimit = 10'000'000;
        context.printSink = [&printed](std::u16string_view text) { printed += base::Utf16ToUtf8(text) + "\n"; };
        ExecutionResult result;
        ExecuteProgram(result, program, context);

        EXPECT_EQ(printed, output->text);
        if (const vn::testing::GuideBlock* error = Named(errors, script.name)) {
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.error + "\n", error->text);
        } else {
            EXPECT_TRUE(result.ok) << result.error;
        }
    }
    for (const auto& error : errors) EXPECT_NE(Named(scripts, error.name), nullptr) << error.name;
}

}  // namespace
}  // namespace vn::scripting
