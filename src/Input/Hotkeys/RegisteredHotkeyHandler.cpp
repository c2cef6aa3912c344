/*
 * Decides what a registered hotkey id means when it arrives, and keeps the guard against a held
 * key running its action again. The caller asks Decide first and calls Arm once a run was started;
 * the guard then lasts until the poll sees the key up or Decide sees the key released or freshly
 * pressed.
 */
#include "Input/Hotkeys/RegisteredHotkeyHandler.h"

#include <algorithm>

namespace vn::input {

std::uint32_t SystemHotkeyModifiers(config::ModifierBits modifiers) {
    constexpr std::uint32_t kModAlt = 0x1, kModControl = 0x2, kModShift = 0x4, kModWin = 0x8, kModNoRepeat = 0x4000;
    std::uint32_t flags = kModNoRepeat;
    if (modifiers & config::kModifierCtrl) flags |= kModControl;
    if (modifiers & config::kModifierShift) flags |= kModShift;
    if (modifiers & config::kModifierAlt) flags |= kModAlt;
    if (modifiers & config::kModifierWin) flags |= kModWin;
    return flags;
}

std::uint32_t RepeatThresholdMs(std::optional<std::uint32_t> keyboardDelay) {
    const std::uint32_t delay = std::min<std::uint32_t>(keyboardDelay.value_or(3), 3);
    // Delay 1 gives 750 ms, and 3 or an unreadable delay 1250 ms; delay 0 gets 650 ms, not the 500
    // ms of the formula.
    return delay == 0 ? 650 : delay * 250 + 500;
}

std::optional<HotkeyKey> RegisteredHotkeyHandler::KeyOfId(int id) const {
    if (id < kFirstTriggerHotkeyId) return std::nullopt;
    const auto slot = static_cast<std::size_t>(id - kFirstTriggerHotkeyId);
    // Ids follow the position in the list: with three keys, 100 to 102 are valid.
    if (slot >= registered_.size()) return std::nullopt;
    return registered_[slot];
}

void RegisteredHotkeyHandler::ClearGuard() {
    lastId_ = 0;
    lastKey_ = 0;
    platform_.ClearHookGuard();
    platform_.StopPollTimer();
}

void RegisteredHotkeyHandler::Reset() { ClearGuard(); }

HotkeyOutcome RegisteredHotkeyHandler::Decide(int id, const HotkeyManagerState& state, HotkeyKey& key) {
    if (id == kStopAllHotkeyId) return HotkeyOutcome::StopAll;
    if (id == kMacroStopHotkeyId) return HotkeyOutcome::StopRecording;
    const std::optional<HotkeyKey> found = KeyOfId(id);
    if (!found) return HotkeyOutcome::UnknownId;
    key = *found;
    // A registered hotkey fires only from the user's own key press.
    if (state.disabledByRecovery || platform_.KeyOrigin(key.virtualKey) != 0) return HotkeyOutcome::NotFromUser;
    if (id == lastId_) {
        if (platform_.KeyDown(key.virtualKey)) {
            // The hook's report counts only if its generation is still the one noted in Arm; after
            // a rebuild a held key is treated as a repeat.
            const bool fresh = platform_.HookGeneration() == lastGeneration_ && platform_.FreshPressSeen();
            if (!fresh) return HotkeyOutcome::Repeat;
        }
        ClearGuard();
    }
    // Tested after the guard, so a held key reports Repeat even while nothing may run, and a stale
    // guard is cleared in either case.
    if (state.captureActive || state.macroRecording || state.trainingMode || state.enabledState == 1 ||
        state.enabledState == 2 || !state.hasGroupIndex)
        return HotkeyOutcome::Inactive;
    return HotkeyOutcome::Run;
}

void RegisteredHotkeyHandler::Arm(int id, HotkeyKey key) {
    lastId_ = id;
    lastKey_ = key.virtualKey;
    thresholdMs_ = RepeatThresholdMs(platform_.KeyboardDelay());
    lastGeneration_ = platform_.HookGeneration();
    platform_.ArmHookGuard(key.virtualKey, platform_.TickNow(), thresholdMs_);
    platform_.StartPollTimer();
}

void RegisteredHotkeyHandler::OnPollTick() {
    // Key 0 means that no guard is set; the tick then just stops the timer.
    if (lastKey_ != 0 && platform_.KeyDown(lastKey_)) return;
    ClearGuard();
}

}  // namespace vn::input
