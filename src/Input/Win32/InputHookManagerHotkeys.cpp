// The registered side of hotkeys: the ids on the main window, the WM_HOTKEY body with its key-repeat
// guard, and the guard's poll timer.
#include "Input/Win32/InputHookManager.h"

#include <utility>

#include "Input/Hooks/Win32/HookProcedures.h"
#include "Input/Hotkeys/HotkeyDispatchAction.h"
#include "Input/Hotkeys/PluginEventDispatch.h"
#include "Input/RunTriggeredAction.h"

namespace vn::app {
namespace {

constexpr UINT kRepeatPollMs = 30;
// How long a stop waits for the worker to take in what the hooks queued: the worker handles an event in
// microseconds, so only a hung window query can make it wait this long.
constexpr ULONGLONG kQueuedEventsWaitMs = 250;

// The manager whose guard the window-less poll timer serves (main thread only).
InputHookManager* g_pollingManager = nullptr;

// A TIMERPROC carries no user data, so the manager to poll comes from the global that
// StartPollTimer sets.
void CALLBACK RepeatPollTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    if (g_pollingManager) g_pollingManager->OnRepeatPollTick();
}

// False when the system refuses the combination, for instance because another program already
// holds it.
bool RegisterOn(HWND window, int id, input::HotkeyKey key) {
    return ::RegisterHotKey(window, id, input::SystemHotkeyModifiers(key.modifiers), key.virtualKey) != FALSE;
}

}  // namespace

// Only the top bit of the result means the key is down now; the low bit, a press since an earlier
// query, is masked out.
bool InputHookManager::GuardPlatform::KeyDown(std::uint32_t virtualKey) {
    return (::GetAsyncKeyState(static_cast<int>(virtualKey)) & 0x8000) != 0;
}
std::uint8_t InputHookManager::GuardPlatform::KeyOrigin(std::uint32_t virtualKey) {
    return input::ProcessHookCore().KeyOrigin(virtualKey);
}
std::uint32_t InputHookManager::GuardPlatform::HookGeneration() {
    return input::HookGeneration().load(std::memory_order_acquire);
}
bool InputHookManager::GuardPlatform::FreshPressSeen() { return input::ProcessHookCore().RepeatGuardFreshPress(); }
// The value is the system's keyboard delay setting, a small step number and not milliseconds. A
// failed query or a negative value gives no delay instead of a made-up one.
std::optional<std::uint32_t> InputHookManager::GuardPlatform::KeyboardDelay() {
    int delay = 0;
    if (!::SystemParametersInfoW(SPI_GETKEYBOARDDELAY, 0, &delay, 0) || delay < 0) return std::nullopt;
    return static_cast<std::uint32_t>(delay);
}
std::uint32_t InputHookManager::GuardPlatform::TickNow() { return ::GetTickCount(); }
void InputHookManager::GuardPlatform::ArmHookGuard(std::uint32_t virtualKey, std::uint32_t pressTime,
                                                   std::uint32_t thresholdMs) {
    input::ProcessHookCore().ArmRepeatGuard(virtualKey, pressTime, thresholdMs);
}
void InputHookManager::GuardPlatform::ClearHookGuard() { input::ProcessHookCore().ClearRepeatGuard(); }
// Starting twice keeps the one timer. Without a window SetTimer ignores the id passed in and
// returns one of its own, so that result is kept for KillTimer. If it fails it returns 0, which
// reads as not running, and the next call tries again.
void InputHookManager::GuardPlatform::StartPollTimer() {
    if (manager_.repeatPollTimer_ != 0) return;
    g_pollingManager = &manager_;
    manager_.repeatPollTimer_ = ::SetTimer(nullptr, 0, kRepeatPollMs, RepeatPollTimerProc);
}
void InputHookManager::GuardPlatform::StopPollTimer() {
    if (manager_.repeatPollTimer_ == 0) return;
    ::KillTimer(nullptr, manager_.repeatPollTimer_);
    manager_.repeatPollTimer_ = 0;
}

