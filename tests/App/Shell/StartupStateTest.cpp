#include "App/Shell/StartupState.h"

#include <gtest/gtest.h>

namespace vn::app {
namespace {

TEST(VersionGate, RefusesKnownBuildsBelow1809) {
    const struct {
        std::optional<OsVersion> version;
        bool runs;
    } kRows[] = {
        {std::nullopt, true},            // the query failed: build 0 passes
        {OsVersion{10, 0, 0}, true},     // not reported
        {OsVersion{6, 1, 1}, false},
        {OsVersion{6, 1, 7601}, false},  // Windows 7
        {OsVersion{10, 0, 17762}, false},
        {OsVersion{10, 0, 17763}, true},
        {OsVersion{10, 0, 18362}, true},
        {OsVersion{10, 0, 22631}, true},
    };
    for (const auto& row : kRows) {
        const std::uint32_t build = GateBuildNumber(row.version);
        SCOPED_TRACE(build);
        EXPECT_EQ(IsWindowsBuildSupported(build), row.runs);
    }
    EXPECT_EQ(kExitCodeWindowsTooOld, 1150);
}

TEST(StartupState, AnAbortIsRequestedOnce) {
    ASSERT_FALSE(IsStartupAborted());
    EXPECT_TRUE(MarkStartupAbortRequested());
    EXPECT_FALSE(MarkStartupAbortRequested());  // a second request has no effect of its own
    EXPECT_TRUE(IsStartupAborted());
    StartupAbortRequested = false;  // test-only: the flag is never cleared in the program
}

}  // namespace
}  // namespace vn::app
