// The Shell builtins that look at and act on the machine: processes found by their executable's name,
// ending one, its image path, known folders, environment expansion, system metrics, the recycle bins,
// and running a console program to capture what it prints.
#include <cstdint>
#include <string>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Base/Text/Utf.h"
#include "Builtins/Shell/CapturedProcess.h"
#include "Builtins/Shell/ConsoleOutput.h"
#include "Builtins/Shell/ShellPlatform.h"
#include "Builtins/String/NumberText.h"
#include "Builtins/String/RegexService.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ScriptConstants.h"

namespace vn::scripting {
namespace {

using base::StringId;

// Ids are narrowed to 32 bits after the range check. Without this bound 0x100000004 would be cut
// to 4 and name a different process.
constexpr std::int64_t kLargestProcessId = 0xFFFF'FFFF;
constexpr std::uint32_t kSystemProcessId = 4;

// Ties the range check in Bi_ShellGetKnownFolder to the script constants: renumbering either of
// these two stops the build until the check is looked at again.
static_assert(ScriptConstantValue("KnownFolder.Desktop") == 0 && ScriptConstantValue("KnownFolder.Recent") == 21);

// A Finished or Stopped capture prints no status line. Truncation is tested apart from the status,
// so a program that printed too much and then timed out gets two lines.
void ReportCapture(const CapturedProcessResult& capture, std::u16string_view command, std::int64_t timeoutMs) {
    using base::FormatMessageText;
    using base::LoadLocalizedString;
    if (capture.status == CaptureStatus::NotStarted) {
        base::PrintSystemLine(FormatMessageText(
            LoadLocalizedString(StringId::RunAndGetOutputStartFailed),
            {std::u16string(command), base::Utf8ToUtf16(std::to_string(capture.errorCode)),
             base::GetSystemErrorText(capture.errorCode)}));
    } else if (capture.status == CaptureStatus::TimedOut) {
        const std::u16string shown = FormatNumberForCulture(FormatInvariantNumber(Value::Integer(timeoutMs), 0));
        base::PrintSystemLine(FormatMessageText(LoadLocalizedString(StringId::RunAndGetOutputTimedOut),
                                                {std::u16string(command), shown}));
    }
    if (capture.truncated) {
        base::PrintSystemLine(FormatMessageText(LoadLocalizedString(StringId::RunAndGetOutputTruncated),
                                                {std::u16string(command)}));
    }
}

}  // namespace

// A start that fails, a timeout or a stop does not fail the builtin. The script gets whatever text
// was captured, and a last exit code of -1 shows that the program did not end by itself.
BuiltinResult Bi_ShellRunAndGetOutput(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    // Has to precede the reads of args, because the code below takes each argument by position and
    // type without testing it again.
    if (!CheckBuiltinArguments(BuiltinId::ShellRunAndGetOutput, args, result)) return result;
    const std::u16string& command = args[0].AsText();
    const std::int64_t timeoutMs = args[1].AsInteger();
    // 0 passes and means no deadline. The capture would treat a negative value the same way, so
    // this check is what makes it an error for the script.
    if (timeoutMs < 0) {
        result.Fail(StringId::RunAndGetOutputTimeoutNegative);
        return result;
    }
    const CapturedProcessResult capture = RunProcessCapturingOutput(command, timeoutMs, context.stopToken);
    // Stored for every outcome, so the code of an earlier program does not linger. Real codes are
    // zero-extended: 0xFFFFFFFF arrives as 4294967295 and cannot be mistaken for the -1 of a
    // program that did not finish.
    context.lastExitCode = capture.exitCode;
    ReportCapture(capture, command, timeoutMs);
    result.value = Value::Text(DecodeConsoleOutput(capture.output, ConsoleOutputCodePage(), capture.truncated));
    return result;
}

// Answers with the number of matches and keeps the ids in the context, where
// Bi_ShellGetEnumeratedProcessIdAt reads them one by one. Each successful call replaces the whole
// list.
BuiltinResult Bi_ShellEnumerateProcessIdsByExecutableRegex(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ShellEnumerateProcessIdsByExecutableRegex, args, result)) return result;
    // Compiled before the stored list is cleared, so an invalid pattern fails the builtin and
    // leaves the earlier list as it was.
    const std::optional<CompiledPattern> pattern = CompileCaselessPattern(args[0].AsText());
    if (!pattern) {
        result.Fail(StringId::ProcessRegexInvalid);
        return result;
    }
    // Cleared before the snapshot is taken, so a failed snapshot answers 0 with an empty list and
    // not with ids from the previous call.
    context.enumeratedProcessIds.clear();
    if (const auto processes = SnapshotProcesses()) {
        for (const RunningProcess& process : *processes) {
            if (PatternMatches(*pattern, process.executableName) == PatternMatch::Matches)
                context.enumeratedProcessIds.push_back(process.processId);
        }
    }
    result.value = Value::Integer(static_cast<std::int64_t>(context.enumeratedProcessIds.size()));
    return result;
}

