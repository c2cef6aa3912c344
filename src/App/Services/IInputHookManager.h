#pragma once
// Low-level hooks, hotkeys, input dispatch, the action runner and the script services.
// Thread: main (the hook procedures run on it).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "App/Services/ServicePayloads.h"
#include "Input/Hooks/HookCore.h"
#include "Input/Macros/MacroRecordingAction.h"
#include "Settings/TriggerContext.h"

namespace vn::app {

class PresentationRouter;
}  // namespace vn::app
namespace vn::config {
struct Settings;
}  // namespace vn::config
namespace vn::scripting {
class ActionRunner;
}  // namespace vn::scripting
namespace vn::input {
class AutocorrectList;
}  // namespace vn::input

namespace vn::app {

class IInputHookManager {
public:
    virtual ~IInputHookManager() = default;
    // Builds dispatch from the current settings and installs the hooks; nothing in Safe Mode.
    virtual void Start(PresentationRouter& router) = 0;
    // keepScriptServices: timers, folder watches and serial ports keep running (suspend, display change).
    virtual void Stop(bool keepScriptServices) = 0;
    virtual bool IsStarted() const = 0;
    virtual bool HasApplicationGroupIndex() const = 0;
    // After a profile switch: recomputes the active profile bit from the process's active profile id.
    virtual void ApplyActiveGestureProfile() = 0;
    virtual void SetSuspended(bool suspended) = 0;
    // The runner of every action run; the shell runs the Load and Unload scripts on it. Null when none.
    virtual scripting::ActionRunner* Runner() = 0;
    // True when registered, when none is configured, and in Safe Mode; false when the system refused it.
    virtual bool RegisterStopAllActionsHotkey(const config::Settings& settings) = 0;
    // Registers every hotkey trigger in registered mode; returns the ones the system refused.
    virtual std::vector<FailedHotkey> RegisterTriggerHotkeys(const config::Settings& settings) = 0;
    // Training: strokes are named, not run. Sets the flag, reconciles the hooks and, without configured
    // draw buttons, lets the right button draw (and restores the configured buttons when off).
    virtual void SetTrainingMode(bool on) = 0;
    // A plugin preview that draws the trail or a following hint needs the hooks while it runs.
    virtual void SetPluginPreviewCapture(bool on) = 0;
    // A macro recording survives an input restart: its capture and its Ctrl+Break stop hotkey are set
    // again. False when the stop hotkey could not be registered.
    virtual bool RestartMacroRecordingCapture() = 0;
    // A new recording: the events kept from an earlier one go, then the capture starts as above. False
    // when the input side is not started or the stop hotkey could not be registered.
    virtual bool StartMacroRecording() = 0;
    // Ends the capture and frees the stop hotkey; returns the recorded events.
    virtual std::vector<input::RecordedInputEvent> StopMacroRecording() = 0;
    // Timer 6: reinstalls hooks the system dropped while the main thread was stalled.
    virtual void CheckHookHealth() = 0;
    // The foreground window changed: the typed text no longer belongs to what is being typed into.
    virtual void ResetTypedText() = 0;

    virtual void OnHotkey(int hotkeyId) = 0;
    // A plugin fired one of its events (source: its prefix, UTF-8): the plugin-event trigger of the
    // foreground window's group runs, unless the input side is stopped, suspended or disabled.
    virtual void OnPluginEvent(std::string_view source, std::string_view event,
                               std::vector<config::PluginEventValue> values) = 0;
    virtual void StopAllActions() = 0;
    virtual void TriggerRecovery() = 0;
    virtual void ReportRegexTooComplex() = 0;
    virtual void HandBackDrawButton(std::shared_ptr<DrawButtonHandBack> press) = 0;
    virtual void HandBackDrawButtonClick(std::shared_ptr<DrawButtonClickHandBack> click, bool restoreCursor) = 0;
    // A capture of button 0-4 (mouse) or 5 (draw key) timed out; sequence names the capture.
    virtual void EndTimedOutCapture(unsigned buttonIndex, std::uint32_t captureSequence) = 0;
    virtual void CompleteSwallowedKeyUps(std::shared_ptr<SwallowedKeyUps> keys) = 0;
    virtual void OnPendingExpansionBoundary(std::shared_ptr<PendingExpansionRequest> request) = 0;
    virtual void ApplyAutocorrectMatch(std::shared_ptr<AutocorrectMatch> match) = 0;
    // The list the next Start hands to the typed-text tracker (empty: nothing is corrected).
    virtual void SetAutocorrectList(std::shared_ptr<const input::AutocorrectList>) {}
    // A session was connected, disconnected, locked or unlocked: end a capture, resynchronise keys.
    virtual void OnSessionChange() = 0;

