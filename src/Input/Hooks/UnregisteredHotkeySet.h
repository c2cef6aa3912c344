#pragma once
// The (virtual key, modifier set) pairs of the hotkey triggers in mode "unregistered", which the
// keyboard hook recognises itself, with a 256-bit filter of their keys so that most presses cost one
// bit test. Publishing a new set first adds its keys to the filter, then swaps the set, then narrows the
// filter to exactly the new keys, so a lookup during the swap never misses a key.
//
// Thread: published by the main thread; read by the keyboard hook. A published set is kept alive until
// the next publication replaces it (the hook runs on the publishing thread, so none is mid-read then).
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Settings/ModifierBits.h"

namespace vn::input {

class UnregisteredHotkeySet {
public:
    using Pairs = std::vector<std::pair<std::uint32_t, config::ModifierBits>>;

    void Publish(const Pairs& pairs);
    void Clear() { Publish({}); }
    // Allocates nothing.
    bool Contains(std::uint32_t virtualKey, config::ModifierBits modifiers) const noexcept;
    bool MayContainKey(std::uint32_t virtualKey) const noexcept;

private:
    static std::uint32_t Packed(std::uint32_t key, config::ModifierBits modifiers) {
        return (key << 16) | modifiers;
    }
    std::array<std::atomic<std::uint64_t>, 4> filter_{};
    std::shared_ptr<const std::unordered_set<std::uint32_t>> owned_;
    std::atomic<const std::unordered_set<std::uint32_t>*> current_{nullptr};
};

}  // namespace vn::input
