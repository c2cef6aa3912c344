#pragma once
// Process-wide facts of start-up, one of each. Set on the main thread; read from any thread.
#include <atomic>
#include <cstdint>
#include <optional>

namespace vn::app {

// Set once when the user chooses Safe Mode, before Initialize; never cleared, so any thread may read it
// without a lock once start-up has begun.
inline std::atomic<bool> SafeModeActive{false};
// True from just after the single-instance check until the start-up window is destroyed.
inline std::atomic<bool> StartupInProgress{false};
// Set once by the first abort request; never cleared.
inline std::atomic<bool> StartupAbortRequested{false};

// Sets StartupAbortRequested; true only for the call that set it (a second request changes nothing).
bool MarkStartupAbortRequested();
bool IsStartupAborted();

// Windows 10 version 1809.
inline constexpr std::uint32_t kMinimumWindowsBuild = 17763;
// Process exit code when Windows is older than kMinimumWindowsBuild.
inline constexpr int kExitCodeWindowsTooOld = 1150;

struct OsVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
};

// The build the version gate judges: the reported build, or 0 when the query failed.
std::uint32_t GateBuildNumber(const std::optional<OsVersion>& version);
// A build of 0 (not reported) runs, as does any build from kMinimumWindowsBuild on.
bool IsWindowsBuildSupported(std::uint32_t build);

}  // namespace vn::app
