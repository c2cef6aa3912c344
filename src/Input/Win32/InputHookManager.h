#pragma once
// The one object that turns the program's input machinery on and off: it installs and removes the two
// low-level hooks, builds the input chain and its worker from a settings snapshot, publishes what the
// hook procedures read without locks, watches the hooks' health (main-window timer 6), owns the action
// runner, and runs the main-window message bodies that give swallowed input back.
//
// Thread: main. Every method runs there, as do the hook procedures.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Base/Win32/UniqueHandle.h"
#include "Input/ActiveProfile.h"
#include "Input/ApplicationGroupIndex.h"
#include "Input/Gestures/TrainingModeState.h"
#include "Input/Gestures/GestureCaptureAction.h"
#include "Input/HandBackRecords.h"
#include "Input/Hotkeys/HotkeyConsumeLookup.h"
#include "Input/Hotkeys/RegisteredHotkeyHandler.h"
#include "Input/Macros/MacroRecordingAction.h"
#include "Input/Hooks/HookCore.h"
#include "Input/Injection/ModifierRelease.h"
#include "Input/InputEventDispatcher.h"
#include "Input/Win32/TypedTextService.h"
#include "Scripting/Actions/ActionRunner.h"
#include "Settings/Settings.h"

namespace vn::app {

class InputHookManager {
public:
    static constexpr UINT_PTR kHealthTimerId = 6;
    static constexpr UINT kHealthTimerMs = 200;

    struct StartArguments {
        std::shared_ptr<const config::Settings> settings;
        bool safeMode = false;
        HWND mainWindow = nullptr;
        std::string activeProfileId;
        // What the gesture capture draws with and posts to; a capture without them draws and hands back
        // nothing. Both outlive the manager's started state.
        IGesturePresenterSource* presenters = nullptr;
        input::ICaptureMainWindow* captureMainWindow = nullptr;
        const input::IActiveProfileSource* activeProfile = nullptr;
        // The plugin preview's action, the chain's last, and the gesture capture's shuffle picker; both
        // outlive the manager's started state. None: no preview is driven, no style is picked.
        input::IUserAction* pluginPreview = nullptr;
        input::IShuffleStylePicker* stylePicker = nullptr;
        // Where gesture training keeps its strokes; none: they are not kept.
        input::TrainingModeState* training = nullptr;
    };

    // The runner's limit callback posts WM_APP+0x19 to the published main window.
    InputHookManager();
    ~InputHookManager();
    InputHookManager(const InputHookManager&) = delete;
    InputHookManager& operator=(const InputHookManager&) = delete;

    void Start(const StartArguments& arguments);
    void Stop(bool keepServices);
    void UpdateHooks();
    // Timer 6.
    void OnHealthTimer();
    // Returns the bit published for the hooks.
    std::uint64_t ApplyActiveGestureProfile(const std::string& activeProfileId);

    void SetSuspended(bool suspended);
    void SetTrainingMode(bool on);
    void SetMacroRecording(bool on);
    void SetPluginPreview(bool on);
    // The controller's enabled state (0 enabled, 1 disabled, 2 suspended, 3 next stroke passes), the
    // capture mode and the training flag, as the hook procedures read them.
    void PublishHookState(std::uint8_t enabledState, input::CaptureMode mode, bool training);

    // Main-window message bodies.
    void OnHandBackDrawButton(const DrawButtonHandBack& record);                                 // WM_APP+0x03
    void OnHandBackCapturePress(const DrawButtonClickHandBack& record);                          // +0x04, +0x08
    void CompleteSwallowedKeyUps(const std::vector<std::uint32_t>& keys);                        // +0x05
    void EndTimedOutCapture(std::uint8_t button, std::int32_t captureSequence);                  // +0x25
    void OnSessionChange();
    void StopAllActions();
    void TriggerRecovery();
    void ReportRegexTooComplex();

    // Id 1: the stop-all hotkey; true when registered, when none is enabled, in Safe Mode and while not
    // started (nothing is registered then).
    bool RegisterStopAllActionsHotkey(const config::Settings& settings);
    // Ids 100 and up: the distinct registered-mode hotkeys; returns the ones the system refused.
    std::vector<input::HotkeyKey> RegisterTriggerHotkeys(const config::Settings& settings);
    // The WM_HOTKEY body. A trigger hotkey runs its action here; for the stop-all and recording-stop
    // ids the caller acts on the outcome (recovery and stop of every action, the recorder's stop).
    input::HotkeyOutcome OnHotkey(int id);
    // A macro recording: the recording capture, the hooks it needs, the events kept from before an input
    // restart handed to the chain, and Ctrl+Break (id 2) as its stop hotkey. False when not started or
    // when the stop hotkey could not be registered (the recording runs all the same).
    bool StartMacroRecording();
    // Ends the capture, frees id 2 and returns what was recorded (the chain's events, else those kept
    // when the input stopped).
    std::vector<input::RecordedInputEvent> StopMacroRecording();
    void ClearPendingRecordedEvents() { pendingRecordedEvents_.clear(); }
    bool MacroStopHotkeyRegistered() const { return macroStopHotkeyRegistered_; }
    // An event a plugin fired, as the plugin host hands it on: its plugin_event trigger's action runs as
    // a registered hotkey's would.
    void OnPluginEvent(std::string_view source, std::string_view event, std::vector<config::PluginEventValue> values);
    // The 30 ms poll of the key-repeat guard (a thread timer without a window).
    void OnRepeatPollTick() { hotkeyHandler_.OnPollTick(); }

    void HandBackDrawButton(std::uint8_t button, input::ScreenPoint press, input::ScreenPoint end,
                            std::optional<input::ScreenPoint> restore);
    void HandBackCapturePress(std::uint8_t button, input::ScreenPoint press,
                              std::optional<input::ScreenPoint> restore, std::int32_t sequence);