bool InputHookManager::RegisterStopAllActionsHotkey(const config::Settings& settings) {
    const config::StopAllActionsHotkey& stopAll = settings.general.stop_all_actions_hotkey;
    // Not started, there is no window for its WM_HOTKEY: a thread hotkey would take the combination from
    // every other program and do nothing. Nothing to register counts as no failure.
    if (safeMode_ || !started_ || !stopAll.enabled || stopAll.hotkey.key == 0) return true;
    if (stopAllHotkeyRegistered_) {
        ::UnregisterHotKey(mainWindow_, input::kStopAllHotkeyId);
        stopAllHotkeyRegistered_ = false;
    }
    // The flag follows the system's answer, so after a refusal later calls do not try to free an
    // id that is not held.
    stopAllHotkeyRegistered_ =
        RegisterOn(mainWindow_, input::kStopAllHotkeyId, {stopAll.hotkey.key, stopAll.hotkey.modifiers});
    return stopAllHotkeyRegistered_;
}

std::vector<input::HotkeyKey> InputHookManager::RegisterTriggerHotkeys(const config::Settings& settings) {
    if (safeMode_ || !started_) return {};
    // An id registered again keeps its old combination on some systems and replaces it on others: free
    // the ids first so that both behave alike.
    for (std::size_t i = 0; i < registeredHotkeyCount_; ++i)
        ::UnregisterHotKey(mainWindow_, input::kFirstTriggerHotkeyId + static_cast<int>(i));
    registeredHotkeyCount_ = 0;
    // The ids are about to stand for other combinations, so the handler's state for the old ones
    // is dropped first.
    hotkeyHandler_.Reset();
    std::vector<input::HotkeyKey> keys = input::CollectHotkeyTriggers(settings, config::HotkeyMode::Registered);
    std::vector<input::HotkeyKey> failed;
    // A key's position in the list decides its id: with three keys the ids are 100, 101 and 102. A
    // refused key keeps its position, so the ids after it do not shift.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!RegisterOn(mainWindow_, input::kFirstTriggerHotkeyId + static_cast<int>(i), keys[i]))
            failed.push_back(keys[i]);
    }
    // Counts the refused keys too. If 101 of 100 to 102 was refused, the count is still 3, so 102
    // is freed later, and unregistering 101 merely fails. It must be read before the list is moved
    // away on the next step.
    registeredHotkeyCount_ = keys.size();
    hotkeyHandler_.SetRegistered(std::move(keys));
    return failed;
}

bool InputHookManager::StartMacroRecording() {
    if (!started_) return false;
    SetMacroRecording(true);
    // The exchange leaves the kept events empty, so a later start cannot hand the same ones to the
    // chain again.
    if (macroRecordingAction_) macroRecordingAction_->Replace(std::exchange(pendingRecordedEvents_, {}));
    if (macroStopHotkeyRegistered_) ::UnregisterHotKey(mainWindow_, input::kMacroStopHotkeyId);
    // With Ctrl held, the Break key arrives as VK_CANCEL and not as VK_PAUSE, so that is the code
    // to register.
    macroStopHotkeyRegistered_ = RegisterOn(mainWindow_, input::kMacroStopHotkeyId, {VK_CANCEL, config::kModifierCtrl});
    return macroStopHotkeyRegistered_;
}

std::vector<input::RecordedInputEvent> InputHookManager::StopMacroRecording() {
    if (macroStopHotkeyRegistered_) ::UnregisterHotKey(mainWindow_, input::kMacroStopHotkeyId);
    macroStopHotkeyRegistered_ = false;
    if (macroRecording_) {
        SetMacroRecording(false);
        // Must come before the events are taken below, or those still queued for the worker would
        // be missing from the result.
        AwaitQueuedEvents();
    }
    if (macroRecordingAction_) return macroRecordingAction_->TakeRecordedEvents();
    // Without a chain action, what was kept when the input stopped is the recording; it is handed
    // out once and then empty.
    return std::exchange(pendingRecordedEvents_, {});
}

void InputHookManager::AwaitQueuedEvents() {
    if (!dispatcher_) return;
    // The target is fixed once, so input arriving during the wait does not prolong it. With 120
    // pushed and 117 delivered, the wait ends at 120 even if more follow. On a timeout the caller
    // goes on with what has arrived.
    const std::uint64_t pushed = input::GetInputEventQueue().PushedCount();
    (void)AnswerSentMessagesUntil([&] { return dispatcher_->DeliveredCount() >= pushed; },
                                  std::chrono::milliseconds(kQueuedEventsWaitMs));
}

