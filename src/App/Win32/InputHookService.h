#pragma once
// The shell's input service over the hook manager: hooks, the input chain, the action runner for the
// program's whole run, and the main-window message bodies that belong to the input side, plugin previews
// among them.
//
// Thread: main; the runner itself is safe from any thread.
#include <functional>
#include <memory>

#include "App/Services/IInputHookManager.h"
#include "App/Shell/ScriptServiceHost.h"
#include "App/Win32/CaptureMainWindowPoster.h"
#include "Input/Win32/InputHookManager.h"
#include "Settings/Settings.h"

namespace vn::app {

class MainWindow;

class InputHookService final : public NullInputHookManager, private input::ITypedTextPoster {
public:
    using SettingsSource = std::function<std::shared_ptr<const config::Settings>()>;
    // training keeps the strokes drawn while gesture training is on; it outlives the service.
    InputHookService(MainWindow& mainWindow, SettingsSource settings, input::TrainingModeState& training);

    scripting::ActionRunner* Runner() override { return &manager_.Runner(); }
    InputHookManager& Manager() { return manager_; }

    void Start(PresentationRouter& router) override;
    void Stop(bool keepScriptServices) override {
        manager_.Stop(keepScriptServices);
        if (!keepScriptServices) scriptServices_.DiscardQueuedMonitorLines();
    }
    bool IsStarted() const override { return manager_.IsStarted(); }
    bool HasApplicationGroupIndex() const override { return manager_.HasApplicationGroupIndex(); }
    void ApplyActiveGestureProfile() override;
    void SetSuspended(bool suspended) override { manager_.SetSuspended(suspended); }
    void SetTrainingMode(bool on) override { manager_.SetTrainingMode(on); }
    void StopAllActions() override {
        manager_.StopAllActions();
        scriptServices_.DiscardQueuedMonitorLines();
    }
    // Timers, folder watches and serial monitors go, the hooks go out until a reload, and a toast says so.
    void TriggerRecovery() override;
    bool RegisterStopAllActionsHotkey(const config::Settings& settings) override {
        return manager_.RegisterStopAllActionsHotkey(settings);
    }
    std::vector<FailedHotkey> RegisterTriggerHotkeys(const config::Settings& settings) override;
    void OnHotkey(int hotkeyId) override;
    void OnPluginEvent(std::string_view source, std::string_view event,
                       std::vector<config::PluginEventValue> values) override {
        manager_.OnPluginEvent(source, event, std::move(values));
    }
    bool RestartMacroRecordingCapture() override { return manager_.StartMacroRecording(); }
    bool StartMacroRecording() override {
        manager_.ClearPendingRecordedEvents();
        return manager_.StartMacroRecording();
    }
    std::vector<input::RecordedInputEvent> StopMacroRecording() override { return manager_.StopMacroRecording(); }
    void ReportRegexTooComplex() override { manager_.ReportRegexTooComplex(); }
    void HandBackDrawButton(std::shared_ptr<DrawButtonHandBack> press) override;
    void HandBackDrawButtonClick(std::shared_ptr<DrawButtonClickHandBack> click, bool restoreCursor) override;
    void EndTimedOutCapture(unsigned buttonIndex, std::uint32_t captureSequence) override;
    void CompleteSwallowedKeyUps(std::shared_ptr<SwallowedKeyUps> keys) override;
    void OnSessionChange() override { manager_.OnSessionChange(); }
    std::chrono::milliseconds TypingDelay() const override;
    void CheckHookHealth() override { manager_.OnHealthTimer(); }
    void CheckForegroundElevation() override { vn::app::CheckForegroundElevation(); }
    void PublishHookState(std::uint8_t enabledState, input::CaptureMode mode, bool training) override {
        manager_.PublishHookState(enabledState, mode, training);
    }
    void SetPluginPreviewCapture(bool on) override { manager_.SetPluginPreview(on); }
    // The plugin host's parts of the input chain, both the controller's and outliving this service:
    // the preview's action (the chain's last) and the shuffle picker of the gesture capture.
    void SetPluginLinks(input::IUserAction* previewAction, input::IShuffleStylePicker* stylePicker) {
        previewAction_ = previewAction;
        stylePicker_ = stylePicker;
    }

    // Text expansion, autocorrect and the typing guard.
    void SetAutocorrectList(std::shared_ptr<const input::AutocorrectList> list) override {
        manager_.TypedText().SetAutocorrectList(std::move(list));
    }
    void OnPendingExpansionBoundary(std::shared_ptr<PendingExpansionRequest> request) override {
        manager_.TypedText().OnPendingExpansionBoundary(std::move(request));
    }
    void ApplyAutocorrectMatch(std::shared_ptr<AutocorrectMatch> match) override {
        manager_.TypedText().ApplyAutocorrectMatch(std::move(match));
    }
    void ResetTypedText() override { manager_.TypedText().ResetTypedText(); }
    void SetReplayRunning(bool running) override { manager_.TypedText().SetReplayRunning(running); }
    bool OnTypedOutputGuardTick() override { return manager_.TypedText().OnGuardTick(); }
    bool ReplayHeldBackKeys() override { return manager_.TypedText().ReplayHeldBackKeys(); }

private:
    bool PostExpansionRequest(std::shared_ptr<PendingExpansionRequest> request) override;
    bool PostAutocorrectMatch(std::shared_ptr<AutocorrectMatch> match) override;

    MainWindow& mainWindow_;
    SettingsSource settings_;
    // Before the manager: the capture it builds posts through it.
    CaptureMainWindowPoster capturePoster_;
    input::TrainingModeState& training_;
    input::IUserAction* previewAction_ = nullptr;
    input::IShuffleStylePicker* stylePicker_ = nullptr;
    InputHookManager manager_;
    // Timers, folder watches and serial monitors start their runs on the manager's runner: built after
    // it, torn down first.
    ScriptServiceHost scriptServices_{manager_.Runner()};
};

}  // namespace vn::app
