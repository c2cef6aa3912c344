// The native build's Shell platform: nothing exists, starts or is found, so the portable handlers and
// their argument rules run under the sanitizers without touching the host.
#include "Builtins/Shell/CapturedProcess.h"
#include "Builtins/Shell/ShellPlatform.h"

namespace vn::scripting {

bool PathExists(std::u16string_view) { return false; }

bool ShellExecuteAndWait(std::u16string_view, std::u16string_view, std::u16string_view, int, bool, std::stop_token,
                         std::int64_t* exitCode) {
    if (exitCode != nullptr) *exitCode = -1;
    return false;
}

std::optional<bool> ActivateRunningProgram(std::u16string_view) { return std::nullopt; }
std::vector<StoreAppRow> ListStoreApps() { return {}; }
StoreAppTextRules StoreAppSystemTextRules() {
    return {[](std::u16string_view, std::u16string_view) { return false; },
            [](std::u16string_view, std::u16string_view) { return false; },
            [](std::u16string_view, std::u16string_view) { return false; }};
}
bool ActivateStoreApp(std::u16string_view) { return false; }
std::u16string GetProcessImagePath(std::uint32_t) { return {}; }
std::optional<std::vector<RunningProcess>> SnapshotProcesses() { return std::nullopt; }
TerminateOutcome TerminateProcessById(std::uint32_t) { return TerminateOutcome::CannotOpen; }
std::uint32_t CurrentProcessId() { return 1; }
std::u16string KnownFolderPath(std::int64_t) { return {}; }
std::u16string ExpandEnvironmentText(std::u16string_view text) { return std::u16string(text); }
std::int64_t SystemMetric(std::int32_t) { return 0; }
bool EmptyRecycleBins() { return false; }

CapturedProcessResult RunProcessCapturingOutput(std::u16string_view, std::int64_t, std::stop_token) {
    CapturedProcessResult result;
    result.errorCode = 2;  // ERROR_FILE_NOT_FOUND: nothing can be started here
    return result;
}

std::uint32_t ConsoleOutputCodePage() { return 1252; }

}  // namespace vn::scripting
