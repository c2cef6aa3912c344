#pragma once
// What a run needs of the input side, which lives on a higher floor: the typed abbreviation of a text
// expansion erased before the run and its held-back boundary key sent after it, the flag that lets the
// script's one keyboard output carry that key, and the trigger's held modifiers released for the run.
// The input subsystem registers its implementation; until then the null one stands in and does nothing
// (no boundary is ever made then, and no modifier is held for a run).
//
// Thread: any run thread; implementations synchronise through the boundary's own flags.
#include <chrono>
#include <cstdint>
#include <memory>

#include "Settings/ModifierBits.h"

namespace vn::input {
class PendingExpansionBoundary;
}

namespace vn::scripting {

// Presses again, when restored, the released modifiers that are still held.
class IModifierRelease {
public:
    virtual ~IModifierRelease() = default;
    virtual void Restore() = 0;
};

class IRunInputSupport {
public:
    virtual ~IRunInputSupport() = default;
    // The typing delay between characters (type_text_inter_char_delay_ms as the hooks publish it).
    virtual std::chrono::milliseconds TypingDelay() = 0;
    // Once per boundary: Backspaces for the typed abbreviation.
    virtual void EraseTypedText(input::PendingExpansionBoundary& boundary, std::chrono::milliseconds delay) = 0;
    // Erases first when not done, then once per boundary sends the held-back key and the marker.
    virtual void CompleteBoundary(input::PendingExpansionBoundary& boundary, std::chrono::milliseconds delay) = 0;
    virtual void SetCompletesAfterOutput(input::PendingExpansionBoundary& boundary, bool value) = 0;
    // Null when nothing was released.
    virtual std::unique_ptr<IModifierRelease> ReleaseHeldModifiers(config::ModifierBits modifiers,
                                                                   std::uint32_t hotkeyVirtualKey) = 0;
};

class NullRunInputSupport final : public IRunInputSupport {
public:
    std::chrono::milliseconds TypingDelay() override { return std::chrono::milliseconds(30); }
    void EraseTypedText(input::PendingExpansionBoundary&, std::chrono::milliseconds) override {}
    void CompleteBoundary(input::PendingExpansionBoundary&, std::chrono::milliseconds) override {}
    void SetCompletesAfterOutput(input::PendingExpansionBoundary&, bool) override {}
    std::unique_ptr<IModifierRelease> ReleaseHeldModifiers(config::ModifierBits, std::uint32_t) override {
        return nullptr;
    }
};

// The registered support must outlive every run; null restores the null support.
void SetRunInputSupport(IRunInputSupport* support) noexcept;
IRunInputSupport& RunInputSupport() noexcept;

}  // namespace vn::scripting
