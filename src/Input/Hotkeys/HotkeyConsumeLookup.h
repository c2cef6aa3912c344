#pragma once
// The keyboard hook's question for an "unregistered" hotkey press: does the trigger that applies to the
// foreground window swallow its final key? Answered with the dispatch's own lookup, so the hook and the
// run always agree on which trigger fired.
//
// Thread: main (inside the keyboard hook); allocates nothing.
#include "Input/ActiveProfile.h"
#include "Input/ApplicationGroupIndex.h"
#include "Input/Hooks/TypedTextSeam.h"
#include "Input/Hotkeys/HotkeyLookup.h"

namespace vn::input {

class HotkeyConsumeLookup final : public IUnregisteredHotkeyLookup {
public:
    // Both outlive the next Bind or Unbind; a null index answers false.
    void Bind(const ApplicationGroupIndex* index, const IActiveProfileSource* profile) {
        index_ = index;
        profile_ = profile ? profile : &nullProfile_;
    }
    void Unbind() { Bind(nullptr, nullptr); }

    bool ConsumesPress(std::uint32_t virtualKey, config::ModifierBits modifiers, WindowHandle foreground) override {
        if (!index_) return false;
        const TriggerHit hit = FindHotkeyAction(*index_, foreground, config::HotkeyMode::Unregistered,
                                                {virtualKey, modifiers}, ThreadActiveProfile(*profile_));
        return hit && hit.trigger->hotkey.consume_final_key;
    }

private:
    NullActiveProfileSource nullProfile_;
    const ApplicationGroupIndex* index_ = nullptr;
    const IActiveProfileSource* profile_ = &nullProfile_;
};

}  // namespace vn::input
