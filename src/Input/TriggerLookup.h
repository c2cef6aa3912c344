#pragma once
// Finding the one action that a recognised gesture, a chord, a tap sequence or a wheel turn fires:
// inside one application group, with the tie-break rules of each trigger type, and falling back to
// the global group where the group bubbles up. Pure queries over one immutable settings snapshot and
// its group index; no allocation (apart from the id lists of the Collect functions).
//
// Rules common to all lookups: actions in the group's order and triggers in each action's order; only
// triggers of the looked-up type count; disabled actions are skipped, and so are actions limited to
// gesture profiles other than the active one. A later candidate replaces the best one only when it is
// strictly better, so with everything equal the first match in order wins.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Input/ActiveProfile.h"
#include "Input/ApplicationGroupIndex.h"
#include "Settings/ApplicationGroup.h"
#include "Settings/Settings.h"

namespace vn::input {

// The action, the group it was found in and the matching trigger; all empty when nothing matched.
struct TriggerHit {
    const config::Action* action = nullptr;
    const config::ApplicationGroup* group = nullptr;
    const config::Trigger* trigger = nullptr;
    explicit operator bool() const { return action != nullptr; }
};

// An action and its matching trigger inside one group; both empty for none.
struct ActionMatch {
    const config::Action* action = nullptr;
    const config::Trigger* trigger = nullptr;
    explicit operator bool() const { return action != nullptr; }
};

struct GestureKey {
    std::string_view gestureId;
    config::ButtonNumber button = 0;
    config::ModifierBits pressModifiers = 0;  // held when the stroke began
    config::ModifierBits addedModifiers = 0;  // added during the stroke (wheel and mouse bits included)
    std::optional<config::RegionCell> cell;
};

struct ChordKey {
    config::ButtonNumber drawButton = 0;
    config::ButtonNumber chordButton = 0;
    std::uint32_t chordKey = 0;  // 0 when the chord is a button
    bool pressedBefore = false;  // the chord button or key was down before the draw button
    config::ModifierBits modifiers = 0;
};

struct SequenceKey {
    config::ButtonNumber first = 0;
    config::ButtonNumber second = 0;
    bool hasSecond = false;
    config::ModifierBits modifiers = 0;
};

struct WheelKey {
    config::WheelDirection direction = config::WheelDirection::Up;
    config::ButtonNumber drawButton = 0;
    config::ModifierBits modifiers = 0;
    std::string_view gestureId;  // the gesture recognised so far; empty for none
};

// Whether an action takes part for the active profile: enabled, and not limited to other profiles.
bool ActionAdmitted(const config::Action& action, std::string_view activeProfileId);
// How many profiles the action is limited to; no limit counts as the most.
std::size_t ActionProfileCount(const config::Action& action);

ActionMatch FindGestureAction(const config::ApplicationGroup& group, const GestureKey& key, std::string_view activeProfileId);
// The same over a compiled group's gesture table: only the triggers of the wanted gesture are visited.
ActionMatch FindGestureAction(const CompiledApplicationGroup& compiled, const GestureKey& key, std::string_view activeProfileId);
ActionMatch FindChordAction(const config::ApplicationGroup& group, const ChordKey& key, std::string_view activeProfileId);
ActionMatch FindSequenceAction(const config::ApplicationGroup& group, const SequenceKey& key, std::string_view activeProfileId);
ActionMatch FindWheelAction(const config::ApplicationGroup& group, const WheelKey& key, std::string_view activeProfileId);

// The global group when the group's triggers may fall back to it for `window`, else null.
const config::ApplicationGroup* FallbackGroup(const ApplicationGroupIndex& index, const config::ApplicationGroup& group,
                                              WindowHandle window, std::uint64_t activeProfileBit);

// A finished or live stroke, as the gesture capture knows it.
struct GestureStroke {
    const config::ApplicationGroup* group = nullptr;  // none: nothing is looked up
    WindowHandle window = nullptr;
    GestureKey key;                                 // with the cell of the group's own layout
    std::optional<config::RegionCell> globalCell;   // the cell in the global group's layout
};
TriggerHit FindGestureActionWithFallback(const ApplicationGroupIndex& index, const GestureStroke& stroke,
                                         const ActiveProfile& profile);

TriggerHit LookupChordAction(const ApplicationGroupIndex& index, const config::ApplicationGroup& group, WindowHandle window,
                             const ChordKey& key, const ActiveProfile& profile);
TriggerHit LookupSequenceAction(const ApplicationGroupIndex& index, const config::ApplicationGroup& group,
                                WindowHandle window, const SequenceKey& key, const ActiveProfile& profile);

// Whether a press of `button` may begin a tap sequence: an admitted action has a mouse_sequence trigger
// whose first press is `button` and whose second press is a draw button (bit n of `drawButtonMask` for
// button n).
bool CanStartSequence(const config::ApplicationGroup& group, config::ButtonNumber button, std::uint32_t drawButtonMask,
                      std::string_view activeProfileId);
// Whether any enabled action of any group has a chord trigger completed by a key (withKey) or a button.
bool AnyChordTrigger(const config::Settings& settings, bool withKey);
// Append the gesture ids the group's gesture (or wheel) triggers name, enabled or not, each once.
void CollectGestureIds(const config::ApplicationGroup& group, std::vector<std::string>& ids);
void CollectWheelGestureIds(const config::ApplicationGroup& group, std::vector<std::string>& ids);

}  // namespace vn::input
