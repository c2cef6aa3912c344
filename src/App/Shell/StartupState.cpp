/*
 * Keeps the abort flag and the version gate; exchange returns the old value, so racing abort
 * requests yield one true.
 */
#include "App/Shell/StartupState.h"

namespace vn::app {

bool MarkStartupAbortRequested() { return !StartupAbortRequested.exchange(true); }

bool IsStartupAborted() { return StartupAbortRequested.load(); }

std::uint32_t GateBuildNumber(const std::optional<OsVersion>& version) { return version ? version->build : 0; }

bool IsWindowsBuildSupported(std::uint32_t build) { return build == 0 || build >= kMinimumWindowsBuild; }

}  // namespace vn::app
