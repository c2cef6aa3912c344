// The Timer builtins: named timers that run script text after a delay and then at an interval, kept by
// the process's timer service (the shell's ScriptTimerManager) and reached through its registration.
#include <cstdint>
#include <string>

#include "Base/Text/Utf.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/Builtins/EnumeratedListEntry.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/Services/ScriptServices.h"

namespace vn::scripting {
namespace {

// Shared path of the builtins that take one timer name and answer with a Bool. The arguments are
// checked before args[0] is read. The lambdas passed in capture nothing, which is what lets them
// convert to a plain function pointer. A false from the service becomes an ordinary script value,
// not a failed builtin.
BuiltinResult ByName(BuiltinId id, std::span<const Value> args, bool (*call)(IScriptTimerService&, std::u16string_view)) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(id, args, result)) return result;
    result.value = Value::Bool(call(ProcessScriptTimers(), args[0].AsText()));
    return result;
}

}  // namespace

BuiltinResult Bi_TimerCreate(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::TimerCreate, args, result)) return result;
    const std::int64_t startDelayMs = args[1].AsInteger();
    const std::int64_t intervalMs = args[2].AsInteger();
    const std::int64_t repeatCount = args[3].AsInteger();
    // A delay of 0 and a repeat count of 0 are accepted, but the interval must be at least 1. So
    // 0, 1, 0 passes while 0, 0, 0 fails. All three share one error text, and nothing reaches the
    // service when one is bad.
    if (startDelayMs < 0 || intervalMs < 1 || repeatCount < 0) {
        result.Fail(base::StringId::TimerArgumentsInvalid);
        return result;
    }
    // False only when no timer service runs (before the shell set it up, or after its teardown).
    result.value = Value::Bool(ProcessScriptTimers().Create(args[0].AsText(), startDelayMs, intervalMs, repeatCount,
                                                            base::Utf16ToUtf8(args[4].AsText())));
    return result;
}

BuiltinResult Bi_TimerDelete(std::span<const Value> args, ExecutionContext&) {
    return ByName(BuiltinId::TimerDelete, args, [](IScriptTimerService& s, std::u16string_view n) { return s.Delete(n); });
}

// Answers true whenever the arguments pass, whether or not there were timers to delete.
BuiltinResult Bi_TimerDeleteAll(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::TimerDeleteAll, args, result)) return result;
    ProcessScriptTimers().DeleteAll();
    result.value = Value::Bool(true);
    return result;
}

BuiltinResult Bi_TimerExists(std::span<const Value> args, ExecutionContext&) {
    return ByName(BuiltinId::TimerExists, args, [](IScriptTimerService& s, std::u16string_view n) { return s.Exists(n); });
}

// Pause and resume are the same service call with the flag reversed, so a change to one usually
// concerns the other.
BuiltinResult Bi_TimerPause(std::span<const Value> args, ExecutionContext&) {
    return ByName(BuiltinId::TimerPause, args,
                  [](IScriptTimerService& s, std::u16string_view n) { return s.SetPaused(n, true); });
}

BuiltinResult Bi_TimerResume(std::span<const Value> args, ExecutionContext&) {
    return ByName(BuiltinId::TimerResume, args,
                  [](IScriptTimerService& s, std::u16string_view n) { return s.SetPaused(n, false); });
}

BuiltinResult Bi_TimerEnumerateAll(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::TimerEnumerateAll, args, result)) return result;
    // The names are stored in this run's context and replace the list of an earlier enumeration.
    // Bi_TimerGetEnumeratedNameAt reads that stored list and does not ask the service again, so
    // timers created or deleted in between do not shift its indexes. Scripts need to enumerate
    // first and use the returned count as the bound.
    context.enumeratedTimerNames = ProcessScriptTimers().ListNames();
    result.value = Value::Integer(static_cast<std::int64_t>(context.enumeratedTimerNames.size()));
    return result;
}

BuiltinResult Bi_TimerGetEnumeratedNameAt(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::TimerGetEnumeratedNameAt, args, result)) return result;
    // The index is passed on signed and unchecked, so EnumeratedTextAt decides what an index
    // outside the list gives.
    result.value = EnumeratedTextAt(context.enumeratedTimerNames, args[0].AsInteger());
    return result;
}

}  // namespace vn::scripting