// Indexes count from 0 over the list of the latest enumeration: with three ids stored, 0 to 2
// answer an id. Any other index answers 0 without failing, so a script can loop until it sees 0.
BuiltinResult Bi_ShellGetEnumeratedProcessIdAt(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ShellGetEnumeratedProcessIdAt, args, result)) return result;
    const std::int64_t index = args[0].AsInteger();
    const auto& ids = context.enumeratedProcessIds;
    result.value = Value::Integer(index >= 0 && static_cast<std::uint64_t>(index) < ids.size()
                                      ? ids[static_cast<std::size_t>(index)]
                                      : 0);
    return result;
}

// Ids that must not be ended fail the builtin: out of range, the own process, the system process
// or one reported as critical. A process that cannot be opened or ended only answers false.
BuiltinResult Bi_ShellTerminateProcess(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ShellTerminateProcess, args, result)) return result;
    const std::int64_t id = args[0].AsInteger();
    if (id < 1 || id > kLargestProcessId) {
        result.Fail(StringId::ProcessIdNotPositive);
        return result;
    }
    const auto processId = static_cast<std::uint32_t>(id);
    // Ending the own process would also end the script that is running in it.
    if (processId == CurrentProcessId()) {
        result.Fail(StringId::ProcessIdIsOwnProcess);
        return result;
    }
    if (processId == kSystemProcessId) {
        result.Fail(StringId::ProcessIdIsSystemProcess);
        return result;
    }
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when TerminateOutcome grows. The false after the switch covers a value outside the enum.
    switch (TerminateProcessById(processId)) {
        // Only the platform call can tell that a process is critical, so this comes after the
        // attempt and gives the same failure as the fixed id above.
        case TerminateOutcome::Critical:
            result.Fail(StringId::ProcessIdIsSystemProcess);
            return result;
        case TerminateOutcome::Terminated:
            result.value = Value::Bool(true);
            return result;
        case TerminateOutcome::NotTerminated:
        case TerminateOutcome::CannotOpen:
            result.value = Value::Bool(false);
            return result;
    }
    result.value = Value::Bool(false);
    return result;
}

// An id out of range answers an empty text, just as a process that cannot be opened does, whereas
// Bi_ShellTerminateProcess fails for the same id.
BuiltinResult Bi_ShellGetProcessExecutablePath(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ShellGetProcessExecutablePath, args, result)) return result;
    const std::int64_t id = args[0].AsInteger();
    result.value = Value::Text(id < 1 || id > kLargestProcessId ? std::u16string{}
                                                                 : GetProcessImagePath(static_cast<std::uint32_t>(id)));
    return result;
}

BuiltinResult Bi_ShellGetKnownFolder(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ShellGetKnownFolder, args, result)) return result;
    const std::int64_t folder = args[0].AsInteger();
    // A value outside the constants is a script error, while a valid folder that has no path
    // answers an empty text.
    if (folder < 0 || folder > 21) {
        result.Fail(StringId::KnownFolderInvalid);
        return result;
    }
    result.value = Value::Text(KnownFolderPath(folder));
    return result;
}

BuiltinResult Bi_ShellExpandEnvironmentVariables(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ShellExpandEnvironmentVariables, args, result)) return result;
    result.value = Value::Text(ExpandEnvironmentText(args[0].AsText()));
    return result;
}

BuiltinResult Bi_ShellGetSystemMetricsByIndex(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ShellGetSystemMetricsByIndex, args, result)) return result;
    // Keeps the low 32 bits and reads them as signed, so no index is refused here: 4294967295
    // becomes -1 and 4294967296 becomes 0.
    const auto index = static_cast<std::int32_t>(static_cast<std::uint32_t>(args[0].AsInteger()));
    result.value = Value::Integer(SystemMetric(index));
    return result;
}

BuiltinResult Bi_ShellEmptyRecycleBins(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ShellEmptyRecycleBins, args, result)) return result;
    // Not being able to empty the bins is an answer of false, not a failure of the builtin.
    result.value = Value::Bool(EmptyRecycleBins());
    return result;
}

}  // namespace vn::scripting