    // Typed output: the delay between characters and whether the replay timer runs.
    virtual std::chrono::milliseconds TypingDelay() const = 0;
    virtual void SetReplayRunning(bool running) = 0;
    // A tick of the typed-output guard; false when neither typing nor a hold-back is active any more.
    virtual bool OnTypedOutputGuardTick() = 0;
    // Sends the next held-back keys; false when no hold-back is active.
    virtual bool ReplayHeldBackKeys() = 0;

    // Which foreground window's injected input the hooks take as the user's (WM_APP+0x24).
    virtual void CheckForegroundElevation() = 0;
    // What the hook procedures read on every event: the controller's enabled state (0 enabled, 1
    // disabled, 2 suspended, 3 the next stroke passes), the capture mode and whether training runs.
    virtual void PublishHookState(std::uint8_t enabledState, input::CaptureMode mode, bool training) = 0;
};

// Does nothing and reports nothing started; InputHookService builds on it.
class NullInputHookManager : public IInputHookManager {
public:
    void Start(PresentationRouter&) override {}
    void Stop(bool) override {}
    bool IsStarted() const override { return false; }
    bool HasApplicationGroupIndex() const override { return false; }
    void ApplyActiveGestureProfile() override {}
    void SetSuspended(bool) override {}
    scripting::ActionRunner* Runner() override { return nullptr; }
    // Nothing is registered, so nothing failed.
    bool RegisterStopAllActionsHotkey(const config::Settings&) override { return true; }
    std::vector<FailedHotkey> RegisterTriggerHotkeys(const config::Settings&) override { return {}; }
    void SetTrainingMode(bool) override {}
    void SetPluginPreviewCapture(bool) override {}
    void OnPluginEvent(std::string_view, std::string_view, std::vector<config::PluginEventValue>) override {}
    bool RestartMacroRecordingCapture() override { return true; }
    // Nothing captures, so the stop hotkey is not there either.
    bool StartMacroRecording() override { return false; }
    std::vector<input::RecordedInputEvent> StopMacroRecording() override { return {}; }
    void CheckHookHealth() override {}
    void ResetTypedText() override {}
    void OnHotkey(int) override {}
    void StopAllActions() override {}
    void TriggerRecovery() override {}
    void ReportRegexTooComplex() override {}
    void HandBackDrawButton(std::shared_ptr<DrawButtonHandBack>) override {}
    void HandBackDrawButtonClick(std::shared_ptr<DrawButtonClickHandBack>, bool) override {}
    void EndTimedOutCapture(unsigned, std::uint32_t) override {}
    void CompleteSwallowedKeyUps(std::shared_ptr<SwallowedKeyUps>) override {}
    void OnPendingExpansionBoundary(std::shared_ptr<PendingExpansionRequest>) override {}
    void ApplyAutocorrectMatch(std::shared_ptr<AutocorrectMatch>) override {}
    void OnSessionChange() override {}
    std::chrono::milliseconds TypingDelay() const override { return std::chrono::milliseconds(30); }
    void SetReplayRunning(bool) override {}
    bool OnTypedOutputGuardTick() override { return false; }
    bool ReplayHeldBackKeys() override { return false; }
    void CheckForegroundElevation() override {}
    void PublishHookState(std::uint8_t, input::CaptureMode, bool) override {}
};

}  // namespace vn::app
