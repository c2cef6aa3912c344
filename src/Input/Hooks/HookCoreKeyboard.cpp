// The keyboard procedure's body and the hold-back of typed output it drives.
#include "Input/Hooks/HookCore.h"

#include "Input/Injection/InjectedInputTags.h"
#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/InputSink.h"

namespace vn::input {
namespace {

// VK_PACKET, the key code of Unicode input: its scan code field carries a UTF-16 unit instead of a
// hardware scan code.
constexpr std::uint32_t kVkPacket = 0xE7;
constexpr std::uint32_t kVkEscape = 0x1B;
constexpr std::uint8_t kOriginUser = 0;
constexpr std::uint8_t kOriginOtherProgram = 1;
constexpr std::uint8_t kOriginThisProgram = 2;

bool IsReleaseMessage(std::uint32_t message) { return message == kWmKeyUp || message == kWmSysKeyUp; }

}  // namespace

// The marker is only a signal travelling through the input stream, so it is swallowed and no
// application sees it as a key.
HookVerdict HookCore::OnCompletionMarker(bool applied) noexcept {
    tracker_->OnReplacementCompleted(platform_.Now(), applied);
    if (guard_.OnCompletionMarker()) platform_.PostTypingGuard(1);
    return HookVerdict::Swallow;
}

HookVerdict HookCore::OnReplayEndMarker() noexcept {
    guard_.OnReplayEndMarker();
    return HookVerdict::Swallow;
}

void HookCore::FlushHeldBackKeys() { guard_.Flush(CurrentInputSink()); }

// Sorts a record by source before deciding: markers, the program's own tagged input, foreign
// input, then the user's keys, live or replayed. Only live keys update the key picture and meet
// the stop-all and consuming checks. What remains goes through the hold-back, macro recording, the
// draw key, unregistered hotkeys and the typed-text tracker, in that order; an earlier stage that
// returns hides the key from the later ones.
HookVerdict HookCore::KeyboardBody(const KeyboardHookRecord& record) noexcept {
    // The mask keeps the incoming code within 0-255, the size of the per-key arrays.
    const std::uint32_t vk =
        SideSpecificKey(record.virtualKey & 0xFF, record.scanCode, (record.flags & kKeyHookExtended) != 0);
    const bool release = IsReleaseMessage(record.message);
    const bool press = !release;
    const bool injected = (record.flags & kKeyHookInjected) != 0;
    const bool lowerIl = (record.flags & kKeyHookLowerIlInjected) != 0;
    // Tags count only on input the system marks injected and not from a lower integrity level.
    const std::uint64_t tag = TagHonoured(record.flags, kKeyHookInjected, kKeyHookLowerIlInjected) ? record.extraInfo : 0;

    // Markers come before the enabled check, so the tracker and the guard still hear of a
    // replacement that ends while the hooks are in state 1 or 2.
    if (IsCompletionMarkerTag(tag)) return OnCompletionMarker(tag == kCompletionAppliedMarkerTag);
    if (tag == kReplayEndMarkerTag) return OnReplayEndMarker();

    const std::uint8_t enabled = enabledState_.load(std::memory_order_acquire);
    if (enabled == 1 || enabled == 2) return HookVerdict::Pass;

    // A restored modifier whose key the user let go of after the restore looked: pressing it now would
    // leave it down.
    if (tag == kRestoredModifierTag && press && !shared_.pressedKeys.Contains(vk)) return HookVerdict::Swallow;
    if (tag == kOwnInputTag || tag == kRestoredModifierTag) {
        // Own output is kept apart from pressedKeys and modifierHeld_, so a Ctrl sent by the
        // program does not count as one the user holds.
        shared_.injectedKeys.Assign(vk, press);
        if (press) {
            keyOrigin_[vk].store(kOriginThisProgram, std::memory_order_release);
            tracker_->NoteInjectedKey(vk, vk == kVkPacket ? static_cast<char16_t>(record.scanCode) : u'\0');
            if (guard_.Typing()) guard_.NoteOwnOutput(platform_.Now());
        }
        return HookVerdict::Pass;
    }

    const int slot = ModifierSlot(vk);
    const bool foreign = IsForeign(injected, lowerIl);
    if (press) keyOrigin_[vk].store(foreign ? kOriginOtherProgram : kOriginUser, std::memory_order_release);
    // A foreign press changes only the origin and the swallowed flag. A foreign release also
    // clears the key from the picture, so a key does not stay recorded as held.
    if (foreign) {
        HookVerdict verdict = HookVerdict::Pass;
        if (release) {
            if (slot >= 0) modifierHeld_[slot] = false;
            shared_.pressedKeys.Erase(vk);
            shared_.injectedKeys.Erase(vk);
            RecomputeModifiers();
            // Modifier releases pass even when flagged: swallowing one could leave the modifier
            // down for the rest of the system.
            if (slot < 0 && KeySwallowed(vk)) verdict = HookVerdict::Swallow;
        }
        SetKeySwallowed(vk, false);
        return verdict;
    }

    const bool replayed = IsReplayedKeyTag(tag);
    bool alreadyDown = false;
    config::ModifierBits modifiers = 0;
    bool stopAll = false;
    // The live picture was updated when the key first arrived and may have moved on since, so a
    // replayed key brings its own state in the tag: Ctrl+K replayed after Ctrl was let go still
    // matches as Ctrl+K.
    if (replayed) {
        alreadyDown = (tag & kReplayedKeyAlreadyDownBit) != 0;
        modifiers = static_cast<config::ModifierBits>(tag & kReplayedKeyModifierMask);
    } else {
        if (slot >= 0) modifierHeld_[slot] = press;
        // Must be read before the Assign below, or each press would look like a repeat.
        alreadyDown = shared_.pressedKeys.Contains(vk);
        shared_.pressedKeys.Assign(vk, press);
        if (release) shared_.injectedKeys.Erase(vk);
        if (press && repeatGuardKey_ != 0 && vk == repeatGuardKey_) {
            // The signed difference survives the wrap of the 32-bit tick: from 0xFFFFFFF0 to 0x10
            // gives 32. A record older than the last one gives a negative value and leaves the
            // stored time alone.
            const auto delta = static_cast<std::int32_t>(record.time - repeatGuardLastTime_);
            if (delta >= 0) {
                repeatGuardLastDelta_ = static_cast<std::uint32_t>(delta);
                repeatGuardLastTime_ = record.time;
            }
            // The stored time advances with each repeat, so the threshold measures the gap between
            // repeats, not how long the key is held: with 500 ms, repeats 30 ms apart never count
            // as fresh.
            if (!alreadyDown || (delta >= 0 && static_cast<std::uint32_t>(delta) > repeatGuardThreshold_))
                repeatGuardFreshPress_.store(true, std::memory_order_release);
        }
        RecomputeModifiers();
        modifiers = currentModifiers_;
        const HookThreadSettings& settings = published_.settings;
        stopAll = press && !alreadyDown && settings.stopAllKey != 0 && vk == settings.stopAllKey &&
                  currentModifiers_ == settings.stopAllModifiers;

        // Checked after the picture update, so held keys and modifiers stay right while input is
        // being consumed.
        if (Consuming()) {
            if (release) {
                const HookVerdict verdict =
                    slot < 0 && KeySwallowed(vk) ? HookVerdict::Swallow : HookVerdict::Pass;
                SetKeySwallowed(vk, false);
                return verdict;
            }
            // A repeat leaves the flag alone: a key already down when consuming began keeps a
            // clear flag, and its release still reaches the application that saw the press.
            if (!alreadyDown) SetKeySwallowed(vk, true);
            if (stopAll) platform_.PostStopAll();
            return HookVerdict::Swallow;
        }
    }

    if (guard_.Active()) {
        // Stop-all is handled before the hold-back, so it acts at once instead of waiting among
        // the held keys.
        if (stopAll) {
            SetKeySwallowed(vk, true);
            platform_.PostStopAll();
            return HookVerdict::Swallow;
        }
        const HeldKey key{static_cast<std::uint8_t>(vk),
                          static_cast<std::uint8_t>((release ? TypingGuard::kKeyUp : 0) |
                                                    ((record.flags & kKeyHookExtended) ? TypingGuard::kExtended : 0) |
                                                    (alreadyDown ? TypingGuard::kAlreadyDown : 0)),
                          static_cast<std::uint16_t>(record.scanCode), static_cast<std::uint8_t>(modifiers & 0xF)};
        // A key the guard declines to hold continues below like any other.
        if (guard_.TryHold(key, replayed)) return HookVerdict::Swallow;
    }

    if (captureMode_ == CaptureMode::MacroRecording) {
        // Returning here keeps hotkeys, text expansion and the draw key from acting on keys that
        // are being recorded.
        Queue(RecordedKeyEvent{vk, release, platform_.ForegroundWindow()});
        return HookVerdict::Pass;
    }
    if (captureMode_ == CaptureMode::PluginPreview && press && vk == kVkEscape)
        Queue(PluginPreviewEvent{PluginPreviewAction::EscapePressed, {}});

    const std::uint8_t drawKey = published_.settings.drawKey;
    if (drawKey != 0 && vk == drawKey && !replayed && captureMode_ == CaptureMode::None) {
        const bool drawCapture = captureActive_.load(std::memory_order_acquire) && captureButton_ == kDrawKeyButton;
        if (press) {
            bool tryStart = false;
            // A fresh press while the draw key's own capture is still active means its release
            // never ended it, so the old capture is closed with an event before a new one starts.
            if (drawCapture && !alreadyDown) {
                PostCaptureEndedEvent();
                tryStart = true;
            } else if (drawCapture) {
                return HookVerdict::Swallow;
            } else {
                tryStart = !captureActive_.load(std::memory_order_acquire) && !alreadyDown;
            }
            if (tryStart && !stopAll) {
                if (const auto cursor = platform_.CursorPosition();
                    cursor && TryBeginCapture(kDrawKeyButton, *cursor, enabled)) {
                    SetKeySwallowed(vk, true);
                    return HookVerdict::Swallow;
                }
            }
        } else if (drawCapture) {
            // The ended sequence is written before the release store, so whoever sees the capture
            // inactive also sees which one ended.
            lastEndedSequence_ = captureSequence_;
            captureActive_.store(false, std::memory_order_release);
            SetKeySwallowed(vk, false);
            Queue(CaptureButtonEvent{kDrawKeyButton, true, false, lastMovePoint_, nullptr, nullptr, currentModifiers_,
                                     captureSequence_});
            return HookVerdict::Swallow;
        }
    }

    const bool capturing = captureActive_.load(std::memory_order_acquire);
    // Replayed keys were typed earlier and are not input to the gesture now in progress.
    if (replayed && capturing) return HookVerdict::Pass;

    const bool suppressedRepeat =
        alreadyDown && shared_.suppressionCounters[vk].load(std::memory_order_acquire) != 0;
    bool consumed = false;
    if (press && !suppressedRepeat && !capturing && !trainingActive_ && unregisteredHotkeys_.Contains(vk, modifiers)) {
        const WindowHandle foreground = platform_.ForegroundWindow();
        // Only the first press queues the hotkey, but repeats still ask about consuming below;
        // otherwise the repeats of a consumed key would reach the application.
        if (!alreadyDown) Queue(HotkeyEvent{vk, modifiers, foreground});
        if (published_.settings.consumingUnregisteredHotkeysExist && published_.index)
            consumed = hotkeyLookup_->ConsumesPress(vk, modifiers, foreground);
    }

    HookVerdict verdict = HookVerdict::Pass;
    if (press) {
        bool swallow = false;
        if (capturing) {
            swallow = true;
        } else if (suppressedRepeat) {
            return HookVerdict::Swallow;
        } else if (tracker_->Active()) {
            // The application never receives a consumed key, so the text tracked so far is dropped
            // rather than continued.
            if (consumed) {
                tracker_->Reset();
                swallow = true;
            } else if (tracker_->OnKeyDown(vk, record.scanCode, modifiers, platform_.Now())) {
                if (guard_.StartTyping(platform_.Now())) platform_.PostTypingGuard(0);
                swallow = true;
            }
        } else {
            swallow = consumed;
        }
        if (swallow) {
            // As under consuming, the flag follows the first press, so a release is swallowed only
            // if the application did not see that press.
            if (!alreadyDown) SetKeySwallowed(vk, true);
            if (stopAll) platform_.PostStopAll();
            verdict = HookVerdict::Swallow;
        } else {
            SetKeySwallowed(vk, false);
        }
    } else {
        // During a capture, releases of non-modifier keys are swallowed even without the flag;
        // modifier releases pass here too.
        verdict = slot < 0 && (capturing || KeySwallowed(vk)) ? HookVerdict::Swallow : HookVerdict::Pass;
        SetKeySwallowed(vk, false);
    }
    if (capturing) Queue(CaptureKeyEvent{vk, record.scanCode, release, alreadyDown, modifiers});
    return verdict;
}

}  // namespace vn::input
