#pragma once
// The modifiers a trigger's user still holds, released for the run of its action and pressed again
// after it when still held. While a released key's suppression counter is raised, the keyboard hook
// swallows its auto-repeat, so a modifier the user keeps holding does not come back during the action.
// A restore after the keyboard picture was rebuilt (a new hook generation) presses nothing: the user
// may no longer hold those keys.
//
// Thread: the run's thread; the key picture is read atomically while the keyboard hook writes it.
#include <cstdint>
#include <memory>
#include <vector>

#include "Input/Injection/HookSharedState.h"
#include "Input/Injection/PendingExpansionBoundary.h"
#include "Scripting/Actions/RunInputSupport.h"
#include "Settings/ModifierBits.h"

namespace vn::input {

class ModifierRelease final : public scripting::IModifierRelease {
public:
    ModifierRelease(HookSharedState& state, std::vector<std::uint32_t> releasedKeys, std::uint32_t generation,
                    std::uint32_t extraKey);
    // Lowers the counters (never below 0); then, in the same hook generation only, presses each released
    // key the user still holds, one call each.
    void Restore() override;

    const std::vector<std::uint32_t>& ReleasedKeys() const { return releasedKeys_; }
    std::uint32_t Generation() const { return generation_; }
    std::uint32_t ExtraKey() const { return extraKey_; }

private:
    HookSharedState& state_;
    std::vector<std::uint32_t> releasedKeys_;
    std::uint32_t generation_;
    std::uint32_t extraKey_;
    bool restored_ = false;
};

// For Ctrl, Shift, Alt and Win in this order (as set in `modifiers`) the left and right keys physically
// down are released, all in one call; an Alt or Win release is preceded by a press and release of 0xFC
// so that it opens no menu. Null when nothing was held (or modifiers is 0).
std::unique_ptr<ModifierRelease> ReleaseHeldModifiers(config::ModifierBits modifiers, std::uint32_t extraKey,
                                                      HookSharedState& state = SharedHookState());

// What a run needs of the input side, as the runner reaches it (registered by the hook manager).
class InputRunSupport final : public scripting::IRunInputSupport {
public:
    std::chrono::milliseconds TypingDelay() override;
    void EraseTypedText(PendingExpansionBoundary& boundary, std::chrono::milliseconds delay) override;
    void CompleteBoundary(PendingExpansionBoundary& boundary, std::chrono::milliseconds delay) override;
    void SetCompletesAfterOutput(PendingExpansionBoundary& boundary, bool value) override;
    std::unique_ptr<scripting::IModifierRelease> ReleaseHeldModifiers(config::ModifierBits modifiers,
                                                                      std::uint32_t hotkeyVirtualKey) override;
};

}  // namespace vn::input
