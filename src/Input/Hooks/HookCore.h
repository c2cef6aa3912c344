#pragma once
// The decisions of the two low-level hook procedures, free of the platform: a record and the published
// settings in, pass or swallow and queued input events out. The procedures (Win32/HookProcedures) only
// translate the system's structures and call OnMouse / OnKeyboard.
//
// The core keeps the hooks' picture of the desktop: which keys and buttons are down and where their last
// press came from, which presses were swallowed (so their releases are too), the gesture capture in
// progress, and the hold-back state of typed output. The program's own input is recognised by its tags
// (Input/Injection/InjectedInputTags.h), honoured only on records the system marks injected and not from
// a lower integrity level, so a lower-integrity program cannot pass a lease or end a typing state by
// copying a tag. Injected input is the user's only while it goes to the trusted foreground window.
//
// Thread: main. Both procedures and every method run there, except where a member says atomic: the
// swallowed flags, captureActive, the enabled state and the lease deadline are also changed by message
// handlers and script threads between hook calls. Moves and ordinary keys allocate nothing.
#include <array>
#include <atomic>
#include <cstdint>

#include "Input/Hooks/HookPlatform.h"
#include "Input/Hooks/HookRecords.h"
#include "Input/Hooks/TypedTextSeam.h"
#include "Input/Hooks/TypingGuard.h"
#include "Input/Hooks/UnregisteredHotkeySet.h"
#include "Input/Injection/HookSharedState.h"
#include "Input/Injection/HookThreadSettings.h"
#include "Input/Injection/PhysicalInputLeaseTable.h"
#include "Input/InputEventQueue.h"
#include "Input/WindowUnderCursorTracker.h"

namespace vn::config {
struct Settings;
}

namespace vn::input {

class ApplicationGroupIndex;

enum class CaptureMode : std::uint8_t { None = 0, MacroRecording = 1, PluginPreview = 2 };

// What the hook manager publishes for the procedures (main thread, between hook calls).
struct HookPublication {
    HookThreadSettings settings;
    const ApplicationGroupIndex* index = nullptr;  // null while the hooks run without a configuration
    std::uint8_t globalEnabledMask = 0;  // bits 0-4 buttons (0 left, 1 right, 2 middle), 5 vertical, 6 horizontal wheel
    std::uint8_t globalConsumeMask = 0;
    std::uint64_t activeProfileBit = 0;
    // While a wheel zone anchored to a window is active: the window under the cursor with its rectangle.
    const WindowUnderCursorTracker* windowUnderCursor = nullptr;
};

class HookCore {
public:
    static constexpr std::size_t kHeldKeyCapacity = 512;
    static constexpr std::uint8_t kDrawKeyButton = 5;

    HookCore(IHookPlatform& platform, InputEventQueue& queue, HookSharedState& shared,
             PhysicalInputLeaseTable& leases);
    HookCore(const HookCore&) = delete;
    HookCore& operator=(const HookCore&) = delete;

    HookVerdict OnMouse(const MouseHookRecord& record) noexcept;
    HookVerdict OnKeyboard(const KeyboardHookRecord& record) noexcept;

    // Starts a capture of button 0-4 or the draw key (5) at the point; false when refused.
    bool TryBeginCapture(std::uint8_t button, ScreenPoint point, std::uint8_t enabledState) noexcept;
    // Ends an active capture and queues a CaptureEndedEvent with its sequence.
    void PostCaptureEndedEvent() noexcept;
    // Rebuilds the key picture from the system (keys the program holds are left out).
    void ResyncKeyboardState() noexcept;
    bool WheelInExclusionZone(ScreenPoint point, bool horizontal) const noexcept;
    // Sends the held-back keys as they were typed and resets the hold-back (the keyboard hook goes).
    void FlushHeldBackKeys();

    // Published values.
    void Publish(const HookPublication& publication) noexcept { published_ = publication; }
    const HookPublication& Published() const noexcept { return published_; }
    void SetTypedTextTracker(ITypedTextTracker* tracker) noexcept;
    void SetHotkeyLookup(IUnregisteredHotkeyLookup* lookup) noexcept;
    UnregisteredHotkeySet& UnregisteredHotkeys() noexcept { return unregisteredHotkeys_; }
    std::atomic<std::uint8_t>& EnabledState() noexcept { return enabledState_; }
    void SetCaptureMode(CaptureMode mode) noexcept { captureMode_ = mode; }
    CaptureMode CurrentCaptureMode() const noexcept { return captureMode_; }
    void SetTrainingActive(bool active) noexcept { trainingActive_ = active; }
    // The results of the foreground elevation check.
    void SetForegroundTrust(WindowHandle trusted, WindowHandle inspected) noexcept;
    WindowHandle TrustedForegroundWindow() const noexcept { return trustedForeground_.load(std::memory_order_acquire); }
    WindowHandle InspectedForegroundWindow() const noexcept { return inspectedForeground_.load(std::memory_order_acquire); }

