// Every steps document of the default seed compiles and passes the bytecode verifier.
#include <gtest/gtest.h>

#include "Scripting/BytecodeVerifier.h"
#include "Scripting/Steps/StepsCompiler.h"
#include "Settings/Seed/SeedSteps.h"
#include "Settings/Seed/SeedTables.h"

namespace vn::scripting {
namespace {

TEST(SeedSteps, EverySeedDocumentCompilesAndVerifies) {
    std::size_t documents = 0;
    for (const config::SeedActionEntry& action : config::SeedActions()) {
        // Actions without steps have nothing to compile and are left out of the count below.
        if (action.steps.empty()) continue;
        SCOPED_TRACE(std::string(action.id));
        ++documents;
        Program program;
        std::vector<std::string> messages;
        // A document that fails to compile ends the test, since there is no finished program to
        // verify.
        ASSERT_TRUE(CompileSteps(action.steps, program, messages)) << (messages.empty() ? "" : messages.front());
        std::vector<std::string> problems;
        EXPECT_TRUE(VerifyProgram(program, problems)) << (problems.empty() ? "" : problems.front());
    }
    // Adding or removing a seed document means changing this number; it also keeps an empty list
    // from passing.
    EXPECT_EQ(documents, 89u);
}

}  // namespace
}  // namespace vn::scripting
