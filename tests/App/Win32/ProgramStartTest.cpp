/*
 * Runs the program once on a configuration holding only a comment, from launch through its window
 * appearing to its exit.
 */
#include <gtest/gtest.h>

#include "Harness/ProgramHarness.h"

namespace vn::testing {
namespace {

TEST(ProgramStart, StartsFromAPortableFolderAndClosesWithExitCodeZero) {
    PortableInstall install("# empty configuration\n");
    ASSERT_TRUE(install.Ready());
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND window = run->WaitForWindow(L"Vantrel", 20s);
    // Fatal, so the test ends here and PostClose never gets a null window.
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(10s), 0u);
}

}  // namespace
}  // namespace vn::testing
