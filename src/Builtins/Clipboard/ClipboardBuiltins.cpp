// The Clipboard builtins of text and access: set, read and clear the text, the sequence number, the
// format test, waiting for a change, and the run's save and restore of the whole clipboard.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>

#include "Builtins/Clipboard/ClipboardAccess.h"
#include "Builtins/Utility/StoppableWait.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ScriptConstants.h"

namespace vn::scripting {
namespace {

static_assert(ScriptConstantValue("ClipboardFormat.Text") == 0);
static_assert(ScriptConstantValue("ClipboardFormat.Files") == 4);

// The longest ClipboardWaitForChange, and how often it looks at the sequence number.
constexpr std::int64_t kLongestChangeWaitMs = 60'000;
constexpr std::chrono::milliseconds kChangePollInterval{10};

// The marker formats hold a 4-byte 0: "no" to history, cloud upload and monitors.
constexpr std::array<std::uint8_t, 4> kMarkerValue{0, 0, 0, 0};

}  // namespace

BuiltinResult Bi_ClipboardGetText(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ClipboardGetText, args, result)) return result;
    std::u16string text;
    if (const ClipboardSession session = OpenClipboardWithRetry()) text = ReadClipboardUnicodeText(session);
    result.value = Value::Text(std::move(text));
    return result;
}

BuiltinResult Bi_ClipboardSetText(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ClipboardSetText, args, result)) return result;
    const std::vector<std::uint8_t> block = UnicodeTextBlock(args[0].AsText());
    const ClipboardFormatData entries[] = {{kCfUnicodeText, block}};
    result.value = Value::Bool(SetClipboardBytes(entries));
    return result;
}

BuiltinResult Bi_ClipboardSetTextPrivate(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ClipboardSetTextPrivate, args, result)) return result;
    const std::vector<std::uint8_t> block = UnicodeTextBlock(args[0].AsText());
    const ClipboardFormatData entries[] = {
        {kCfUnicodeText, block},
        {ExcludeFromMonitorsClipboardFormat(), kMarkerValue},
        {CanIncludeInHistoryClipboardFormat(), kMarkerValue},
        {CanUploadToCloudClipboardFormat(), kMarkerValue},
    };
    result.value = Value::Bool(SetClipboardBytes(entries));
    return result;
}

BuiltinResult Bi_ClipboardClear(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ClipboardClear, args, result)) return result;
    const ClipboardSession session = OpenClipboardWithRetry();
    result.value = Value::Bool(session && session.System().Empty());
    return result;
}

BuiltinResult Bi_ClipboardGetSequenceNumber(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ClipboardGetSequenceNumber, args, result)) return result;
    result.value = Value::Integer(static_cast<std::int64_t>(CurrentClipboardSystem().SequenceNumber()));
    return result;
}

BuiltinResult Bi_ClipboardHasFormat(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ClipboardHasFormat, args, result)) return result;
    const std::int64_t kind = args[0].AsInteger();
    if (!CheckClipboardFormatArgument(kind, result)) return result;
    IClipboardSystem& system = CurrentClipboardSystem();
    bool has = false;
    for (const std::uint32_t format : ClipboardFormatsOfKind(kind)) {
        if (format != 0 && system.IsFormatAvailable(format)) {
            has = true;
            break;
        }
    }
    result.value = Value::Bool(has);
    return result;
}

BuiltinResult Bi_ClipboardWaitForChange(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ClipboardWaitForChange, args, result)) return result;
    IClipboardSystem& system = CurrentClipboardSystem();
    const std::uint32_t before = system.SequenceNumber();
    const std::int64_t budgetMs = std::clamp<std::int64_t>(args[0].AsInteger(), 0, kLongestChangeWaitMs);
    // One deadline for the whole wait: however the platform rounds each sleep, the wait overruns it
    // by one rounding at most.
    IWaiter& waiter = CurrentWaiter();
    const IWaiter::Clock::time_point deadline = waiter.Now() + std::chrono::milliseconds(budgetMs);
    bool changed = system.SequenceNumber() != before;
    while (!changed) {
        const IWaiter::Clock::time_point now = waiter.Now();
        if (now >= deadline || context.stopToken.stop_requested()) break;
        waiter.WaitUntil(std::min(deadline, now + kChangePollInterval), context.stopToken);
        changed = system.SequenceNumber() != before;
    }
    result.value = Value::Bool(changed);
    return result;
}

BuiltinResult Bi_ClipboardSave(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ClipboardSave, args, result)) return result;
    // A failed save leaves no snapshot: a later restore must not put back a partial or older one.
    context.clipboardSnapshotTaken = false;
    const bool taken = SnapshotClipboard(context.savedClipboard) == SnapshotOutcome::Taken;
    context.clipboardSnapshotTaken = taken;
    result.value = Value::Bool(taken);
    return result;
}

BuiltinResult Bi_ClipboardRestore(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ClipboardRestore, args, result)) return result;
    // Nothing saved: the user's clipboard stays as it is. A restore that could not place everything
    // keeps the snapshot, so a busy clipboard does not lose the saved contents for good.
    bool restored = false;
    if (context.clipboardSnapshotTaken && RestoreClipboard(context.savedClipboard)) {
        context.savedClipboard.clear();
        context.savedClipboard.shrink_to_fit();
        context.clipboardSnapshotTaken = false;
        restored = true;
    }
    result.value = Value::Bool(restored);
    return result;
}

}  // namespace vn::scripting
