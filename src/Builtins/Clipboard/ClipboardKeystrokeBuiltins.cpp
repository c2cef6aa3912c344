// The Clipboard builtins that move text through the focused window's editing chords: paste a text
// with Ctrl+V (taking part in a text expansion), and copy the selection with Ctrl+C.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Builtins/Clipboard/ClipboardAccess.h"
#include "Builtins/Clipboard/ClipboardKeystrokes.h"
#include "Builtins/Utility/StoppableWait.h"
#include "Input/Injection/HookThreadSettings.h"
#include "Input/Injection/ModifierWaits.h"
#include "Input/Injection/PendingExpansionBoundary.h"
#include "Input/Injection/SleepUnlessStopped.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"
#include "Settings/TextExpansionCaseForms.h"

namespace vn::scripting {
namespace {

constexpr std::int64_t kLongestCopyWaitMs = 60'000;
constexpr std::chrono::milliseconds kCopyPollInterval{10};

// The expansion's case form, applied by the first typing or paste builtin of the run only.
std::u16string ApplyCaseForm(const std::u16string& text, input::PendingExpansionBoundary* boundary) {
    if (boundary == nullptr) return text;
    switch (boundary->TakeCaseForm()) {
        case 1: return config::CapitalizeFirstCased(text);
        case 2: return config::ToUpperLinguistic(text);
        default: return text;
    }
}

void PauseOn(IWaiter& waiter, std::chrono::milliseconds pause, const std::stop_token& stop) {
    waiter.WaitUntil(waiter.Now() + pause, stop);
}

}  // namespace

BuiltinResult Bi_ClipboardPasteReplacementText(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ClipboardPasteReplacementText, args, result)) return result;
    const std::shared_ptr<input::PendingExpansionBoundary> boundary = context.trigger.expansion_boundary;
    const std::u16string replacement = ApplyCaseForm(args[0].AsText(), boundary.get());

    const std::vector<std::uint8_t> block = UnicodeTextBlock(replacement);
    const ClipboardFormatData entries[] = {{kCfUnicodeText, block}};
    // Without the text on the clipboard Ctrl+V would paste whatever was there: nothing is sent, and the
    // runner completes the boundary when the run ends.
    if (!SetClipboardBytes(entries)) {
        result.value = Value::Bool(false);
        return result;
    }

    // Outside a text expansion a Shift the user holds is left alone.
    const bool leftShift = boundary && input::IsKeyDownNow(input::kVirtualKeyLeftShift);
    const bool rightShift = boundary && input::IsKeyDownNow(input::kVirtualKeyRightShift);
    std::vector<input::InputRecord> records;
    input::AppendShiftInputs(records, leftShift, rightShift, true);
    SendCtrlChord(records, kVirtualKeyV);
    input::AppendShiftInputs(records, leftShift, rightShift, false);
    const std::size_t chordCount = records.size();

    // A stop during the first pause sends nothing, and leaves the boundary for the runner.
    const std::chrono::milliseconds delay = input::PublishedInterCharacterDelay();
    if (!SleepUnlessStopped(delay, context.stopToken)) {
        result.value = Value::Bool(false);
        return result;
    }
    // The ending key and the marker go only when the boundary completes with this output and no other
    // output completed it: otherwise a paste followed by more typing would put the key inside the text.
    if (boundary) boundary->AppendBoundaryInputsToFirstOutput(records);
    const std::uint32_t sent = SendPacedUnlessStopped(records, delay, context.stopToken);
    result.value = Value::Bool(sent >= chordCount);
    return result;
}

BuiltinResult Bi_ClipboardCopySelection(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ClipboardCopySelection, args, result)) return result;
    result.value = Value::Text(u"");
    IWaiter& waiter = CurrentWaiter();
    const std::int64_t timeoutMs = std::clamp<std::int64_t>(args[0].AsInteger(), 0, kLongestCopyWaitMs);
    const IWaiter::Clock::time_point deadline = waiter.Now() + std::chrono::milliseconds(timeoutMs);
    const std::stop_token& stop = context.stopToken;
    auto timeIsUp = [&] { return stop.stop_requested() || waiter.Now() >= deadline; };

    if (!input::WaitForModifiersReleased(
            deadline, stop, [&waiter] { return waiter.Now(); },
            [&waiter, &stop](std::chrono::milliseconds pause) { PauseOn(waiter, pause, stop); }))
        return result;

    IClipboardSystem& system = CurrentClipboardSystem();
    const std::uint32_t before = system.SequenceNumber();
    std::vector<input::InputRecord> records;
    SendCtrlChord(records, kVirtualKeyC);
    if (SendPacedUnlessStopped(records, input::PublishedInterCharacterDelay(), stop) < records.size()) return result;

    while (system.SequenceNumber() == before) {
        if (timeIsUp()) return result;
        PauseOn(waiter, kCopyPollInterval, stop);
    }
    // The copy changed the clipboard; its new owner may still hold it open for a moment.
    for (;;) {
        if (const ClipboardSession session = OpenClipboardWithRetry()) {
            result.value = Value::Text(ReadClipboardUnicodeText(session));
            return result;
        }
        if (timeIsUp()) return result;
        PauseOn(waiter, kCopyPollInterval, stop);
    }
}

}  // namespace vn::scripting
