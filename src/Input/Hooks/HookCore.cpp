/*
 * Decides for each mouse message whether it passes to the applications or is swallowed, and queues
 * events that describe what happened. MouseBody filters in a fixed order: disabled state, own
 * input, foreign input, the active capture's button, input leases, plugin preview, macro
 * recording, and last the global events and gesture captures. TryBeginCapture opens a capture, and
 * the release of the same button or PostCaptureEndedEvent closes it. Flags per button remember a
 * swallowed press so that its release is swallowed too, which keeps applications from seeing half
 * a click.
 */
#include "Input/Hooks/HookCore.h"

#include "Input/ApplicationGroupIndex.h"
#include "Input/ExclusionZones.h"
#include "Input/Injection/InjectedInputTags.h"
#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/InputSink.h"

namespace vn::input {
namespace {

constexpr std::uint8_t kRightButton = 1;
// Also the answer KeyOrigin gives for a key code outside its table.
constexpr std::uint8_t kOriginUser = 0;
// A recorded move closer than 4 pixels to the previous one and within 15 ms is not recorded.
constexpr std::int64_t kRecordedMoveMinSquaredDistance = 16;
constexpr auto kRecordedMoveMinInterval = std::chrono::milliseconds(15);

// The held mouse button as a modifier bit (the hook numbers buttons 0 left, 1 right, 2 middle).
constexpr config::ModifierBits kButtonModifier[5] = {config::kModifierMouseLeft, config::kModifierMouseRight,
                                                     config::kModifierMouseMiddle, config::kModifierMouseX1,
                                                     config::kModifierMouseX2};

// The delta is the signed high word, so the cast to 16 bits matters: mouseData 0xFF880000 shifts
// to 0xFF88, which becomes -120, a turn down. Without the cast it would read as 65416.
std::int16_t WheelDelta(std::uint32_t mouseData) { return static_cast<std::int16_t>(mouseData >> 16); }

}  // namespace

HookCore::HookCore(IHookPlatform& platform, InputEventQueue& queue, HookSharedState& shared,
                   PhysicalInputLeaseTable& leases)
    : platform_(platform), queue_(queue), shared_(shared), leases_(leases) {}

// A null argument selects the built-in null object, so the hook code can call through the pointer
// without testing it.
void HookCore::SetTypedTextTracker(ITypedTextTracker* tracker) noexcept { tracker_ = tracker ? tracker : &nullTracker_; }
void HookCore::SetHotkeyLookup(IUnregisteredHotkeyLookup* lookup) noexcept { hotkeyLookup_ = lookup ? lookup : &nullLookup_; }

// Forgetting the last injected foreground lets IsForeign ask for one more check of the same window
// after each new result.
void HookCore::SetForegroundTrust(WindowHandle trusted, WindowHandle inspected) noexcept {
    inspectedForeground_.store(inspected, std::memory_order_release);
    trustedForeground_.store(trusted, std::memory_order_release);
    lastInjectedForeground_.store(nullptr, std::memory_order_release);
}

void HookCore::SetButtonSwallowed(std::uint8_t button, bool swallowed) noexcept {
    if (button < swallowedButtons_.size()) swallowedButtons_[button].store(swallowed, std::memory_order_release);
}
void HookCore::SetKeySwallowed(std::uint32_t virtualKey, bool swallowed) noexcept {
    if (virtualKey < swallowedKeys_.size()) swallowedKeys_[virtualKey].store(swallowed, std::memory_order_release);
}
bool HookCore::ButtonSwallowed(std::uint8_t button) const noexcept {
    return button < swallowedButtons_.size() && swallowedButtons_[button].load(std::memory_order_acquire);
}
bool HookCore::KeySwallowed(std::uint32_t virtualKey) const noexcept {
    return virtualKey < swallowedKeys_.size() && swallowedKeys_[virtualKey].load(std::memory_order_acquire);
}
// Clears the swallow flags and the held-button modifiers together. A release that comes later is
// then judged as if its press had passed.
void HookCore::ClearMouseButtonState() noexcept {
    for (auto& flag : swallowedButtons_) flag.store(false, std::memory_order_release);
    mouseButtonModifiers_.store(0, std::memory_order_release);
}
std::uint8_t HookCore::KeyOrigin(std::uint32_t virtualKey) const noexcept {
    return virtualKey < keyOrigin_.size() ? keyOrigin_[virtualKey].load(std::memory_order_acquire) : kOriginUser;
}
void HookCore::ClearKeyOrigins() noexcept {
    for (auto& origin : keyOrigin_) origin.store(kOriginUser, std::memory_order_release);
}

void HookCore::Queue(InputEventPayload&& payload) noexcept { queue_.Push(InputEvent{platform_.Now(), std::move(payload)}); }

// A deadline of 0 means that no lease consumes input. Otherwise the lease table compares against
// the platform clock in nanoseconds since its epoch, so deadlines must be given on that same
// clock.
bool HookCore::Consuming() noexcept {
    if (leases_.ConsumeUntilDeadline() == 0) return false;  // the common case: no clock read
    return leases_.ConsumesAt(
        std::chrono::duration_cast<std::chrono::nanoseconds>(platform_.Now().time_since_epoch()).count());
}

// Input injected from a lower integrity level is foreign whatever window is in front. Other
// injected input is foreign unless the foreground window is the trusted one, and input without
// either flag is the user's own.
bool HookCore::IsForeign(bool injected, bool lowerIl) noexcept {
    if (lowerIl) return true;
    if (!injected) return false;
    const WindowHandle foreground = platform_.ForegroundWindow();
    if (foreground == trustedForeground_.load(std::memory_order_acquire)) return false;
    // A foreground window the elevation check has not seen yet: let it catch up once per window.
    if (foreground != inspectedForeground_.load(std::memory_order_acquire) &&
        lastInjectedForeground_.exchange(foreground, std::memory_order_acq_rel) != foreground)
        platform_.PostForegroundCheck();
    return true;
}

// Slots come in pairs for the two keys of one modifier, so releasing one Ctrl key keeps the Ctrl
// bit while the other is still held.
void HookCore::RecomputeModifiers() noexcept {
    config::ModifierBits bits = 0;
    if (modifierHeld_[0] || modifierHeld_[1]) bits |= config::kModifierCtrl;
    if (modifierHeld_[2] || modifierHeld_[3]) bits |= config::kModifierShift;
    if (modifierHeld_[4] || modifierHeld_[5]) bits |= config::kModifierAlt;
    if (modifierHeld_[6] || modifierHeld_[7]) bits |= config::kModifierWin;
    currentModifiers_ = bits;
}

// The exchange lets just one caller see the change from active to ended, so a capture cannot queue
// this event twice.
void HookCore::PostCaptureEndedEvent() noexcept {
    if (!captureActive_.exchange(false, std::memory_order_acq_rel)) return;
    Queue(CaptureEndedEvent{captureSequence_});
}

HookVerdict HookCore::OnMouse(const MouseHookRecord& record) noexcept {
    // Stored before the body runs, so calls that pass at once, such as those while disabled, still
    // refresh the tick.
    lastHookCallTick_.store(platform_.TickCount(), std::memory_order_release);
    return MouseBody(record);
}

HookVerdict HookCore::OnKeyboard(const KeyboardHookRecord& record) noexcept {
    lastHookCallTick_.store(platform_.TickCount(), std::memory_order_release);
    return KeyboardBody(record);
}

HookVerdict HookCore::MouseBody(const MouseHookRecord& record) noexcept {
    const std::uint8_t enabled = enabledState_.load(std::memory_order_acquire);
    // States 1 and 2 leave before any flag or modifier changes. State 3 goes on, because
    // TryBeginCapture has to see the press that ends it.
    if (enabled == 1 || enabled == 2) return HookVerdict::Pass;
    const MouseButtonMessage button = ClassifyMouseMessage(record.message, record.mouseData);
    const bool press = button.isButton && !button.isRelease;
    const bool release = button.isButton && button.isRelease;
    const std::uint8_t b = button.button;
    if (press) tracker_->Reset();

    const bool injected = (record.flags & kMouseHookInjected) != 0;
    const bool lowerIl = (record.flags & kMouseHookLowerIlInjected) != 0;
    // Comes before the foreign test and all button tracking, so the program's own tagged input can
    // neither end a capture nor alter a swallow flag.
    if (TagHonoured(record.flags, kMouseHookInjected, kMouseHookLowerIlInjected) && record.extraInfo == kOwnInputTag)
        return HookVerdict::Pass;

    // Foreign input starts no capture and runs no global event, but its buttons must still keep
    // the state consistent. Either edge of the capture's button ends the capture. A release is
    // swallowed when it ended the capture or when its press was swallowed, since no application
    // saw that press. A foreign press passes, so its flag is cleared for the release to pass as
    // well.
    if (IsForeign(injected, lowerIl)) {
        if (!button.isButton) return HookVerdict::Pass;
        bool endedNow = false;
        if (captureActive_.load(std::memory_order_acquire) && captureButton_ == b) {
            PostCaptureEndedEvent();
            endedNow = true;
        }
        HookVerdict verdict = HookVerdict::Pass;
        if (release) {
            if (!IsDrawButton(b)) mouseButtonModifiers_.fetch_and(static_cast<config::ModifierBits>(~kButtonModifier[b]));
            if (endedNow || ButtonSwallowed(b)) verdict = HookVerdict::Swallow;
        }
        SetButtonSwallowed(b, false);
        return verdict;
    }

    if (button.isButton) {
        if (press) guard_.OnMouseButtonPress();
        // Draw buttons are left out of the modifier bits. The others are tracked here, ahead of
        // leases and recording modes, so the bits stay right while those take the input.
        if (!IsDrawButton(b)) {
            if (press) mouseButtonModifiers_.fetch_or(kButtonModifier[b]);
            else mouseButtonModifiers_.fetch_and(static_cast<config::ModifierBits>(~kButtonModifier[b]));
        }
        if (press) {
            SetButtonSwallowed(b, false);
            // A second press of the capture's button means that its release did not arrive here.
            // The old capture is closed first, and the press then goes on and may open a new one.
            if (captureActive_.load(std::memory_order_acquire) && captureButton_ == b) PostCaptureEndedEvent();
        } else if (captureActive_.load(std::memory_order_acquire) && captureButton_ == b) {
            // The capture's own press was swallowed when it began, so its release is swallowed
            // here without consulting the flag. This comes before the lease test, so a capture can
            // finish while a lease consumes input.
            lastEndedSequence_ = captureSequence_;
            captureActive_.store(false, std::memory_order_release);
            Queue(CaptureButtonEvent{b, true, false, record.point, nullptr, nullptr, currentModifiers_, captureSequence_});
            return HookVerdict::Swallow;
        }
    }

    const bool wheel = record.message == kWmMouseWheel || record.message == kWmMouseHWheel;
    if (Consuming()) {
        // While a lease consumes, a release whose press came before the lease still passes, or the
        // application would believe the button is held. A press taken during the lease sets the
        // flag, so its release is swallowed even after the lease has ended.
        if (release) {
            if (!ButtonSwallowed(b)) return HookVerdict::Pass;
            SetButtonSwallowed(b, false);
            return HookVerdict::Swallow;
        }
        if (press) {
            SetButtonSwallowed(b, true);
            return HookVerdict::Swallow;
        }
        if (record.message == kWmMouseMove || wheel) return HookVerdict::Swallow;
    }

    // Only the right button is taken from the applications, as a pair of press and release. Moves
    // are reported but pass, and nothing reaches the capture or global event code below.
    if (captureMode_ == CaptureMode::PluginPreview) {
        if (record.message == kWmMouseMove) {
            Queue(PluginPreviewEvent{PluginPreviewAction::PointerMoved, record.point});
        } else if (press && b == kRightButton) {
            Queue(PluginPreviewEvent{PluginPreviewAction::RightButtonPressed, record.point});
            SetButtonSwallowed(kRightButton, true);
            return HookVerdict::Swallow;
        } else if (release && b == kRightButton && ButtonSwallowed(kRightButton)) {
            SetButtonSwallowed(kRightButton, false);
            return HookVerdict::Swallow;
        }
        return HookVerdict::Pass;
    }

    if (captureMode_ == CaptureMode::MacroRecording) {
        if (button.isButton) {
            Queue(RecordedButtonEvent{{b, release, record.point, platform_.WindowFromPoint(record.point)}});
        } else if (wheel) {
            Queue(RecordedWheelEvent{{record.message == kWmMouseHWheel, WheelDelta(record.mouseData), record.point,
                                      platform_.WindowFromPoint(record.point)}});
        } else if (record.message == kWmMouseMove) {
            // Widened before subtracting so that the difference cannot overflow an int. The
            // distance runs from the last recorded point, not the last seen one, so a slow drift
            // still gets recorded. A step of (3, 2) gives 13 and is dropped if it comes within 15
            // ms, while (4, 0) gives 16 and is kept.
            const std::int64_t dx = std::int64_t{record.point.x} - lastRecordedMove_.x;
            const std::int64_t dy = std::int64_t{record.point.y} - lastRecordedMove_.y;
            const InputTime now = platform_.Now();
            const bool nearAndSoon = dx * dx + dy * dy < kRecordedMoveMinSquaredDistance &&
                                     lastRecordedMoveTime_ != InputTime::min() &&
                                     now - lastRecordedMoveTime_ < kRecordedMoveMinInterval;
            if (!nearAndSoon) {
                lastRecordedMove_ = record.point;
                lastRecordedMoveTime_ = now;
                Queue(RecordedMoveEvent{record.point, platform_.WindowFromPoint(record.point)});
            }
        }
        return HookVerdict::Pass;
    }

    const bool capturing = captureActive_.load(std::memory_order_acquire);
    if (wheel) {
        const bool horizontal = record.message == kWmMouseHWheel;
        // In the published masks bits 0 to 4 are the mouse buttons, 5 is the vertical wheel and 6
        // the horizontal one.
        const std::uint8_t bit = horizontal ? 6 : 5;
        const bool eventEnabled = ((published_.globalEnabledMask >> bit) & 1u) != 0;
        const std::int16_t delta = WheelDelta(record.mouseData);
        // The zone lookup is made only when its answer matters: for a vertical turn that may count
        // as a wheel modifier, or for an enabled global event. Otherwise inZone is simply false.
        const bool testZone = (!horizontal && !capturing) || eventEnabled;
        const bool inZone = testZone && published_.settings.wheelZonesExist && !trainingActive_ &&
                            WheelInExclusionZone(record.point, horizontal);
        // These times let a capture that starts soon afterwards carry a wheel modifier. Turns
        // during a capture are left out, as they reach it as wheel events of their own.
        if (!horizontal && !capturing && !inZone) (delta > 0 ? lastWheelUp_ : lastWheelDown_) = platform_.Now();
        HookVerdict verdict = HookVerdict::Pass;
        if (eventEnabled && !inZone) {
            Queue(GlobalWheelEvent{{horizontal, delta, record.point, platform_.WindowFromPoint(record.point)}});
            if ((published_.globalConsumeMask >> bit) & 1u) verdict = HookVerdict::Swallow;
        }
        // An active capture takes the wheel from the applications even when the global event would
        // let it through; the global event has been queued by then all the same.
        if (!capturing) return verdict;
        Queue(CaptureWheelEvent{delta, horizontal, record.point});
        return HookVerdict::Swallow;
    }

    if (press) {
        HookVerdict verdict = HookVerdict::Pass;
        // The global event is queued before a capture is tried, so one press can do both. If the
        // capture begins, the press is swallowed whatever the consume mask says; if it does not,
        // the verdict from the mask stands.
        if ((published_.globalEnabledMask >> b) & 1u) {
            Queue(GlobalButtonEvent{{b, false, record.point, platform_.WindowFromPoint(record.point)}});
            if ((published_.globalConsumeMask >> b) & 1u) {
                SetButtonSwallowed(b, true);
                verdict = HookVerdict::Swallow;
            }
        }
        if (IsDrawButton(b) && !capturing && TryBeginCapture(b, record.point, enabled)) return HookVerdict::Swallow;
        if (!captureActive_.load(std::memory_order_acquire) || b == captureButton_) return verdict;
        // Another button pressed during a capture belongs to the gesture. The flag makes its
        // release be swallowed too, even if the capture has ended by then.
        SetButtonSwallowed(b, true);
        Queue(CaptureButtonEvent{b, false, false, record.point, nullptr, nullptr, currentModifiers_, captureSequence_});
        return HookVerdict::Swallow;
    }

    if (release) {
        if (!IsDrawButton(b) && ((published_.globalEnabledMask >> b) & 1u))
            Queue(GlobalButtonEvent{{b, true, record.point, platform_.WindowFromPoint(record.point)}});
        // Read and then cleared, so each swallowed press takes exactly one release with it.
        const bool swallowed = ButtonSwallowed(b);
        SetButtonSwallowed(b, false);
        return swallowed ? HookVerdict::Swallow : HookVerdict::Pass;
    }

    if (record.message == kWmMouseMove && capturing) {
        // Repeated reports of the same point are dropped. The sequence is compared as well, so a
        // point left from an earlier capture cannot hide a move in a new one.
        if (lastMoveSequence_ != captureSequence_ || !(lastMovePoint_ == record.point)) {
            lastMoveSequence_ = captureSequence_;
            lastMovePoint_ = record.point;
            Queue(CaptureMoveEvent{record.point});
        }
    }
    return HookVerdict::Pass;
}

const config::ApplicationGroup* HookCore::GestureGroupAt(WindowHandle window, bool& drawButtons) const noexcept {
    drawButtons = true;
    if (!published_.index) return nullptr;
    return published_.index->FindGestureGroup(window, !published_.settings.bubblingDisabled,
                                              published_.activeProfileBit, drawButtons);
}

// Returns true only once the capture is active and its start event queued; on false the caller's
// own verdict applies. The checks may still drop stale modifiers or re-enable gestures on the way
// to a refusal.
bool HookCore::TryBeginCapture(std::uint8_t button, ScreenPoint point, std::uint8_t enabledState) noexcept {
    if (platform_.BuiltInTrailActive()) return false;
    // A recorded modifier whose key-up was missed would otherwise block or alter every later
    // gesture, so held slots are checked against the real key state. Slots 0, 2 and 4 also accept
    // the generic Ctrl, Shift and Alt codes. This only clears slots and does not add any, and it
    // has to run before the ignore mask is tested.
    if (currentModifiers_ != 0) {
        static constexpr std::uint32_t kGeneric[8] = {0x11, 0, 0x10, 0, 0x12, 0, 0, 0};
        bool cleared = false;
        for (int slot = 0; slot < 8; ++slot) {
            if (!modifierHeld_[slot]) continue;
            const std::uint32_t key = kModifierSlotKeys[slot];
            if (platform_.IsKeyDown(key) || (kGeneric[slot] != 0 && platform_.IsKeyDown(kGeneric[slot]))) continue;
            modifierHeld_[slot] = false;
            shared_.pressedKeys.Erase(key);
            cleared = true;
        }
        if (cleared) RecomputeModifiers();
    }
    if ((currentModifiers_ & published_.settings.ignoreModifierMask) != 0) return false;

    const WindowHandle window = platform_.WindowFromPoint(point);
    bool drawButtons = true;
    const config::ApplicationGroup* group = GestureGroupAt(window, drawButtons);
    // Training allows strokes anywhere, so it skips the group and the zones, and the start event
    // may then carry a null group. Outside training, a group that turns draw buttons off still
    // allows the draw key.
    if (!trainingActive_) {
        if (!published_.index || !group) return false;
        if (button != kDrawKeyButton && !drawButtons) return false;
        const IMonitorLookup& monitors = published_.index->Provider();
        const ScreenRect monitor = monitors.MonitorRectAt(point);
        if (ZoneBlocksButton(group->exclusion_zones, button, point, monitor, monitors) ||
            ZoneBlocksButton(published_.index->GlobalExclusionZones(), button, point, monitor, monitors))
            return false;
    }
    // In state 3 the first press that would have started a gesture only switches gestures back on,
    // and that press itself is not captured. The exchange succeeds only if the state is still 3,
    // so a change made meanwhile by another thread is kept and no notice goes out.
    if (enabledState == 3) {
        std::uint8_t expected = 3;
        if (enabledState_.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) platform_.OnNextGestureReenabled();
        return false;
    }

    // Sequence, window and button are set before the release store, so a thread that sees the
    // capture as active also sees the values that belong to it.
    ++captureSequence_;
    captureWindow_ = window;
    captureButton_ = button;
    captureActive_.store(true, std::memory_order_release);
    lastMovePoint_ = point;
    lastMoveSequence_ = captureSequence_;

    config::ModifierBits mouseBits = mouseButtonModifiers_.load(std::memory_order_acquire);
    // Drops bits of buttons that are no longer down, in case a release was missed. With swapped
    // buttons, logical left (b = 0) is looked up as 0x02, the physical right one.
    if (mouseBits != 0) {
        const bool swapped = platform_.MouseButtonsSwapped();
        // GetAsyncKeyState reads physical buttons: VK_LBUTTON is the left one even when swapped.
        static constexpr std::uint32_t kButtonKeys[5] = {0x01, 0x02, 0x04, 0x05, 0x06};
        for (int b = 0; b < 5; ++b) {
            std::uint32_t key = kButtonKeys[b];
            if (swapped && b < 2) key = kButtonKeys[1 - b];
            if (!platform_.IsKeyDown(key)) mouseBits &= static_cast<config::ModifierBits>(~kButtonModifier[b]);
        }
        mouseButtonModifiers_.store(mouseBits, std::memory_order_release);
    }
    config::ModifierBits wheelBits = 0;
    const InputTime now = platform_.Now();
    const auto window_ms = std::chrono::milliseconds(published_.settings.wheelModifierWindowMs);
    // A turn counts up to and including the end of the window: with 500 ms, one made at 1000 ms
    // still counts for a press at 1500 ms. Both directions can be set at once.
    if (lastWheelUp_ != InputTime::min() && lastWheelUp_ + window_ms >= now) wheelBits |= config::kModifierWheelUp;
    if (lastWheelDown_ != InputTime::min() && lastWheelDown_ + window_ms >= now) wheelBits |= config::kModifierWheelDown;

    Queue(CaptureButtonEvent{button, false, true, point, window, group,
                             static_cast<config::ModifierBits>(currentModifiers_ | mouseBits | wheelBits),
                             captureSequence_});
    return true;
}

bool HookCore::WheelInExclusionZone(ScreenPoint point, bool horizontal) const noexcept {
    if (!published_.index) return false;
    const WindowHandle window = platform_.WindowFromPoint(point);
    bool drawButtons = true;
    const config::ApplicationGroup* group = GestureGroupAt(window, drawButtons);
    const IMonitorLookup& monitors = published_.index->Provider();
    const ScreenRect monitor = monitors.MonitorRectAt(point);
    if (group && ZoneBlocksWheel(group->exclusion_zones, horizontal, point, monitor, monitors)) return true;
    if (ZoneBlocksWheel(published_.index->GlobalExclusionZones(), horizontal, point, monitor, monitors)) return true;
    // Zones anchored to a window, against the rectangle the tracker read for the same window: the hook
    // never asks another program's window for its rectangle itself.
    if (!published_.windowUnderCursor) return false;
    const std::optional<WindowUnderCursorTracker::Snapshot> frame = published_.windowUnderCursor->Current();
    // The tracker may still hold another window's rectangle, and testing against that would block
    // the wrong area. The answer is then false, and WheelInWindowZone tests window zones again
    // with a rectangle it reads itself before a global body runs.
    if (!frame || frame->window != window) return false;
    if (group && ZoneBlocksWheelInWindow(group->exclusion_zones, horizontal, point, frame->monitor, frame->rootRect, monitors))
        return true;
    return ZoneBlocksWheelInWindow(published_.index->GlobalExclusionZones(), horizontal, point, frame->monitor,
                                   frame->rootRect, monitors);
}

// Rebuilds the held modifiers and pressed keys from the system's key state and forgets all
// swallowed presses. Keys listed as injected are left out, so they do not count as held by the
// user.
void HookCore::ResyncKeyboardState() noexcept {
    for (auto& flag : swallowedButtons_) flag.store(false, std::memory_order_release);
    for (auto& flag : swallowedKeys_) flag.store(false, std::memory_order_release);
    mouseButtonModifiers_.store(0, std::memory_order_release);
    for (int slot = 0; slot < 8; ++slot) {
        const std::uint32_t key = kModifierSlotKeys[slot];
        modifierHeld_[slot] = !shared_.injectedKeys.Contains(key) && platform_.IsKeyDown(key);
    }
    RecomputeModifiers();
    KeySetSnapshot pressed;
    // Starts past the mouse button codes 1 to 6 and skips the generic Shift, Ctrl and Alt codes,
    // whose left and right keys have codes of their own. Each key is one bit in 64-bit words: key
    // 65 is bit 1 of word 1.
    for (std::uint32_t key = 7; key < 256; ++key) {
        if (key == 0x10 || key == 0x11 || key == 0x12 || shared_.injectedKeys.Contains(key)) continue;
        if (platform_.IsKeyDown(key)) pressed.words[key >> 6] |= std::uint64_t{1} << (key & 63);
    }
    shared_.pressedKeys.Store(pressed);
    // Raised after the new set is stored, so a reader that sees the new generation finds the
    // rebuilt keys and not the old ones.
    shared_.generation.fetch_add(1, std::memory_order_acq_rel);
    tracker_->Reset();
}

}  // namespace vn::input