    // Capture state for the hook manager's message bodies.
    bool CaptureActive() const noexcept { return captureActive_.load(std::memory_order_acquire); }
    std::uint8_t CaptureButton() const noexcept { return captureButton_; }
    std::int32_t CaptureSequence() const noexcept { return captureSequence_; }
    std::int32_t LastEndedSequence() const noexcept { return lastEndedSequence_; }
    // Ends the capture without an event (a hand-back or the capture's own time-out).
    void EndCaptureWithoutEvent() noexcept { captureActive_.store(false, std::memory_order_release); }
    void SetButtonSwallowed(std::uint8_t button, bool swallowed) noexcept;
    void SetKeySwallowed(std::uint32_t virtualKey, bool swallowed) noexcept;
    bool ButtonSwallowed(std::uint8_t button) const noexcept;
    bool KeySwallowed(std::uint32_t virtualKey) const noexcept;
    // Forgets the swallowed flags of the five buttons and the held mouse-button modifier bits.
    void ClearMouseButtonState() noexcept;
    // Where the key's latest press came from: 0 the user, 1 another program, 2 this program.
    std::uint8_t KeyOrigin(std::uint32_t virtualKey) const noexcept;
    void ClearKeyOrigins() noexcept;
    config::ModifierBits CurrentModifiers() const noexcept { return currentModifiers_; }
    config::ModifierBits MouseButtonModifiers() const noexcept { return mouseButtonModifiers_.load(std::memory_order_acquire); }
    std::uint32_t LastHookCallTick() const noexcept { return lastHookCallTick_.load(std::memory_order_acquire); }
    void SetLastHookCallTick(std::uint32_t tick) noexcept { lastHookCallTick_.store(tick, std::memory_order_release); }
    // The key-repeat guard of registered hotkeys: armed by the hotkey handler after a run started; the
    // keyboard hook then notes a fresh press of the key (after a release, or later than the threshold).
    void ArmRepeatGuard(std::uint32_t virtualKey, std::uint32_t pressTime, std::uint32_t thresholdMs) noexcept {
        repeatGuardLastTime_ = pressTime;
        repeatGuardThreshold_ = thresholdMs;
        repeatGuardLastDelta_ = 0;
        repeatGuardFreshPress_.store(false, std::memory_order_release);
        repeatGuardKey_ = virtualKey;
    }
    void ClearRepeatGuard() noexcept { repeatGuardKey_ = 0; }
    bool RepeatGuardFreshPress() const noexcept { return repeatGuardFreshPress_.load(std::memory_order_acquire); }

    // The hold-back of typed output, for the keyboard hook and its timers (main-window timers 8 and 9).
    using HeldKey = TypingGuard::HeldKey;
    TypingGuard& Guard() noexcept { return guard_; }
    const TypingGuard& Guard() const noexcept { return guard_; }

private:
    bool IsDrawButton(std::uint8_t button) const noexcept {
        return button < 5 && ((published_.settings.drawButtonMask >> button) & 1u) != 0;
    }
    bool TagHonoured(std::uint32_t flags, std::uint32_t injectedFlag, std::uint32_t lowerIlFlag) const noexcept {
        return (flags & injectedFlag) != 0 && (flags & lowerIlFlag) == 0;
    }
    // Injected input not aimed at the trusted foreground window, or from a lower integrity level.
    bool IsForeign(bool injected, bool lowerIl) noexcept;
    void RecomputeModifiers() noexcept;
    void Queue(InputEventPayload&& payload) noexcept;
    bool Consuming() noexcept;
    const config::ApplicationGroup* GestureGroupAt(WindowHandle window, bool& drawButtons) const noexcept;

    HookVerdict MouseBody(const MouseHookRecord& record) noexcept;
    HookVerdict KeyboardBody(const KeyboardHookRecord& record) noexcept;
    HookVerdict OnCompletionMarker(bool applied) noexcept;
    HookVerdict OnReplayEndMarker() noexcept;

    IHookPlatform& platform_;
    InputEventQueue& queue_;
    HookSharedState& shared_;
    PhysicalInputLeaseTable& leases_;
    NullTypedTextTracker nullTracker_;
    NullUnregisteredHotkeyLookup nullLookup_;
    ITypedTextTracker* tracker_ = &nullTracker_;
    IUnregisteredHotkeyLookup* hotkeyLookup_ = &nullLookup_;
    UnregisteredHotkeySet unregisteredHotkeys_;

    HookPublication published_;
    std::atomic<std::uint8_t> enabledState_{0};
    CaptureMode captureMode_ = CaptureMode::None;
    bool trainingActive_ = false;

    std::atomic<bool> captureActive_{false};
    std::uint8_t captureButton_ = 0;
    std::int32_t captureSequence_ = 0;
    std::int32_t lastEndedSequence_ = 0;
    WindowHandle captureWindow_ = nullptr;
    ScreenPoint lastMovePoint_;
    std::int32_t lastMoveSequence_ = 0;

    std::array<bool, 8> modifierHeld_{};
    config::ModifierBits currentModifiers_ = 0;
    std::atomic<config::ModifierBits> mouseButtonModifiers_{0};
    std::array<std::atomic<std::uint8_t>, 256> keyOrigin_{};
    std::array<std::atomic<bool>, 5> swallowedButtons_{};
    std::array<std::atomic<bool>, 256> swallowedKeys_{};
    std::atomic<std::uint32_t> lastHookCallTick_{0};
    InputTime lastWheelUp_ = InputTime::min();
    InputTime lastWheelDown_ = InputTime::min();
    // The last recorded move of a macro recording, for the throttle.
    ScreenPoint lastRecordedMove_;
    InputTime lastRecordedMoveTime_ = InputTime::min();

    // The key-repeat guard of registered hotkeys (armed by the hotkey handler).
    std::uint32_t repeatGuardKey_ = 0;
    std::uint32_t repeatGuardLastTime_ = 0;
    std::uint32_t repeatGuardThreshold_ = 0;
    std::uint32_t repeatGuardLastDelta_ = 0;
    std::atomic<bool> repeatGuardFreshPress_{false};

    std::atomic<WindowHandle> trustedForeground_{nullptr};
    std::atomic<WindowHandle> inspectedForeground_{nullptr};
    std::atomic<WindowHandle> lastInjectedForeground_{nullptr};

    TypingGuard guard_;
};

}  // namespace vn::input
