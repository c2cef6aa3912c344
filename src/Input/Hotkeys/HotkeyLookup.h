#pragma once
// Which action a hotkey (or a plugin event) runs for a window: in the window's application group, or in
// the global group where the group bubbles up, with the same profile rules as every other trigger; and
// the distinct key combinations that the program registers with the system or watches in the keyboard
// hook.
//
// Thread: any; pure queries over one immutable settings snapshot and its index. The hotkey lookup runs
// inside the keyboard hook, so it walks at most two groups, compares integers and allocates nothing.
#include <cstdint>
#include <string_view>
#include <vector>

#include "Input/ActiveProfile.h"
#include "Input/ApplicationGroupIndex.h"
#include "Input/TriggerLookup.h"
#include "Settings/ApplicationGroup.h"
#include "Settings/Enumerations.h"
#include "Settings/ModifierBits.h"
#include "Settings/Settings.h"

namespace vn::input {

struct HotkeyKey {
    std::uint32_t virtualKey = 0;
    config::ModifierBits modifiers = 0;  // ctrl 0x1, shift 0x2, alt 0x4, win 0x8
    bool operator==(const HotkeyKey&) const = default;
};

// Inside one group: the admitted action with a hotkey trigger of that mode, key and exact modifier set;
// an action limited to fewer profiles beats one limited to more (no limit counts as the most); on equal
// counts the earlier stays.
ActionMatch FindHotkeyTrigger(const config::ApplicationGroup& group, config::HotkeyMode mode, HotkeyKey key,
                              std::string_view activeProfileId);
TriggerHit FindHotkeyAction(const ApplicationGroupIndex& index, WindowHandle window, config::HotkeyMode mode,
                            HotkeyKey key, const ActiveProfile& profile);

// The same over plugin_event triggers, matched byte for byte on source and event; no per-group enable flag.
ActionMatch FindPluginEventTrigger(const config::ApplicationGroup& group, std::string_view source,
                                   std::string_view event, std::string_view activeProfileId);
TriggerHit FindPluginEventAction(const ApplicationGroupIndex& index, WindowHandle window, std::string_view source,
                                 std::string_view event, const ActiveProfile& profile);

// The distinct (key, modifiers) pairs of the hotkey triggers in `mode` of enabled actions in enabled
// groups with hotkeys enabled, in settings order; key 0 is never collected.
std::vector<HotkeyKey> CollectHotkeyTriggers(const config::Settings& settings, config::HotkeyMode mode);

// The before and after bodies of a run found in `group`: the global ones for the global group, else the
// group's references resolved against them.
struct BeforeAfterBodies {
    const config::ActionBody* before = nullptr;
    const config::ActionBody* after = nullptr;
};
BeforeAfterBodies BodiesForGroup(const config::Settings& settings, const config::ApplicationGroup& group);

// The word handed to the run: the modifiers in the low 16 bits, bit 16 when the trigger releases them
// first and restores them after.
std::uint32_t HotkeyModifierWord(const config::Trigger& trigger);

}  // namespace vn::input