    bool IsStarted() const { return started_; }
    bool HasApplicationGroupIndex() const { return groupIndex_ != nullptr; }
    std::shared_ptr<const input::ApplicationGroupIndex> GroupIndex() const { return groupIndex_; }
    bool MouseHookInstalled() const { return static_cast<bool>(mouseHook_); }
    bool KeyboardHookInstalled() const { return static_cast<bool>(keyboardHook_); }
    bool DisabledByRecovery() const { return disabledByRecovery_; }
    std::uint32_t RunGeneration() const { return runGeneration_.load(std::memory_order_acquire); }
    scripting::ActionRunner& Runner() { return actionRunner_; }
    // Text expansion, autocorrect and the typing guard's timers.
    TypedTextService& TypedText() { return typedText_; }
    // How many times a hook was installed since construction (for the health check's tests).
    std::uint32_t InstallCount() const { return installCount_; }
    // Test hook: the last-health-check tick moves back by this much, as if the main thread had stalled.
    void SimulateStallForTesting(std::uint32_t milliseconds) { lastHealthCheckTick_ -= milliseconds; }

private:
    class GuardPlatform final : public input::IHotkeyGuardPlatform {
    public:
        explicit GuardPlatform(InputHookManager& manager) : manager_(manager) {}
        bool KeyDown(std::uint32_t virtualKey) override;
        std::uint8_t KeyOrigin(std::uint32_t virtualKey) override;
        std::uint32_t HookGeneration() override;
        bool FreshPressSeen() override;
        std::optional<std::uint32_t> KeyboardDelay() override;
        std::uint32_t TickNow() override;
        void ArmHookGuard(std::uint32_t virtualKey, std::uint32_t pressTime, std::uint32_t thresholdMs) override;
        void ClearHookGuard() override;
        void StartPollTimer() override;
        void StopPollTimer() override;

    private:
        InputHookManager& manager_;
    };

    void UnregisterHotkeys();
    // Returns once the worker has offered the chain every event queued so far, or after a quarter of a
    // second: the Ctrl+Break that stops a recording is queued by the hooks before its WM_HOTKEY arrives,
    // and the recorder can only cut off the stop keys it was handed.
    void AwaitQueuedEvents();
    // Waits until `done` holds, up to `limit`, answering the messages other threads send to this one;
    // false when the time ran out.
    static bool AnswerSentMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
    // Stops the worker and takes the recording's events out of its chain: the worker is joined when it
    // ends within 500 ms, else abandoned with its dispatcher kept alive.
    void StopWorker();
    input::HotkeyManagerState HotkeyState() const;
    void RemoveMouseHook();
    void RemoveKeyboardHook();
    bool Enabled() const;
    // The draw buttons the hooks see: the configured ones, or the right button while training without any.
    void PublishDrawButtons();
    std::unique_ptr<input::GestureCaptureAction> MakeGestureCapture(const StartArguments& arguments);

    bool started_ = false;
    base::UniqueHook mouseHook_;
    base::UniqueHook keyboardHook_;
    bool suspended_ = false;
    bool mouseFeaturesNeeded_ = false;
    bool trainingMode_ = false;
    bool macroRecording_ = false;
    bool pluginPreview_ = false;
    std::uint8_t drawButtonMask_ = 0;
    // The flags the input event worker reads (the chain's actions), mirrored from the main thread's.
    std::atomic<bool> workerTraining_{false};
    std::atomic<bool> workerTapsPaused_{false};
    bool disabledByRecovery_ = false;
    bool healthTimerOn_ = false;
    std::uint64_t lastHealthCheckTick_ = 0;
    std::uint32_t installCount_ = 0;
    HWND mainWindow_ = nullptr;
    std::shared_ptr<const config::Settings> settings_;
    std::shared_ptr<const input::ApplicationGroupIndex> groupIndex_;
    scripting::ActionRunner actionRunner_;
    std::atomic<std::uint32_t> runGeneration_{0};
    input::InputRunSupport runSupport_;
    std::unique_ptr<input::InputEventDispatcher> dispatcher_;
    // While an active wheel zone is anchored to a window; reads through the group index's window facts.
    std::unique_ptr<input::WindowUnderCursorTracker::ISource> windowUnderCursorSource_;
    std::unique_ptr<input::WindowUnderCursorTracker> windowUnderCursorTracker_;
    TypedTextService typedText_{actionRunner_};
    // The chain's recording action, and what it held when the input last stopped.
    input::MacroRecordingAction* macroRecordingAction_ = nullptr;
    std::vector<input::RecordedInputEvent> pendingRecordedEvents_;
    bool safeMode_ = false;
    bool stopAllHotkeyRegistered_ = false;
    bool macroStopHotkeyRegistered_ = false;
    std::size_t registeredHotkeyCount_ = 0;  // ids 100 .. 100 + count - 1 are held
    UINT_PTR repeatPollTimer_ = 0;
    input::NullActiveProfileSource nullProfile_;
    const input::IActiveProfileSource* activeProfile_ = &nullProfile_;
    input::HotkeyConsumeLookup hotkeyConsumeLookup_;
    GuardPlatform guardPlatform_{*this};
    input::RegisteredHotkeyHandler hotkeyHandler_{guardPlatform_};
};

// The foreground elevation check: which foreground window's injected input the hooks treat as the
// user's. Returns the foreground process's integrity level (0 when it cannot be read).
std::uint32_t CheckForegroundElevation();
// The program's own integrity level, read once (0x2000 when it cannot be read).
std::uint32_t OwnIntegrityLevel();

}  // namespace vn::app
