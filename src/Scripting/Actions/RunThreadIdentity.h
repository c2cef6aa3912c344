#pragma once
// The identities a run thread carries, and the process-wide facts the runner reads.
//
// Thread: any.
#include <cstdint>

namespace vn::scripting {

// The id of the top-level run the calling thread works for; 0 on a thread that is not a run thread.
std::uint32_t CurrentRunThreadId() noexcept;
void SetCurrentRunThreadId(std::uint32_t id) noexcept;
// The platform's id of the calling thread (GetCurrentThreadId on Windows); never 0.
std::uint32_t OsThreadId() noexcept;

// The run that reloads the configuration (EngineReload); StopAll spares it. 0: none.
void SetReloadingRunId(std::uint32_t id) noexcept;
std::uint32_t ReloadingRunId() noexcept;
void ClearReloadingRunId() noexcept;

// Safe Mode for runs: set once by the shell at start-up, before any run.
void SetRunsInSafeMode(bool safeMode) noexcept;
bool RunsInSafeMode() noexcept;

}  // namespace vn::scripting
