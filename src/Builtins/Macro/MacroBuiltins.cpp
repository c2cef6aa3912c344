// The Macro builtins: the window checks a recorded macro makes while it is replayed, and the temporary
// macro (record, read, clear, play). A replay is a run of its own on the action runner that the shell
// registers; its caller waits in slices that look at the caller's stop token, so a stop of the caller
// ends the replay at once instead of leaving it typing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Base/Text/OrdinalCase.h"
#include "Base/Text/Utf.h"
#include "Builtins/Macro/MacroPlayback.h"
#include "Builtins/Macro/MacroSession.h"
#include "Builtins/Utility/StoppableWait.h"
#include "Builtins/Window/WindowOperations.h"
#include "Builtins/Window/WindowSystem.h"
#include "Input/Injection/PhysicalInputLeaseTable.h"
#include "Input/WindowFacts.h"
#include "Input/WindowIdentity.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ScriptSettings.h"
#include "Scripting/Toasts/ToastService.h"
#include "Settings/Settings.h"

namespace vn::scripting {
namespace {

constexpr std::int64_t kLongestWindowWaitMs = 60'000;
constexpr std::int64_t kWaitSliceMs = 50;
// 24 hours in milliseconds, the cap on a script's requested playback time.
constexpr std::int64_t kLongestPlaybackMs = 86'400'000;
constexpr std::size_t kClassNameCapacity = 256;
constexpr std::size_t kTitleCapacity = 1024;

// Not owned. The release store in SetMacroPlaybackRunner pairs with the acquire load in
// Bi_MacroPlayTemporary, so a run thread that sees the pointer also sees the runner's finished
// construction.
std::atomic<ActionRunner*> g_playbackRunner{nullptr};

// The identity of the window's top-level ancestor; empty texts without a window.
input::WindowIdentity RootIdentity(IWindowSystem& system, WindowHandle window) {
    input::WindowIdentity identity;
    if (window == WindowHandle::Null) return identity;
    // The point or the focus may name a child window, while the names compared are those of the
    // top-level one. If no root is found, the window itself is used.
    const WindowHandle root = system.Root(window);
    if (root != WindowHandle::Null) window = root;
    identity.className = system.ClassName(window, kClassNameCapacity);
    identity.title = system.Title(window).substr(0, kTitleCapacity);
    identity.executableName = std::u16string(input::FileNamePart(GetWindowExecutablePath(system, window)));
    return identity;
}

// An empty expected name accepts anything, so with both empty the check passes at the first look,
// even when there is no window. Names that are given must both match, ignoring case.
bool Matches(const input::WindowIdentity& seen, std::u16string_view exeName, std::u16string_view windowClass) {
    return (exeName.empty() || base::EqualsOrdinalIgnoreCase(exeName, seen.executableName)) &&
           (windowClass.empty() || base::EqualsOrdinalIgnoreCase(windowClass, seen.className));
}

std::int64_t WindowWaitMs() {
    const std::shared_ptr<const config::Settings> settings = CurrentScriptSettings();
    const std::int64_t wait =
        settings ? settings->general.macro_replay_window_wait_ms : config::GeneralSettings{}.macro_replay_window_wait_ms;
    // A negative setting means the longest wait, not none: -1 and 90000 both give 60000. Zero
    // stays zero and leaves a single look.
    return wait < 0 || wait > kLongestWindowWaitMs ? kLongestWindowWaitMs : wait;
}

// Steps 2 to 5 of both window checks; `take` names the window to look at now.
template <typename TakeWindow>
BuiltinResult ExpectWindow(std::u16string_view exeName, std::u16string_view windowClass, ExecutionContext& context,
                           TakeWindow take) {
    BuiltinResult result;
    IWindowSystem& system = CurrentWindowSystem();
    std::int64_t remaining = WindowWaitMs();
    input::WindowIdentity seen;
    for (;;) {
        // The window is taken anew in each pass, so one that opens or gets the focus during the
        // wait is still found. After the loop, seen holds the last look, which the failure text
        // reports.
        seen = RootIdentity(system, take(system));
        if (Matches(seen, exeName, windowClass)) {
            result.value = Value::Bool(true);
            return result;
        }
        // Tested after the look, so there is always at least one, and one more after the last
        // slice. A wait of 120 ms sleeps 50, 50 and 20 ms and looks four times. The budget counts
        // the slices asked for, not clock time, so time spent looking comes on top.
        if (remaining < 1 || context.stopToken.stop_requested()) break;
        const std::int64_t slice = std::min(kWaitSliceMs, remaining);
        WaitStoppably(std::chrono::milliseconds(slice), context.stopToken);
        remaining -= slice;
    }
    // A stopped caller gets a quiet false: no toast and no error, since the mismatch is then not
    // the reason for ending.
    if (context.stopToken.stop_requested()) {
        result.value = Value::Bool(false);
        return result;
    }
    // Both message texts take these by position: expected program, expected class, then the
    // program and class last seen. Changing the order here changes the meaning of both texts.
    const std::vector<std::u16string> inserts{std::u16string(exeName), std::u16string(windowClass), seen.executableName,
                                              seen.className};
    ShowToastIfEnabled(base::LoadLocalizedString(base::StringId::MacroReplayStoppedToastTitle, 128),
                       base::FormatMessageText(base::LoadLocalizedString(base::StringId::MacroReplayStoppedToastText), inserts));
    result.FailWithText(base::Utf16ToUtf8(
        base::FormatMessageText(base::LoadLocalizedString(base::StringId::MacroExpectedWindowMismatch), inserts)));
    return result;
}

}  // namespace

void SetMacroPlaybackRunner(ActionRunner* runner) noexcept { g_playbackRunner.store(runner, std::memory_order_release); }

// The point stays fixed for the whole wait, while the window under it is looked up again at each
// look. Taking the low 32 bits keeps negative coordinates: -1 and 4294967295 both give -1.
BuiltinResult Bi_MacroExpectWindowAt(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    // The arguments are read by index and type below, so nothing may touch them before this check
    // has passed.
    if (!CheckBuiltinArguments(BuiltinId::MacroExpectWindowAt, args, result)) return result;
    // Screen coordinates are the low 32 bits of the Integers.
    const ScreenPoint point{static_cast<std::int32_t>(static_cast<std::uint32_t>(args[0].AsInteger())),
                            static_cast<std::int32_t>(static_cast<std::uint32_t>(args[1].AsInteger()))};
    return ExpectWindow(args[2].AsText(), args[3].AsText(), context,
                        [point](IWindowSystem& system) { return system.WindowAtPoint(point); });
}

BuiltinResult Bi_MacroExpectFocusedWindow(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MacroExpectFocusedWindow, args, result)) return result;
    return ExpectWindow(args[0].AsText(), args[1].AsText(), context,
                        [](IWindowSystem& system) { return system.ForegroundWindow(); });
}

