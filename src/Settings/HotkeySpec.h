#pragma once
// A key combination: the hotkey part of a trigger, and the stop-all-actions hotkey of the general block.
#include <cstdint>

#include "Settings/Enumerations.h"
#include "Settings/ModifierBits.h"

namespace vn::config {

struct HotkeySpec {
    ModifierBits modifiers = 0;  // only ctrl, shift, alt and win survive reading
    std::uint32_t key = 0;       // virtual-key code of the final key
    HotkeyMode mode = HotkeyMode::Registered;
    bool consume_final_key = true;
    ModifierHandling modifier_handling = ModifierHandling::ReleaseAndRestore;

    bool operator==(const HotkeySpec&) const = default;
};

}  // namespace vn::config
