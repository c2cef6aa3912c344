/*
 * Installs and removes the low-level mouse and keyboard hooks, publishes the data their procedures
 * read, and owns the worker whose action chain receives their events. Start builds and publishes
 * that data and starts the worker before a hook goes in; Stop removes the hooks first and frees
 * the data last. The mode setters record their flags and then call UpdateHooks, which brings the
 * installed hooks in line with the wanted ones. Further methods replay swallowed presses and
 * releases, and a timer replaces hooks that went silent. The closing functions compare the
 * foreground process's integrity level with this process's own.
 */
#include "Input/Win32/InputHookManager.h"

#include <algorithm>
#include <thread>

#include "Input/GlobalEventDispatchAction.h"
#include "Input/Hooks/HookManagerDecisions.h"
#include "Input/Hooks/Win32/HookProcedures.h"
#include "Input/Hotkeys/HotkeyDispatchAction.h"
#include "Input/Win32/WindowIdentityQueries.h"
#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/InputSink.h"
#include "Input/Injection/PhysicalInputLeaseTable.h"
#include "Input/RunTriggeredAction.h"
#include "Input/Win32/RootWindowActivation.h"

namespace vn::app {
namespace {

bool HasWindowWheelZone(const std::vector<config::ExclusionZone>& zones) {
    for (const config::ExclusionZone& zone : zones) {
        // A zone counts only if it is active, anchored to a window and covers at least one wheel
        // axis; one such zone is enough to need the tracker.
        if (zone.active && zone.anchor == config::ZoneAnchor::RelativeToWindow && (zone.vertical_wheel || zone.horizontal_wheel))
            return true;
    }
    return false;
}

// An active wheel zone anchored to a window, global or in any group: the mouse hook then needs the window
// under the cursor with its rectangle, which the tracker keeps.
bool NeedsWindowUnderCursor(const config::Settings& settings) {
    if (HasWindowWheelZone(settings.exclusion_zones)) return true;
    for (const config::ApplicationGroup& group : settings.application_groups)
        if (HasWindowWheelZone(group.exclusion_zones)) return true;
    return false;
}

// What the tracker reads: the cursor and the window under it from the system, the rest from the window
// facts the group index uses (the same rectangle and monitor the zone tests measure against).
class WindowUnderCursorSource final : public input::WindowUnderCursorTracker::ISource {
public:
    explicit WindowUnderCursorSource(const input::IWindowFactsProvider& provider) : provider_(provider) {}
    std::optional<input::ScreenPoint> CursorPosition() override {
        POINT point{};
        // A failed cursor query gives nothing, so the tracker does not mistake (0, 0) for a real
        // position.
        if (!::GetCursorPos(&point)) return std::nullopt;
        return input::ScreenPoint{point.x, point.y};
    }
    input::WindowHandle WindowAt(input::ScreenPoint point) override { return ::WindowFromPoint(POINT{point.x, point.y}); }
    input::WindowHandle RootOf(input::WindowHandle window) override { return provider_.RootWindow(window); }
    std::optional<input::ScreenRect> VisibleRect(input::WindowHandle root) override { return provider_.VisibleWindowRect(root); }
    input::ScreenRect MonitorRectOf(input::WindowHandle root) override { return provider_.MonitorRectOfWindow(root); }

private:
    const input::IWindowFactsProvider& provider_;
};

}  // namespace

namespace {

// The chain owns its actions; this one stands in for an action someone else keeps.
class UnownedUserAction final : public input::IUserAction {
public:
    explicit UnownedUserAction(input::IUserAction& action) : action_(action) {}
    input::HandleResult OnEvent(const input::InputEvent& event) override { return action_.OnEvent(event); }
    std::optional<input::InputTime> NextDeadline() override { return action_.NextDeadline(); }
    void OnDeadline() override { action_.OnDeadline(); }

private:
    input::IUserAction& action_;
};

constexpr UINT kInputRecoveryMessage = WM_APP + 0x19;
constexpr UINT kRegexTooComplexMessage = WM_APP + 0x1C;
// Bounds the wait for the worker in StopWorker and is also the limit handed to StopAll. The two
// come one after the other, so Stop can spend it twice.
constexpr auto kStopLimit = std::chrono::milliseconds(500);
constexpr DWORD kHandBackPauseMs = 20;

input::HookCore& Core() { return input::ProcessHookCore(); }

std::vector<input::InputRecord> ButtonRecords(std::uint8_t button, input::ScreenPoint point, bool release) {
    const input::ButtonFlags flags = input::ButtonInputFlags(button);
    input::InputRecord record = input::MakeMouseRecord(release ? flags.release : flags.press, flags.mouseData);
    // The button record carries the point as an absolute position too, so it lands where the user pressed.
    const input::InputRecord move = input::MakeAbsoluteMouseMove(point);
    record.mi.dx = move.mi.dx;
    record.mi.dy = move.mi.dy;
    // Without the absolute flag Windows would read dx and dy as a relative movement. The virtual
    // desktop flag makes the coordinates span all monitors and not just the primary one.
    record.mi.dwFlags |= input::kMouseEventAbsolute | input::kMouseEventVirtualDesk;
    return {record};
}

}  // namespace

InputHookManager::InputHookManager() {
    actionRunner_.SetOnLimitReached([] {
        // Posted and not sent, so whoever reaches the limit goes on at once and the window's own
        // thread deals with the message.
        if (HWND window = input::HookMainWindow()) ::PostMessageW(window, kInputRecoveryMessage, 0, 0);
    });
    scripting::SetRunInputSupport(&runSupport_);
}

InputHookManager::~InputHookManager() {
    // The runs are stopped while the input support is still registered. The pointer is withdrawn
    // afterwards because it points into this object.
    Stop(false);
    scripting::SetRunInputSupport(nullptr);
}

bool InputHookManager::Enabled() const {
    const std::uint8_t state = Core().EnabledState().load(std::memory_order_acquire);
    // The values 1 and 2 mean disabled; 0 and every other value count as enabled. The acquire load
    // pairs with the release store in PublishHookState.
    return state != 1 && state != 2;
}

void InputHookManager::Start(const StartArguments& arguments) {
    if (started_) return;
    safeMode_ = arguments.safeMode;
    // In safe mode or without settings nothing is built and started_ stays false, which the replay
    // methods below test before they send input.
    if (arguments.safeMode || !arguments.settings) return;
    activeProfile_ = arguments.activeProfile ? arguments.activeProfile : &nullProfile_;
    settings_ = arguments.settings;
    mainWindow_ = arguments.mainWindow;
    input::SetHookMainWindow(mainWindow_);
    const config::Settings& settings = *settings_;

    HWND window = mainWindow_;
    // The callback holds the window handle by value and not this object, so the index does not
    // depend on the manager to report an expression.
    groupIndex_ = input::ApplicationGroupIndex::Build(
        settings_,
        [window] {
            if (window) ::PostMessageW(window, kRegexTooComplexMessage, 0, 0);
        },
        settings.general.cache_window_executables);

    if (NeedsWindowUnderCursor(settings)) {
        // The tracker keeps a reference to its source, so the source is created first here and
        // released second in Stop. Without a window-anchored wheel zone both stay empty and a null
        // tracker is published.
        windowUnderCursorSource_ = std::make_unique<WindowUnderCursorSource>(groupIndex_->Provider());
        windowUnderCursorTracker_ = std::make_unique<input::WindowUnderCursorTracker>(*windowUnderCursorSource_);
    }

    // The publication carries plain pointers to objects this manager owns. Stop must therefore
    // publish nulls before it frees them.
    input::HookPublication publication;
    publication.index = groupIndex_.get();
    publication.windowUnderCursor = windowUnderCursorTracker_.get();
    publication.activeProfileBit = input::ActiveProfileBit(settings, arguments.activeProfileId);
    publication.settings = input::HookThreadSettingsFrom(settings, true);
    // Kept apart from the publication so that PublishDrawButtons can go back to the configured
    // buttons when training ends.
    drawButtonMask_ = publication.settings.drawButtonMask;
    const input::GlobalMouseMasks masks = input::GlobalMouseEventMasks(settings);
    publication.globalEnabledMask = masks.enabled;
    publication.globalConsumeMask = masks.consume;
    input::PublishHookThreadSettings(publication.settings);
    Core().Publish(publication);
    input::PhysicalInputLeases().SetCapSeconds(input::MaxLeaseSeconds(settings.general.consume_physical_input_max_seconds));
    Core().UnregisteredHotkeys().Publish(input::UnregisteredHotkeyPairs(settings));
    // The lookup is bound before the core gets a pointer to it, so the core does not meet an
    // unbound one. Stop withdraws the pointer first and unbinds second.
    hotkeyConsumeLookup_.Bind(groupIndex_.get(), activeProfile_);
    Core().SetHotkeyLookup(&hotkeyConsumeLookup_);

    // The order of the Append calls is the chain order, and an event stops at the first action
    // that handles it. Gesture capture therefore comes before global events, hotkeys come after
    // both, and the recording and the plugin preview come last. The worker starts once the chain
    // is complete.
    dispatcher_ = std::make_unique<input::InputEventDispatcher>(input::GetInputEventQueue());
    dispatcher_->Append(MakeGestureCapture(arguments));
    dispatcher_->Append(std::make_unique<input::GlobalEventDispatchAction>(
        settings_, groupIndex_,
        [runner = &actionRunner_](const config::ActionBody& body, config::TriggerContext context) {
            runner->RunAction(body, std::move(context), {}, false, std::nullopt);
        },
        // Wheel bodies run one after another on a deferred-run queue per axis.
        input::GlobalEventDispatchAction::MakeWheelQueues(settings, input::RunRequestsOn(actionRunner_),
                                                          [this] { return RunGeneration(); }),
        [this] { return workerTraining_.load(std::memory_order_acquire); }, *activeProfile_));
    typedText_.Start(settings_, groupIndex_, *dispatcher_);
    dispatcher_->Append(std::make_unique<input::HotkeyDispatchAction>(
        settings_, groupIndex_, *activeProfile_, [runner = &actionRunner_](input::TriggeredRun run) {
            input::RunTriggeredAction(*runner, run.before, *run.body, run.after, std::move(run.context), run.timeout,
                                      run.modifierWord);
        }));
    auto recording = std::make_unique<input::MacroRecordingAction>(
        [](input::WindowHandle window) { return input::GetRootWindowIdentity(static_cast<HWND>(window)); });
    // A recording that survives a restart of the input goes on from what it had.
    recording->Replace(std::exchange(pendingRecordedEvents_, {}));
    // A borrowed pointer, taken before the move gives the action to the chain. StopWorker collects
    // the recorded events through it and clears it before the chain is destroyed.
    macroRecordingAction_ = recording.get();
    dispatcher_->Append(std::move(recording));
    if (arguments.pluginPreview) dispatcher_->Append(std::make_unique<UnownedUserAction>(*arguments.pluginPreview));
    dispatcher_->StartWorker();

    mouseFeaturesNeeded_ = input::MouseFeaturesNeeded(settings);
    // Set before UpdateHooks, because ChooseHooks reads it. The hooks come last so that the first
    // event finds the publication and the worker ready.
    started_ = true;
    UpdateHooks();
}

std::unique_ptr<input::GestureCaptureAction> InputHookManager::MakeGestureCapture(const StartArguments& arguments) {
    input::GestureCaptureServices services;
    services.presenters = arguments.presenters;
    services.stylePicker = arguments.stylePicker;
    services.mainWindow = arguments.captureMainWindow;
    services.profile = arguments.activeProfile;
    services.runTriggered = [runner = &actionRunner_](const config::ActionBody* before, const config::ActionBody& body,
                                                      const config::ActionBody* after, config::TriggerContext context,
                                                      std::chrono::milliseconds timeout, std::uint32_t modifierWord) {
        input::RunTriggeredAction(*runner, before, body, after, std::move(context), timeout, modifierWord);
    };
    services.runNow = [runner = &actionRunner_](const config::ActionBody& body, config::TriggerContext context) {
        runner->RunAction(body, std::move(context), {}, false, std::nullopt);
    };
    services.runDeferred = input::RunRequestsOn(actionRunner_);
    services.runGeneration = [this] { return RunGeneration(); };
    // Training and the tap pause are read through atomics because the chain asks for them on the
    // worker thread while the setters write them on another.
    services.trainingActive = [this] { return workerTraining_.load(std::memory_order_acquire); };
    // Without a training state the callback stays unset.
    if (input::TrainingModeState* training = arguments.training)
        services.storeTrainingStroke = [training](std::vector<input::StrokePoint> points) { training->StoreStroke(std::move(points)); };
    services.tapActionsPaused = [this] { return workerTapsPaused_.load(std::memory_order_acquire); };
    services.heldKeys = [] { return input::PressedKeySet().Snapshot(); };
    services.focusRootWindow = [](input::WindowHandle window) { input::ActivateRootWindow(window); };
    return std::make_unique<input::GestureCaptureAction>(settings_, groupIndex_, std::move(services));
}

void InputHookManager::PublishDrawButtons() {
    // Starts from a copy of what is published, so that changing the button mask keeps the index,
    // the profile bit and the other fields. ApplyActiveGestureProfile works the same way.
    input::HookPublication publication = Core().Published();
    // Training records strokes even when nothing draws: the right button then draws for it.
    constexpr std::uint8_t kRightButton = 0x2;
    // With training on, a configured mask of 0 becomes 0x2, while a configured 0x4 stays 0x4. With
    // training off the configured mask is used as it is, even when it is 0.
    publication.settings.drawButtonMask = trainingMode_ && drawButtonMask_ == 0 ? kRightButton : drawButtonMask_;
    input::PublishHookThreadSettings(publication.settings);
    Core().Publish(publication);
}

std::uint64_t InputHookManager::ApplyActiveGestureProfile(const std::string& activeProfileId) {
    // Without settings there are no profiles to look up, so nothing is published and the answer is
    // 0.
    if (!settings_) return 0;
    input::HookPublication publication = Core().Published();
    publication.activeProfileBit = input::ActiveProfileBit(*settings_, activeProfileId);
    Core().Publish(publication);
    return publication.activeProfileBit;
}

void InputHookManager::RemoveMouseHook() {
    if (!mouseHook_) return;
    // Once the hook is out, the button release that would finish a stroke can no longer be seen,
    // so a capture-ended event is posted in its place.
    mouseHook_.Reset();
    Core().PostCaptureEndedEvent();
}

void InputHookManager::RemoveKeyboardHook() {
    if (!keyboardHook_) return;
    // The hook goes before the flush, so that no further key is held back once the waiting ones
    // have been let go.
    keyboardHook_.Reset();
    Core().FlushHeldBackKeys();
    input::HookGeneration().fetch_add(1, std::memory_order_acq_rel);
    Core().ClearKeyOrigins();
}

// Compares the hooks that are wanted with those installed and changes just the difference, so it
// can be called after any flag change and does nothing when they already agree. Removals come
// before installs, and the remembered key and button states are put right before a new hook starts
// adding to them.
void InputHookManager::UpdateHooks() {
    const input::WantedHooks wanted = input::ChooseHooks({started_, disabledByRecovery_, suspended_, trainingMode_,
                                                          macroRecording_, pluginPreview_, mouseFeaturesNeeded_});
    if (mouseHook_ && !wanted.mouse) RemoveMouseHook();
    if (keyboardHook_ && !wanted.keyboard) RemoveKeyboardHook();
    // Keys pressed or released while the hook was out went unseen, so the remembered state is
    // renewed before the hook goes in.
    if (wanted.keyboard && !keyboardHook_) Core().ResyncKeyboardState();
    // When the keyboard hook stayed in, the resync above is skipped, so the button state that went
    // stale without the mouse hook is cleared here.
    if (wanted.mouse && !mouseHook_ && keyboardHook_) Core().ClearMouseButtonState();
    bool installed = false;
    if (wanted.mouse && !mouseHook_) {
        // Windows calls a low-level hook on the thread that installed it, through that thread's
        // message loop, so this thread must keep handling messages. A failed install leaves the
        // handle empty, and the next UpdateHooks tries again.
        mouseHook_.Reset(::SetWindowsHookExW(WH_MOUSE_LL, input::MouseHookProc, nullptr, 0));
        installed = true;
        ++installCount_;
    }
    if (wanted.keyboard && !keyboardHook_) {
        keyboardHook_.Reset(::SetWindowsHookExW(WH_KEYBOARD_LL, input::KeyboardHookProc, nullptr, 0));
        installed = true;
        ++installCount_;
    }
    if (installed) {
        // A new hook has not been called yet. Taking the present as its last call keeps the health
        // check from judging it by an older time.
        Core().SetLastHookCallTick(::GetTickCount());
        lastHealthCheckTick_ = ::GetTickCount64();
    }
    typedText_.SetHooksReady(started_ && keyboardHook_);
    const bool anyHook = mouseHook_ || keyboardHook_;
    if (anyHook && !healthTimerOn_ && mainWindow_) {
        // The timer runs only while a hook is installed and there is a window to own it. The flag
        // takes the call's result, so a timer that could not be set is tried again at the next
        // update. The last argument lets Windows delay it by up to 20 ms to group wake-ups.
        healthTimerOn_ = ::SetCoalescableTimer(mainWindow_, kHealthTimerId, kHealthTimerMs, nullptr, 20) != 0;
        lastHealthCheckTick_ = ::GetTickCount64();
    } else if (!anyHook && healthTimerOn_) {
        ::KillTimer(mainWindow_, kHealthTimerId);
        healthTimerOn_ = false;
    }
}

void InputHookManager::OnHealthTimer() {
    const std::uint64_t now = ::GetTickCount64();
    // Measured before UpdateHooks runs, because an install there moves lastHealthCheckTick_
    // forward and the gap would be lost.
    const std::uint64_t gap = now - lastHealthCheckTick_;
    lastHealthCheckTick_ = now;
    UpdateHooks();
    if (!mouseHook_ && !keyboardHook_) return;
    LASTINPUTINFO info{sizeof info, 0};
    // The system's last input time is a 32-bit tick count on the same clock as LastHookCallTick,
    // so the two can be compared to find input that the hooks did not see. When the query fails,
    // the decision is made without it.
    const std::optional<std::uint32_t> lastInput =
        ::GetLastInputInfo(&info) ? std::optional<std::uint32_t>(info.dwTime) : std::nullopt;
    if (!input::HealthCheckWantsReinstall(gap, lastInput, Core().LastHookCallTick())) return;
    // The system may have dropped a hook that overran its time-out without telling us: put both back.
    Core().PostCaptureEndedEvent();
    // A dropped hook still leaves a non-empty handle here, so UpdateHooks alone would find nothing
    // to do. Emptying both handles first makes it install new hooks.
    RemoveMouseHook();
    RemoveKeyboardHook();
    UpdateHooks();
}

void InputHookManager::Stop(bool keepServices) {
    disabledByRecovery_ = false;
    UnregisterHotkeys();
    if (started_) {
        // Cleared before UpdateHooks so that ChooseHooks sees a stopped manager. The hooks have to
        // go before the worker they feed and the index they read.
        started_ = false;
        trainingMode_ = macroRecording_ = pluginPreview_ = false;
        workerTraining_ = workerTapsPaused_ = false;
        Core().SetCaptureMode(input::CaptureMode::None);
        UpdateHooks();
        StopWorker();
        typedText_.Stop();
        Core().UnregisteredHotkeys().Clear();
        Core().SetHotkeyLookup(nullptr);
        hotkeyConsumeLookup_.Unbind();

        // With keepServices the running actions are left alone while the input side is taken down.
        if (!keepServices) actionRunner_.StopAll(kStopLimit);
        // The null pointers are published before the objects behind them are released just below,
        // and the tracker goes before the source it refers to.
        input::HookPublication publication = Core().Published();
        publication.index = nullptr;
        publication.windowUnderCursor = nullptr;
        Core().Publish(publication);
        windowUnderCursorTracker_.reset();
        windowUnderCursorSource_.reset();
        groupIndex_.reset();
        settings_.reset();
        return;
    }
    // Runs are stopped even if the input was not started, since the runner exists from
    // construction on.
    if (!keepServices) actionRunner_.StopAll(kStopLimit);
}

void InputHookManager::StopWorker() {
    bool ended = true;
    if (dispatcher_) {
        dispatcher_->RequestStop();
        // The chain's actions start or queue runs and never wait for one, but an action may still ask
        // this thread something (a window of its own answers only while this thread handles sent
        // messages), so the wait answers them.
        ended = AnswerSentMessagesUntil([this] { return dispatcher_->WorkerEnded(); }, kStopLimit);
    }
    // The recording action belongs to the chain: its events are taken before the chain goes.
    if (macroRecordingAction_) pendingRecordedEvents_ = macroRecordingAction_->TakeRecordedEvents();
    macroRecordingAction_ = nullptr;
    // Destroying the dispatcher while its worker is still inside an action would take the chain
    // away from under it, so this happens only when the worker ended within the limit.
    if (ended) {
        dispatcher_.reset();  // cancels a stroke in progress: its trail and hint go
        return;
    }
    // Still inside an action: the worker is left to finish alone, on a chain that stays alive for it.
    dispatcher_->Abandon();
    (void)dispatcher_.release();
}

void InputHookManager::SetSuspended(bool suspended) {
    suspended_ = suspended;
    UpdateHooks();
}
// The flag has three readers: the plain field serves UpdateHooks and PublishDrawButtons, the
// atomic serves the worker's actions, and the core's copy serves the hook side. The draw buttons
// are republished only when started, because before that there is no configured mask to publish.
void InputHookManager::SetTrainingMode(bool on) {
    trainingMode_ = on;
    workerTraining_.store(on, std::memory_order_release);
    Core().SetTrainingActive(on);
    if (started_) PublishDrawButtons();
    UpdateHooks();
}
void InputHookManager::SetMacroRecording(bool on) {
    macroRecording_ = on;
    // The hook procedures hand the recording's events to the chain only in this mode.
    Core().SetCaptureMode(on ? input::CaptureMode::MacroRecording : input::CaptureMode::None);
    // Tap actions stay paused until both modes are off: ending a recording during a plugin preview
    // stores true again.
    workerTapsPaused_.store(macroRecording_ || pluginPreview_, std::memory_order_release);
    UpdateHooks();
}
void InputHookManager::SetPluginPreview(bool on) {
    pluginPreview_ = on;
    // A recording keeps its own mode; the preview's events reach the chain only in this one.
    if (!macroRecording_) Core().SetCaptureMode(on ? input::CaptureMode::PluginPreview : input::CaptureMode::None);
    workerTapsPaused_.store(macroRecording_ || pluginPreview_, std::memory_order_release);
    UpdateHooks();
}
void InputHookManager::PublishHookState(std::uint8_t enabledState, input::CaptureMode mode, bool training) {
    Core().EnabledState().store(enabledState, std::memory_order_release);
    Core().SetCaptureMode(mode);
    Core().SetTrainingActive(training);
}

// Replays a swallowed press as a click, or as a drag when press and end differ, and then moves the
// cursor to the restore point if one is given. The draw key has no position and is replayed as key
// down and key up. Nothing is sent unless the hook belonging to the button is installed.
void InputHookManager::HandBackDrawButton(std::uint8_t button, input::ScreenPoint press, input::ScreenPoint end,
                                          std::optional<input::ScreenPoint> restore) {
    if (!started_) return;
    if (button == input::HookCore::kDrawKeyButton) {
        const std::uint8_t drawKey = input::CurrentHookThreadSettings().drawKey;
        if (keyboardHook_ && drawKey != 0) {
            const input::InputRecord keys[2] = {input::MakeKeyRecord(drawKey, false), input::MakeKeyRecord(drawKey, true)};
            input::SendInputBatch(keys);
        }
        return;
    }
    if (!mouseHook_) return;
    const auto pressRecords = ButtonRecords(button, press, false);
    const auto releaseRecords = ButtonRecords(button, end, true);
    // During a capture the mouse hook must stay in, or the stroke in progress would lose events.
    // Everything then goes out as one batch in the order move, press, drag, release, move back.
    if (Core().CaptureActive()) {
        std::vector<input::InputRecord> all{input::MakeAbsoluteMouseMove(press)};
        all.insert(all.end(), pressRecords.begin(), pressRecords.end());
        if (!(end == press)) all.push_back(input::MakeAbsoluteMouseMove(end));
        all.insert(all.end(), releaseRecords.begin(), releaseRecords.end());
        if (restore) all.push_back(input::MakeAbsoluteMouseMove(*restore));
        input::SendInputBatch(all);
        return;
    }
    // Outside a capture the program's own hook must not see the replay at all: it goes out with the
    // mouse hook removed, paced so that the application sees a real click.
    mouseHook_.Reset();
    const input::InputRecord toPress = input::MakeAbsoluteMouseMove(press);
    input::SendInputBatch(std::span(&toPress, 1));
    ::Sleep(kHandBackPauseMs);
    // A drag from (100, 100) to (300, 100) goes out as press and move, a pause, then the release,
    // so the application has time to notice the movement. A plain click needs no pause between
    // press and release.
    if (!(end == press)) {
        std::vector<input::InputRecord> dragged = pressRecords;
        dragged.push_back(input::MakeAbsoluteMouseMove(end));
        input::SendInputBatch(dragged);
        ::Sleep(kHandBackPauseMs);
        input::SendInputBatch(releaseRecords);
    } else {
        std::vector<input::InputRecord> click = pressRecords;
        click.insert(click.end(), releaseRecords.begin(), releaseRecords.end());
        input::SendInputBatch(click);
    }
    if (restore) {
        const input::InputRecord back = input::MakeAbsoluteMouseMove(*restore);
        input::SendInputBatch(std::span(&back, 1));
    }
    // The handle was emptied directly and not through RemoveMouseHook, so no capture-ended event
    // was posted for this short absence. If the install fails, the handle stays empty and the next
    // UpdateHooks tries again.
    mouseHook_.Reset(::SetWindowsHookExW(WH_MOUSE_LL, input::MouseHookProc, nullptr, 0));
}

// Gives a captured press back to the application, depending on how far the capture has got. If the
// capture with this sequence is still running, it ends and only the press is sent, because the
// user's own release is still to come. If it was the last one to end, the whole click or drag is
// replayed. With any other sequence nothing happens, so a late request cannot disturb a newer
// stroke.
void InputHookManager::HandBackCapturePress(std::uint8_t button, input::ScreenPoint press,
                                            std::optional<input::ScreenPoint> restore, std::int32_t sequence) {
    const bool keyboardButton = button == input::HookCore::kDrawKeyButton;
    if (!started_ || !(keyboardButton ? keyboardHook_ : mouseHook_) || !Enabled()) return;
    input::HookCore& core = Core();
    if (core.CaptureActive() && core.CaptureSequence() == sequence) {
        core.EndCaptureWithoutEvent();
        if (keyboardButton) {
            const std::uint8_t drawKey = input::CurrentHookThreadSettings().drawKey;
            // The swallow mark is taken off so that the real key release gets through and matches
            // the key down sent here.
            core.SetKeySwallowed(drawKey, false);
            if (drawKey != 0) {
                const input::InputRecord down = input::MakeKeyRecord(drawKey, false);
                input::SendInputBatch(std::span(&down, 1));
            }
            return;
        }
        std::vector<input::InputRecord> records{input::MakeAbsoluteMouseMove(press)};
        const auto pressRecords = ButtonRecords(button, press, false);
        records.insert(records.end(), pressRecords.begin(), pressRecords.end());
        if (restore) {
            POINT cursor{};
            // The cursor may have moved since the request was made, so its present position is
            // preferred and the recorded point is used only if the query fails.
            const input::ScreenPoint back =
                ::GetCursorPos(&cursor) ? input::ScreenPoint{cursor.x, cursor.y} : *restore;
            records.push_back(input::MakeAbsoluteMouseMove(back));
        }
        input::SendInputBatch(records);
    } else if (!core.CaptureActive() && sequence == core.LastEndedSequence()) {
        // The restore point becomes the end of the replay: a press at (10, 10) with a restore
        // point of (50, 10) is replayed as a drag to (50, 10), and without one as a click at the
        // press.
        HandBackDrawButton(button, press, restore.value_or(press), std::nullopt);
    }
}

void InputHookManager::OnHandBackDrawButton(const DrawButtonHandBack& record) {
    std::optional<input::ScreenPoint> restore;
    if (record.check) {
        // A checked request is dropped when its run generation is out of date. StopAllActions
        // raises that number, so a hand-back queued before the stop does not click afterwards.
        if (!Enabled() || !started_ || !mouseHook_ || record.runGeneration != RunGeneration()) return;
        POINT cursor{};
        // The cursor returns to where it is now once the click at the press point is done. If the
        // position cannot be read, it stays at the press point.
        if (::GetCursorPos(&cursor)) restore = input::ScreenPoint{cursor.x, cursor.y};
    }
    HandBackDrawButton(record.button, record.pressPoint, record.pressPoint, restore);
}

void InputHookManager::OnHandBackCapturePress(const DrawButtonClickHandBack& record) {
    HandBackCapturePress(record.button, record.pressPoint, record.restorePoint, record.captureSequence);
}

// Sends a key release for each listed key, so that an application which saw the press but not the
// release does not go on treating the key as held. All releases go out in one batch, in the order
// given.
void InputHookManager::CompleteSwallowedKeyUps(const std::vector<std::uint32_t>& keys) {
    if (!started_ || !keyboardHook_ || keys.empty()) return;
    std::vector<input::InputRecord> records;
    records.reserve(keys.size());
    for (const std::uint32_t key : keys) {
        input::InputRecord record = input::MakeKeyRecord(static_cast<std::uint16_t>(key), true);
        record.ki.dwFlags = input::kKeyEventKeyUp;  // no other flags
        records.push_back(record);
    }
    input::SendInputBatch(records);
}

void InputHookManager::EndTimedOutCapture(std::uint8_t button, std::int32_t captureSequence) {
    const bool keyboardButton = button == input::HookCore::kDrawKeyButton;
    if (!started_ || !(keyboardButton ? keyboardHook_ : mouseHook_) || !Enabled()) return;
    input::HookCore& core = Core();
    // A time-out can arrive after its capture has ended or a newer one has begun; the sequence
    // number tells them apart.
    if (!core.CaptureActive() || core.CaptureSequence() != captureSequence) return;
    core.EndCaptureWithoutEvent();
    // The application did not see the press, so the release still to come is marked to be
    // swallowed too. HandBackCapturePress sets no such mark, since it has just sent the press.
    if (!keyboardButton) core.SetButtonSwallowed(button, true);
}

void InputHookManager::OnSessionChange() {
    // Input made while another session or the lock screen is in front does not reach the hooks. A
    // stroke in progress is therefore ended, and the key state is read again.
    Core().PostCaptureEndedEvent();
    if (keyboardHook_) Core().ResyncKeyboardState();
}

void InputHookManager::StopAllActions() {
    // Raised before the stop request, so that work still queued under the old number can be
    // recognised as out of date. Unlike Stop, this only asks the runs to end and does not wait for
    // them.
    runGeneration_.fetch_add(1, std::memory_order_acq_rel);
    actionRunner_.RequestStopAll();
    // A correction in flight would otherwise go on typing at the typing delay; the threads are not
    // waited for (each types only its swallowed key once it sees the stop).
    typedText_.RequestTypingStop();
}

void InputHookManager::TriggerRecovery() {
    // The hooks and the leases are this manager's part. The shell's input service ends the script timers,
    // folder watches and serial monitors and tells the user; the controller stops the foreground watcher.
    input::PhysicalInputLeases().ClearAll();
    // Stays set until Stop clears it, so later mode changes do not bring the hooks back by
    // themselves; a Stop followed by a Start does.
    disabledByRecovery_ = true;
    UpdateHooks();
}

void InputHookManager::ReportRegexTooComplex() {
    // The index may already be gone when this is called, for instance after Stop.
    if (groupIndex_) input::ReportTooComplexRegexes(*groupIndex_);
}

namespace {

// The last sub-authority of the token's integrity SID; nothing when it cannot be read.
std::optional<std::uint32_t> IntegrityLevelOfToken(HANDLE token) {
    // The label and its SID are written into one block, so the buffer must be larger than the
    // structure alone, and it is aligned because it is read through that type below.
    alignas(TOKEN_MANDATORY_LABEL) unsigned char buffer[64];
    DWORD size = 0;
    if (!::GetTokenInformation(token, ::TokenIntegrityLevel, buffer, sizeof buffer, &size)) return std::nullopt;
    const auto* label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer);
    const DWORD count = *::GetSidSubAuthorityCount(label->Label.Sid);
    // Without this test, count - 1 would wrap around to a huge index.
    if (count == 0) return std::nullopt;
    // For the SID S-1-16-8192 the last sub-authority is 8192, that is 0x2000, the medium level.
    return static_cast<std::uint32_t>(*::GetSidSubAuthority(label->Label.Sid, count - 1));
}

std::optional<std::uint32_t> ProcessIntegrityLevel(HANDLE process) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return std::nullopt;
    // Closes the token on return, after the level has been read from it.
    base::UniqueHandle owned(token);
    return IntegrityLevelOfToken(token);
}

}  // namespace

