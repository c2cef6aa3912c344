// The Utility builtins: a stoppable pause, the system tick count, printing a line, and named locks
// over the process's lock table.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Builtins/Utility/CheckLockName.h"
#include "Builtins/Utility/StoppableWait.h"
#include "Builtins/Utility/UtilityPlatform.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/Locks/ScriptLockTable.h"
#include "Scripting/ScriptConstants.h"

namespace vn::scripting {
namespace {

using base::StringId;

// The builtins below cast these enums straight to script integers, so a value that drifts from its
// script constant has to stop the build.
static_assert(static_cast<std::int64_t>(LockResult::Acquired) == ScriptConstantValue("LockResult.Acquired"));
static_assert(static_cast<std::int64_t>(LockResult::TimedOut) == ScriptConstantValue("LockResult.TimedOut"));
static_assert(static_cast<std::int64_t>(LockResult::Pinned) == ScriptConstantValue("LockResult.Pinned"));
static_assert(static_cast<std::int64_t>(LockState::Free) == ScriptConstantValue("LockState.Free"));
static_assert(static_cast<std::int64_t>(LockState::HeldByMe) == ScriptConstantValue("LockState.HeldByMe"));
static_assert(static_cast<std::int64_t>(LockState::HeldByOther) == ScriptConstantValue("LockState.HeldByOther"));
static_assert(static_cast<std::int64_t>(LockState::Pinned) == ScriptConstantValue("LockState.Pinned"));

// The longest single pause; a script that asks for more gets this much.
constexpr std::int64_t kLongestWaitMs = 60'000;

// The shared body of both acquire builtins, which differ only in the id their arguments are
// checked against and in pin. Each failed check returns before the table is touched, so a failed
// result never leaves a lock held.
BuiltinResult AcquireLock(BuiltinId id, std::span<const Value> args, ExecutionContext& context, bool pin) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(id, args, result)) return result;
    const std::u16string& name = args[0].AsText();
    if (!CheckLockName(name, result)) return result;
    const std::int64_t timeoutMs = args[1].AsInteger();
    if (timeoutMs < 0) {
        result.Fail(StringId::LockTimeoutNegative);
        return result;
    }
    // 0 waits without a limit; so does a time-out longer than the table's longest (about 24 days).
    std::optional<std::chrono::milliseconds> timeout;
    // 1 is the shortest real limit. Outside this range the optional stays empty, which the table
    // takes as no limit, so 0 must not be passed on as a zero-length wait.
    if (timeoutMs >= 1 && timeoutMs <= ScriptLockTable::kLongestTimeout.count())
        timeout = std::chrono::milliseconds(timeoutMs);
    // Blocks the run's own thread until the table answers. The hold is booked under the calling
    // thread's run id, and the release and state builtins pass the same id to be recognised as the
    // holder.
    const LockResult answer =
        ProcessScriptLockTable().Acquire(name, timeout, CurrentRunId(), context.stopToken, pin);
    result.value = Value::Integer(static_cast<std::int64_t>(answer));
    return result;
}

}  // namespace

// Each lock builtin calls this before it reaches the table. The length is in UTF-16 code units:
// 255 pass, while 256 or an empty name fail.
bool CheckLockName(std::u16string_view name, BuiltinResult& result) {
    if (!name.empty() && name.size() <= kMaxLockNameLength) return true;
    return result.Fail(StringId::LockNameInvalid);
}

BuiltinResult Bi_UtilityWait(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UtilityWait, args, result)) return result;
    // Out-of-range values are pulled in and do not fail: -5 becomes 0 and returns at once, 90,000
    // becomes 60,000. The clamp also keeps the deadline sum in WaitStoppably far from overflow.
    const std::int64_t ms = std::clamp<std::int64_t>(args[0].AsInteger(), 0, kLongestWaitMs);
    WaitStoppably(std::chrono::milliseconds(ms), context.stopToken);
    // True also when a stop request cut the pause short, so the result does not tell a full pause
    // from an interrupted one.
    result.value = Value::Bool(true);
    return result;
}

BuiltinResult Bi_UtilityGetTickCount(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UtilityGetTickCount, args, result)) return result;
    // 2^63 ms is some 292 million years of uptime: the count always fits an Integer.
    result.value = Value::Integer(static_cast<std::int64_t>(SystemTickCount()));
    return result;
}

BuiltinResult Bi_UtilityPrint(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UtilityPrint, args, result)) return result;
    const std::u16string& text = args[0].AsText();
    // A sink set on the context takes the line alone; the debugger and the user print stream get
    // it only when there is none.
    if (context.printSink) {
        context.printSink(text);
    } else {
        // The debugger text needs its own line end, while the sink and PrintUserLine are handed
        // the bare text.
        WriteDebuggerText(text + u'\n');
        base::PrintUserLine(text);
    }
    result.value = Value::Bool(true);
    return result;
}

BuiltinResult Bi_UtilityLockAcquire(std::span<const Value> args, ExecutionContext& context) {
    return AcquireLock(BuiltinId::UtilityLockAcquire, args, context, false);
}

BuiltinResult Bi_UtilityLockAcquirePinned(std::span<const Value> args, ExecutionContext& context) {
    return AcquireLock(BuiltinId::UtilityLockAcquirePinned, args, context, true);
}

BuiltinResult Bi_UtilityLockRelease(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UtilityLockRelease, args, result)) return result;
    const std::u16string& name = args[0].AsText();
    if (!CheckLockName(name, result)) return result;
    // A lock that is free or held by another run gives false as an ordinary value, not a failed
    // result.
    result.value = Value::Bool(ProcessScriptLockTable().Release(name, CurrentRunId()));
    return result;
}

BuiltinResult Bi_UtilityLockGetState(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UtilityLockGetState, args, result)) return result;
    const std::u16string& name = args[0].AsText();
    if (!CheckLockName(name, result)) return result;
    // Only a snapshot: another run may take or free the lock before the script acts on it, so a
    // script that needs the lock has to go by the acquire result.
    result.value = Value::Integer(static_cast<std::int64_t>(ProcessScriptLockTable().GetState(name, CurrentRunId())));
    return result;
}

}  // namespace vn::scripting