bool InputHookManager::AnswerSentMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(limit.count());
    // The condition is tested before the deadline, so one that already holds gives true even with
    // a limit of zero. Nothing signals progress, hence the wait of at most 1 ms between tests.
    while (!done()) {
        if (::GetTickCount64() >= deadline) return false;
        // The worker asks this thread for the titles of its own windows (the recorded window identity):
        // sent messages are answered meanwhile, posted ones wait.
        ::MsgWaitForMultipleObjectsEx(0, nullptr, 1, QS_SENDMESSAGE, 0);
        // The peek is made for its side effect: the system delivers pending sent messages to their
        // window procedures inside the call. No message is removed.
        MSG message;
        ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    return true;
}

// Needs mainWindow_ to be still the window the ids were registered on. Flags and count are
// cleared, so a second call frees nothing twice.
void InputHookManager::UnregisterHotkeys() {
    if (macroStopHotkeyRegistered_) ::UnregisterHotKey(mainWindow_, input::kMacroStopHotkeyId);
    macroStopHotkeyRegistered_ = false;
    if (stopAllHotkeyRegistered_) ::UnregisterHotKey(mainWindow_, input::kStopAllHotkeyId);
    stopAllHotkeyRegistered_ = false;
    for (std::size_t i = 0; i < registeredHotkeyCount_; ++i)
        ::UnregisterHotKey(mainWindow_, input::kFirstTriggerHotkeyId + static_cast<int>(i));
    registeredHotkeyCount_ = 0;
    hotkeyHandler_.Reset();
    hotkeyHandler_.SetRegistered({});
}

input::HotkeyManagerState InputHookManager::HotkeyState() const {
    // The values are matched to the state's fields by position, and several are bools, so a
    // swapped pair would compile unnoticed.
    return {disabledByRecovery_,
            input::ProcessHookCore().CaptureActive(),
            macroRecording_,
            trainingMode_,
            input::ProcessHookCore().EnabledState().load(std::memory_order_acquire),
            groupIndex_ != nullptr};
}

void InputHookManager::OnPluginEvent(std::string_view source, std::string_view event,
                                     std::vector<config::PluginEventValue> values) {
    if (!settings_) return;
    // Read once, so that the choice of action and its run refer to the same window even if the
    // foreground changes meanwhile.
    const auto window = reinterpret_cast<input::WindowHandle>(::GetForegroundWindow());
    std::optional<input::TriggeredRun> run =
        input::MakePluginEventRun(*settings_, groupIndex_.get(), HotkeyState(), input::ThreadActiveProfile(*activeProfile_),
                                  window, source, event, std::move(values));
    if (!run) return;
    input::RunTriggeredAction(actionRunner_, run->before, *run->body, run->after, std::move(run->context), run->timeout,
                              run->modifierWord);
}

input::HotkeyOutcome InputHookManager::OnHotkey(int id) {
    const input::HotkeyManagerState state = HotkeyState();
    input::HotkeyKey key;
    const input::HotkeyOutcome outcome = hotkeyHandler_.Decide(id, state, key);
    // The stop-all and recording-stop outcomes leave here, as does a press that the handler holds
    // back; only Run goes on to look up an action.
    if (outcome != input::HotkeyOutcome::Run) return outcome;
    const auto window = reinterpret_cast<input::WindowHandle>(::GetForegroundWindow());
    // Dereferencing the index relies on Decide not answering Run when the state says there is
    // none.
    const input::TriggerHit hit = input::FindHotkeyAction(*groupIndex_, window, config::HotkeyMode::Registered, key,
                                                          input::ThreadActiveProfile(*activeProfile_));
    if (!hit) return input::HotkeyOutcome::NoAction;
    input::TriggeredRun run = input::MakeHotkeyRun(*settings_, hit, key, window);
    // Armed only once an action is found, so a press without one leaves the guard alone, and
    // before the action is started.
    hotkeyHandler_.Arm(id, key);
    input::RunTriggeredAction(actionRunner_, run.before, *run.body, run.after, std::move(run.context), run.timeout,
                              run.modifierWord);
    return outcome;
}

}  // namespace vn::app