BuiltinResult Bi_MacroRecordTemporary(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MacroRecordTemporary, args, result)) return result;
    // True tells only that the start request was posted to the main window, not that a recording
    // has begun.
    result.value = Value::Bool(RequestTemporaryRecording(ProcessMacroSession(), MacroRecordingRequests()));
    return result;
}

BuiltinResult Bi_MacroGetTemporaryScript(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MacroGetTemporaryScript, args, result)) return result;
    const std::optional<std::string> text = ProcessMacroSession().temporary.Copy();
    // Without a temporary macro the script gets an empty text, not an error. The macro is kept as
    // UTF-8, script texts are UTF-16.
    result.value = Value::Text(text ? base::Utf8ToUtf16(*text) : std::u16string{});
    return result;
}

BuiltinResult Bi_MacroClearTemporary(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MacroClearTemporary, args, result)) return result;
    result.value = Value::Bool(ProcessMacroSession().temporary.Clear());
    return result;
}

BuiltinResult Bi_MacroPlayTemporary(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::MacroPlayTemporary, args, result)) return result;
    const std::int64_t requested = args[0].AsInteger();
    // A timeout of zero or less is a script error, reported before the macro or the runner is
    // looked at, so it fails even when there is nothing to play.
    if (requested <= 0) {
        result.FailWithText(base::Utf16ToUtf8(base::LoadLocalizedString(base::StringId::MacroPlayTimeoutNotPositive)));
        return result;
    }
    // Stands as the answer when there is no macro or no registered runner; neither counts as an
    // error.
    result.value = Value::Bool(false);
    // A copy of its own, so a recording or a clear during the replay does not change what is being
    // played.
    const std::optional<std::string> text = ProcessMacroSession().temporary.Copy();
    ActionRunner* runner = g_playbackRunner.load(std::memory_order_acquire);
    if (!text || runner == nullptr) return result;
    // A request of 100000000 ms is cut to 86400000. The same capped value bounds both the input
    // lease and the wait for the played run.
    const std::chrono::milliseconds timeout(std::min(requested, kLongestPlaybackMs));
    // The user's own input is held off while the macro plays; the lease outlives the played run.
    const input::ScopedPhysicalInputLease lease(timeout.count());
    // The played run gets the caller's trigger, and the caller's stop token ends the wait early.
    // False covers a time-out, a stop and a run whose own result was false; the script cannot tell
    // them apart.
    result.value = Value::Bool(PlayAndWait(*runner, config::MakeActionBody("steps", *text), context.trigger, timeout,
                                           context.stopToken));
    return result;
}

}  // namespace vn::scripting
