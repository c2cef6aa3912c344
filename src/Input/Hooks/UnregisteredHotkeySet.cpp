/*
 * Builds each new set off to the side and exposes it through atomics, so Contains takes no lock: a
 * filter bit gates the probe of the hash set, and before the first Publish every lookup answers
 * false.
 */
#include "Input/Hooks/UnregisteredHotkeySet.h"

namespace vn::input {

void UnregisteredHotkeySet::Publish(const Pairs& pairs) {
    auto next = std::make_shared<std::unordered_set<std::uint32_t>>();
    std::array<std::uint64_t, 4> keys{};
    for (const auto& [key, modifiers] : pairs) {
        // The filter has 256 bits, so a larger key would index past its four words; key 0x41 lands
        // in word 1, bit 1.
        if (key >= 256) continue;
        next->insert(Packed(key, modifiers));
        keys[key >> 6] |= std::uint64_t{1} << (key & 63);
    }
    for (std::size_t i = 0; i < keys.size(); ++i) filter_[i].fetch_or(keys[i], std::memory_order_acq_rel);
    current_.store(next.get(), std::memory_order_release);
    for (std::size_t i = 0; i < keys.size(); ++i) filter_[i].store(keys[i], std::memory_order_release);
    // Comes last, since it may free the previous set, which current_ pointed to until the store
    // above.
    owned_ = std::move(next);
}

bool UnregisteredHotkeySet::MayContainKey(std::uint32_t virtualKey) const noexcept {
    return virtualKey < 256 &&
           ((filter_[virtualKey >> 6].load(std::memory_order_acquire) >> (virtualKey & 63)) & 1u) != 0;
}

bool UnregisteredHotkeySet::Contains(std::uint32_t virtualKey, config::ModifierBits modifiers) const noexcept {
    if (!MayContainKey(virtualKey)) return false;
    const auto* set = current_.load(std::memory_order_acquire);
    return set && set->count(Packed(virtualKey, modifiers)) != 0;
}

}  // namespace vn::input
