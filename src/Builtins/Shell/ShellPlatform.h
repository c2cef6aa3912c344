#pragma once
// What the Shell builtins ask of the platform. Windows calls the shell, the process and known-folder
// functions; the native build stands in with answers that start and find nothing, so the portable
// handlers and their argument rules run under the sanitizers.
//
// Thread: the calling run's. Shell calls initialise COM as a single-threaded apartment around each call
// and undo only an initialisation of their own.
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Builtins/Shell/StoreAppChoice.h"

namespace vn::scripting {

bool PathExists(std::u16string_view path);

// ShellExecuteExW with no UI and no owner; empty parameters or verb mean none. With waitForExit it waits
// in 50 ms slices for a process handle that came back; a stop ends the wait with false (the program
// runs on). exitCode, when given, is -1 first and receives the exit code (zero-extended) when read. The
// start waits for the process start lock first; a stop during that wait gives false and starts nothing.
bool ShellExecuteAndWait(std::u16string_view file, std::u16string_view parameters, std::u16string_view verb,
                         int showCommand, bool waitForExit, std::stop_token stopToken, std::int64_t* exitCode);

// The show commands (SW_ values).
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimized = 2;
inline constexpr int kShowMaximized = 3;
inline constexpr int kShowHidden = 0;

// Brings the frontmost visible top-level window of a process whose image file name equals
// executableName (ordinal, ignoring case) to the front, restoring it when minimised. Nothing when no
// such window exists; otherwise whether SetForegroundWindow succeeded.
std::optional<bool> ActivateRunningProgram(std::u16string_view executableName);

// The apps folder's items with a user model id, in the folder's order (empty without an apps folder).
std::vector<StoreAppRow> ListStoreApps();
// The user's-language comparisons the Store-app choice needs.
StoreAppTextRules StoreAppSystemTextRules();
bool ActivateStoreApp(std::u16string_view userModelId);

// The full image path of the process; empty for id 0, a process that cannot be opened or a failed query.
std::u16string GetProcessImagePath(std::uint32_t processId);

struct RunningProcess {
    std::uint32_t processId = 0;
    std::u16string executableName;  // the snapshot's file name, without folder
};
// Nothing when no snapshot can be taken.
std::optional<std::vector<RunningProcess>> SnapshotProcesses();

enum class TerminateOutcome : std::uint8_t { Terminated, NotTerminated, CannotOpen, Critical };
TerminateOutcome TerminateProcessById(std::uint32_t processId);
std::uint32_t CurrentProcessId();

// KnownFolder value 0..21; empty when the folder has no path (never created).
std::u16string KnownFolderPath(std::int64_t knownFolder);
std::u16string ExpandEnvironmentText(std::u16string_view text);
std::int64_t SystemMetric(std::int32_t index);
bool EmptyRecycleBins();

}  // namespace vn::scripting
