#pragma once
// Low-level hooks, hotkeys, input dispatch, the action runner and the script services.
// Thread: main (the hook procedures run on it).
#include <chrono>
#include <cstdint>
#include <memory>

#include "App/Services/ServicePayloads.h"

namespace vn::app {

class IPresentationRouter;

class IInputHookManager {
public:
    virtual ~IInputHookManager() = default;
    // Builds dispatch from the current settings and installs the hooks; nothing in Safe Mode.
    virtual void Start(IPresentationRouter& router) = 0;
    // keepScriptServices: timers, folder watches and serial ports keep running (suspend, display change).
    virtual void Stop(bool keepScriptServices) = 0;
    virtual bool IsStarted() const = 0;
    virtual bool HasApplicationGroupIndex() const = 0;
    virtual void SetSuspended(bool suspended) = 0;

    virtual void OnHotkey(int hotkeyId) = 0;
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
    // A session was connected, disconnected, locked or unlocked: end a capture, resynchronise keys.
    virtual void OnSessionChange() = 0;

    // Typed output: the delay between characters and whether the replay timer runs.
    virtual std::chrono::milliseconds TypingDelay() const = 0;
    virtual void SetReplayRunning(bool running) = 0;
    // A tick of the typed-output guard; false when neither typing nor a hold-back is active any more.
    virtual bool OnTypedOutputGuardTick() = 0;
    // Sends the next held-back keys; false when no hold-back is active.
    virtual bool ReplayHeldBackKeys() = 0;

    // Main-window timer 6: reinstalls hooks the system dropped.
    virtual void OnHookHealthTimer() = 0;
    // Which foreground window's injected input the hooks take as the user's (WM_APP+0x24).
    virtual void CheckForegroundElevation() = 0;
    // The controller's enabled state as the hooks read it (0 enabled, 1 disabled, 2 suspended, 3 the
    // next stroke passes).
    virtual void PublishEnabledState(std::uint8_t state) = 0;
};

// Does nothing and reports nothing started; InputStandIn builds on it.
class NullInputHookManager : public IInputHookManager {
public:
    void Start(IPresentationRouter&) override {}
    void Stop(bool) override {}
    bool IsStarted() const override { return false; }
    bool HasApplicationGroupIndex() const override { return false; }
    void SetSuspended(bool) override {}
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
    void OnHookHealthTimer() override {}
    void CheckForegroundElevation() override {}
    void PublishEnabledState(std::uint8_t) override {}
};

}  // namespace vn::app
