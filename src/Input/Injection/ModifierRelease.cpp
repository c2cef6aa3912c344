#include "Input/Injection/ModifierRelease.h"

#include "Input/Injection/HookThreadSettings.h"
#include "Input/Injection/InjectedInputTags.h"
#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/InputSink.h"
#include "Input/Injection/PendingExpansionBoundary.h"

namespace vn::input {
namespace {

struct ModifierKeys {
    config::ModifierBits bit;
    std::uint32_t left;
    std::uint32_t right;
    bool menuKey;  // Alt and Win open a menu when released alone
};
constexpr ModifierKeys kModifierKeys[] = {{config::kModifierCtrl, 0xA2, 0xA3, false},
                                          {config::kModifierShift, 0xA0, 0xA1, false},
                                          {config::kModifierAlt, 0xA4, 0xA5, true},
                                          {config::kModifierWin, 0x5B, 0x5C, true}};

void SendOne(const InputRecord& record) { SendInputBatch(std::span<const InputRecord>(&record, 1)); }

void LowerCounter(std::atomic<std::uint16_t>& counter) {
    std::uint16_t value = counter.load(std::memory_order_acquire);
    while (value != 0 && !counter.compare_exchange_weak(value, static_cast<std::uint16_t>(value - 1),
                                                        std::memory_order_acq_rel)) {
    }
}

}  // namespace

ModifierRelease::ModifierRelease(HookSharedState& state, std::vector<std::uint32_t> releasedKeys,
                                 std::uint32_t generation, std::uint32_t extraKey)
    : state_(state), releasedKeys_(std::move(releasedKeys)), generation_(generation), extraKey_(extraKey) {}

void ModifierRelease::Restore() {
    if (restored_) return;
    restored_ = true;
    for (const std::uint32_t key : releasedKeys_) LowerCounter(state_.suppressionCounters[key]);
    if (extraKey_ != 0 && extraKey_ < 256) LowerCounter(state_.suppressionCounters[extraKey_]);
    if (state_.generation.load(std::memory_order_acquire) != generation_) return;
    // The look and the press are two steps: the user may let go in between, and the press would then
    // leave the key down with no hand on it. The tag has the hook decide again where the press lands.
    for (const std::uint32_t key : releasedKeys_) {
        if (state_.pressedKeys.Contains(key))
            SendOne(MakeKeyRecord(static_cast<std::uint16_t>(key), false, kRestoredModifierTag));
    }
}

std::unique_ptr<ModifierRelease> ReleaseHeldModifiers(config::ModifierBits modifiers, std::uint32_t extraKey,
                                                      HookSharedState& state) {
    if ((modifiers & config::kKeyboardModifiers) == 0) return nullptr;
    const std::uint32_t generation = state.generation.load(std::memory_order_acquire);
    const KeySetSnapshot pressed = state.pressedKeys.Snapshot();
    std::vector<std::uint32_t> taken;
    for (const ModifierKeys& keys : kModifierKeys) {
        if ((modifiers & keys.bit) == 0) continue;
        if (pressed.Contains(keys.left)) taken.push_back(keys.left);
        if (pressed.Contains(keys.right)) taken.push_back(keys.right);
    }
    if (taken.empty()) return nullptr;
    for (const std::uint32_t key : taken) state.suppressionCounters[key].fetch_add(1, std::memory_order_acq_rel);
    const std::uint32_t extra = extraKey < 256 ? extraKey : 0;
    if (extra != 0) state.suppressionCounters[extra].fetch_add(1, std::memory_order_acq_rel);
    // One call for all of them: the system keeps them in order with no other input between, and under
    // Wine every call costs a few tenths of a millisecond of the user's wait for the action's output.
    std::vector<InputRecord> releases;
    for (const std::uint32_t key : taken) {
        const bool menuKey = key == 0xA4 || key == 0xA5 || key == 0x5B || key == 0x5C;
        if (menuKey) {
            releases.push_back(MakeKeyRecord(kMenuMaskVirtualKey, false));
            releases.push_back(MakeKeyRecord(kMenuMaskVirtualKey, true));
        }
        releases.push_back(MakeKeyRecord(static_cast<std::uint16_t>(key), true));
    }
    SendInputBatch(releases);
    return std::make_unique<ModifierRelease>(state, std::move(taken), generation, extra);
}

std::chrono::milliseconds InputRunSupport::TypingDelay() { return PublishedInterCharacterDelay(); }

void InputRunSupport::EraseTypedText(PendingExpansionBoundary& boundary, std::chrono::milliseconds delay) {
    boundary.EraseTypedText(delay);
}

void InputRunSupport::CompleteBoundary(PendingExpansionBoundary& boundary, std::chrono::milliseconds delay) {
    boundary.Complete(delay);
}

void InputRunSupport::SetCompletesAfterOutput(PendingExpansionBoundary& boundary, bool value) {
    boundary.SetCompletesWithFirstOutput(value);
}

std::unique_ptr<scripting::IModifierRelease> InputRunSupport::ReleaseHeldModifiers(config::ModifierBits modifiers,
                                                                                    std::uint32_t hotkeyVirtualKey) {
    return input::ReleaseHeldModifiers(modifiers, hotkeyVirtualKey);
}

}  // namespace vn::input