constexpr std::uint32_t kMediumLevel = 0x2000;

std::uint32_t OwnIntegrityLevel() {
    // Read once, at the first call, and kept for the life of the process. If the token cannot be
    // read, the medium level is assumed.
    static const std::uint32_t ownLevel = ProcessIntegrityLevel(::GetCurrentProcess()).value_or(kMediumLevel);
    return ownLevel;
}

// Reads the integrity level of the process that owns the foreground window, tells the hook core
// about it and returns it. The result is 0 when there is no foreground window or its level cannot
// be read.
std::uint32_t CheckForegroundElevation() {
    const std::uint32_t ownLevel = OwnIntegrityLevel();
    HWND foreground = ::GetForegroundWindow();
    DWORD processId = 0;
    if (foreground) ::GetWindowThreadProcessId(foreground, &processId);
    input::HookCore& core = input::ProcessHookCore();
    if (!foreground || processId == 0) {
        // An unknown level counts as 0, which meets the rule below only when this process's own
        // level is 0 as well.
        core.SetForegroundTrust(ownLevel == 0 ? foreground : nullptr, foreground);
        return 0;
    }
    std::uint32_t level = 0;
    // The limited query right is granted in many cases where fuller access is refused, such as for
    // elevated processes. If opening fails even so, the level stays 0.
    if (HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId)) {
        base::UniqueHandle owned(process);
        level = ProcessIntegrityLevel(process).value_or(0);
    }
    // The bar is this process's own level, but no higher than medium. Running at 0x3000 the bar is
    // 0x2000, so a medium window passes and one at 0x1000 does not; running at 0x1000 the bar is
    // 0x1000. A window below the bar is passed as null in the first argument and still named in
    // the second.
    core.SetForegroundTrust(level >= std::min(ownLevel, kMediumLevel) ? foreground : nullptr, foreground);
    return level;
}

}  // namespace vn::app
