#pragma once
// The values of a settings snapshot that the hook procedures read without locks, filled by the hook
// manager at each start. Before the first start the defaults below hold.
//
// Thread: written by the main thread while starting; the hook procedures (main) read the record; other
// threads read only PublishedInterCharacterDelay.
#include <chrono>
#include <cstdint>

#include "Settings/ModifierBits.h"

namespace vn::input {

struct HookThreadSettings {
    config::ModifierBits ignoreModifierMask = config::kModifierCtrl;  // ignore_modifier_keys
    std::uint8_t drawButtonMask = 0x2;       // draw_buttons, bit b per button 0-4 (the draw key excluded)
    std::int32_t wheelModifierWindowMs = 500;
    bool bubblingDisabled = false;           // disable_global_action_bubbling
    bool wheelZonesExist = false;            // an active exclusion zone with a wheel flag
    bool consumingUnregisteredHotkeysExist = false;
    std::uint32_t stopAllKey = 0;            // 0 when the stop-all hotkey is not enabled
    config::ModifierBits stopAllModifiers = 0;
    std::uint8_t drawKey = 0;                // virtual key, 0 for none
    bool sendKeysForAppCommands = false;
    bool spaceBoundary = true;
    bool tabBoundary = true;
    bool enterBoundary = true;
    bool punctuationBoundary = true;
    std::int32_t interCharacterDelayMs = 30;  // type_text_inter_char_delay_ms

    bool operator==(const HookThreadSettings&) const = default;
};

// Main thread.
const HookThreadSettings& CurrentHookThreadSettings() noexcept;
void PublishHookThreadSettings(const HookThreadSettings& settings) noexcept;
// Any thread: the pacing of typed and paced input (0 means no pause).
std::chrono::milliseconds PublishedInterCharacterDelay() noexcept;

}  // namespace vn::input
